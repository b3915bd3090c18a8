/*
 * Replays the stored sample blocks of one trial through the acquisition pipeline and draws the
 * printed result picture on a canvas. DrawResultPicture fixes the order of work: a white fill,
 * then the background for the kind's picture family, then Replay (which draws the curves and
 * returns counts and statistics), then the share boxes (which report their width), then the facts
 * table laid out against that width. ResultGeometry and TachoGeometry turn item units into pixel
 * sizes at three times the units. LoadPrintTrials prepares the PrintTrials that the replay reads,
 * keeping at most 20 trials with a zoom for each. DrawTachoPicture uses the same replay forced to
 * one XY plot, with no boxes and no table.
 */
#include "evaluation/result_picture.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/acquisition/pipeline_math.h"
#include "core/records/label_tables.h"
#include "core/records/recorded_length.h"
#include "core/records/type_codes.h"
#include "core/records/plot_scale.h"
#include "platform/common/colors.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"
#include "platform/i18n/string_table.h"
#include "reports/report_frame.h"

namespace t6 {

namespace {

const QColor kFrame(160, 160, 160); // clBtnShadow
const QColor kCurve(0, 0, 255); // clBlue
const QColor kSilver(192, 192, 192); // clSilver
const QColor kGray(128, 128, 128); // clGray
// A plot without samples has no statistics and no score.
const QString kNoValue = QStringLiteral("-");

// The rectangle from (x1, y1) up to (x2, y2), without the end pixels.
QRect Corners(int x1, int y1, int x2, int y2)
{
    // Width and height are differences of the corners, so Corners(10, 20, 30, 50) is a 20 x 30
    // rectangle whose last column and row lie one pixel short of x2 and y2.
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Keeps a zoom in 1..10 so that it can index the zoom scale tables in PlotScaleValue: 0 becomes 1
// and 14 becomes 10.
int HeldZoom(int z)
{
    return std::clamp(z, 1, 10);
}

// The font size is five per scale step, so the usual scale 3 gives size 15.
CanvasFont PictureFont(int scale)
{
    CanvasFont f;
    f.size = 5 * scale;
    return f;
}

// The drawing state of one plot's replay.
struct Trace {
    bool bezierWindow = false;
    // window holds the last four points of an XY or two-plot curve for Bezier drawing; windowX and
    // windowY do the same for the two time-course curves; prevU and prevV keep the previous
    // sample's offsets for time-course segments.
    std::array<QPoint, 4> window {};
    std::array<QPoint, 4> windowX {}, windowY {};
    int prevU = 0, prevV = 0;
};

void Push(std::array<QPoint, 4>& w, QPoint p)
{
    // Shifts the window left and appends, so the window always holds the four most recent points,
    // oldest first and newest in w[3].
    w[0] = w[1];
    w[1] = w[2];
    w[2] = w[3];
    w[3] = p;
}

double PlotScaleValue(std::int32_t typ, int q, int zoom)
{
    // Replay divides every pixel offset by this value, so a larger result draws a smaller curve.
    // Kinds 150..154 use the seat table, the first plot of TypeDovrana2fach uses the board table
    // divided by 3, and every other kind uses the platform table divided by 3 and multiplied by 4.
    const int z = HeldZoom(zoom);
    if (typ >= 150 && typ <= 154)
        return ZoomScaleSeat[std::size_t(z)] / 3 * 4;
    if (typ == TypeDovrana2fach && q == 1)
        return ZoomScaleBoard[std::size_t(z)] / 3;
    return ZoomScalePlatform[std::size_t(z)] / 3 * 4;
}

bool DrawsNothing(std::int32_t typ)
{
    // These kinds are still replayed for their statistics and counts; only the curve drawing is
    // skipped.
    return typ == TypeStavolinSSM || typ == TypeStavolinSKT || typ == TypeSitzSeitlich || typ == TypeSitzKreise;
}

void DrawXYBackground(Canvas& c, const ResultPictureGeometry& g, const QImage& tpl)
{
    const int x0 = g.PictureOffsetX, pw = g.PlotWidth, ph = g.PlotHeight;
    c.SetBrush(Qt::white, BrushStyle::Clear);
    c.SetPen(kFrame, 1, PenStyle::Solid);
    c.Rectangle(x0, 0, x0 + pw, ph);
    // The template fills the middle six eighths of the square: with pw = 600 it spans x0 + 75 to
    // x0 + 525.
    if (!tpl.isNull())
        c.StretchDraw(Corners(x0 + pw / 8, ph / 8, x0 + (pw / 8) * 7, (ph / 8) * 7), tpl);
    // The two axes cross at the plot's centre, which is where Replay places a zero sample.
    c.MoveTo(x0 + pw / 2, 0);
    c.LineTo(x0 + pw / 2, ph);
    c.MoveTo(x0, ph / 2);
    c.LineTo(x0 + pw, ph / 2);
    c.SetFont(PictureFont(3));
    c.TextOut(g.PictureWidth / 2 + 5, 5, QStringLiteral("y"));
    c.TextOut(x0 + 5, ph / 2 + 5, QStringLiteral("x"));
}

void DrawBackground(Canvas& c, const ResultPictureGeometry& g, std::int32_t typ, const ResultPictureInput& in)
{
    const int x0 = g.PictureOffsetX, pw = g.PlotWidth, ph = g.PlotHeight;
    const ResultPicturePictures& pics = in.Pictures;
    switch (PictureFamilyOf(typ)) {
    case PictureFamily::XY:
        DrawXYBackground(c, g, pics.XYTemplate);
        return;
    case PictureFamily::TimeCourse: {
        c.SetBrush(Qt::white, BrushStyle::Clear);
        c.SetPen(kFrame, 1, PenStyle::Solid);
        // The frame starts at x 0, since ResultGeometry gives non-XY kinds a horizontal offset of
        // 0.
        c.Rectangle(0, 0, pw, ph);
        if (!pics.TimeBand.isNull()) {
            // The band goes behind both halves: from ph/16 to 7ph/16 and from 9ph/16 to 15ph/16,
            // so ph = 960 gives 60..420 and 540..900, centred on the x and y baselines.
            c.StretchDraw(Corners(x0, ph / 16, g.PictureWidth - x0, RoundEven(ph / 16.0 * 7)), pics.TimeBand);
            c.StretchDraw(
                Corners(x0, RoundEven(ph / 16.0 * 9), g.PictureWidth - x0, RoundEven(ph / 16.0 * 15)), pics.TimeBand);
        }
        // Baselines for x at ph/4 and y at 3ph/4, with a separating line at ph/2.
        for (int y : { ph / 4, ph / 2, RoundEven(ph / 4.0 * 3) }) {
            c.MoveTo(0, y);
            c.LineTo(pw, y);
        }
        const int d = in.TickSeconds;
        // One tick per whole second inside the plot: TickSeconds = 10 and pw = 1500 give marks at
        // 150, 300, ... 1350; a value of 1 or less draws no tick and never divides.
        for (int t = 1; t < d; ++t) {
            const int x = RoundEven(double(pw) / d * t);
            c.MoveTo(x, ph / 4 + 4);
            c.LineTo(x, ph / 4 - 4);
            c.MoveTo(x, (ph / 4) * 3 + 4);
            c.LineTo(x, (ph / 4) * 3 - 4);
        }
        c.SetFont(PictureFont(g.Scale));
        c.TextOut(5, RoundEven(ph / 4.0) + 5, QStringLiteral("x"));
        c.TextOut(5, RoundEven(ph / 4.0 * 3) + 5, QStringLiteral("y"));
        return;
    }
    case PictureFamily::TwoPlots: {
        c.SetBrush(Qt::white, BrushStyle::Clear);
        c.SetPen(kFrame, 1, PenStyle::Solid);
        c.SetFont(PictureFont(g.Scale));
        // Two squares side by side with a gap of 20 scale units: pw = 1500 and scale 3 give side
        // 720, with the first square at 0..720 and the second at 780..1500.
        const int s = pw / 2 - 10 * g.Scale;
        for (int q = 1; q <= 2; ++q) {
            const int l = q == 1 ? 0 : pw / 2 + 10 * g.Scale;
            c.Rectangle(l, 0, l + s, s);
            // Only the first plot of TypeDovrana2fach uses the board picture; every other square
            // uses the XY template.
            const QImage& bg = (typ == TypeDovrana2fach && q == 1) ? pics.Board : pics.XYTemplate;
            if (!bg.isNull())
                c.StretchDraw(Corners(l + s / 8, s / 8, l + (s / 8) * 7, (s / 8) * 7), bg);
            c.MoveTo(l + s / 2, 0);
            c.LineTo(l + s / 2, s);
            c.MoveTo(l, s / 2);
            c.LineTo(l + s, s / 2);
            c.TextOut(l + s / 2 + 5, 5, QStringLiteral("y"));
            c.TextOut(l + 5, s / 2 + 5, QStringLiteral("x"));
        }
        return;
    }
    }
}

// ReplayForPrint: every plot's stream of the trial through the pipeline,
// drawn as it goes.
ResultPictureFacts Replay(Canvas& c, const ResultPictureGeometry& g, const ResultPictureInput& in, bool tacho)
{
    ResultPictureFacts facts;
    const PrintTrials& m = *in.Measurement;
    const std::int32_t typ = m.Typ;
    // The tacho replay always draws one XY plot, whatever the measurement's kind.
    const PictureFamily family = tacho ? PictureFamily::XY : PictureFamilyOf(typ);
    const int plots = tacho ? 1 : PicturePlots(typ);
    const bool draws = !DrawsNothing(typ);

    // The base configuration is copied and overridden from the loaded header; a rate of 0 or less
    // falls back to 50 Hz.
    PipelineConfig cfg = in.Base;
    cfg.StatisticsType = typ;
    cfg.SensorMap[0] = m.Axes;
    cfg.Zoom = HeldZoom(m.RangeIndex);
    cfg.SampleRateHz = m.RateHz > 0 ? m.RateHz : 50;

    // Filter and statistics state are set up once per picture; each plot only refills
    // ResetHistory, and Statistik keeps the plots apart by the index q.
    PipelineState s;
    EnsureRoundToNearest();
    ResetStatistik(s);
    InitFilter(s);
    ResetTachoDistance(facts.Tacho);

    const int x0 = g.PictureOffsetX;
    const int pw = g.PlotWidth, ph = g.PlotHeight;
    // The time position of sample k: the loaded duration at the loaded rate
    // spans the plot's width (a header without a duration: the samples of
    // the trial do).
    for (int q = 1; q <= plots; ++q) {
        // The plots of one trial lie one after another in Trials, so trial 2 of a two-plot kind
        // reads entries 3 and 4. An entry out of range gives empty blocks, a count of 0 and so no
        // score.
        const int entry = (in.Trial - 1) * plots + q;
        const QByteArray blocks
            = entry >= 1 && entry <= int(m.Trials.size()) ? m.Trials[std::size_t(entry - 1)].Blocks : QByteArray();
        // LoadedZoom is indexed 1..20; an entry beyond that uses the measurement's range index.
        const int zoom = entry >= 1 && entry <= 20 ? m.LoadedZoom[std::size_t(entry)] : m.RangeIndex;
        const double scale = PlotScaleValue(typ, q, zoom);
        int counter = 0;
        facts.QuadrantCounts[std::size_t(q)] = {};
        facts.RingCounts[std::size_t(q)] = {};
        // Marking every slot as reset makes the first sample of the plot start a new path and
        // restart the time counter.
        s.ResetHistory.fill(true);
        Trace trace;
        // Only whole blocks are read; a trailing partial block is ignored.
        const int total = int(blocks.size() / kSampleBlockSize);
        // Duration times rate spans the width: 30 s at 50 Hz gives 1500 samples, so a 1500-pixel
        // plot advances one pixel per sample. Without a duration, the per-block counts (byte 5,
        // capped at kSamplesPerBlock) are summed, with at least 1 so that timeX never divides by
        // zero.
        double timeBase = double(m.Duration) * (m.RateHz > 0 ? m.RateHz : 50);
        if (timeBase <= 0) {
            int samples = 0;
            for (int b = 0; b < total; ++b)
                samples += std::min<int>(std::uint8_t(blocks[b * kSampleBlockSize + 5]), kSamplesPerBlock);
            timeBase = std::max(samples, 1);
        }
        const auto timeX = [&](int k) { return RoundEven(k / timeBase * pw); };
        // sub is the height used for the rings and for the two-plot squares; for XY and time
        // course it stays the full plot height.
        int sub = ph, subLeft = 0, subW = pw;
        if (family == PictureFamily::TwoPlots) {
            const int half = pw / 2;
            sub = subW = half - 10 * g.Scale;
            subLeft = q == 1 ? 0 : half + 10 * g.Scale;
        }
        // The first usable block's channel fixes the history slot for the whole plot; later blocks
        // of other channels feed the same slot. Blocks on channels at or beyond kPipelineChannels
        // are skipped.
        int slot = -1;
        c.SetPen(kCurve, 1, PenStyle::Solid);
        for (int b = 0; b < total; ++b) {
            const auto block = SampleBlock::FromBytes(QByteArrayView(blocks).sliced(b * kSampleBlockSize));
            const int sensor = block->Channel();
            if (sensor >= kPipelineChannels)
                continue;
            if (slot < 0)
                slot = sensor;
            const auto h = std::size_t(slot);
            const int count = std::min<int>(block->Count(), kSamplesPerBlock);
            for (int i = 0; i < count; ++i) {
                // Read before the sample is smoothed, so the flag as it stood at the start of this
                // sample decides whether a new path begins.
                const bool first = s.ResetHistory[h];
                const TXYZ_INT v = SmoothSample(s, cfg, block->Sample(i), slot, 0, sensor);
                const int X = v.X, Y = v.Y;
                Statistik(s, cfg, q, TXYZ_INT { X, Y, 0 });
                s.CurrentValues[h] = TXYZ { ToInt16Wrap(X), ToInt16Wrap(Y), 0 };
                UpdateTachoDistance(facts.Tacho, in.Tacho, X, Y);
                // A sample on an axis counts in two quadrants and one at the origin counts in all
                // four, so the quadrant counts can add up to more than the samples.
                auto& quad = facts.QuadrantCounts[std::size_t(q)];
                if (X <= 0 && Y <= 0)
                    ++quad[0];
                if (X >= 0 && Y <= 0)
                    ++quad[1];
                if (X >= 0 && Y >= 0)
                    ++quad[2];
                if (X <= 0 && Y >= 0)
                    ++quad[3];

                int u = 0, vv = 0;
                QPoint p;
                if (family == PictureFamily::XY) {
                    // A full-scale 16384 at scale 1 reaches half the plot width: pw = 900, X =
                    // 8192 and scale 2 give 112.5 before rounding.
                    u = RoundEven(X / 16384.0 * pw / 2 / scale);
                    vv = RoundEven(Y / 16384.0 * ph / 2 / scale);
                    p = QPoint(x0 + pw / 2 + u, ph / 2 + vv);
                } else if (family == PictureFamily::TimeCourse) {
                    // Both time-course offsets are scaled to half the plot height and halved again
                    // when drawn, so each curve stays in its own half.
                    u = RoundEven(X / 16384.0 * ph / 2 / scale);
                    vv = RoundEven(Y / 16384.0 * ph / 2 / scale);
                } else {
                    u = RoundEven(X / 16384.0 * subW / 2 / scale);
                    vv = RoundEven(Y / 16384.0 * sub / 2 / scale);
                    p = QPoint(subLeft + subW / 2 + u, sub / 2 + vv);
                }
                auto& ring = facts.RingCounts[std::size_t(q)];
                // The ring comes from the pixel distance to the centre against hh: with hh = 960,
                // above 360 is ring 0, above 240 ring 1, above 120 ring 2, and the rest ring 3.
                // The first board plot counts only inside or outside a band between 0.28 and 0.4
                // of hh.
                const double r = std::sqrt(double(u) * u + double(vv) * vv);
                const double hh = sub;
                if (typ == TypeDovrana2fach && q == 1 && !tacho)
                    ++ring[(r > 0.28 * hh && r < 0.4 * hh) ? 0 : 1];
                else if (r > 3 * hh / 8)
                    ++ring[0];
                else if (r > hh / 4)
                    ++ring[1];
                else if (r > hh / 8)
                    ++ring[2];
                else
                    ++ring[3];

                // A new stream restarts time at the left edge. For the time course the previous
                // offsets are set to the current ones, so the first segment is flat; other
                // families move the pen to the first point.
                if (first) {
                    s.ResetHistory[h] = false;
                    counter = 0;
                    if (family == PictureFamily::TimeCourse) {
                        trace.prevU = u;
                        trace.prevV = vv;
                    } else if (draws) {
                        c.MoveTo(p.x(), p.y());
                    }
                }
                if (draws) {
                    if (family == PictureFamily::XY) {
                        // The clip leaves a 2-pixel margin and is cleared after each sample, so it
                        // never carries over into later drawing.
                        c.SetClipRect(Corners(x0, 2, x0 + pw, g.PictureHeight - 2));
                    } else if (family == PictureFamily::TwoPlots) {
                        c.SetClipRect(Corners(subLeft, 2, subLeft + subW, sub - 2));
                    }
                    if (family == PictureFamily::TimeCourse) {
                        // Each time-course segment runs from the previous sample at counter to
                        // this one at counter + 1, halved and placed on the baselines ph/4 and
                        // 3ph/4.
                        const QPoint ax(timeX(counter), trace.prevU / 2 + ph / 4);
                        const QPoint bx(timeX(counter + 1), u / 2 + ph / 4);
                        const QPoint ay(timeX(counter), RoundEven(ph / 4.0 * 3) + trace.prevV / 2);
                        const QPoint by(timeX(counter + 1), RoundEven(ph / 4.0 * 3) + vv / 2);
                        const QRect upper = Corners(x0, 2, g.PictureWidth - x0, ph / 2 - 2);
                        const QRect lower = Corners(x0, ph / 2 + 2, g.PictureWidth - x0, ph - 2);
                        if (!in.Bezier) {
                            c.SetClipRect(upper);
                            c.MoveTo(ax.x(), ax.y());
                            c.LineTo(bx.x(), bx.y());
                            c.SetClipRect(lower);
                            c.MoveTo(ay.x(), ay.y());
                            c.LineTo(by.x(), by.y());
                        } else {
                            Push(trace.windowX, bx);
                            Push(trace.windowY, by);
                            // Every third sample after the first draws the four-point window as
                            // one cubic piece. The window at 3 holds the samples 0..3 and the
                            // window at 6 holds 3..6, so the pieces share their end points, and
                            // samples after the last multiple of 3 are not drawn.
                            if (counter > 0 && counter % 3 == 0) {
                                c.SetClipRect(upper);
                                c.PolyBezier(trace.windowX);
                                c.SetClipRect(lower);
                                c.PolyBezier(trace.windowY);
                            }
                        }
                        trace.prevU = u;
                        trace.prevV = vv;
                    } else if (!in.Bezier) {
                        c.LineTo(p.x(), p.y());
                    } else {
                        Push(trace.window, p);
                        if (counter > 0 && counter % 3 == 0)
                            c.PolyBezier(trace.window);
                    }
                    c.ClearClip();
                }
                ++counter;
            }
        }
        // SampleCounter ends with the last plot's count; PlotSamples keeps each plot's own count,
        // and a count of 0 prints a dash in the table.
        facts.SampleCounter = counter;
        facts.PlotSamples[std::size_t(q)] = counter;
        facts.Stats[std::size_t(q)] = s.Stats[std::size_t(q)];
    }
    facts.StatBandCount = s.StatBandCount;
    facts.StatEventCount = s.StatEventCount;
    return facts;
}

QString Percent(int v)
{
    // 37 becomes "37%".
    return QStringLiteral("%1%").arg(v);
}

bool HasZoneShares(std::int32_t typ)
{
    // Only these type codes get share boxes; for any other kind boxWidth stays 0.
    switch (typ) {
    case 100:
    case 120:
    case 150:
    case 101:
    case 121:
    case 151:
    case 104:
    case 105:
    case 122:
        return true;
    default:
        return false;
    }
}

void DrawZoneShares(Canvas& c, const ResultPictureGeometry& g, std::int32_t typ, const ResultPictureInput& in,
    const ResultPictureFacts& facts, int* boxWidth)
{
    *boxWidth = 0;
    if (!HasZoneShares(typ))
        return;
    const int plots = PicturePlots(typ);
    const int p = g.Scale;
    const int x0 = g.PictureOffsetX;
    c.SetFont(PictureFont(p));
    for (int q = 1; q <= plots; ++q) {
        int h, r, R;
        const int half = g.PlotWidth / 2;
        const int side = half - 10 * p;
        // A single plot puts its box in the space below the plot; two plots put one box below each
        // square, sized by the square's side.
        if (plots == 1) {
            h = g.PlotHeight;
            r = g.PictureHeight - g.PlotHeight - 20;
        } else {
            h = side;
            r = g.PlotHeight - h - 20;
        }
        // The box width follows its height: r = 300 gives 401.4, rounded to 401. It does not
        // depend on q, so the value reported for the last plot holds for all.
        const int w = RoundEven(r * 1.338);
        *boxWidth = w;
        // A single box ends at the XY plot's right edge; with two plots each box is centred below
        // its square.
        if (plots == 1)
            R = g.PictureWidth - x0;
        else {
            const int left = q == 1 ? 0 : half + 10 * p;
            R = left + side / 2 + w / 2;
        }
        const int top = h + 10;
        // The first board plot gets a two-part box instead: the upper part shows BoardShare and
        // the lower part the rest up to 100%.
        if (typ == TypeDovrana2fach && q == 1) {
            c.SetBrush(Qt::white, BrushStyle::Clear);
            c.SetPen(kGray, 1, PenStyle::Solid);
            c.Rectangle(x0, top, x0 + 40 * p, top + 30 * p);
            c.SetBrush(ColorFromBgr(6741419), BrushStyle::Solid);
            c.FillRect(Corners(x0 + 2 * p, top + 2 * p, x0 + 38 * p, top + 15 * p));
            c.SetBrush(ColorFromBgr(7244505), BrushStyle::Solid);
            c.FillRect(Corners(x0 + 2 * p, top + 15 * p, x0 + 38 * p, h + 28 * p + 10));
            const int b = BoardShare(facts.StatBandCount, facts.StatEventCount);
            c.SetBrush(Qt::white, BrushStyle::Clear);
            const QString upper = Percent(b);
            const QString lower = Percent(100 - b);
            c.TextOut(x0 + 20 * p - c.TextWidth(upper) / 2, top + 7 * p - c.TextHeight(upper) / 2, upper);
            c.TextOut(x0 + 20 * p - c.TextWidth(lower) / 2, top + 22 * p - c.TextHeight(lower) / 2, lower);
            continue;
        }
        if (!in.Pictures.ZoneDiagram.isNull())
            c.StretchDraw(Corners(R - w, top, R, top + r), in.Pictures.ZoneDiagram);
        // Quadrant 0 (X and Y at or below 0) goes top left, 1 top right, 2 bottom right and 3
        // bottom left, matching where those samples fall in the plot, since Y grows downward.
        const std::array<int, 4> quad = ZoneShares(facts.QuadrantCounts[std::size_t(q)]);
        c.SetBrush(kSilver, BrushStyle::Solid);
        for (int i = 0; i < 4; ++i) {
            const QString t = Percent(quad[std::size_t(i)]);
            const int tw = c.TextWidth(t), th = c.TextHeight(t);
            const int x = (i == 0 || i == 3) ? R - w + 1 : R - tw - 3;
            const int y = (i < 2) ? h + 11 : h + r - th + 8;
            c.TextOut(x, y, t);
        }
        const std::array<int, 4> rings = ZoneShares(facts.RingCounts[std::size_t(q)]);
        c.SetBrush(ColorFromBgr(13684944), BrushStyle::Clear);
        // Ring shares are right-aligned down the box at rows r * 21/150 .. r * 75/150: r = 300
        // gives 42, 78, 114 and 150 below h + 15.
        const int m[4] = { 21, 39, 57, 75 };
        for (int i = 0; i < 4; ++i) {
            const QString t = Percent(rings[std::size_t(i)]);
            c.TextOut(R - c.TextWidth(t) - 3, RoundEven(r * m[i] / 150.0) + h + 15, t);
        }
        c.SetPen(kFrame, 1, PenStyle::Solid);
        // Two lines divide the box into the four quadrant cells.
        c.MoveTo(R - w, top + r / 2);
        c.LineTo(R, top + r / 2);
        c.MoveTo(R - w / 2, top);
        c.LineTo(R - w / 2, h + r);
    }
}

// The kinds whose facts table has one column of values.
bool OnePlotTable(std::int32_t typ)
{
    return typ == 100 || typ == 101 || typ == 120 || typ == 121 || typ == 150 || typ == 151;
}

void DrawFactsTable(Canvas& c, const ResultPictureGeometry& g, std::int32_t typ, const ResultPictureInput& in,
    const ResultPictureFacts& facts, int boxWidth)
{
    const PrintTrials& mm = *in.Measurement;
    const int x0 = g.PictureOffsetX;
    const int plots = PicturePlots(typ);
    const bool single = OnePlotTable(typ);
    // a and b stay 0 for kinds without a value column, so no background is filled and only the
    // labels are printed.
    int a = 0, b = 0;
    if (single) {
        // For one column the table ends left of the share box, 10 pixels short of it.
        a = g.PlotWidth - boxWidth - 10;
        b = g.PictureWidth - boxWidth - x0 - 10;
    } else if (plots == 2) {
        a = b = g.PictureWidth - 10;
    }
    // d is the space below the plot less 20; with rows of d * 2/15 each, row 7.5 lands exactly on
    // d. For example d = 300 gives rows of 40 and puts row 7 at PlotHeight + 290.
    const int d = g.PictureHeight - (g.PlotHeight + 20);
    const double rowHeight = d * 2.0 / 15;
    const auto y = [&](double m) { return RoundEven(g.PlotHeight + 10 + rowHeight * m); };
    c.SetFont(PictureFont(g.Scale));
    c.SetPen(ColorFromBgr(13684944), 1, PenStyle::Solid);
    if (b > x0) {
        c.SetBrush(kSilver, BrushStyle::Solid);
        c.FillRect(Corners(x0, g.PlotHeight + 10, b, g.PlotHeight + d + 10));
        c.SetBrush(ColorFromBgr(14737632), BrushStyle::Solid);
        // Lighter bands lie behind the value rows; the gaps at 3.0..3.25 and 6.25..6.5 separate
        // the groups, and each band stops 2 pixels short of the next.
        for (const auto& band :
            { std::pair { 1.0, 2.0 }, { 2.0, 3.0 }, { 3.25, 4.25 }, { 4.25, 5.25 }, { 5.25, 6.25 }, { 6.5, 7.5 } })
            c.FillRect(Corners(x0, y(band.first), b, y(band.second) - 2));
    }
    c.SetBrush(kSilver, BrushStyle::Clear);
    const auto centred = [&](int cx, double row, const QString& t) {
        c.TextOut(cx - c.TextWidth(t) / 2, y(row) - c.TextHeight(t) / 2, t);
    };
    const std::pair<const char*, double> labels[] = { { QT_TRANSLATE_NOOP("Report", "Zoom"), 1.5 },
        { QT_TRANSLATE_NOOP("Report", "Messdauer"), 2.5 }, { QT_TRANSLATE_NOOP("Report", "Amplitude"), 3.75 },
        { QT_TRANSLATE_NOOP("Report", "Frequenz"), 4.75 }, { QT_TRANSLATE_NOOP("Report", "Koordinationsfaktor"), 5.75 },
        { QT_TRANSLATE_NOOP("Report", "Punkte"), 7 } };
    for (const auto& [text, row] : labels) {
        const QString t = ReportText(text) + QLatin1Char(':');
        c.TextOut(x0 + 10, y(row) - c.TextHeight(t) / 2, t);
    }
    const auto one = [](double v) { return FormatDecimal(v, 1); };
    // A trial that ended early shows its recorded length before the set one.
    const auto duration = [&](int trial, const QString& set) {
        // A trial number outside the loaded trials keeps the set duration.
        if (trial < 1 || trial > int(mm.Trials.size()))
            return set;
        const StoredTrial& t = mm.Trials[std::size_t(trial - 1)];
        if (!EndedEarly(t, mm.Duration))
            return set;
        return ReportText(QT_TRANSLATE_NOOP("Report", "%1 von %2")).arg(RecordedSecondsText(RecordedSeconds(t)), set);
    };
    if (single) {
        // The value column sits in the right part of the table: a = 1000 and b = 1100 put the
        // separator at 700 and the centre of the values at 900.
        const int sx = b - RoundEven(a / 2.5);
        c.MoveTo(sx, g.PlotHeight + 10);
        c.LineTo(sx, g.PlotHeight + d + 10);
        const int cx = b - a / 5;
        const TStat& st = facts.Stats[1];
        const bool empty = facts.PlotSamples[1] == 0;
        // Row 0.5 shows the kind's name, left empty when no label tables are given.
        centred(cx, 0.5, in.Labels ? TypeName(*in.Labels, typ) : QString());
        centred(cx, 1.5, QString::number(mm.LoadedZoom[1]));
        centred(cx, 2.5, duration(in.Trial, QStringLiteral("%1 sec").arg(mm.Duration)));
        centred(cx, 3.75, empty ? kNoValue : one(st.Amplitude));
        centred(cx, 4.75, empty ? kNoValue : one(st.Frequenz));
        centred(cx, 5.75, empty ? kNoValue : one(st.Koordinationsfaktor));
        centred(cx, 7, empty ? kNoValue : QString::number(st.Punkte.Punkte));
    } else if (plots == 2) {
        for (int i = 1; i <= 2; ++i) {
            // Separators at b/2 and b/2 + b/4, with the values centred at 5b/8 and 7b/8: b = 1490
            // gives separators at 745 and 1117 and centres at 931 and 1303.
            const int sx = (b / 4) * (i - 1) + b / 2;
            c.MoveTo(sx, g.PlotHeight + 10);
            c.LineTo(sx, g.PlotHeight + d + 10);
            const int cx = (b / 4) * (i - 1) + b * 5 / 8;
            const TStat& st = facts.Stats[std::size_t(i)];
            QString name;
            if (in.Labels)
                name = typ == TypeDovrana2fach ? in.Labels->SensorNames[std::size_t(9 + i)]
                                               : in.Labels->SensorNames[std::size_t(i - 1)];
            centred(cx, 0.5, name);
            centred(cx, 1.5, QString::number(mm.LoadedZoom[std::size_t(i)]));
            centred(cx, 2.5, duration(i, QString::number(mm.Duration)));
            const bool empty = facts.PlotSamples[std::size_t(i)] == 0;
            centred(cx, 3.75, empty ? kNoValue : one(st.Amplitude));
            centred(cx, 4.75, empty ? kNoValue : one(st.Frequenz));
            centred(cx, 5.75, empty ? kNoValue : one(st.Koordinationsfaktor));
            // The first board plot scores from the band and event counts through BoardPoints
            // instead of the plot's own statistics.
            const int points = (typ == TypeDovrana2fach && i == 1)
                ? BoardPoints(facts.StatBandCount, facts.StatEventCount)
                : st.Punkte.Punkte;
            centred(cx, 7, empty ? kNoValue : QString::number(points));
        }
    }
}

} // namespace

PictureFamily PictureFamilyOf(std::int32_t typ)
{
    // Three codes each map to TimeCourse and TwoPlots; every other code, including an unknown one,
    // draws as XY.
    switch (typ) {
    case 101:
    case 121:
    case 151:
        return PictureFamily::TimeCourse;
    case 104:
    case 105:
    case 122:
        return PictureFamily::TwoPlots;
    default:
        return PictureFamily::XY;
    }
}

int PicturePlots(std::int32_t typ)
{
    return PictureFamilyOf(typ) == PictureFamily::TwoPlots ? 2 : 1;
}

std::vector<int> PictureTableTrials(std::int32_t typ, const ResultPictureInput& in)
{
    // The trials whose durations the table prints: the current trial for a one-column table,
    // entries 1 and 2 for two plots, and none otherwise.
    if (OnePlotTable(typ))
        return { in.Trial };
    if (PicturePlots(typ) == 2)
        return { 1, 2 };
    return {};
}

std::optional<double> PictureRecordedSeconds(std::int32_t typ, const ResultPictureInput& in)
{
    // Gives the longest recorded length only when every listed trial that has data ended early;
    // trials without blocks are skipped, and no early trial gives nothing.
    if (!in.Measurement)
        return std::nullopt;
    const PrintTrials& mm = *in.Measurement;
    bool early = false;
    double seconds = 0;
    for (const int k : PictureTableTrials(typ, in)) {
        if (k < 1 || k > int(mm.Trials.size()))
            continue;
        const StoredTrial& t = mm.Trials[std::size_t(k - 1)];
        if (t.Blocks.isEmpty())
            continue;
        // One full plot makes the recording full.
        if (!EndedEarly(t, mm.Duration))
            return std::nullopt;
        early = true;
        seconds = std::max(seconds, RecordedSeconds(t));
    }
    return early ? std::optional<double>(seconds) : std::nullopt;
}

ResultPictureGeometry ResultGeometry(std::int32_t typ, int w, int h)
{
    ResultPictureGeometry g;
    g.Scale = 3;
    // Sizes are worked out in item units and tripled: w = 301 and h = 401 give an XY plot of 300
    // units, so a 900 x 900 plot in a 900 x 1200 picture with offset Y 300 and offset X 0.
    if (PictureFamilyOf(typ) == PictureFamily::XY) {
        g.PlotHeight = g.PlotWidth = RoundEven(std::min((h - 1) / 4.0 * 3, double(w - 1)));
    } else {
        g.PlotHeight = RoundEven((h - 1) / 4.0 * 3);
        g.PlotWidth = w - 1;
    }
    g.PictureHeight = (h - 1) * 3;
    g.PictureWidth = (w - 1) * 3;
    g.PlotHeight *= 3;
    g.PlotWidth *= 3;
    g.PictureOffsetY = g.PictureHeight - g.PlotHeight;
    // Only XY plots are centred horizontally; the other families start at x 0.
    g.PictureOffsetX = PictureFamilyOf(typ) == PictureFamily::XY ? (g.PictureWidth - g.PlotWidth) / 2 : 0;
    return g;
}

ResultPictureGeometry TachoGeometry(int w, int h)
{
    ResultPictureGeometry g;
    // A square plot whose side is the smaller free dimension, centred horizontally and placed at
    // the bottom.
    g.PlotHeight = g.PlotWidth = std::min(h - 1, w - 1) * 3;
    g.PictureHeight = 3 * h - 3;
    g.PictureWidth = 3 * w - 3;
    g.PictureOffsetY = g.PictureHeight - g.PlotHeight;
    g.PictureOffsetX = (g.PictureWidth - g.PlotWidth) / 2;
    return g;
}

PrintTrials LoadPrintTrials(const StoredMeasurement& measurement)
{
    PrintTrials t;
    t.Typ = measurement.Typ;
    t.Trials = measurement.Trials;
    // Trials beyond 20 are dropped, matching the 1..20 range of LoadedZoom.
    if (t.Trials.size() > 20)
        t.Trials.resize(20);
    // The last trial that has a header supplies axes, mask, duration, zoom and rate; with no
    // header at all these keep the defaults of PrintTrials.
    std::optional<TrialHeader> last;
    for (std::size_t k = 0; k < t.Trials.size(); ++k)
        if (t.Trials[k].Header)
            last = t.Trials[k].Header;
    if (last) {
        t.Axes = last->Axes;
        t.ChannelMask = last->SensorMask;
        t.Duration = last->DurationSec;
        t.RangeIndex = HeldZoom(last->Zoom);
        t.RateHz = last->SampleRateHz();
    }
    // Each trial's own header zoom overrides the measurement's range index at the 1-based index k
    // + 1.
    t.LoadedZoom.fill(t.RangeIndex);
    for (std::size_t k = 0; k < t.Trials.size(); ++k)
        if (t.Trials[k].Header)
            t.LoadedZoom[k + 1] = HeldZoom(t.Trials[k].Header->Zoom);
    return t;
}

std::array<int, 4> ZoneShares(const std::array<std::int32_t, 4>& counts)
{
    // Used for both the quadrant counts and the ring counts.
    return QuadrantShares(counts);
}

int BoardShare(std::int32_t bandCount, std::int32_t eventCount)
{
    // No events prints an even 50%; otherwise the band share, so 12 of 40 gives 30.
    if (eventCount <= 0)
        return 50;
    return RoundEven(double(bandCount) / eventCount * 100);
}

int BoardPoints(std::int32_t bandCount, std::int32_t eventCount)
{
    // Fewer than two events divide by 1, so 3 band samples with no events give 3000, while 12 of
    // 40 give 300.
    const double e = eventCount < 2 ? 1 : eventCount;
    return RoundEven(bandCount / e * 1000);
}

ResultPictureFacts DrawResultPicture(Canvas& canvas, const ResultPictureGeometry& g, const ResultPictureInput& in)
{
    // Without a measurement nothing is drawn and the facts stay empty.
    if (!in.Measurement)
        return {};
    const std::int32_t typ = in.Measurement->Typ;
    canvas.SetBrush(Qt::white, BrushStyle::Solid);
    canvas.FillRect(QRect(0, 0, canvas.Width(), canvas.Height()));
    DrawBackground(canvas, g, typ, in);
    const ResultPictureFacts facts = Replay(canvas, g, in, false);
    int boxWidth = 0;
    DrawZoneShares(canvas, g, typ, in, facts, &boxWidth);
    // Kinds without share boxes still lay out their table as if a single-plot box were there: r =
    // 300 gives 401.
    if (boxWidth == 0) {
        // The table's width follows the share box of the single-plot kinds.
        const int r = g.PictureHeight - g.PlotHeight - 20;
        boxWidth = RoundEven(r * 1.338);
    }
    DrawFactsTable(canvas, g, typ, in, facts, boxWidth);
    return facts;
}

// Draws only the frame, the template and the curve with no boxes or table; the geometry is
// expected from TachoGeometry, and a missing measurement leaves the canvas untouched.
ResultPictureFacts DrawTachoPicture(Canvas& canvas, const ResultPictureGeometry& g, const ResultPictureInput& in)
{
    if (!in.Measurement)
        return {};
    canvas.SetBrush(Qt::white, BrushStyle::Solid);
    canvas.FillRect(QRect(0, 0, canvas.Width(), canvas.Height()));
    DrawXYBackground(canvas, g, in.Pictures.XYTemplate);
    return Replay(canvas, g, in, true);
}

} // namespace t6
