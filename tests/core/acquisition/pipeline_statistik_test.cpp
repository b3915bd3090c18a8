// Statistics and score rules, amplitude, coordination, frequency, grades.
#include "core/acquisition/grades.h"
#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace t6 {
namespace {

// Platform zoom 8 and seat zoom 4 both scale by 0.1 g, so a value of v raw
// units is v scaled units: tests can speak in scaled units directly.
PipelineConfig StatConfig(std::int32_t type)
{
    PipelineConfig cfg;
    cfg.StatisticsType = type;
    cfg.Zoom = IsSeatType(type) ? 4 : 8;
    cfg.SampleRateHz = 50;
    cfg.StatSchwelle = 150;
    return cfg;
}

void Feed(PipelineState& s, const PipelineConfig& cfg, int ch, const std::vector<std::pair<int, int>>& xy)
{
    for (auto [x, y] : xy)
        Statistik(s, cfg, ch, TXYZ_INT{x, y, 0});
}

TEST(PipelineStatistik, FirstSampleAfterResetAddsNoPath)
{
    PipelineState s;
    const PipelineConfig cfg = StatConfig(TypeStavolinXY);
    Feed(s, cfg, 2, {{3000, -3000}});
    EXPECT_EQ(s.Stats[2].Punkte.Wegstrecke, 0.0);
    EXPECT_EQ(s.Stats[2].Punkte.Punkte, 1000);
    EXPECT_EQ(s.Stats[2].AnzWert, 1);
    EXPECT_EQ(s.StatSampleCount, 1);
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 1000);  // other channels untouched
}

TEST(PipelineStatistik, PathStepRules)
{
    struct Case {
        std::pair<int, int> from, to;
        double added;
    } cases[] = {
        {{0, 0}, {20, 0}, 20.0},
        {{20, 0}, {23, 4}, 5.0},              // exactly 5 counts
        {{23, 4}, {26, 7}, 0.0},              // 4.24 is noise
        {{-10, -10}, {10, 10}, 0.0},          // 28 but both within 10 of rest
        {{5, 5}, {11, 5}, 6.0},               // |x| = 11 is away from rest
        {{0, 400}, {0, -400}, 800.0},
    };
    for (const Case& c : cases) {
        PipelineState s;
        const PipelineConfig cfg = StatConfig(TypeStavolinXY);
        Feed(s, cfg, 0, {c.from, c.to});
        EXPECT_DOUBLE_EQ(s.Stats[0].Punkte.Wegstrecke, c.added) << c.to.first << "," << c.to.second;
    }
}

TEST(PipelineStatistik, GeneralScoreFromKnownPathLength)
{
    struct Case {
        std::vector<std::pair<int, int>> xy;
        double path;
        std::int32_t score;
    } cases[] = {
        // 10 samples alternating 0 and 100: five steps of 100 counted (a
        // step back to rest is not): (4000 - 500 / 1) / 4 = 875.
        {{{0, 0}, {100, 0}, {0, 0}, {100, 0}, {0, 0}, {100, 0}, {0, 0}, {100, 0}, {0, 0}, {100, 0}}, 500.0, 875},
        // one step of 6 in 10 samples: 3994 / 4 = 998.5 -> 998 (half to even)
        {{{11, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}, {17, 0}}, 6.0, 998},
        // far too much path: held at 0
        {{{0, 0}, {30000, 0}}, 30000.0, 0},
    };
    for (const Case& c : cases) {
        PipelineState s;
        const PipelineConfig cfg = StatConfig(TypeDovranaXY);
        Feed(s, cfg, 1, c.xy);
        EXPECT_DOUBLE_EQ(s.Stats[1].Punkte.Wegstrecke, c.path);
        EXPECT_EQ(s.Stats[1].Punkte.Punkte, c.score);
    }
}

// While the channel rests the path stays and the score climbs with the
// count: every sample's score is the one worked out from path and count,
// including the halves (5000 / n = k + 1/2 goes to the even neighbour), and
// the same path after a reset scores from its own counts again.
TEST(PipelineStatistik, GeneralScoreFollowsTheCountWhileThePathRests)
{
    const PipelineConfig cfg = StatConfig(TypeDovranaXY);
    PipelineState s;
    for (int round = 0; round < 2; ++round) {
        ResetStatistik(s);
        std::vector<std::pair<int, int>> swing;
        for (int i = 0; i < 40; ++i)
            swing.emplace_back(i % 2 == 0 ? 0 : 100, 0);
        Feed(s, cfg, 0, swing);  // 20 steps of 100 counted
        ASSERT_EQ(s.Stats[0].Punkte.Wegstrecke, 2000.0);
        for (int n = 41; n <= 12000; ++n) {
            Statistik(s, cfg, 0, TXYZ_INT{0, 0, 0});
            const double v = (4000.0 - 2000.0 / (n / 10.0)) / 4.0;
            const auto want = static_cast<std::int32_t>(std::nearbyint(v));
            ASSERT_EQ(s.Stats[0].Punkte.Punkte, want < 0 ? 0 : want) << "round " << round << " count " << n;
        }
        EXPECT_EQ(s.Stats[0].Punkte.Punkte, 1000);
    }
}

TEST(PipelineStatistik, ZoomLevelSelectsTheScale)
{
    struct Case {
        std::int32_t type;
        int zoom;
        std::int32_t scaled;
    } cases[] = {
        {TypeStavolinXY, 1, 125},    // 1000 / 0.8 / 10
        {TypeStavolinXY, 8, 1000},   // 8 times larger at scale 0.1
        {TypeStavolinXY, 0, 125},    // held to 1
        {TypeStavolinXY, 11, 1250},  // held to 10 (0.08)
        {TypeDovrana2fach, 8, 1000}, // platform table for the two-sensor kind
        {TypeSitzXY, 1, 333},        // seat table 0.3
        {TypeSitzTachometer, 10, 8000},
    };
    for (const Case& c : cases) {
        PipelineState s;
        PipelineConfig cfg = StatConfig(c.type);
        cfg.Zoom = c.zoom;
        Feed(s, cfg, 0, {{1000, 0}});
        EXPECT_EQ(s.Trackers[0].MaxXTrack, c.scaled) << c.type << " zoom " << c.zoom;
    }
}

TEST(PipelineStatistik, ZoomChangeRescalesThePreviousValueToo)
{
    PipelineState s;
    PipelineConfig cfg = StatConfig(TypeStavolinXY);
    Feed(s, cfg, 0, {{1000, 0}, {1000, 0}});
    cfg.Zoom = 1;
    Feed(s, cfg, 0, {{1000, 0}});  // 125 against 125: no path
    EXPECT_EQ(s.Stats[0].Punkte.Wegstrecke, 0.0);
    Feed(s, cfg, 0, {{1400, 0}});  // 175 against 125
    EXPECT_EQ(s.Stats[0].Punkte.Wegstrecke, 50.0);
}

TEST(PipelineStatistik, SeatCirclesRing)
{
    // One sample per case: in the ring (750 < r < 1500) scores 1000, else 0.
    const std::pair<std::pair<int, int>, std::int32_t> cases[] = {
        {{750, 0}, 0}, {{751, 0}, 1000}, {{1499, 0}, 1000}, {{1500, 0}, 0}, {{600, -800}, 1000}, {{0, 0}, 0},
    };
    for (const auto& [xy, score] : cases) {
        PipelineState s;
        Feed(s, StatConfig(TypeSitzKreise), 0, {xy});
        EXPECT_EQ(s.Stats[0].Punkte.Punkte, score) << xy.first << "," << xy.second;
    }
    // 10 samples, 3 on radius 1000: 300.
    PipelineState s;
    Feed(s, StatConfig(TypeSitzKreise), 0,
         {{0, 0}, {1000, 0}, {0, 0}, {0, 1000}, {0, 0}, {-600, 800}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 300);
    EXPECT_EQ(s.StatBandCount, 3);
}

// One lateral swing: peak, trough, back to the threshold.
std::vector<std::pair<int, int>> Swing(int peak, int trough) { return {{peak, 0}, {trough, 0}, {150, 0}}; }

TEST(PipelineStatistik, SeatLateralBands)
{
    const PipelineConfig cfg = StatConfig(TypeSitzSeitlich);
    struct Case {
        int peak, trough;
        std::int32_t score;
    } cases[] = {
        {900, -900, 1000}, {500, -500, 500}, {855, -855, 0}, {856, -856, 1000}, {854, -854, 500},
        {420, -420, 0},    {421, -421, 500}, {1499, -1499, 1000}, {1500, -1500, 0}, {900, -500, 750},
    };
    for (const Case& c : cases) {
        PipelineState s;
        Feed(s, cfg, 0, {{0, 0}});
        EXPECT_EQ(s.Stats[0].Punkte.Punkte, 0);  // 0 until the first oscillation
        Feed(s, cfg, 0, Swing(c.peak, c.trough));
        EXPECT_EQ(s.Stats[0].AnzAmpl.X, 1);
        EXPECT_EQ(s.Stats[0].Punkte.Punkte, c.score) << c.peak << "/" << c.trough;
    }
}

TEST(PipelineStatistik, SeatLateralThreeFullSwingsEndAbove1000)
{
    PipelineState s;
    const PipelineConfig cfg = StatConfig(TypeSitzSeitlich);
    for (int i = 0; i < 3; ++i)
        Feed(s, cfg, 0, Swing(900, -900));
    EXPECT_EQ(s.Stats[0].AnzAmpl.X, 3);
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 1002);  // 6 x Round(1000 / 6)
    Feed(s, cfg, 0, Swing(500, -900));
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 6 * 125 + 125 + 62);  // n = 4: full 125, half Round(62.5) = 62
}

TEST(PipelineStatistik, OscillationAmplitudeCoordinationAndFrequency)
{
    PipelineState s;
    const PipelineConfig cfg = StatConfig(TypeStavolinXY);
    Feed(s, cfg, 0, {{0, 0}, {200, 0}, {-200, 0}, {200, 0}});
    const TStat& st = s.Stats[0];
    ASSERT_EQ(st.AnzAmpl.X, 1);
    EXPECT_EQ(st.MaxX, (std::vector<std::int32_t>{200}));
    EXPECT_EQ(st.MinX, (std::vector<std::int32_t>{-200}));
    EXPECT_DOUBLE_EQ(st.Amplitude, 4.0);
    EXPECT_DOUBLE_EQ(st.Koordinationsfaktor, 0.0);
    EXPECT_DOUBLE_EQ(st.Frequenz, 0.5 / 4 * 50);
    EXPECT_EQ(st.AnzAmpl.Z, 0);

    // Extents 400, 600, 300: A = 1300 / 3, C = (200 + 300) / 3 (divided by n).
    Feed(s, cfg, 0, {{300, 0}, {-300, 0}, {150, 0}, {150, 0}, {-150, 0}, {-151, 0}, {150, 0}});
    ASSERT_EQ(st.AnzAmpl.X, 3);
    EXPECT_EQ(st.MaxX, (std::vector<std::int32_t>{200, 300, 150}));
    EXPECT_EQ(st.MinX, (std::vector<std::int32_t>{-200, -300, -151}));
    EXPECT_DOUBLE_EQ(st.Amplitude, (400.0 + 600.0 + 301.0) / 3 / 100);
    EXPECT_DOUBLE_EQ(st.Koordinationsfaktor, (200.0 + 299.0) / 3 / 5);
}

TEST(PipelineStatistik, SyntheticOscillation)
{
    // X = 500 sin, Y = 500 cos, 80 samples per period at 800 Hz, 100 periods.
    // Y records its first swing in the first period, X from the second on.
    PipelineState s;
    PipelineConfig cfg = StatConfig(TypeStavolinXY);
    cfg.SampleRateHz = 800;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 8000; ++i) {
        const double a = 2 * pi * i / 80;
        Statistik(s, cfg, 0, TXYZ_INT{static_cast<int>(std::nearbyint(500 * std::sin(a))),
                                      static_cast<int>(std::nearbyint(500 * std::cos(a))), 0});
    }
    const TStat& st = s.Stats[0];
    EXPECT_EQ(st.AnzAmpl.X, 99);
    EXPECT_EQ(st.AnzAmpl.Y, 100);
    EXPECT_DOUBLE_EQ(st.Frequenz, (99 / 2.0 + 100 / 2.0) / 8000 * 800);  // 9.95 Hz
    EXPECT_DOUBLE_EQ(st.Amplitude, (1000.0 + 1000.0) / 100);
    EXPECT_DOUBLE_EQ(st.Koordinationsfaktor, 0.0);
}

TEST(PipelineStatistik, AmplitudeAndCoordinationFromStoredExtremes)
{
    TStat st;
    st.AnzAmpl = TXYZ_INT{2, 1, 0};
    st.MaxX = {100, 300, 999};  // third entry is left over from before a reset
    st.MinX = {-100, -100, -999};
    st.MaxY = {50};
    st.MinY = {-50};
    AmplitudeAndCoordination(st);
    EXPECT_DOUBLE_EQ(st.Amplitude, ((200.0 + 400.0) / 2 + 100.0) / 100);
    EXPECT_DOUBLE_EQ(st.Koordinationsfaktor, (200.0 / 2) / 5);
    TStat empty;
    AmplitudeAndCoordination(empty);
    EXPECT_EQ(empty.Amplitude, 0.0);
    EXPECT_EQ(empty.Koordinationsfaktor, 0.0);
}

TEST(PipelineStatistik, ResetKeepsOscillationFlagsAndArrayLengths)
{
    PipelineState s;
    const PipelineConfig cfg = StatConfig(TypeStavolinXY);
    Feed(s, cfg, 0, {{200, 0}, {-200, 0}, {200, 0}, {-300, -300}});  // ends below the threshold
    ResetStatistik(s);
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 1000);
    EXPECT_EQ(s.Stats[0].AnzAmpl.X, 0);
    EXPECT_EQ(s.Stats[0].MaxX, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(s.XBelowFlag[0]);
    EXPECT_TRUE(s.YBelowFlag[0]);
    EXPECT_EQ(s.StatSampleCount, 0);
    // The next measurement records at its first rise above the threshold.
    Feed(s, cfg, 0, {{160, 160}});
    EXPECT_EQ(s.Stats[0].AnzAmpl.X, 1);
    EXPECT_EQ(s.Stats[0].AnzAmpl.Y, 1);
    EXPECT_EQ(s.Stats[0].MaxX, (std::vector<std::int32_t>{160}));
    EXPECT_EQ(s.Stats[0].MinX, (std::vector<std::int32_t>{0}));
}

TEST(PipelineStatistik, TwoSensorStepRules)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> xy;
        std::int32_t events, bands;
    } cases[] = {
        // X falls (state 2), Y falls: counted with A = XAtMaxY: r = 900
        // (band); X rises (state 1), Y rises: r = sqrt(0 + 200^2).
        {"x first", {{1000, 0}, {-200, 0}, {0, 900}, {0, -200}, {200, 0}, {0, 200}}, 2, 1},
        // Y falls first (state Y 1); X falls: r = sqrt(800^2 + 100^2) with
        // B = YAtMinX; X rises (state X 1); Y rises: A = XAtMinY, r = 1000.
        {"y first", {{0, 700}, {800, -600}, {-600, 100}, {200, 0}, {0, 200}}, 2, 1},
        // As before, but Y rises together with the X fall (state Y 1 again),
        // so the X rise counts with B = YAtMinX: r = sqrt(600^2 + 500^2).
        {"same sample", {{0, 700}, {800, -600}, {-600, 500}, {200, 0}, {0, 200}}, 2, 1},
    };
    for (const Case& c : cases) {
        PipelineState s;
        const PipelineConfig cfg = StatConfig(TypeDovrana2fach);
        Feed(s, cfg, 1, c.xy);
        EXPECT_EQ(s.StatEventCount, c.events) << c.name;
        EXPECT_EQ(s.StatBandCount, c.bands) << c.name;
        EXPECT_EQ(s.XStepState, 0) << c.name;
        EXPECT_EQ(s.YStepState, 0) << c.name;

        // Channel 0 and other kinds count no steps.
        PipelineState other;
        Feed(other, cfg, 0, c.xy);
        Feed(other, StatConfig(TypeDovranaXY), 1, c.xy);
        EXPECT_EQ(other.StatEventCount, 0) << c.name;
        EXPECT_EQ(other.StatBandCount, 0) << c.name;
    }
}

TEST(PipelineStatistik, TwoSensorXFallWithPendingYStepUsesYAtMinX)
{
    // Traced by hand, threshold 150, channel 1. After each sample: X step
    // state, Y step state, events, band hits.
    struct Step {
        std::pair<int, int> xy;
        std::int32_t xState, yState, events, bands;
    } steps[] = {
        {{0, 700}, 0, 0, 0, 0},
        // Y falls below -150 with no X step pending: Y state 1, nothing
        // counted. This sample is the X maximum 900 (Y -800 with it).
        {{900, -800}, 0, 1, 0, 0},
        // X falls below -150 while a Y step is pending: B is the Y at the X
        // minimum (100, this sample), r = sqrt(900^2 + 100^2) = 905.5: an
        // event and a band hit (the Y at the X maximum would give
        // sqrt(900^2 + 800^2) = 1204.2, outside the band); both states 0.
        {{-600, 100}, 0, 0, 1, 1},
        // X climbs back: oscillation recorded, no Y step pending: X state 1.
        {{200, 0}, 1, 0, 1, 1},
        // Y climbs back with X state 1: A = X at the Y minimum (900),
        // r = sqrt(900^2 + 800^2) = 1204.2: an event, no band hit.
        {{0, 200}, 0, 0, 2, 1},
    };
    PipelineState s;
    const PipelineConfig cfg = StatConfig(TypeDovrana2fach);
    int i = 0;
    for (const Step& st : steps) {
        Feed(s, cfg, 1, {st.xy});
        EXPECT_EQ(s.XStepState, st.xState) << "sample " << i;
        EXPECT_EQ(s.YStepState, st.yState) << "sample " << i;
        EXPECT_EQ(s.StatEventCount, st.events) << "sample " << i;
        EXPECT_EQ(s.StatBandCount, st.bands) << "sample " << i;
        ++i;
    }
}

TEST(PipelineStatistik, LargeValuesAtTheSmallestSeatScaleStayFinite)
{
    PipelineState s;
    PipelineConfig cfg = StatConfig(TypeSitzKreise);
    cfg.Zoom = 10;  // 0.0125 g: 32767 raw is 262136 scaled
    Feed(s, cfg, 3, {{32767, -32768}, {-32768, 32767}, {32767, 32767}});
    EXPECT_TRUE(std::isfinite(s.Stats[3].Punkte.Wegstrecke));
    EXPECT_GT(s.Stats[3].Punkte.Wegstrecke, 700000.0);
    EXPECT_EQ(s.Stats[3].Punkte.Punkte, 0);
    Statistik(s, cfg, 4, TXYZ_INT{1, 1, 0});  // no such channel: ignored
    EXPECT_EQ(s.StatSampleCount, 3);
}

TEST(PipelineGrades, WordsAtTheBounds)
{
    const std::pair<int, const char*> cases[] = {
        {1002, "sehr gut"}, {1000, "sehr gut"}, {800, "sehr gut"}, {799, "gut"},       {600, "gut"},
        {599, "befriedigend"}, {400, "befriedigend"}, {399, "ausreichend"}, {200, "ausreichend"}, {199, "mangelhaft"},
        {0, "mangelhaft"},  {-1, "ungenügend"},
    };
    for (const auto& [score, word] : cases)
        EXPECT_EQ(GradeWordForScore(score), QString::fromUtf8(word)) << score;
    EXPECT_EQ(GradeWordNoScore(), QString::fromUtf8("ungenügend"));
    EXPECT_EQ(GradeIndex(799), 1);
    EXPECT_EQ(GradeWord(17), GradeWordNoScore());
}

}  // namespace
}  // namespace t6
