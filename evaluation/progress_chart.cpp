/*
 * Draws the progress window's chart and legend on a Canvas and turns legend clicks into series
 * switches. PaintGrafik takes the checked entries in list order, places one x column per entry and
 * plots per-entry means from EntryMeans, with a grid and axes. While drawing it resets and sets
 * legend.PainPresent. PaintGrafik2 and LegendHit read that flag, so the chart must be drawn before
 * the legend. PaintGrafik2 also stores the switch box centres that LegendHit tests against, and
 * ToggleSeries flips the Visible flags that the next PaintGrafik obeys.
 */
#include "evaluation/progress_chart.h"

#include <algorithm>

#include "core/records/type_codes.h"
#include "evaluation/progress_model.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

namespace t6 {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kSkyBlue(166, 202, 240);

// The two stance kinds share the left/right series, their legend layout and the later-start rule
// in EntryMeans (SKT only).
bool StanceType(std::int32_t t)
{
    return t == TypeStavolinSSM || t == TypeStavolinSKT;
}

// Only size and colour are set; the other font fields keep CanvasFont's defaults.
void Font(Canvas& c, int size, const QColor& colour = Qt::black)
{
    CanvasFont f;
    f.size = size;
    f.color = colour;
    c.SetFont(f);
}

// A filled triangle with its apex up: rows of the pen's colour from the
// apex (x, top) to the base at top + 2h, half as wide as they lie below it.
void Triangle(Canvas& c, int x, int top, int h, const QColor& colour)
{
    // Row i spans x - i/2 to x + i/2 + 1, so h = 2 gives rows of half-width 0, 0, 1, 1, 2, five
    // rows in all.
    c.SetPen(colour, 1);
    for (int i = 0; i <= 2 * h; ++i) {
        const int half = i / 2;
        c.MoveTo(x - half, top + i);
        c.LineTo(x + half + 1, top + i);
    }
}

} // namespace

// The hover flags are left as they are.
void ProgressLegend::ShowAll()
{
    for (Entry& e : Entries)
        e.Visible = true;
    CoordinationVisible = true;
}

ProgressMeans EntryMeans(const TMessHeader& e, std::int32_t t)
{
    ProgressMeans m;
    // A negative AnzKurven gives n = 0 and an empty loop, so every mean stays empty; larger counts
    // stop at kMaxTrials.
    const int n = std::clamp(e.AnzKurven, 0, kMaxTrials);
    // Trials are counted from 1. An SKT measurement with 8 trials counts trials 5 to 8; with 6 or
    // fewer it counts from trial 1.
    const int first = t == TypeStavolinSKT && n > 6 ? 5 : 1;
    std::int64_t sum = 0, left = 0, right = 0, coord = 0;
    int count = 0, nLeft = 0, nRight = 0;
    for (int k = first; k <= n; ++k) {
        const int p = e.Stabilitaet[std::size_t(k)];
        // A negative stability marks a trial without data; it adds to neither the sums nor the
        // divisors. A zero counts.
        if (p < 0)
            continue;
        sum += p;
        coord += e.Koordination[std::size_t(k)];
        ++count;
        // Even trials feed Left and odd ones feed Right. For trials 5..8 with stabilities 60, 70,
        // 80 and -1, Right = (60+80)/2 = 70, Left = 70 and Stability = 210/3 = 70.
        if (k % 2 == 0) {
            left += p;
            ++nLeft;
        } else {
            right += p;
            ++nRight;
        }
    }
    // Each mean is set only when its divisor is positive, so an empty optional means that series
    // gets no point for this entry.
    if (count > 0) {
        m.Stability = int(sum / count);
        m.Coordination = int(coord / count);
    }
    if (nLeft > 0)
        m.Left = int(left / nLeft);
    if (nRight > 0)
        m.Right = int(right / nRight);
    return m;
}

bool AnyPain(const std::vector<TMessHeader>& entries)
{
    // Only checked entries count; a negative Schmerzen means no pain value.
    return std::any_of(
        entries.begin(), entries.end(), [](const TMessHeader& e) { return e.Checked && e.Schmerzen >= 0; });
}

bool PaintGrafik(
    Canvas& c, int Wc, int V, int Hc, const std::vector<TMessHeader>& entries, std::int32_t t, ProgressLegend& legend)
{
    std::vector<const TMessHeader*> flagged;
    for (const TMessHeader& e : entries)
        if (e.Checked)
            flagged.push_back(&e);
    const int N = int(flagged.size());
    // Outside the allowed count the function returns before any drawing and before PainPresent is
    // touched.
    if (N < kProgressMinSelected || N > kProgressMaxSelected)
        return false;
    // V below 1 is raised to 1 so that every scaled offset and pen width stays positive.
    V = std::max(V, 1);

    // Widths: 70 for the left axis, 70 more for each right axis shown.
    const bool painSwitch = legend.Entries[2].Visible;
    // The reserved right margin depends on which right axes may appear: the pain switch alone
    // reserves room even when no pain value exists. The plot width never drops below 1.
    const int R = 70 + (legend.CoordinationVisible ? 70 : 0) + (painSwitch ? 70 : 0);
    const int w = std::max(Wc - R - 20, 1);
    const int x0 = 70 * V;
    // N - 1 gaps share the width: w = 400 and N = 5 give step 100, so the x positions are x0 + 0,
    // 100, 200, 300, 400.
    const double step = double(w) / (N - 1);
    std::vector<int> xs(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k)
        xs[std::size_t(k)] = x0 + RoundEven(step * k);

    // Dates, turned to read upwards.
    Font(c, 8 * V);
    c.SetBrush(Qt::white, BrushStyle::Clear);
    // The flag is rebuilt from the flagged entries on every call, whether or not the pain series
    // is shown.
    legend.PainPresent = false;
    int E = 0;
    for (int k = 0; k < N; ++k) {
        const TMessHeader& e = *flagged[std::size_t(k)];
        const QString date = FormatDate(FromDelphiDateTime(e.Datum).date());
        const int th = c.TextHeight(date);
        // The date's left edge sits half its text height left of its column. E keeps the widest
        // date so the grid can start above the turned labels.
        c.TextOutRotated90(70 * V - RoundEven(th / 2.0 - step * k), Hc - 10 * V, date);
        E = std::max(E, c.TextWidth(date));
        if (e.Schmerzen >= 0)
            legend.PainPresent = true;
    }

    // Frame and grid.
    const int y0 = Hc - 20 * V - E - 5 * V;
    // y0 is the baseline for value 0, 5V above the date area. G is the grid height between y0 and
    // the top margin of 20V, split into ten bands of height s.
    const int G = y0 - 20 * V;
    const double s = G / 10.0;
    const auto gridY = [&](int j) { return y0 - RoundEven(s * j); };
    c.SetPen(kSilver, V, PenStyle::Dot);
    // The vertical dotted lines run from the top of the date area to the top margin, one per
    // entry.
    for (int x : xs) {
        c.MoveTo(x, Hc - 20 * V - E);
        c.LineTo(x, 20 * V);
    }
    for (int j = 0; j <= 10; ++j) {
        c.MoveTo(x0 - 2, gridY(j));
        c.LineTo(x0 + w + 2, gridY(j));
    }

    // Left axis.
    Font(c, 10 * V);
    c.SetBrush(Qt::white, BrushStyle::Clear);
    int widest = 0;
    for (int j = 0; j <= 10; ++j) {
        const QString label = QString::number(j * 10);
        widest = std::max(widest, c.TextWidth(label));
        // The labels are right-aligned at 60V and centred vertically on their grid line; widest
        // places the title clear of the longest label.
        c.TextOut(60 * V - c.TextWidth(label), gridY(j) - c.TextHeight(label) / 2, label);
    }
    const int middle = y0 - RoundEven(G / 2.0);
    const QString leftTitle = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Stabilität in %"));
    // Turned text reads upward from its point, so adding half its width centres the title on the
    // grid's middle.
    c.TextOutRotated90(58 * V - c.TextHeight(leftTitle) - widest, middle + c.TextWidth(leftTitle) / 2, leftTitle);

    // Pain series and its axis.
    const int f = 5 * V;
    bool painAxis = false;
    // Both conditions are needed: a flagged pain value must exist and the pain switch must be on.
    // painAxis then moves the coordination axis further right.
    if (legend.PainPresent && painSwitch) {
        painAxis = true;
        c.SetPen(Qt::red, 2 * V);
        c.SetBrush(Qt::red, BrushStyle::Solid);
        std::optional<QPoint> lastPain;
        for (int k = 0; k < N; ++k) {
            const int p = flagged[std::size_t(k)]->Schmerzen;
            if (p < 0)
                continue;
            // Pain shares the ten grid bands, one band per NRS step; values above 10 are drawn at
            // 10.
            const QPoint at(xs[std::size_t(k)], y0 - RoundEven(s * std::min(p, 10)));
            // Entries without pain are skipped, and the line joins the neighbouring pain points
            // across them.
            if (lastPain) {
                c.SetPen(Qt::red, 2 * V);
                c.MoveTo(lastPain->x(), lastPain->y());
                c.LineTo(at.x(), at.y());
            }
            // With top = y - f and height f the triangle spans y - f to y + f, centred on the
            // point.
            Triangle(c, at.x(), at.y() - f, f, Qt::red);
            lastPain = at;
        }
        Font(c, 10 * V, Qt::red);
        c.SetBrush(Qt::white, BrushStyle::Clear);
        int painWidest = 0;
        for (int j = 0; j <= 10; ++j) {
            const QString label = QString::number(j);
            painWidest = std::max(painWidest, c.TextWidth(label));
            c.TextOut(x0 + w + 10 * V, gridY(j) - c.TextHeight(label) / 2, label);
        }
        const QString title = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Schmerzen nach NRS"));
        // The title sits right of the widest pain label, beyond the labels placed at x0 + w + 10V.
        c.TextOutRotated90(82 * V + w + painWidest, middle + c.TextWidth(title) / 2, title);
    }

    // The value scale of the score and coordination series.
    const int xc = painAxis ? x0 + w + 80 * V : x0 + w + 10 * V;
    // The coordination axis goes beyond the pain axis when that axis is drawn. yv maps 0..1000
    // onto the grid height: with G = 500, a value of 300 lies at y0 - 150. Every series that
    // series() draws uses this scale.
    const auto yv = [&](int v) { return y0 - RoundEven(double(G) / 1000.0 * v); };

    // One series: a mark per entry with a value, joined by a line to the
    // previous mark; a round mark is drawn again over that line.
    const auto series = [&](const QColor& colour, const QColor& fill, bool round, auto value) {
        c.SetPen(colour, 2 * V);
        c.SetBrush(fill, BrushStyle::Solid);
        const auto mark = [&](QPoint p) {
            if (round)
                c.Ellipse(p.x() - f, p.y() - f, p.x() + f, p.y() + f);
            else
                c.Rectangle(p.x() - f, p.y() - f, p.x() + f, p.y() + f);
        };
        std::optional<QPoint> last;
        for (int k = 0; k < N; ++k) {
            // The means are recomputed for each series and entry; entries whose mean is empty are
            // skipped and bridged by the line.
            const std::optional<int> v = value(EntryMeans(*flagged[std::size_t(k)], t));
            if (!v)
                continue;
            const QPoint at(xs[std::size_t(k)], yv(*v));
            if (last) {
                c.MoveTo(last->x(), last->y());
                c.LineTo(at.x(), at.y());
                // A round mark is painted again after the joining line so the line does not run
                // across its fill; square marks are left under the line.
                if (round)
                    mark(*last);
            }
            mark(at);
            last = at;
        }
    };
    const auto squares = [&](const QColor& colour, auto value) { series(colour, colour, false, value); };
    const auto circles
        = [&](const QColor& colour, const QColor& fill, auto value) { series(colour, fill, true, value); };

    // Only TypeStavolinXY plots the stability series, and only the stance kinds plot left and
    // right. Other kinds get the grid, the dates, the left axis and pain only.
    if (t == TypeStavolinXY) {
        if (legend.Entries[0].Visible)
            squares(Qt::blue, [](const ProgressMeans& m) { return m.Stability; });
    } else if (StanceType(t)) {
        if (legend.Entries[0].Visible)
            squares(kGreen, [](const ProgressMeans& m) { return m.Left; });
        if (legend.Entries[1].Visible)
            circles(Qt::blue, Qt::blue, [](const ProgressMeans& m) { return m.Right; });
    }
    // The coordination series and its 0..1000 axis appear only for the kinds that have a score
    // series.
    const bool withCoordination = t == TypeStavolinXY || StanceType(t);
    if (withCoordination && legend.CoordinationVisible) {
        circles(kCoordinationColour, Qt::white, [](const ProgressMeans& m) { return m.Coordination; });
        // The coordination axis.
        Font(c, 10 * V, kCoordinationColour);
        c.SetBrush(Qt::white, BrushStyle::Clear);
        int cw = 0;
        for (int j = 0; j <= 10; ++j) {
            const QString label = QString::number(j * 100);
            cw = std::max(cw, c.TextWidth(label));
            c.TextOut(xc, gridY(j) - c.TextHeight(label) / 2, label);
        }
        const QString title = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Koordinationsfaktor"));
        c.TextOutRotated90(xc + cw + 2 * V, middle + c.TextWidth(title) / 2, title);
    }
    return true;
}

void DrawSwitchBox(Canvas& c, QPoint p, const QColor& colour, bool visible, bool hover, int V)
{
    // The outer square is 14V wide. Hovering swaps the grey pen and silver fill for the series
    // colour and sky blue, and enlarges the inner filled square from 3V to 5V half-size.
    const int r = 7 * V;
    c.SetPen(hover ? colour : kGray, 1);
    c.SetBrush(hover ? kSkyBlue : kSilver, BrushStyle::Solid);
    c.Rectangle(p.x() - r, p.y() - r, p.x() + r, p.y() + r);
    if (visible) {
        const int i = (hover ? 5 : 3) * V;
        c.SetPen(colour, 1);
        c.SetBrush(colour, BrushStyle::Solid);
        c.Rectangle(p.x() - i, p.y() - i, p.x() + i, p.y() + i);
    }
}

void PaintGrafik2(Canvas& c, int /*width*/, int V, int Hl, std::int32_t t, ProgressLegend& legend)
{
    // The legend has three rows at a quarter, half and three quarters of its height: Hl = 60 gives
    // yA = 15, y1 = 30 and yB = 45.
    V = std::max(V, 1);
    const int y1 = Hl / 2;
    const int yA = Hl / 4;
    const int yB = 3 * (Hl / 4);
    Font(c, 10 * V);
    const auto text = [&](int x, int y, const QString& s) {
        c.SetBrush(Qt::white, BrushStyle::Clear);
        c.TextOut(x, y - c.TextHeight(s) / 2, s);
    };
    const auto box = [&](QPoint centre, const QColor& colour, bool visible) {
        DrawSwitchBox(c, centre, colour, visible, false, V);
    };
    const bool xy = t == TypeStavolinXY || t == TypeStavolinXtYt;
    const bool stance = StanceType(t);
    // Entry colours are set on every drawing, so entry 0 turns green after a stance kind and blue
    // otherwise.
    legend.Entries[0].Colour = stance ? kGreen : Qt::blue;
    legend.Entries[1].Colour = Qt::blue;
    legend.Entries[2].Colour = Qt::red;
    // Legend entry i at height y: its line with a square or round marker,
    // its switch box and its text.
    const auto entry = [&](int i, int y, const QColor& colour, bool round, const QString& s) {
        c.SetPen(colour, 2 * V);
        c.MoveTo(120 * V, y);
        c.LineTo(160 * V, y);
        c.SetBrush(colour, BrushStyle::Solid);
        if (round)
            c.Ellipse(135 * V, y - 5 * V, 145 * V, y + 5 * V);
        else
            c.Rectangle(135 * V, y - 5 * V, 145 * V, y + 5 * V);
        legend.Entries[std::size_t(i)].Box = QPoint(180 * V, y);
        box(legend.Entries[std::size_t(i)].Box, colour, legend.Entries[std::size_t(i)].Visible);
        text(197 * V, y, s);
    };
    // b is the x where the next legend item starts; kinds with no score entry keep it at 120V.
    int b = 120 * V;
    if (xy) {
        const QString s = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Stabilität"));
        entry(0, y1, Qt::blue, false, s);
        // The next item starts 30V after the text, which begins at 197V.
        b = 227 * V + c.TextWidth(s);
    } else if (stance) {
        entry(0, yA, kGreen, false,
            ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Einbeinstand links (Mittelwert)")));
        const QString right = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Einbeinstand rechts (Mittelwert)"));
        entry(1, yB, Qt::blue, true, right);
        // The right-stance text is used because the coordination item is placed after it, 70V past
        // its start.
        b = 267 * V + c.TextWidth(right);
    }
    if (xy || stance) {
        // Coordination shares the stability row for the xy kinds and the left-stance row for the
        // stance kinds.
        const int y = xy ? y1 : yA;
        c.SetPen(kCoordinationColour, 2 * V);
        c.MoveTo(b, y);
        c.LineTo(b + 40 * V, y);
        c.SetPen(kCoordinationColour, V);
        c.SetBrush(Qt::white, BrushStyle::Solid);
        c.Ellipse(b + 15 * V, y - 5 * V, b + 25 * V, y + 5 * V);
        legend.CoordinationBox = QPoint(b + 60 * V, y);
        box(legend.CoordinationBox, kCoordinationColour, legend.CoordinationVisible);
        const QString s = ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Koordinationsfaktor"));
        text(b + 77 * V, y, s);
        // For the stance kinds b does not advance, so pain sits below coordination on row yB at
        // the same x.
        if (xy)
            b = b + 107 * V + c.TextWidth(s);
    }
    if (legend.PainPresent) {
        // Kinds without score series show the pain entry alone, on the middle row.
        const int y = xy || !stance ? y1 : yB;
        c.SetPen(Qt::red, 2 * V);
        c.MoveTo(b, y);
        c.LineTo(b + 40 * V, y);
        Triangle(c, b + 20 * V, y - 5 * V, 5 * V, Qt::red);
        legend.Entries[2].Box = QPoint(b + 60 * V, y);
        box(legend.Entries[2].Box, Qt::red, legend.Entries[2].Visible);
        text(b + 77 * V, y, ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "Schmerzen")));
    }
}

LegendSwitch LegendHit(const ProgressLegend& legend, QPoint at, std::int32_t t)
{
    // The 7-pixel tolerance is not scaled by V, matching the screen legend's box half-size at V =
    // 1. It uses a strict less-than on both axes.
    const auto inside = [&](QPoint box) { return std::abs(at.x() - box.x()) < 7 && std::abs(at.y() - box.y()) < 7; };
    const bool xy = t == TypeStavolinXY || t == TypeStavolinXtYt;
    const bool stance = StanceType(t);
    // The kind checks keep box centres left over from an earlier drawing of another kind from
    // answering. When boxes overlap, the first match in this order wins.
    if ((xy || stance) && inside(legend.Entries[0].Box))
        return LegendSwitch::Entry0;
    if (stance && inside(legend.Entries[1].Box))
        return LegendSwitch::Entry1;
    if ((xy || stance) && inside(legend.CoordinationBox))
        return LegendSwitch::Coordination;
    if (legend.PainPresent && inside(legend.Entries[2].Box))
        return LegendSwitch::Pain;
    return LegendSwitch::None;
}

void ToggleSeries(ProgressLegend& legend, LegendSwitch which)
{
    // None and any box not hit leave the legend unchanged.
    switch (which) {
    case LegendSwitch::Entry0:
        legend.Entries[0].Visible = !legend.Entries[0].Visible;
        break;
    case LegendSwitch::Entry1:
        legend.Entries[1].Visible = !legend.Entries[1].Visible;
        break;
    case LegendSwitch::Coordination:
        legend.CoordinationVisible = !legend.CoordinationVisible;
        break;
    case LegendSwitch::Pain:
        legend.Entries[2].Visible = !legend.Entries[2].Visible;
        break;
    case LegendSwitch::None:
        break;
    }
}

} // namespace t6
