/*
 * Draws the evaluation's trial pictures on report canvases: small thumbnails and the large target
 * and time charts. Each picture draws a frame and a background picture chosen by the measurement's
 * zoom class. It then replays each trial it shows through ReplayStoredTrial and maps every sample
 * to pixels, either as straight line pieces or as cubic Bezier segments over a sliding window of
 * four points. Sample values are scaled so that 16384 reaches half the drawing area divided by
 * ChartScale, and rounding is round-half-even after EnsureRoundToNearest.
 */
#include "evaluation/evaluation_charts.h"

#include <algorithm>
#include <cmath>

#include "core/acquisition/pipeline_math.h"
#include "evaluation/evaluation_text.h"
#include "platform/common/rounding.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"

namespace t6 {

namespace {

// RoundEven for the coordinates of every replayed sample: the replay makes
// sure of round-to-nearest before the first sample, so the value is rounded
// without asking for the mode again; far out of range or not a number it
// goes the long way and is held as RoundEven holds it.
inline int RoundSampleCoordinate(double v)
{
    // Magnitudes below 1e9 fit an int, so the fast cast is defined; larger values and NaN go
    // through RoundEven.
    return std::fabs(v) < 1e9 ? static_cast<int>(NearestEven(v)) : RoundEven(v);
}

const QColor kSilver(192, 192, 192);
const QColor kButtonShadow(160, 160, 160);
const QColor kSelectedBack(183, 219, 255);

QString PracticeWord()
{
    return EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Übung"));
}

void SetFont(Canvas& c, int size, const QColor& color = Qt::black, bool bold = false,
    const QString& family = QStringLiteral("Arial"))
{
    CanvasFont f;
    f.family = family;
    // Sizes derived from tiny canvases, such as h / 5 of a buffer under five pixels high, are
    // raised to 1.
    f.size = std::max(size, 1);
    f.bold = bold;
    f.color = color;
    c.SetFont(f);
}

// "Übung" in bold white, horizontally centred and vertically centred on cy.
void PracticeOverlay(Canvas& c, int size, int cy)
{
    SetFont(c, size, Qt::white, true);
    c.SetBrush(Qt::white, BrushStyle::Clear);
    const QString word = PracticeWord();
    // x is half the canvas width minus half the text width, and y is cy minus half the text
    // height.
    c.TextOut(c.Width() / 2 - c.TextWidth(word) / 2, cy - c.TextHeight(word) / 2, word);
}

} // namespace

ChartPictures LoadChartPictures(const PictureList* list)
{
    ChartPictures p;
    // Without a picture list every image stays a null QImage.
    if (!list)
        return p;
    // The order low, medium, high matches the zoom class index 0, 1, 2 used when the pictures are
    // drawn.
    p.Target = { list->image(pic::TargetLow), list->image(pic::TargetMedium), list->image(pic::TargetHigh) };
    p.Strips = { list->image(pic::StripsLow), list->image(pic::StripsMedium), list->image(pic::StripsHigh) };
    return p;
}

TrialReplaySettings ChartReplaySettings(const LoadedMeasurement& m, const PipelineConfig& base, int firstBlock)
{
    TrialReplaySettings s = EvaluationReplaySettings(m, base, firstBlock);
    // Only the statistics are switched off; the rest matches the scores' replay, so the drawn
    // paths come from the same samples.
    s.RunStatistics = false;
    return s;
}

TrialReplay ReplayTargetInto(Canvas& canvas, const ChartContext& ctx, int k, int lastX, int lastY)
{
    const LoadedMeasurement& m = *ctx.Measurement;
    const double c = ChartScale(m.StatisticsType, m.Zoom);
    canvas.SetPen(TrialColor(k), 1);
    // spline holds the last four points. NewLine fills all four with the start point, so the first
    // curve begins there.
    std::array<QPoint, 4> spline {};
    int counter = 0;
    // This must come before the replay: RoundSampleCoordinate relies on round-to-nearest being in
    // force.
    EnsureRoundToNearest();
    return ReplayStoredTrial(m, k, ctx.Settings, [&](const ReplayedSample& s) {
        // Example: lastX 200, c 1 and X 8192 give 8192 / 16384 * 200 / 2 = 50, plus the centre
        // 100, so x is 150. X 0 lands on the centre and ±16384 / c on the edges.
        const int px = RoundSampleCoordinate(s.Value.X / 16384.0 * lastX / 2.0 / c) + lastX / 2;
        const int py = RoundSampleCoordinate(s.Value.Y / 16384.0 * lastY / 2.0 / c) + lastY / 2;
        if (s.NewLine) {
            canvas.MoveTo(px, py);
            spline.fill(QPoint(px, py));
        }
        if (ctx.Bezier) {
            // Each sample shifts the window by one point. At every third sample after the first, a
            // curve through the four newest points is drawn, so consecutive curves share their end
            // points.
            std::rotate(spline.begin(), spline.begin() + 1, spline.end());
            spline[3] = QPoint(px, py);
            if (counter > 0 && counter % 3 == 0)
                canvas.PolyBezier(spline);
        } else {
            canvas.LineTo(px, py);
        }
        ++counter;
    });
}

TrialReplay ReplayTimeInto(Canvas& canvas, const ChartContext& ctx, int k, int lastX, int lastY)
{
    const LoadedMeasurement& m = *ctx.Measurement;
    const double c = ChartScale(m.StatisticsType, m.Zoom);
    // Number of samples in a full trial; sample n is placed at n / total of the width.
    const double total = double(m.RateHz) * m.Duration;
    canvas.SetPen(TrialColor(k), 1);
    QPoint last;
    int n = 0;
    std::array<QPoint, 4> splineX {}, splineY {};
    // The two bands split at mid-height with a 2-pixel margin. Each strip is clipped to its own
    // band, so a large deflection cannot draw into the other.
    const QRect clipX(QPoint(0, 2), QPoint(lastX, lastY / 2 - 2));
    const QRect clipY(QPoint(0, lastY / 2 + 2), QPoint(lastX, lastY / 2 + lastY - 2));
    // The baselines of the X and Y strips lie at a quarter and three quarters of the height.
    const int zeroX = lastY / 4;
    const int zeroY = RoundEven(lastY / 4.0 * 3);
    EnsureRoundToNearest();
    TrialReplay r = ReplayStoredTrial(m, k, ctx.Settings, [&](const ReplayedSample& s) {
        if (total <= 0)
            return; // no duration: the strips have no time axis
        // Both deflections scale by the height, not the width, and are halved when drawn, so full
        // scale spans a quarter of the height.
        const int dx = RoundSampleCoordinate(s.Value.X / 16384.0 * lastY / 2.0 / c);
        const int dy = RoundSampleCoordinate(s.Value.Y / 16384.0 * lastY / 2.0 / c);
        if (s.NewLine) {
            // A new line restarts time at 0 and takes its own first point as the previous one.
            last = QPoint(dx, dy);
            n = 0;
            splineX.fill(QPoint(0, dx / 2 + zeroX));
            splineY.fill(QPoint(0, zeroY + dy / 2));
        }
        // Example: RateHz 100 and Duration 10 give total 1000. With lastX 500, sample 10 runs from
        // t0 = 5 to t1 = round(5.5) = 6.
        const int t0 = RoundSampleCoordinate(n / total * lastX);
        const int t1 = RoundSampleCoordinate((n + 1) / total * lastX);
        canvas.SetClipRect(clipX);
        if (ctx.Bezier) {
            std::rotate(splineX.begin(), splineX.begin() + 1, splineX.end());
            splineX[3] = QPoint(t1, dx / 2 + zeroX);
            if (n > 0 && n % 3 == 0)
                canvas.PolyBezier(splineX);
        } else {
            canvas.MoveTo(t0, last.x() / 2 + zeroX);
            canvas.LineTo(t1, dx / 2 + zeroX);
        }
        canvas.SetClipRect(clipY);
        if (ctx.Bezier) {
            std::rotate(splineY.begin(), splineY.begin() + 1, splineY.end());
            splineY[3] = QPoint(t1, zeroY + dy / 2);
            if (n > 0 && n % 3 == 0)
                canvas.PolyBezier(splineY);
        } else {
            canvas.MoveTo(t0, zeroY + last.y() / 2);
            canvas.LineTo(t1, zeroY + dy / 2);
        }
        last = QPoint(dx, dy);
        ++n;
    });
    // Drops the strip clip so that later drawing on the canvas is not cut to the lower band.
    canvas.ClearClip();
    return r;
}

void PaintThumbnail(Canvas& canvas, const ChartContext& ctx, int k, bool timeTab, const TrialSelection& selection)
{
    const LoadedMeasurement& m = *ctx.Measurement;
    const int wt = canvas.Width();
    const int ht = canvas.Height();
    // k is checked before Selected is indexed, so numbers outside 1..kEvaluationMaxTrials are
    // drawn unselected.
    const bool selected = k >= 1 && k <= kEvaluationMaxTrials && selection.Selected[std::size_t(k)];
    const QColor back = selected ? kSelectedBack : QColor(Qt::white);
    canvas.SetBrush(back, BrushStyle::Solid);
    canvas.FillRect(QRect(0, 0, wt, ht));
    canvas.SetPen(kSilver, 1);
    canvas.MoveTo(wt - 1, 0);
    canvas.LineTo(0, 0);
    canvas.LineTo(0, ht - 1);
    canvas.LineTo(wt - 1, ht - 1);
    canvas.LineTo(wt - 1, 0);
    canvas.SetBrush(back, BrushStyle::Clear);
    SetFont(canvas, 9, Qt::black, false, QStringLiteral("Tahoma"));
    canvas.TextOut(4, 4, QString::number(k));
    // In statistics type 103, odd trials are marked R and even ones L.
    if (m.StatisticsType == 103) {
        SetFont(canvas, 12, QColor(0, 128, 0));
        const QString side = k % 2 == 1 ? QStringLiteral("R") : QStringLiteral("L");
        canvas.TextOut(wt - canvas.TextWidth(side) - 4, 4, side);
    }
    SetFont(canvas, 7);
    // Slots beyond the trial count keep only the frame and the number.
    if (k > m.TrialCount())
        return;

    // The picture side is six eighths of the height and a multiple of 6: height 100 gives 72. The
    // buffer is one pixel larger, so coordinate s still lies inside it.
    const int s = (ht / 8) * 6;
    if (s <= 0)
        return;
    ImageCanvas buffer(s + 1, s + 1);
    const int zc = m.ZoomClass();
    if (timeTab) {
        // The strips sit in the bands 1/16 to 7/16 and 9/16 to 15/16 of the side, as on the large
        // time chart.
        buffer.StretchDraw(
            QRect(QPoint(0, s / 16), QPoint(s, RoundEven(s / 16.0 * 7))), ctx.Pictures.Strips[std::size_t(zc)]);
        buffer.StretchDraw(QRect(QPoint(0, RoundEven(s / 16.0 * 9)), QPoint(s, RoundEven(s / 16.0 * 15))),
            ctx.Pictures.Strips[std::size_t(zc)]);
    } else {
        buffer.StretchDraw(QRect(QPoint(0, 0), QPoint(s, s)), ctx.Pictures.Target[std::size_t(zc)]);
    }
    if (m.IsPractice(k)) {
        const int h = buffer.Height();
        if (timeTab) {
            PracticeOverlay(buffer, h / 5, h / 4);
            PracticeOverlay(buffer, h / 5, (h / 4) * 3);
        } else {
            PracticeOverlay(buffer, h / 5, h / 2);
        }
        SetFont(buffer, 7);
    }
    // Paths are replayed only when trial k has data; the returned replay is not used here.
    if (m.HasData(k)) {
        if (timeTab)
            ReplayTimeInto(buffer, ctx, k, s, s);
        else
            ReplayTargetInto(buffer, ctx, k, s, s);
    }
    // k is clamped to the array's range before the read, and -1 means no score. The value is
    // divided by 10 and rounded, so 853 prints as 85%.
    const int p = m.Points[std::size_t(std::clamp(k, 0, kEvaluationMaxTrials))];
    if (p != -1) {
        const QString text = QStringLiteral("%1%").arg(RoundEven(p / 10.0));
        canvas.TextOut(wt - canvas.TextWidth(text) - 4, ht - canvas.TextHeight(text) - 1, text);
    }
    const int e = ht / 8;
    // With e = ht / 8, the target is a 6e square centred horizontally, the same size as s, so the
    // buffer is drawn at about one to one.
    canvas.DrawTransparent(QRect(QPoint(wt / 2 - 3 * e, e), QPoint(wt / 2 + 3 * e, 7 * e)), buffer.Image());
}

std::array<int, 4> PaintTargetChart(Canvas& c, const ChartContext& ctx, const TrialSelection& selection)
{
    const LoadedMeasurement& m = *ctx.Measurement;
    const int w = c.Width() - 1;
    const int h = c.Height() - 1;
    SetFont(c, 9);
    // The corner boxes hold the quadrant shares. They are drawn again after the trials, so paths
    // crossing the corners are covered before the numbers are printed.
    const auto corners = [&] {
        c.SetPen(kSilver, 3);
        c.SetBrush(kSilver, BrushStyle::Solid);
        c.Rectangle(0, 0, 40, 40);
        c.Rectangle(w - 40, 0, w, 40);
        c.Rectangle(w - 40, h - 40, w, h);
        c.Rectangle(0, h - 40, 40, h);
    };
    corners();
    c.SetBrush(kSilver, BrushStyle::Clear);
    const auto mark = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
        c.LineTo(x2, y2);
    };
    // Each mark is a small right angle just inside a corner box.
    mark(43, 37, 43, 43, 37, 43);
    mark(w - 43, 37, w - 43, 43, w - 37, 43);
    mark(w - 43, h - 37, w - 43, h - 43, w - 37, h - 43);
    mark(43, h - 37, 43, h - 43, 37, h - 43);
    c.SetPen(kButtonShadow, 1);
    c.MoveTo(0, 0);
    c.LineTo(w, 0);
    c.LineTo(w, h);
    c.LineTo(0, h);
    c.LineTo(0, 0);
    // The background is drawn only for a loaded measurement, in the middle six eighths of the
    // chart.
    if (m.Loaded())
        c.StretchDraw(QRect(QPoint(w / 8, h / 8), QPoint(7 * (w / 8), 7 * (h / 8))),
            ctx.Pictures.Target[std::size_t(m.ZoomClass())]);
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, h);
    c.MoveTo(0, h / 2);
    c.LineTo(w, h / 2);
    c.TextOut(w / 2 + 5, 5, QStringLiteral("y"));
    c.TextOut(5, h / 2 + 5, QStringLiteral("x"));

    std::array<std::int32_t, 4> counters {};
    for (int k = 1; k <= std::min(m.TrialCount(), kEvaluationMaxTrials); ++k) {
        if (!selection.Selected[std::size_t(k)])
            continue;
        // For type 103 the overlay marks a practice trial among the first four, but not during a
        // shift selection.
        if (m.StatisticsType == 103 && k <= 4 && !selection.ShiftSelection && m.IsPractice(k)) {
            PracticeOverlay(c, c.Height() / 8, c.Height() / 2);
            SetFont(c, 7);
        }
        // Paths use w and h, the last pixel indices, as their extent.
        counters = ReplayTargetInto(c, ctx, k, w, h).QuadrantCounters;
    }
    corners();
    // QuadrantShares turns the counts into the four percentages that are printed.
    const std::array<int, 4> shares = QuadrantShares(counters);
    SetFont(c, 11);
    c.SetBrush(kSilver, BrushStyle::Clear);
    // These are the centres of the four corner boxes, in the order top-left, top-right,
    // bottom-right, bottom-left; share i is centred on point i.
    const std::array<QPoint, 4> at { QPoint(20, 20), QPoint(w - 20, 20), QPoint(w - 20, h - 20), QPoint(20, h - 20) };
    for (std::size_t i = 0; i < 4; ++i) {
        const QString t = QStringLiteral("%1%").arg(shares[i]);
        c.TextOut(at[i].x() - c.TextWidth(t) / 2, at[i].y() - c.TextHeight(t) / 2, t);
    }
    return shares;
}

void PaintTimeChart(Canvas& c, const ChartContext& ctx, const TrialSelection& selection)
{
    const LoadedMeasurement& m = *ctx.Measurement;
    const int w = c.Width() - 1;
    const int h = c.Height() - 1;
    SetFont(c, 9);
    c.SetBrush(Qt::white, BrushStyle::Clear);
    c.SetPen(kButtonShadow, 1);
    c.MoveTo(0, 0);
    c.LineTo(w, 0);
    c.LineTo(w, h);
    c.LineTo(0, h);
    c.LineTo(0, 0);
    if (m.Loaded()) {
        const QImage& strips = ctx.Pictures.Strips[std::size_t(m.ZoomClass())];
        c.StretchDraw(QRect(QPoint(0, h / 16), QPoint(w, RoundEven(h / 16.0 * 7))), strips);
        c.StretchDraw(QRect(QPoint(0, RoundEven(h / 16.0 * 9)), QPoint(w, RoundEven(h / 16.0 * 15))), strips);
    }
    c.MoveTo(0, h / 4);
    c.LineTo(w, h / 4);
    c.MoveTo(0, h / 2);
    c.LineTo(w, h / 2);
    // The upper bound caps the number of ticks. There is one tick per whole unit of Duration on
    // each strip's axis: w 600 and Duration 10 put a tick every 60 pixels.
    if (m.Duration > 0 && m.Duration < 100000)
        for (int s = 1; s < m.Duration; ++s) {
            const int x = RoundEven(double(w) / m.Duration * s);
            c.MoveTo(x, h / 4 + 4);
            c.LineTo(x, h / 4 - 4);
            c.MoveTo(x, 3 * (h / 4) + 4);
            c.LineTo(x, 3 * (h / 4) - 4);
        }
    c.MoveTo(0, RoundEven(h / 4.0 * 3));
    c.LineTo(w, RoundEven(h / 4.0 * 3));
    c.TextOut(5, RoundEven(h / 4.0) + 5, QStringLiteral("x"));
    c.TextOut(5, RoundEven(h / 4.0 * 3) + 5, QStringLiteral("y"));
    c.SetPen(Qt::black, 1);
    // MakeTimeBar may return nothing, and then no scale bar is drawn. Otherwise one is drawn at
    // the lower right of each strip band, with end caps and its label centred above it.
    if (const auto bar = MakeTimeBar(w, m.Duration)) {
        SetFont(c, 8);
        for (const int y0 : { h / 2 - 10, h - 10 }) {
            c.MoveTo(w - bar->Length - 5, y0);
            c.LineTo(w - 5, y0);
            c.MoveTo(w - bar->Length - 5, y0 + 5);
            c.LineTo(w - bar->Length - 5, y0 - 5);
            c.MoveTo(w - 5, y0 + 5);
            c.LineTo(w - 5, y0 - 5);
            c.TextOut(
                w - bar->Length / 2 - 5 - c.TextWidth(bar->Label) / 2, y0 - 1 - c.TextHeight(bar->Label), bar->Label);
        }
    }
    for (int k = 1; k <= std::min(m.TrialCount(), kEvaluationMaxTrials); ++k) {
        if (!selection.Selected[std::size_t(k)])
            continue;
        if (m.StatisticsType == 103 && k <= 4 && !selection.ShiftSelection && m.IsPractice(k)) {
            PracticeOverlay(c, c.Height() / 6, c.Height() / 4);
            PracticeOverlay(c, c.Height() / 6, (c.Height() / 4) * 3);
            SetFont(c, 7);
        }
        // Each selected trial is replayed over the whole chart, and ReplayTimeInto clips each
        // strip to its own band.
        ReplayTimeInto(c, ctx, k, w, h);
    }
}

} // namespace t6
