// The numbers of the live plots: scales, pixel offsets, autostart, time
// axis and scale bar, layouts, quadrant shares and the display latch.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/records/type_codes.h"
#include "core/records/plot_scale.h"

using namespace t6;

TEST(PlotScale, ZoomClassesAndScales)
{
    EXPECT_EQ(ZoomLevelForClass(0), 1);
    EXPECT_EQ(ZoomLevelForClass(1), 4);
    EXPECT_EQ(ZoomLevelForClass(2), 10);
    EXPECT_EQ(ZoomLevelForClass(7), 10);
    EXPECT_EQ(ZoomLevelForClass(-1), 1);
    // Every stored level maps back to its class and that class's level.
    const int classOf[11] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
    for (int z = 1; z <= 10; ++z)
        EXPECT_EQ(ZoomClassForLevel(z), classOf[z]) << z;

    EXPECT_DOUBLE_EQ(PlotScaleG(1, PlotView::Target), 0.8 / 3 * 4);
    EXPECT_DOUBLE_EQ(PlotScaleG(4, PlotView::Target), 0.2 / 3 * 4);
    EXPECT_DOUBLE_EQ(PlotScaleG(10, PlotView::Strips), 0.08 / 3 * 4 * 2);
}

TEST(PlotScale, PixelOffsetsForZoomLevelsAndPlotSizes)
{
    struct Case {
        int raw, size, zoom;
        PlotView view;
        int expected;
    };
    const Case cases[] = {
        {17476, 600, 1, PlotView::Target, 300},     // 0.8 * 4/3 g reaches the edge at "niedrig"
        {-17476, 600, 1, PlotView::Target, -300},
        {17476, 601, 1, PlotView::Target, 300},     // 300.49...
        {16384, 600, 1, PlotView::Target, 281},     // 1 g: 281.25
        {4369, 600, 4, PlotView::Target, 300},      // 0.2 * 4/3 g at "mittel" (299.99)
        {1748, 600, 10, PlotView::Target, 300},     // 0.08 * 4/3 g at "hoch" (300.07)
        {1748, 600, 10, PlotView::Strips, 150},     // the strips halve the scale
        {8192, 499, 1, PlotView::Target, 117},      // 116.95
        {0, 600, 10, PlotView::Target, 0},
        {1000, 0, 1, PlotView::Target, 0},
        {32767, 1200, 10, PlotView::Target, 11250}, // far outside: not clipped here
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelOffset(c.raw, c.size, PlotScaleG(c.zoom, c.view)), c.expected)
            << c.raw << " " << c.size << " " << c.zoom;

    // Halves go to the even neighbour: 0.5 and 2.5 px.
    EXPECT_EQ(PixelOffset(8192, 2, 1.0), 0);
    EXPECT_EQ(PixelOffset(8192, 10, 1.0), 2);

    // Target: x against W, y against H; strips: both against H.
    const double s = PlotScaleG(1, PlotView::Target);
    EXPECT_EQ(SampleOffsets(17476, 17476, 600, 300, s, PlotView::Target), QPoint(300, 150));
    EXPECT_EQ(SampleOffsets(17476, 17476, 600, 300, s, PlotView::Strips), QPoint(150, 150));
    EXPECT_EQ(TargetPoint(QPoint(-3, 4), 601, 401), QPoint(297, 204));
}

TEST(PlotScale, AutostartThresholdIsThreeQuartersOfTheShare)
{
    // Threshold 50 %: 37.5 % of half the plot. W = 400: 75 px.
    EXPECT_FALSE(BeyondAutostartThreshold(QPoint(60, 0), 400, 400, 50));   // 30 %
    EXPECT_TRUE(BeyondAutostartThreshold(QPoint(80, 0), 400, 400, 50));    // 40 %
    EXPECT_FALSE(BeyondAutostartThreshold(QPoint(-75, 75), 400, 400, 50)); // exactly on it
    EXPECT_TRUE(BeyondAutostartThreshold(QPoint(0, -76), 400, 400, 50));
    // Against each side: a wide plot needs more in x than in y.
    EXPECT_FALSE(BeyondAutostartThreshold(QPoint(100, 0), 800, 200, 50));
    EXPECT_TRUE(BeyondAutostartThreshold(QPoint(0, 38), 800, 200, 50));
}

TEST(PlotScale, StripTimeAxisAndTicks)
{
    // D = 10 s at 50 Hz over W = 600: one sample is 1.2 px.
    EXPECT_EQ(StripTimeX(0, 10, 50, 600), 0);
    EXPECT_EQ(StripTimeX(1, 10, 50, 600), 1);
    EXPECT_EQ(StripTimeX(5, 10, 50, 600), 6);
    EXPECT_EQ(StripTimeX(500, 10, 50, 600), 600);
    EXPECT_EQ(StripTimeX(10, 0, 50, 600), 0);
    EXPECT_EQ(SecondTickX(600, 10, 3), 180);
    EXPECT_EQ(SecondTickX(500, 7, 1), 71);  // 71.43
    EXPECT_EQ(UpperStripCentre(301), 75);
    EXPECT_EQ(LowerStripCentre(301), 226);  // 225.75
    EXPECT_EQ(LowerStripCentre(302), 226);  // 226.5 to even
}

TEST(PlotScale, TimeScaleBarGrowsUntilItIsLongEnough)
{
    const QLocale c(QLocale::C);
    const QLocale de(QLocale::German, QLocale::Germany);
    ScaleBar b = TimeScaleBar(600, 10);
    EXPECT_EQ(b.Tenths, 20);
    EXPECT_EQ(b.Length, 120);
    EXPECT_EQ(b.Label(c), QStringLiteral("2 sec"));
    b = TimeScaleBar(1000, 10);
    EXPECT_EQ(b.Tenths, 10);
    EXPECT_EQ(b.Length, 100);
    EXPECT_EQ(b.Label(c), QStringLiteral("1 sec"));
    b = TimeScaleBar(3000, 5);  // 60 px per tenth, target 300
    EXPECT_EQ(b.Tenths, 5);
    EXPECT_EQ(b.Length, 300);
    EXPECT_EQ(b.Label(c), QStringLiteral("0.5 sec"));
    EXPECT_EQ(b.Label(de), QStringLiteral("0,5 sec"));
    b = TimeScaleBar(300, 60);  // 0.5 px per tenth: 20 s gives exactly 100 px
    EXPECT_EQ(b.Tenths, 200);
    EXPECT_EQ(b.Length, 100);
    EXPECT_EQ(b.Label(c), QStringLiteral("20 sec"));

    // A collapsed plot or a zero duration ends at once.
    EXPECT_EQ(TimeScaleBar(0, 10).Tenths, 1);
    EXPECT_EQ(TimeScaleBar(600, 0).Length, 0);
}

TEST(PlotScale, LayoutsOfTargetAndStrips)
{
    const TargetLayout t = TargetLayoutFor(600, 400);
    EXPECT_EQ(t.CornerSquares[2], QRect(560, 360, 40, 40));
    EXPECT_EQ(t.CornerCentres[3], QPoint(20, 380));
    EXPECT_EQ(t.Background, QRect(75, 50, 450, 300));
    EXPECT_EQ(t.AxisCentre, QPoint(300, 200));

    const StripLayout s = StripLayoutFor(600, 401);
    EXPECT_EQ(s.UpperBackground, QRect(0, 25, 600, 150));  // round(175.4375)
    EXPECT_EQ(s.LowerBackground, QRect(0, 226, 600, 150)); // round(225.56), round(375.94)
    EXPECT_EQ(s.UpperClip, QRect(0, 2, 601, 196));
    EXPECT_EQ(s.LowerClip, QRect(0, 202, 601, 196));
    EXPECT_EQ(s.UpperCentre, 100);
    EXPECT_EQ(s.Separator, 200);
    EXPECT_EQ(s.LowerCentre, 301);  // 300.75
}

TEST(PlotScale, QuadrantShares)
{
    using Q = std::array<std::int32_t, 4>;
    using P = std::array<int, 4>;
    EXPECT_EQ(QuadrantShares(Q{1, 0, 0, 0}), (P{100, 0, 0, 0}));
    EXPECT_EQ(QuadrantShares(Q{2, 1, 0, 0}), (P{67, 33, 0, 0}));
    EXPECT_EQ(QuadrantShares(Q{0, 0, 0, 0}), (P{25, 25, 25, 25}));
    EXPECT_EQ(QuadrantShares(Q{1, 1, 1, 1}), (P{25, 25, 25, 25}));
    EXPECT_EQ(QuadrantShares(Q{0, 0, 0, 9}), (P{0, 0, 0, 100}));
    EXPECT_EQ(QuadrantShares(Q{1, 1, 1, 0}), (P{33, 34, 33, 0}));  // 33.5 goes to 34
    // The rounded steps would leave -1 for the last corner here; each share
    // is held to what the earlier ones left.
    EXPECT_EQ(QuadrantShares(Q{69, 235, 340, 0}), (P{11, 37, 52, 0}));
    EXPECT_EQ(QuadrantShares(Q{870, 64, 25, 2}), (P{91, 7, 2, 0}));

    // Over many counts the shares stay in 0..100 and add up to 100.
    for (std::int32_t a = 0; a < 14; ++a)
        for (std::int32_t b = 0; b < 14; ++b)
            for (std::int32_t c = 0; c < 14; ++c)
                for (std::int32_t d : {0, 1, 7, 230}) {
                    const P p = QuadrantShares(Q{a * 37, b * 11, c * 53, d});
                    EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 100);
                    for (int v : p)
                        ASSERT_TRUE(v >= 0 && v <= 100) << a << " " << b << " " << c << " " << d;
                }
}

TEST(PlotScale, ZeroCoordinatesCountNowhereLiveAndTwiceInAReplay)
{
    using Q = std::array<std::int32_t, 4>;
    Q live{};
    for (auto [x, y] : {std::pair{0, 0}, {0, 5}, {-5, 0}, {3, -3}, {-1, -1}, {2, 2}, {-4, 4}})
        CountQuadrantOpen(live, x, y);
    EXPECT_EQ(live, (Q{1, 1, 1, 1}));
    EXPECT_EQ(QuadrantShares(live), (std::array<int, 4>{25, 25, 25, 25}));

    Q replay{};
    CountQuadrantClosed(replay, 0, 5);   // on the y axis below the centre: right- and left-bottom
    EXPECT_EQ(replay, (Q{0, 0, 1, 1}));
    CountQuadrantClosed(replay, -5, 0);  // on the x axis left: left-top and left-bottom
    EXPECT_EQ(replay, (Q{1, 0, 1, 2}));
    CountQuadrantClosed(replay, 0, 0);   // the origin in all four
    EXPECT_EQ(replay, (Q{2, 1, 2, 3}));
}

TEST(PlotScale, DisplayLatchShowsOncePerSecondOfSamples)
{
    // 50 Hz, called every 50 ms tick with 2..3 new samples.
    bool latch = false;
    std::vector<int> shownAt;
    for (int n = 0; n <= 250; n += 3)
        if (DisplayLatchStep(latch, n, 50, false))
            shownAt.push_back(n);
    EXPECT_EQ(shownAt, (std::vector<int>{51, 102, 150, 201}));

    // Nothing while a pause counts down; the latch stays armed.
    latch = true;
    EXPECT_FALSE(DisplayLatchStep(latch, 3, 50, true));
    EXPECT_TRUE(latch);
    EXPECT_FALSE(DisplayLatchStep(latch, 3, 0, false));

    EXPECT_EQ(StabilityPercent(1000), 100);
    EXPECT_EQ(StabilityPercent(845), 84);  // 84.5 to even
    EXPECT_EQ(StabilityPercent(855), 86);
}

TEST(PlotScale, DisplayValuesPicturesAndPreviews)
{
    EXPECT_EQ(TrialProgressPercent(250, 10, 50), 50);
    EXPECT_EQ(TrialProgressPercent(5, 10, 800), 0);   // 0.0625
    EXPECT_EQ(TrialProgressPercent(500, 0, 50), 0);
    const int points[3] = {900, 850, 805};
    EXPECT_EQ(SeriesStabilityPercent(points, 3), 85);  // 851.67 / 10
    EXPECT_EQ(SeriesStabilityPercent(points, 0), 100);

    EXPECT_EQ(SelectedChannel(1), 0);
    EXPECT_EQ(SelectedChannel(2), 1);
    EXPECT_EQ(SelectedChannel(4), 2);
    EXPECT_EQ(SelectedChannel(8), 3);
    EXPECT_EQ(SelectedChannel(0), 0);
    // Masks 12..15 round to 4: held to the four channels.
    EXPECT_EQ(SelectedChannel(12), 3);
    EXPECT_EQ(SelectedChannel(15), 3);

    EXPECT_EQ(BackgroundPictureIndex(PlotView::Target, 0, false), 69);
    EXPECT_EQ(BackgroundPictureIndex(PlotView::Target, 2, true), 68);
    EXPECT_EQ(BackgroundPictureIndex(PlotView::Strips, 1, false), 59);
    EXPECT_EQ(BackgroundPictureIndex(PlotView::Strips, 0, true), 64);

    EXPECT_EQ(PreviewPictureRect(120, 100), QRect(24, 12, 72, 72));
}
