/*
 * Draws the evaluation result page. GenerateBackGrounds paints one measurement's trials onto a
 * canvas in one of four layouts, chosen by statistics type and trial count. For each trial, a
 * Painter draws the background strips and replays the trial to trace its X and Y curves, and Sum
 * gathers the non-negative scores into means. TSKTDruck::Page places the header, patient, date,
 * title, device and measurement facts as report items, then embeds the canvas as a picture above
 * the footer. It hands the scores back when the caller passes a pointer.
 */
#include "evaluation/result_page.h"

#include <algorithm>
#include <cmath>

#include "core/records/label_tables.h"
#include "core/records/recorded_length.h"
#include "core/records/type_codes.h"
#include "evaluation/evaluation_text.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

namespace t6 {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kBlue(0, 0, 255);

QString Txt(const char* german)
{
    return EvalText(german);
}

void Font(Canvas& c, int size, const QColor& color = Qt::black)
{
    // Fields other than size and colour keep CanvasFont's defaults, so each call resets any
    // earlier font style.
    CanvasFont f;
    f.size = size;
    f.color = color;
    c.SetFont(f);
}

// A band or box: filled and outlined.
void Box(Canvas& c, int x1, int y1, int x2, int y2, const QColor& fill = kSilver, const QColor& outline = kSilver)
{
    c.SetPen(outline, 1);
    c.SetBrush(fill, BrushStyle::Solid);
    c.Rectangle(x1, y1, x2, y2);
    // The brush is left clear afterwards, so later text is drawn without a filled background.
    c.SetBrush(fill, BrushStyle::Clear);
}

void Text(Canvas& c, int x, int y, const QString& text)
{
    c.SetBrush(Qt::white, BrushStyle::Clear);
    c.TextOut(x, y, text);
}

QString Percent(std::int32_t points)
{
    // Scores are in tenths of a percent. For example, 734 prints "73%", and a negative score
    // prints "-".
    return points < 0 ? QStringLiteral("-") : QStringLiteral("%1%").arg(RoundEven(points / 10.0));
}

QString MeanText(const QString& caption, const std::optional<int>& mean)
{
    if (!mean)
        return QStringLiteral("%1: -").arg(caption);
    return QStringLiteral("%1: %2% %3")
        .arg(caption)
        .arg(*mean)
        .arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Stabilität")));
}

struct Regions {
    QRect x, y; // left, top, right, bottom as corners
};

// Built from two corner points, so the right and bottom passed in are taken as the rectangle's own
// right and bottom.
QRect Corners(int l, int t, int r, int b)
{
    return QRect(QPoint(l, t), QPoint(r, b));
}

class Painter {
public:
    Painter(Canvas& c, const ResultPageInput& in)
        : c_(c)
        , in_(in)
        , m_(*in.Measurement)
    {
        ctx_.Measurement = &m_;
        ctx_.Settings = in.Settings;
        ctx_.Bezier = in.Bezier;
    }

    // Background of each region, then the trial's curves; its score (or -1
    // for a trial without data).
    std::int32_t Trial(int k, const Regions& r, int inset)
    {
        // The background picture is chosen by the measurement's zoom class and stretched over both
        // regions, shrunk by inset at top and bottom.
        const QImage& back = in_.Pictures.Strips[std::size_t(m_.ZoomClass())];
        for (const QRect& q : { r.x, r.y })
            c_.StretchDraw(Corners(q.left(), q.top() + inset, q.right(), q.bottom() - inset), back);
        // A trial without data still gets its background, then scores -1.
        if (!m_.HasData(k))
            return -1;
        return Curves(k, r);
    }

private:
    std::int32_t Curves(int k, const Regions& r)
    {
        // The zoom is clamped to 1..10 before indexing the scale table, then widened by 4/3.
        const double s = ZoomScalePlatform[std::size_t(std::clamp<int>(m_.Zoom, 1, 10))] * 4.0 / 3.0;
        // total is the trial's expected sample count, duration times rate, used to map a sample
        // index across the region width.
        const double total = double(m_.Duration) * m_.RateHz;
        c_.SetPen(kBlue, 1);
        const int hx = r.x.bottom() - r.x.top();
        const int hy = r.y.bottom() - r.y.top();
        const int wx = r.x.right() - r.x.left();
        const int wy = r.y.right() - r.y.left();
        QPoint last;
        int n = 0;
        std::array<QPoint, 4> sx {}, sy {};
        const TrialReplay replay = ReplayStoredTrial(m_, k, ctx_.Settings, [&](const ReplayedSample& smp) {
            // Each sample is scaled to the region height and divided by the zoom scale; it is
            // halved and centred on the region's middle when drawn.
            const int dx = RoundEven(smp.Value.X / 16384.0 * hx / s);
            const int dy = RoundEven(smp.Value.Y / 16384.0 * hy / s);
            // At each new line, the previous point, the sample counter and all four Bézier control
            // points restart at the left edge at the current height.
            if (smp.NewLine) {
                last = QPoint(dx, dy);
                n = 0;
                sx.fill(QPoint(r.x.left(), dx / 2 + r.x.top() + hx / 2));
                sy.fill(QPoint(r.y.left(), dy / 2 + r.y.top() + hy / 2));
            }
            // The early return also keeps at() below from dividing by zero.
            if (total <= 0)
                return; // a trial of no duration has no time axis
            // For example, with total 1000, w 500 and i 200, the point lands 100 units right of
            // left.
            const auto at = [&](int i, int w, int left) { return RoundEven(i / total * w) + left; };
            const auto strip = [&](const QRect& reg, int w, int h, int prev, int cur, std::array<QPoint, 4>& sp) {
                // Curves are clipped 2 units inside the region, so peaks beyond the scale stay
                // inside their strip.
                c_.SetClipRect(Corners(reg.left(), reg.top() + 2, reg.right(), reg.bottom() - 2));
                const int y0 = prev / 2 + reg.top() + h / 2;
                const int y1 = cur / 2 + reg.top() + h / 2;
                if (in_.Bezier) {
                    // The four-point window slides by one sample, and a segment is drawn every
                    // third sample after the first.
                    std::rotate(sp.begin(), sp.begin() + 1, sp.end());
                    sp[3] = QPoint(at(n + 1, w, reg.left()), y1);
                    if (n > 0 && n % 3 == 0)
                        c_.PolyBezier(sp);
                } else {
                    c_.MoveTo(at(n, w, reg.left()), y0);
                    c_.LineTo(at(n + 1, w, reg.left()), y1);
                }
            };
            strip(r.x, wx, hx, last.x(), dx, sx);
            strip(r.y, wy, hy, last.y(), dy, sy);
            // last is updated only after both strips, so X and Y each draw from the same previous
            // sample.
            last = QPoint(dx, dy);
            ++n;
        });
        // The clip is cleared after the replay, so the captions drawn afterwards are not cut off.
        c_.ClearClip();
        return replay.State.Stats[0].Punkte.Punkte;
    }

    Canvas& c_;
    const ResultPageInput& in_;
    const LoadedMeasurement& m_;
    ChartContext ctx_;
};

struct Sum {
    std::int64_t sum = 0;
    int count = 0;
    void Add(std::int32_t p)
    {
        // Negative scores, from trials without data, are left out of both the sum and the count.
        if (p >= 0) {
            sum += p;
            ++count;
        }
    }
    std::optional<int> Mean() const { return MeanPercent(sum, count); }
};

void MeanAndErrors(Canvas& c, int H, int offset, const std::optional<int>& mean, std::int32_t errors)
{
    Font(c, 20);
    const QString meanText = MeanText(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Mittelwert")), mean);
    // The mean text starts at x 30, centred vertically on H - offset; the error count follows 60
    // units after its end.
    Text(c, 30, H - c.TextHeight(meanText) / 2 - offset, meanText);
    const int meanWidth = c.TextWidth(meanText);
    Font(c, 14);
    const QString err = QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Fehler"))).arg(errors);
    Text(c, meanWidth + 90, H - c.TextHeight(err) / 2 - offset, err);
}

void ColumnTitles(Canvas& c, const std::vector<std::pair<int, QString>>& left, const QColor& color,
    const std::vector<int>& stabilityRight)
{
    CanvasFont f = c.Font();
    f.color = color;
    c.SetFont(f);
    // Column titles sit at y 5; the "Stabilität" titles are right-aligned to each given x, and the
    // font colour goes back to black afterwards.
    for (const auto& [x, t] : left)
        Text(c, x, 5, t);
    const QString st = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Stabilität"));
    for (int right : stabilityRight)
        Text(c, right - c.TextWidth(st), 5, st);
    f.color = Qt::black;
    c.SetFont(f);
}

} // namespace

QString ResultTypeWord(std::int32_t t)
{
    // Only types 100, 102 and 103 have a word; any other type gives an empty string, and the page
    // title shows the bare prefix.
    switch (t) {
    case TypeStavolinXY:
        return Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "2D-Messung"));
    case TypeStavolinSSM:
        return Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "DSVG"));
    case TypeStavolinSKT:
        return Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "StavoKybernetikTest"));
    default:
        return QString();
    }
}

QString ResultDateText(const QDateTime& d)
{
    return QStringLiteral("%1 | %2 %3")
        .arg(FormatDate(d.date()), d.time().toString(QStringLiteral("hh:mm")),
            Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Uhr")));
}

ResultScores GenerateBackGrounds(Canvas& c, const ResultPageInput& in)
{
    ResultScores out;
    // All slots start at -1, so trials beyond N, or a measurement that is not drawn, read as "no
    // score".
    out.Points.fill(-1);
    if (!in.Measurement)
        return out;
    const LoadedMeasurement& m = *in.Measurement;
    // The trial count is capped at kEvaluationMaxTrials, so the Points slots indexed 1..N stay in
    // range.
    const int N = std::min(m.TrialCount(), kEvaluationMaxTrials);
    const int W = c.Width();
    const int H = c.Height();
    const std::int32_t t = m.StatisticsType;
    const std::int32_t errors = m.Row.Fehler.value_or(0);
    // Only the three statistics types are drawn; any other leaves the canvas blank, with no mean.
    if (N <= 0 || (t != TypeStavolinXY && t != TypeStavolinSSM && t != TypeStavolinSKT))
        return out;
    Painter painter(c, in);
    const QString stability = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Stabilität"));
    const QString xAxis = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "X-Achse"));
    const QString yAxis = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Y-Achse"));
    Sum all;

    if (t == TypeStavolinXY && N <= 4) {
        // Layout A: one trial per row, X above Y.
        const int A = N == 1 ? H : H - 50;
        // Each band is a 30-unit caption strip plus rowH for the curves. For example, A=550 and
        // N=2 give (550-60)/2 = 245.
        const int rowH = RoundEven(double(A - 30 * N) / N);
        for (int i = 1; i <= N; ++i) {
            const double T = double(A) / N * (i - 1);
            const int bandTop = (A / N) * (i - 1);
            Box(c, 0, bandTop, W, RoundEven(T) + 30);
            // A 30-unit column on the left holds the rotated axis names, covering 15/16 of the
            // row.
            Box(c, 0, bandTop, 30, RoundEven(T + rowH * 15.0 / 16.0) + 30);
            Font(c, 14);
            const QString caption
                = QStringLiteral("%1 %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Messdurchgang"))).arg(i);
            Text(c, 30, RoundEven(T + 15 - c.TextHeight(caption) / 2.0), caption);
            c.SetBrush(Qt::white, BrushStyle::Clear);
            // The rotated X and Y labels are centred at one quarter and three quarters of the row
            // height.
            c.TextOutRotated90(RoundEven(15 - c.TextHeight(xAxis) / 2.0),
                RoundEven(T + rowH / 4.0 + c.TextWidth(xAxis) / 2.0) + 30, xAxis);
            c.TextOutRotated90(15 - RoundEven(c.TextHeight(yAxis) / 2.0),
                RoundEven(T + rowH * 3 / 4.0 + c.TextWidth(yAxis) / 2.0) + 30, yAxis);
            // X takes the upper half of the row and Y the lower half, both from x 30 to W-50.
            const Regions r { Corners(30, RoundEven(T) + 30, W - 50, RoundEven(T + rowH / 2.0) + 30),
                Corners(30, RoundEven(T + rowH / 2.0) + 30, W - 50, RoundEven(T + rowH) + 30) };
            const std::int32_t p = painter.Trial(i, r, RoundEven(rowH / 16.0));
            out.Points[std::size_t(i)] = p;
            all.Add(p);
            const QString score
                = p < 0 ? QStringLiteral("-") : QStringLiteral("%1% %2").arg(RoundEven(p / 10.0)).arg(stability);
            Text(c, W - c.TextWidth(score) - 10, RoundEven(T + 15 - c.TextHeight(score) / 2.0), score);
        }
        out.Mean = all.Mean();
        // A single trial has no mean band, although out.Mean is still set.
        if (N > 1) {
            Box(c, 0, H - 50, W, H);
            MeanAndErrors(c, H, 25, out.Mean, errors);
        }
        return out;
    }

    // Layout B covers 5 to 10 XY trials.
    if (t == TypeStavolinXY && N <= 10) {
        // Layout B: one trial per row, X and Y side by side.
        const int rowH = (H - 100) / N;
        Font(c, 14);
        for (int i = 1; i <= N; ++i) {
            const double T = double(H - 100) / N * (i - 1);
            const int top = RoundEven(T) + 20;
            const int bottom = RoundEven(double(H - 100) / N * i) + 20;
            // A 30-unit grey band runs across the middle of each row, behind the score and trial
            // number.
            Box(c, 0, RoundEven(T + rowH / 2.0 - 15) + 20, W, RoundEven(T + rowH / 2.0 + 15) + 20);
            // X runs from x 30 to just past the middle, and Y from 20 units further right to W-60.
            const Regions r { Corners(30, top, (W - 90) / 2 + 20, bottom),
                Corners((W - 90) / 2 + 40, top, W - 60, bottom) };
            const std::int32_t p = painter.Trial(i, r, rowH / 8);
            out.Points[std::size_t(i)] = p;
            all.Add(p);
            Font(c, 14);
            const QString score = Percent(p);
            const int y = RoundEven(T + rowH / 2.0 - c.TextHeight(score) / 2.0) + 20;
            Text(c, W - c.TextWidth(score) - 10, y, score);
            const QString num = QString::number(i);
            // The trial number is centred on x 15.
            Text(c, 15 - c.TextWidth(num) / 2, y, num);
        }
        ColumnTitles(c, { { 30, xAxis }, { (W - 90) / 2 + 40, yAxis } }, kSilver, { W });
        out.Mean = all.Mean();
        Box(c, 0, H - 60, W, H - 10);
        MeanAndErrors(c, H, 35, out.Mean, errors);
        return out;
    }

    // Two trials share a row, so rows round up: 7 trials give 4 rows.
    const int R = (N + 1) / 2;
    const int half = W / 2;
    // q is the width of each region within a half page, leaving room for the number and score.
    const int q = (half - 80) / 2;

    if (t == TypeStavolinXY) {
        // Layout C: two trials per row.
        const int rowH = (H - 100) / R;
        for (int r = 1; r <= R; ++r) {
            const double T = double(H - 100) / R * (r - 1);
            const int top = RoundEven(T) + 20;
            const int bottom = RoundEven(double(H - 100) / R * r) + 20;
            for (int side = 0; side < 2; ++side) {
                // Odd trials go in the left half and even trials in the right; when N is odd, the
                // last row has only a left trial.
                const int k = 2 * r - 1 + side;
                if (k > N)
                    break;
                const int x0 = side == 0 ? 0 : half;
                Box(c, x0, top + rowH / 2 - 15, side == 0 ? half - 10 : W - 10, top + rowH / 2 + 15);
                const Regions reg { Corners(x0 + 30, top, x0 + q + 25, bottom),
                    Corners(x0 + q + 35, top, x0 + half - 60, bottom) };
                const std::int32_t p = painter.Trial(k, reg, rowH / 8);
                out.Points[std::size_t(k)] = p;
                all.Add(p);
                Font(c, 11);
                const QString score = Percent(p);
                const int y = RoundEven(T + rowH / 2.0 - c.TextHeight(score) / 2.0) + 20;
                Text(c, (side == 0 ? half : W) - c.TextWidth(score) - 12, y, score);
                const QString num = QString::number(k);
                Text(c, (side == 0 ? 15 : half + 15) - c.TextWidth(num) / 2, y, num);
            }
        }
        Font(c, 11);
        ColumnTitles(c, { { 30, xAxis }, { half + 30, xAxis }, { q + 35, yAxis }, { half + q + 35, yAxis } }, kSilver,
            { half - 12, W - 12 });
        out.Mean = all.Mean();
        Box(c, 0, H - 60, W, H - 10);
        MeanAndErrors(c, H, 35, out.Mean, errors);
        return out;
    }

    // Layout D: types 102 and 103, right leg in the right half.
    const bool practice = t == TypeStavolinSKT && R > 3;
    // DSVG leaves 180 units below its rows and SKT 200, which makes room for the shifted rows.
    const int D = t == TypeStavolinSSM ? H - 180 : H - 200;
    const int rowH = D / R;
    Sum right, left;
    for (int r = 1; r <= R; ++r) {
        // An SKT of 7 or more trials (R > 3) marks rows 1 and 2, trials 1 to 4, with white bars,
        // and moves the following rows 20 units lower.
        const int g = practice && r >= 3 ? 40 : 20;
        const QColor bar = practice && r <= 2 ? QColor(Qt::white) : kSilver;
        const double T = double(D) / R * (r - 1);
        const int top = RoundEven(T) + g;
        const int bottom = RoundEven(double(D) / R * r) + g;
        for (int side = 0; side < 2; ++side) {
            // side 0: trial 2r - 1 on the right; side 1: trial 2r on the left.
            const int k = 2 * r - 1 + side;
            if (k > N)
                break;
            const int x0 = side == 0 ? half : 0;
            Box(c, x0, top + rowH / 2 - 15, side == 0 ? W : half - 10, top + rowH / 2 + 15, bar, kSilver);
            const Regions reg { Corners(x0 + 30, top, x0 + q + 25, bottom),
                Corners(x0 + q + 35, top, x0 + half - 60, bottom) };
            const std::int32_t p = painter.Trial(k, reg, rowH / 8);
            out.Points[std::size_t(k)] = p;
            // Those first four SKT trials are still drawn and scored in Points, but left out of
            // all three means. Odd trials feed the right mean and even trials the left.
            const bool counted = !(t == TypeStavolinSKT && N >= 7 && k <= 4);
            if (counted) {
                all.Add(p);
                (k % 2 == 1 ? right : left).Add(p);
            }
            Font(c, 14);
            const QString score = Percent(p);
            const int y = RoundEven(T + rowH / 2.0 - c.TextHeight(score) / 2.0) + g;
            Text(c, side == 0 ? W - c.TextWidth(score) - 2 : half - c.TextWidth(score) - 12, y, score);
            const QString num = QString::number(k);
            Text(c, (side == 0 ? half + 15 : 15) - c.TextWidth(num) / 2, y, num);
        }
    }
    Font(c, 14);
    const QString xMl = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "X-Achse (m-l)"));
    const QString yAp = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Y-Achse (a-p)"));
    ColumnTitles(c, { { 30, xMl }, { half + 30, xMl }, { q + 35, yAp }, { half + q + 35, yAp } }, Qt::black,
        { half - 12, W - 12 });
    out.Mean = all.Mean();
    out.Right = right.Mean();
    out.Left = left.Mean();
    const QString meanCaption = Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Mittelwert"));
    Font(c, 18);
    // The right and left means sit in boxes over their halves, with the overall mean in a white
    // box centred below and the error count under it.
    Box(c, half + 10, H - 130, W, H - 90);
    const QString rt = MeanText(meanCaption, out.Right);
    Text(c, half + (half - 10) / 2 - c.TextWidth(rt) / 2 + 10, H - c.TextHeight(rt) / 2 - 110, rt);
    Box(c, 0, H - 130, half - 10, H - 90);
    const QString lt = MeanText(meanCaption, out.Left);
    Text(c, (half - 20) / 2 - c.TextWidth(lt) / 2, H - c.TextHeight(lt) / 2 - 110, lt);
    Box(c, 120, H - 65, W - 120, H - 2, Qt::white, kSilver);
    const QString at = MeanText(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Mittelwert gesamt")), out.Mean);
    Text(c, half - c.TextWidth(at) / 2, H - 63, at);
    Font(c, 14);
    const QString err = QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Fehler"))).arg(errors);
    Text(c, half - c.TextWidth(err) / 2, H - c.TextHeight(err) - 4, err);
    // The side lines start at the middle of the first counted row: the third row when practice
    // trials lead, otherwise the first.
    const int y0 = practice ? RoundEven(double(H - 180) / R * 2) + 20 + rowH / 2 : rowH / 2 + 20;
    c.SetPen(kSilver, 1);
    c.MoveTo(0, y0);
    c.LineTo(0, H - 30);
    // Each side line runs down to H-30, then turns 120 units inward to meet the overall-mean box.
    c.LineTo(120, H - 30);
    c.MoveTo(W - 1, y0);
    c.LineTo(W - 1, H - 30);
    c.LineTo(W - 120, H - 30);
    return out;
}

HeaderContent TSKTDruck::Header(const CustomerHeader& header, const QString& logoPath, const QImage& builtinHeader)
{
    QString message;
    // The header is returned even when ResolveHeader reports a message; the message is only shown.
    HeaderContent h = ResolveHeader(header, logoPath, builtinHeader, logo_, &message);
    if (!message.isEmpty())
        ShowError(message);
    return h;
}

namespace {
// The small picture beside the side headers: a grey leg mark.
QImage SideMark()
{
    QImage img(10, 25, QImage::Format_RGB32);
    img.fill(QColor(226, 226, 226));
    return img;
}
void Frame(ReportPage& page, double x, double y, double w, double h, const QColor& color)
{
    // The outline is four 1-unit fills lying inside the given box.
    page.Fill(x, y, w, 1, color);
    page.Fill(x, y + h - 1, w, 1, color);
    page.Fill(x, y, 1, h, color);
    page.Fill(x + w - 1, y, 1, h, color);
}
} // namespace

ReportPage TSKTDruck::Page(
    const HeaderContent& header, const ResultPageInput& in, CanvasFactory& canvases, ResultScores* scores) const
{
    // Without a measurement, this static default is used. The input copy points at it, so
    // GenerateBackGrounds' own type and count checks decide what is drawn.
    static const LoadedMeasurement kNone;
    const LoadedMeasurement& m = in.Measurement ? *in.Measurement : kNone;
    ResultPageInput input = in;
    input.Measurement = &m;
    ReportPage page;
    AddHeader(page, header);
    if (!in.PageLabel.isEmpty())
        page.Label(332, 95, 49, 23, in.PageLabel, 10);
    page.Fill(0, 111, 381, 1, QColor(150, 150, 150));
    if (in.PatientName) {
        // A long name is kept to its box, clear of the birth date beside it
        // and above the title.
        page.Name(0, 117, 145, 17, *in.PatientName, 9);
        // The birth date is printed only together with a name, shrunk to fit its box.
        if (!in.BirthText.isEmpty()) {
            page.Label(149, 117, 103, 13, QStringLiteral("*%1").arg(in.BirthText), 9);
            page.LastItem().fitBox = true;
        }
    }
    // The date appears only for a loaded measurement with a valid stored date.
    if (m.Loaded() && m.Row.Datum.isValid()) {
        page.Label(256, 117, 119, 18, ResultDateText(m.Row.Datum), 9);
        page.LastItem().alignRight = true;
    }
    const QString word = ResultTypeWord(m.StatisticsType);
    const QString veltrix = word.isEmpty() ? QStringLiteral("VELTRIX") : QStringLiteral("VELTRIX ") + word;
    page.Label(0, 134, 385, 23,
        QStringLiteral("%1 - %2").arg(veltrix, Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Ihre Auswertung"))), 13);
    if (m.Device) {
        page.Label(0, 157, 143, 13,
            QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Gerät")), m.Device->Name), 9);
        // The latch setting is shown only when the device has a latch, the row stores a setting
        // and label tables are given.
        if (m.Device->Riegel && m.Row.Riegeleinstellung && in.Labels)
            page.Label(149, 157, 188, 13,
                QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Einstellung")),
                    LabelAt(in.Labels->LatchNames, *m.Row.Riegeleinstellung)),
                9);
    }
    const int n = m.TrialCount();
    // The picture starts at 225, or at 205 for the 2D measurement. Its height is 593 - top - 4:
    // 384 units at 205, 364 at 225.
    double top = 225;
    if (m.StatisticsType == TypeStavolinXY) {
        top = 205;
        const QColor grey(167, 167, 167);
        page.Fill(2, 175, 375, 1, QColor(226, 226, 226));
        // A row whose blobs do not read has no known duration or trials.
        const QString duration = m.Damaged ? QStringLiteral("-") : QStringLiteral("%1s").arg(m.Duration);
        const QString trials = m.Damaged ? QStringLiteral("-") : QString::number(n);
        // Trials that ended early: their recorded length beside the set
        // one, on a line of its own; the trial count and pause move below.
        const QString recorded
            = m.Damaged ? QString() : RecordedNote(ShortTrials(m.Trials, m.Duration), n, QStringLiteral("s"));
        const bool shortened = !recorded.isEmpty();
        // When trials ended early, the duration line spans the full width and the trial count and
        // pause move down to 194.
        const double factsY = shortened ? 194 : 181;
        page.Label(0, 181, shortened ? 380 : 125, 13,
            QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Messdauer")), duration + recorded), 9);
        page.LastItem().color = grey;
        page.Label(shortened ? 0 : 130, factsY, 135, 13,
            QStringLiteral("%1: %2").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Messdurchgänge")), trials), 9);
        page.LastItem().color = grey;
        // A pause is shown only with at least two trials and a stored pause.
        if (n >= 2 && m.Row.Pause) {
            page.Label(shortened ? 140 : 270, factsY, 110, 13,
                QStringLiteral("%1: %2s").arg(Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Pausenzeit"))).arg(*m.Row.Pause),
                9);
            page.LastItem().color = grey;
        }
    } else if (m.Loaded()) {
        // The stance sides' frames belong to a measurement: a test print of
        // the header without one shows none.
        const QColor grey(226, 226, 226);
        // Two frames, at x 0 and 200, each 180 wide with a 5-unit top band, hold the left and
        // right stance captions.
        for (const double x : { 0.0, 200.0 }) {
            Frame(page, x, 175, 180, 39, grey);
            page.Fill(x, 175, 180, 5, grey);
        }
        page.Label(44, 188, 130, 13, Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Einbeinstand links")), 12);
        page.Label(200, 188, 136, 13, Txt(QT_TRANSLATE_NOOP("TAuswert_Form", "Einbeinstand rechts")), 12);
        page.LastItem().alignRight = true;
        page.Picture(18, 185, 10, 25, SideMark());
        page.Picture(352, 185, 10, 25, SideMark());
    }
    const int w = int(page::kBodyWidth);
    const int h = int(593 - top - 4);
    const QSize size = ResultBitmapSize(w, h);
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(Qt::white);
    std::unique_ptr<Canvas> canvas = canvases.Create(blank);
    const ResultScores s = GenerateBackGrounds(*canvas, input);
    // The scores are copied out only when the caller passes somewhere to put them.
    if (scores)
        *scores = s;
    page.Picture(0, top, w, h, canvases.Finish(*canvas));
    AddFooter(page, QStringLiteral("Tremora 6 | ") + veltrix,
        ReportText(QT_TRANSLATE_NOOP("Report", "mehr Informationen unter ")) + QLatin1String(kMakerWebAddress));
    return page;
}

ReportDocument TSKTDruck::Document(
    const HeaderContent& header, const ResultPageInput& input, CanvasFactory& canvases, ResultScores* scores) const
{
    ReportDocument doc;
    doc.settings = ResultPageSettings();
    doc.pages.push_back(Page(header, input, canvases, scores));
    return doc;
}

void SetResultPatient(ResultPageInput& in, const PatientSheetData& patient)
{
    // The name is set when either part is non-empty; otherwise PatientName keeps what the input
    // had. BirthText is always overwritten, and is empty for an invalid date.
    if (!patient.vorname.isEmpty() || !patient.name.isEmpty())
        in.PatientName = PatientNameLine { patient.vorname, patient.name, {}, {} };
    in.BirthText = patient.geburtsdatum.isValid() ? FormatDate(patient.geburtsdatum) : QString();
}

} // namespace t6
