#pragma once
// The numbers behind the platform windows' live plots: zoom levels and
// scales, raw values to pixels, the autostart threshold, the time axis of
// the x(t)/y(t) strips, the time-scale bar, the layout of the target and
// the strips, the quadrant shares in the target's corners and the
// once-per-second display latch. No drawing happens here.
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

namespace t6 {

// Zoom combo index ("niedrig", "mittel", "hoch") to zoom level.
constexpr std::array<std::uint8_t, 3> ZoomLevelByClass{1, 4, 10};
// Zoom level for a combo index; an index outside 0..2 is held to that range.
int ZoomLevelForClass(int comboIndex);
// Combo index for a stored zoom level (through ZoomClassTable; held to 1..10).
int ZoomClassForLevel(int zoomLevel);

// Half the plot stands for s g: the target uses s = v / 3 * 4, the strips
// twice that, v being the platform zoom table's value for the level.
enum class PlotView { Target, Strips };
double PlotScaleG(int zoomLevel, PlotView view);
// The same with another zoom table (indexed by level, entry 0 unused).
double PlotScaleG(const std::array<double, 11>& table, int zoomLevel, PlotView view);
// The same from any scale value v in g (the seat and board tables).
inline double TargetScaleFromValue(double v) { return v / 3 * 4; }

// Pixel offset from the centre: round(raw / 16384 * size / 2 / s), halves to
// even. size is W (target x) or H (target y and both strips).
int PixelOffset(int raw, int size, double scaleG);

// A sample's offsets in the current view: target px against W and py
// against H; strips ox and oy both against H.
QPoint SampleOffsets(int x, int y, int w, int h, double scaleG, PlotView view);

// The autostart threshold: true when the offsets lie beyond three quarters
// of the threshold share of half the plot, |px| > W / 2 * pct / 100 / 4 * 3
// or |py| > H / 2 * ... (sizeX = W in the target, H in the strips).
bool BeyondAutostartThreshold(QPoint offsets, int sizeX, int sizeY, int thresholdPercent);

// Target point of an offset: (px + W div 2, py + H div 2).
inline QPoint TargetPoint(QPoint offsets, int w, int h) { return {offsets.x() + w / 2, offsets.y() + h / 2}; }

// Strip x of sample n: round(n / (D * R) * W). D * R <= 0 gives 0.
int StripTimeX(int n, int durationSec, int rateHz, int w);
// Centre lines of the upper (x) and lower (y) strip: H div 4, round(H / 4 * 3).
int UpperStripCentre(int h);
int LowerStripCentre(int h);

// The time-scale bar of the strips: m in tenths of a second (1..9), then
// whole seconds in steps of one second (10, 20, ...), the first length that
// reaches max(W div 10, 100) px. Label "%.1f sec" below one second (decimal
// separator of the locale), "%d sec" from one second on.
struct ScaleBar {
    int Tenths = 1;   // m
    int Length = 0;   // lo, pixels
    QString Label(const QLocale& locale) const;
};
// W <= 0 or D <= 0 (a collapsed plot, a duration never accepted) gives the
// bar of the last step instead of searching forever.
ScaleBar TimeScaleBar(int w, int durationSec);

// x of the one-second tick m (1 .. D - 1): round(W / D * m).
int SecondTickX(int w, int durationSec, int m);

// Layout of a full redraw of the target on a picture of (W + 1) x (H + 1).
struct TargetLayout {
    std::array<QRect, 4> CornerSquares;   // left-top, right-top, right-bottom, left-bottom
    std::array<QPoint, 4> CornerCentres;  // where each quadrant share is centred
    QRect Background;                     // (W div 8, H div 8)-(7 * (W div 8), 7 * (H div 8))
    QPoint AxisCentre;                    // (W div 2, H div 2)
};
TargetLayout TargetLayoutFor(int w, int h);

// Layout of a full redraw of the strips.
struct StripLayout {
    QRect UpperBackground;  // (0, H div 16)-(W, round(H / 16 * 7))
    QRect LowerBackground;  // (0, round(H / 16 * 9))-(W, round(H / 16 * 15))
    QRect UpperClip;        // top half without 2 px at top and bottom
    QRect LowerClip;        // lower half likewise
    int UpperCentre = 0;
    int Separator = 0;      // H div 2
    int LowerCentre = 0;
};
StripLayout StripLayoutFor(int w, int h);

// Shares of the samples per quadrant (left-top, right-top, right-bottom,
// left-bottom) in whole percent, adding up to 100; 25 each without samples.
std::array<int, 4> QuadrantShares(const std::array<std::int32_t, 4>& counts);

// The live count of one smoothed sample: open bounds, a sample on an axis
// counts nowhere.
void CountQuadrantOpen(std::array<std::int32_t, 4>& counts, int x, int y);
// The count of a replayed sample: closed bounds, a sample on an axis counts
// in both neighbouring quadrants, the origin in all four.
void CountQuadrantClosed(std::array<std::int32_t, 4>& counts, int x, int y);

// The once-per-second display: call on every TimerProc with the sample
// counter and rate; true when the values are to be shown now. The display
// changes at the first call in the first half of a second of samples after
// a call in its second half; never while a pause counts down.
bool DisplayLatchStep(bool& latch, int sampleCounter, int rateHz, bool pauseActive);

// Stability in whole percent of a score 0..1000: round(points / 10).
int StabilityPercent(int points);
// The overall stability of a series of k trials: round(sum / k / 10);
// 100 for no trial.
int SeriesStabilityPercent(const int* points, int k);

// Progress bar of a recording trial: round(n / D * 100 / R); 0 when D or R
// is not positive.
int TrialProgressPercent(int sampleCounter, int durationSec, int rateHz);

// The channel of the selected sensor: round(log2(ActiveChannels)), as the
// windows take it for a single sensor, held to the four channels 0..3; 0
// for an empty mask.
int SelectedChannel(std::uint8_t activeChannels);

// Background picture of the large plot or a preview in the main window's
// picture list, by view, zoom class (0..2, held to that range) and the
// pause variant (a pause counting down, a trial not yet taken).
int BackgroundPictureIndex(PlotView view, int zoomClass, bool pauseVariant);

// The square picture of a preview of size w x h: side 6 * (h div 8), placed
// at (w div 2 - 3 * b, b).
QRect PreviewPictureRect(int w, int h);

}  // namespace t6
