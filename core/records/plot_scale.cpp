/*
 * Works out the numbers the live plots draw with: zoom scales, pixel offsets, strip time
 * positions, the time-scale bar, layout rectangles, quadrant shares and percentages. Rounding goes
 * through RoundEven, so a half rounds to the even neighbour. Zoom levels are clamped before any
 * table is indexed. Only the quadrant counters and the display latch change state, and that state
 * belongs to the caller.
 */
#include "core/records/plot_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"

namespace t6 {

int ZoomLevelForClass(int comboIndex)
{
    const int i = std::clamp(comboIndex, 0, static_cast<int>(ZoomLevelByClass.size()) - 1);
    return ZoomLevelByClass[static_cast<std::size_t>(i)];
}

int ZoomClassForLevel(int zoomLevel)
{
    return ZoomClassTable[static_cast<std::size_t>(ClampZoom(zoomLevel))];
}

double PlotScaleG(int zoomLevel, PlotView view)
{
    return PlotScaleG(ZoomScalePlatform, zoomLevel, view);
}

double PlotScaleG(const std::array<double, 11>& table, int zoomLevel, PlotView view)
{
    // With a table value v of 1.5 g, s is 1.5 / 3 * 4 = 2 g for the target and 4 g for the strips.
    const double s = TargetScaleFromValue(table[static_cast<std::size_t>(ClampZoom(zoomLevel))]);
    return view == PlotView::Strips ? s * 2 : s;
}

int PixelOffset(int raw, int size, double scaleG)
{
    if (!(scaleG > 0))
        return 0;
    // A raw value of 16384 is one g. With size 400 and s = 2, raw 8192 gives 8192 / 16384 * 400 /
    // 2 / 2 = 50 px. A scale that is zero, negative or NaN returns 0 instead of being divided by.
    return RoundEven(raw / 16384.0 * size / 2 / scaleG);
}

QPoint SampleOffsets(int x, int y, int w, int h, double scaleG, PlotView view)
{
    const int sizeX = view == PlotView::Target ? w : h;
    return {PixelOffset(x, sizeX, scaleG), PixelOffset(y, h, scaleG)};
}

bool BeyondAutostartThreshold(QPoint offsets, int sizeX, int sizeY, int thresholdPercent)
{
    // With a size of 400 and 20 %, the limit is 400 / 2 * 20 / 100 / 4 * 3 = 30, so the offset
    // must exceed 30 px.
    const double limitX = sizeX / 2.0 * thresholdPercent / 100 / 4 * 3;
    const double limitY = sizeY / 2.0 * thresholdPercent / 100 / 4 * 3;
    return std::abs(offsets.x()) > limitX || std::abs(offsets.y()) > limitY;
}

int StripTimeX(int n, int durationSec, int rateHz, int w)
{
    const double span = static_cast<double>(durationSec) * rateHz;
    if (!(span > 0))
        return 0;
    // With n = 250, D = 10 and R = 50, the span is 500 samples, so the sample lands at half the
    // width.
    return RoundEven(n / span * w);
}

int UpperStripCentre(int h) { return h / 4; }
int LowerStripCentre(int h) { return RoundEven(h / 4.0 * 3); }

QString ScaleBar::Label(const QLocale& locale) const
{
    if (Tenths < 10)
        return QStringLiteral("%1 sec").arg(locale.toString(Tenths / 10.0, 'f', 1));
    // From one second on, Tenths is always a multiple of 10, so the integer division loses
    // nothing.
    return QStringLiteral("%1 sec").arg(Tenths / 10);
}

ScaleBar TimeScaleBar(int w, int durationSec)
{
    ScaleBar bar;
    if (w <= 0 || durationSec <= 0)
        return bar;
    // With W = 600 and D = 30, the target is 100 and length(m) = 2m. Tenths 1..9 give 2..18 px,
    // then the bar steps through 10, 20 and so on, and stops at 50 tenths with 100 px.
    const int target = std::max(w / 10, 100);
    auto length = [&](int m) { return RoundEven(static_cast<double>(w) / durationSec * m / 10); };
    bar.Length = length(bar.Tenths);
    // The bar reaches the target at the latest after D * 10 * target / W
    // tenths; the bound only guards against arithmetic surprises.
    while (bar.Length < target && bar.Tenths < 100000000) {
        bar.Tenths += bar.Tenths < 10 ? 1 : 10;
        bar.Length = length(bar.Tenths);
    }
    return bar;
}

int SecondTickX(int w, int durationSec, int m)
{
    if (durationSec <= 0)
        return 0;
    return RoundEven(static_cast<double>(w) / durationSec * m);
}

namespace {
QRect FromCorners(int left, int top, int right, int bottom)
{
    // Width and height are the differences of the corners, so right and bottom lie just outside
    // the rectangle.
    return QRect(left, top, right - left, bottom - top);
}
}  // namespace

TargetLayout TargetLayoutFor(int w, int h)
{
    TargetLayout l;
    l.CornerSquares = {FromCorners(0, 0, 40, 40), FromCorners(w - 40, 0, w, 40), FromCorners(w - 40, h - 40, w, h),
                       FromCorners(0, h - 40, 40, h)};
    l.CornerCentres = {QPoint(20, 20), QPoint(w - 20, 20), QPoint(w - 20, h - 20), QPoint(20, h - 20)};
    // W div 8 is taken before multiplying by 7, so W = 100 gives 12 to 84, not 87.
    l.Background = FromCorners(w / 8, h / 8, 7 * (w / 8), 7 * (h / 8));
    l.AxisCentre = QPoint(w / 2, h / 2);
    return l;
}

StripLayout StripLayoutFor(int w, int h)
{
    StripLayout l;
    l.UpperBackground = FromCorners(0, h / 16, w, RoundEven(h / 16.0 * 7));
    l.LowerBackground = FromCorners(0, RoundEven(h / 16.0 * 9), w, RoundEven(h / 16.0 * 15));
    l.UpperClip = QRect(0, 2, w + 1, h / 2 - 4);
    l.LowerClip = QRect(0, h / 2 + 2, w + 1, h / 2 - 4);
    l.UpperCentre = UpperStripCentre(h);
    l.Separator = h / 2;
    l.LowerCentre = LowerStripCentre(h);
    return l;
}

std::array<int, 4> QuadrantShares(const std::array<std::int32_t, 4>& q)
{
    const double t = static_cast<double>(q[0]) + q[1] + q[2] + q[3];
    if (t <= 0)
        return {25, 25, 25, 25};
    // For the counts {1, 1, 1, 0}, t = 3 and p0 = 33, leaving r = 3 - round(0.99) = 2. Then p1 =
    // round(0.5 * 67) = 34 (the half rounds to even) and r = 2 - round(1.01) = 1. Finally p2 = 33,
    // and the last corner gets 0.
    const int p0 = RoundEven(q[0] / t * 100);
    // r is the number of samples left after the share p0 stands for.
    double r = t - RoundEven64(p0 / 100.0 * t);
    int p1 = 0;
    int p2 = 0;
    // Each share is held to what the earlier ones left: the rounded steps can
    // otherwise overshoot by one and leave -1 for the last corner.
    if (r > 0 && p0 < 100) {
        p1 = std::min(RoundEven(q[1] / r * (100 - p0)), 100 - p0);
        r = r - RoundEven64(p1 / static_cast<double>(100 - p0) * r);
    } else {
        r = 0;
    }
    if (r > 0)
        p2 = std::min(RoundEven(q[2] / r * (100 - p0 - p1)), 100 - p0 - p1);
    return {p0, p1, p2, 100 - p0 - p1 - p2};
}

void CountQuadrantOpen(std::array<std::int32_t, 4>& c, int x, int y)
{
    // A sample with x or y exactly 0 counts in no quadrant.
    if (x < 0 && y < 0)
        ++c[0];
    else if (x > 0 && y < 0)
        ++c[1];
    else if (x > 0 && y > 0)
        ++c[2];
    else if (x < 0 && y > 0)
        ++c[3];
}

void CountQuadrantClosed(std::array<std::int32_t, 4>& c, int x, int y)
{
    // The tests are independent, so one sample can raise up to four counters.
    if (x <= 0 && y <= 0)
        ++c[0];
    if (x >= 0 && y <= 0)
        ++c[1];
    if (x >= 0 && y >= 0)
        ++c[2];
    if (x <= 0 && y >= 0)
        ++c[3];
}

bool DisplayLatchStep(bool& latch, int sampleCounter, int rateHz, bool pauseActive)
{
    if (rateHz <= 0)
        return false;
    bool show = false;
    // At 50 Hz, phases 0..24 show once and clear the latch, 26..49 set it again, and 25 does
    // neither. During a pause the latch stays set, so the display changes in the first half-second
    // after it.
    const int phase = sampleCounter % rateHz;
    if (phase < rateHz / 2 && latch && !pauseActive) {
        show = true;
        latch = false;
    }
    if (phase > rateHz / 2 && !latch)
        latch = true;
    return show;
}

int StabilityPercent(int points) { return RoundEven(points / 10.0); }

int SeriesStabilityPercent(const int* points, int k)
{
    if (k <= 0)
        return 100;
    double sum = 0;
    for (int i = 0; i < k; ++i)
        sum += points[i];
    return RoundEven(sum / k / 10);
}

int TrialProgressPercent(int sampleCounter, int durationSec, int rateHz)
{
    if (durationSec <= 0 || rateHz <= 0)
        return 0;
    return RoundEven(static_cast<double>(sampleCounter) / durationSec * 100 / rateHz);
}

int SelectedChannel(std::uint8_t activeChannels)
{
    // A mask of 6 gives log2 6 ≈ 2.58, which rounds to channel 3.
    if (activeChannels == 0)
        return 0;
    // Masks of 12 and above round to 4: the statistics and live values
    // have four channels only.
    return std::clamp(RoundEven(std::log2(static_cast<double>(activeChannels))), 0, 3);
}

int BackgroundPictureIndex(PlotView view, int zoomClass, bool pauseVariant)
{
    // "niedrig", "mittel", "hoch"
    static constexpr int kTarget[3] = {69, 65, 67};
    static constexpr int kStrips[3] = {63, 59, 61};
    const int c = std::clamp(zoomClass, 0, 2);
    const int index = view == PlotView::Target ? kTarget[c] : kStrips[c];
    return pauseVariant ? index + 1 : index;
}

QRect PreviewPictureRect(int w, int h)
{
    // With h = 400, b = 50, giving a 300 px square at top 50 and left w / 2 - 150.
    const int b = h / 8;
    return QRect(w / 2 - 3 * b, b, 6 * b, 6 * b);
}

}  // namespace t6
