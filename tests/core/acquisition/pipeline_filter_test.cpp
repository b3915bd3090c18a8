// Axis mapping, filter windows and the moving average.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"
#include "platform/common/rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace t6 {
namespace {

// Builds one axis-mapping entry. As the mapping test shows, source 0 reads raw X, 1 reads raw Y
// and 2 reads raw Z, and an invert flag of 1 negates the value.
AxisEntry Entry(int xs, int ys, bool invX = false, bool invY = false)
{
    AxisEntry e;
    e.XSource = static_cast<std::uint8_t>(xs);
    e.YSource = static_cast<std::uint8_t>(ys);
    e.InvertX = invX ? 1 : 0;
    e.InvertY = invY ? 1 : 0;
    return e;
}

// Window length and smoothing count are passed separately. The filter tests use 5 for 50 Hz, 10
// for 100 Hz and 80 at most.
PipelineConfig Config(int filter, int filterLength, int k)
{
    PipelineConfig cfg;
    cfg.Filter = filter;
    cfg.FilterLength = filterLength;
    cfg.SmoothingCount = k;
    return cfg;  // default axes: X from X, Y from Y
}

// DivRoundEven is checked against the reference for small numerators and for the extremes that a
// sum of 80 full-range 16-bit values can reach. For example, 80*32767+40 divided by 80 lands
// exactly on a half.
TEST(PipelineRounding, FastHelpersAgreeWithRoundEven)
{
    // The per-sample helpers must round exactly like t6::RoundEven.
    for (int den : {1, 2, 3, 5, 10, 48, 79, 80}) {
        for (int num = -2000; num <= 2000; ++num)
            ASSERT_EQ(DivRoundEven(num, den), RoundEven(static_cast<double>(num) / den)) << num << "/" << den;
        for (int num : {80 * 32768, -80 * 32768, 80 * 32767 + 40})
            ASSERT_EQ(DivRoundEven(num, den), RoundEven(static_cast<double>(num) / den)) << num << "/" << den;
    }
    // NearestEven is compared only after EnsureRoundToNearest has run. The values cover exact
    // halves of both signs, the largest double below 0.5, and halves just below 2^50, where a
    // double still holds the .5.
    EnsureRoundToNearest();
    for (double v : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 262143.5, -262144.5, 998.5, 1e9 + 0.5,
                     -3.2, 7.7, 0.0, -0.0, 3.5, -3.5, 1125899906842623.5, -1125899906842623.5}) {
        ASSERT_EQ(static_cast<std::int64_t>(NearestEven(v)), RoundEven64(v)) << v;
    }
    for (int raw = -32768; raw <= 32767; raw += 7) {
        for (double f : {0.8, 0.266, 0.088, 0.0187, 0.0125}) {
            const double v = raw / f / 10.0;
            ASSERT_EQ(static_cast<std::int64_t>(NearestEven(v)), RoundEven64(v)) << raw << " " << f;
        }
    }
}

// x and y are preset to 7 and 9 so that the test can show an invalid source, here 3 or 255,
// leaving the old value in place. Each valid source is copied and then negated when its flag is
// set.
TEST(PipelineMapping, SourcesInversionAndInvalidSource)
{
    const TXYZ raw{100, -200, 300};
    struct Case {
        AxisEntry e;
        std::int32_t x, y;
    } cases[] = {
        {Entry(0, 1), 100, -200},
        {Entry(1, 0), -200, 100},
        {Entry(2, 2), 300, 300},
        {Entry(1, 2, true, false), 200, 300},  // X is the negated raw Y
        {Entry(0, 1, true, true), -100, 200},
        {Entry(3, 1), 7, -200},  // invalid X source: the old value stays
        {Entry(0, 255), 100, 9},
    };
    for (const Case& c : cases) {
        std::int32_t x = 7, y = 9;
        MapSample(c.e, raw, x, y);
        EXPECT_EQ(x, c.x) << int(c.e.XSource);
        EXPECT_EQ(y, c.y) << int(c.e.YSource);
    }
}

// Inverting -32768 gives 32768, which is exact in 32 bits. Stored into a 16-bit TXYZ it wraps back
// to -32768, and Z is left as it was.
TEST(PipelineMapping, InvertedMinimumIsKeptAs16BitMinimum)
{
    const TXYZ raw{-32768, -32768, 0};
    std::int32_t x = 0, y = 0;
    MapSample(Entry(0, 1, true, true), raw, x, y);
    EXPECT_EQ(x, 32768);  // exact before the 16-bit store
    TXYZ stored{1, 2, 3};
    MapSample(Entry(0, 1, true, false), raw, stored);
    EXPECT_EQ(stored.X, -32768);
    EXPECT_EQ(stored.Y, -32768);
    EXPECT_EQ(stored.Z, 3);

    // The same through GetFilter without filter.
    PipelineState s;
    PipelineConfig cfg = Config(FilterNone, 5, 1);
    cfg.SensorMap[0][0] = Entry(0, 1, true, false);
    GetFilter(s, cfg, raw, 0, 0, 0);
    EXPECT_EQ(s.SmoothingHistory[0][0].X, -32768);
}

// Runs X = 10, 20, ..., 60 (Y = -X) through the filter with k = 1, so that
// the smoothed value is the filtered one, and returns the X results.
std::vector<std::int32_t> RunSequence(int kind, std::vector<std::int32_t>* ys = nullptr)
{
    // The window length is 5, and k = 1, so the smoothed result equals the filtered value. Each
    // sample has Y = -X, which lets the caller check that negative windows give mirrored results.
    PipelineState s;
    const PipelineConfig cfg = Config(kind, 5, 1);
    std::vector<std::int32_t> xs;
    for (int v = 10; v <= 60; v += 10) {
        const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{static_cast<std::int16_t>(v), static_cast<std::int16_t>(-v), 0}, 0, 0, 0);
        xs.push_back(r.X);
        if (ys)
            ys->push_back(r.Y);
    }
    return xs;
}

// The window starts with zeros. For the mean, the sums 10, 30, 60, 100, 150 and 200 divided by 5
// give 2, 6, 12, 20, 30 and 40. For the median, zeros hold the middle until the third sample. The
// geometric mean of the last window, 60*50*40*30*20 = 72,000,000, is about 37.0. The harmonic mean
// is 5/0.145, about 34.5, which rounds to 34.
TEST(PipelineFilter, EachKindOnAShortSequence)
{
    // Window of 5 (50 Hz) starting at zero. The geometric and harmonic means
    // take the arithmetic mean while a zero is in the window.
    struct Case {
        int kind;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {FilterNone, {10, 20, 30, 40, 50, 60}},
        {FilterMedian, {0, 0, 10, 20, 30, 40}},
        {FilterArithmetic, {2, 6, 12, 20, 30, 40}},
        {FilterGeometric, {2, 6, 12, 20, 26, 37}},  // (50*40*30*20*10)^(1/5) = 26.05
        {FilterHarmonic, {2, 6, 12, 20, 22, 34}},   // 5 / (1/50 + ... + 1/10) = 21.9
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> ys;
        EXPECT_EQ(RunSequence(c.kind, &ys), c.expected) << "kind " << c.kind;
        // An all-negative window mirrors the positive one.
        std::vector<std::int32_t> negated;
        for (std::int32_t v : c.expected)
            negated.push_back(-v);
        EXPECT_EQ(ys, negated) << "kind " << c.kind;
    }
}

// Kind 7 acts like the harmonic mean and -3 acts like no filter, so out-of-range kinds are clamped
// to the nearest end.
TEST(PipelineFilter, KindIsHeldToRange)
{
    EXPECT_EQ(RunSequence(7), RunSequence(FilterHarmonic));
    EXPECT_EQ(RunSequence(-3), RunSequence(FilterNone));
}

// With an even length of 10, the median is the mean of the two middle values, rounded half to
// even.
TEST(PipelineFilter, EvenMedianIsMeanOfMiddleValuesRoundedHalfToEven)
{
    struct Case {
        std::vector<std::int32_t> values;
        std::int32_t median;
    } cases[] = {
        {{9, -4, 12, 0, 3, 8, -2, 10, 1, 7}, 5},  // middle values 3 and 7
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 6},     // 5.5 -> 6
        {{0, 1, 2, 2, 3, 3, 4, 5, 6, 7}, 3},      // 3 and 3
        {{-9, -8, -7, -6, -5, -4, -3, -2, -1, 0}, -4},  // -4.5 -> -4
        {{2, 3, 0, 0, 0, 10, 10, 10, 10, -10}, 2},  // 2 and 3: 2.5 -> 2
    };
    for (const Case& c : cases) {
        PipelineState s;
        const PipelineConfig cfg = Config(FilterMedian, 10, 1);  // 100 Hz
        for (std::int32_t v : c.values)
            GetFilter(s, cfg, TXYZ{static_cast<std::int16_t>(v), 0, 0}, 0, 0, 0);
        EXPECT_EQ(s.SmoothingHistory[0][0].X, c.median);
    }
}

// The kind switches every 97 samples. After each run of mean samples, the median must still match
// a plain sort of the last 80 values. The shadow window starts with 80 zeros, as the filter's own
// does.
TEST(PipelineFilter, MedianStaysCorrectWhenTheKindChangesOnTheWay)
{
    // The sorted copy of the window is rebuilt after other kinds moved it.
    PipelineState s;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(-3000, 3000);
    std::vector<std::int32_t> window(80, 0);
    for (int i = 0; i < 2000; ++i) {
        const int kind = (i / 97) % 3 == 0 ? FilterArithmetic : FilterMedian;
        const PipelineConfig cfg = Config(kind, 80, 1);
        const std::int16_t v = static_cast<std::int16_t>(dist(rng));
        GetFilter(s, cfg, TXYZ{v, 0, 0}, 0, 0, 0);
        window.insert(window.begin(), v);
        window.pop_back();
        if (kind == FilterMedian) {
            std::vector<std::int32_t> sorted = window;
            std::sort(sorted.begin(), sorted.end());
            const double m = (sorted[39] + sorted[40]) / 2.0;
            ASSERT_EQ(s.SmoothingHistory[0][0].X, static_cast<std::int16_t>(std::nearbyint(m))) << i;
        }
    }
}

// The median of a plain sorted copy, as the filter stores it (16 bits).
std::int16_t SortedMedian(const std::vector<std::int32_t>& window)
{
    // Uses std::nearbyint, whose default mode rounds ties to even. It then goes through uint16 so
    // that 32768, from an inverted minimum, becomes -32768 as the filter stores it.
    std::vector<std::int32_t> sorted = window;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double m = n % 2 != 0 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(std::nearbyint(m))));
}

TEST(PipelineFilter, MedianMatchesASortedCopyOverLongRuns)
{
    // The sorted entries drift as a block through a larger array: long runs
    // one way take it to either end of that array, many times over. X is
    // the inverted raw value (up to 32768), Y the raw value (down to
    // -32768), so that one axis falls while the other rises. Every 700
    // samples the kind changes (the sorted block is rebuilt after each
    // other kind), and now and then the X window alone is read as a mean,
    // so that only the Y window keeps its block for the next sample. The
    // means taken between the median's runs show the rest of the window
    // intact.
    std::mt19937 rng(11);
    // Every run draws from one fixed seed, so a failure repeats exactly.
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kSamples = 6000;
    struct Signal {
        const char* name;
        std::function<int(int)> raw;
    } shapes[] = {
        { "ramps over the full range",
            [](int i) {
                // The ramp steps by 37 over a period of 2*65535. It climbs from -32768 for the
                // first half and falls from 32767 for the second, so it reaches both ends of the
                // 16-bit range.
                const int phase = (i * 37) % (2 * 65535);
                return phase < 65535 ? -32768 + phase : 32767 - (phase - 65535);
            } },
        { "sway with jitter", [&](int i) { return static_cast<int>(2000 * std::sin(i / 300.0)) + uniform(-30, 30); } },
        { "steps", [](int i) { return (i / 100) % 7 * 900 - 3000; } },
        { "three values", [&](int) { return uniform(-1, 1); } },
        { "extremes and zero",
            [&](int) {
                return std::array<int, 3> { -32768, 0, 32767 }[uniform(0, 2)];
            } },
        { "wide noise", [&](int) { return uniform(-32768, 32767); } },
    };
    for (const Signal& shape : shapes) {
        for (int length : { 1, 2, 3, 40, 79, 80 }) {
            PipelineState s;
            std::vector<std::int32_t> wx(length, 0), wy(length, 0);
            for (int i = 0; i < kSamples; ++i) {
                // Kinds come in runs of 700 samples: two runs of median, then mean, then
                // geometric, and then the cycle repeats.
                const int kind = std::array<int, 4> { FilterMedian, FilterMedian, FilterArithmetic,
                    FilterGeometric }[(i / 700) % 4];
                PipelineConfig cfg = Config(kind, length, 1);
                // X takes the inverted raw value and Y the plain raw value, so the two windows
                // move in opposite directions.
                cfg.SensorMap[0][0] = Entry(0, 1, true, false);
                const auto raw = static_cast<std::int16_t>(shape.raw(i));
                GetFilter(s, cfg, TXYZ { raw, raw, 0 }, 0, 0, 0);
                wx.insert(wx.begin(), -raw);
                wx.pop_back();
                wy.insert(wy.begin(), raw);
                wy.pop_back();
                if (kind == FilterArithmetic) {
                    // The other kinds' data lies next to the median's array.
                    const double sum = std::accumulate(wx.begin(), wx.end(), 0.0);
                    ASSERT_EQ(s.SmoothingHistory[0][0].X, static_cast<std::int16_t>(std::nearbyint(sum / length)))
                        << shape.name << " L " << length << " at " << i;
                }
                if (kind != FilterMedian)
                    continue;
                ASSERT_EQ(s.SmoothingHistory[0][0].X, SortedMedian(wx)) << shape.name << " L " << length << " at " << i;
                ASSERT_EQ(s.SmoothingHistory[0][0].Y, SortedMedian(wy)) << shape.name << " L " << length << " at " << i;
                // Every 250th median sample, the X window alone is read as a mean and the result
                // is thrown away. The Y window is then read again as a median and must still
                // match.
                if (i % 250 == 0) {
                    FilterWindowValue(s.FilterWindowX[0], FilterArithmetic);
                    ASSERT_EQ(static_cast<std::int16_t>(FilterWindowValue(s.FilterWindowY[0], FilterMedian)),
                        SortedMedian(wy));
                }
            }
        }
    }
}

// Seven samples of 1000 fill the window of channel 2. After InitFilter the window is zeros again,
// so 1001/5 = 200.2 gives 200 and -1003/5 = -200.6 gives -201.
TEST(PipelineFilter, InitFilterClearsAndFirstMeanIsValueOverFive)
{
    PipelineState s;
    const PipelineConfig cfg = Config(FilterArithmetic, 5, 1);
    for (int i = 0; i < 7; ++i)
        GetFilter(s, cfg, TXYZ{1000, 1000, 0}, 2, 0, 2);
    EXPECT_EQ(s.SmoothingHistory[2][0].X, 1000);
    InitFilter(s);
    GetFilter(s, cfg, TXYZ{1001, -1003, 0}, 2, 0, 2);
    EXPECT_EQ(s.SmoothingHistory[2][0].X, 200);   // 200.2
    EXPECT_EQ(s.SmoothingHistory[2][0].Y, -201);  // -200.6
}

// With an invalid X source, the newest X value, 500, enters the window again: 500, 500, 0, 0, 0
// sum to 1000, and 1000/5 = 200. Y takes 50 twice, so 100/5 = 20.
TEST(PipelineFilter, InvalidSourceRepeatsTheNewestWindowValue)
{
    PipelineState s;
    PipelineConfig cfg = Config(FilterArithmetic, 5, 1);
    GetFilter(s, cfg, TXYZ{500, 50, 0}, 0, 0, 0);  // window X: 500 0 0 0 0
    cfg.SensorMap[0][0] = Entry(9, 1);
    GetFilter(s, cfg, TXYZ{-7000, 50, 0}, 0, 0, 0);  // X repeats 500
    EXPECT_EQ(s.SmoothingHistory[0][0].X, 200);
    EXPECT_EQ(s.SmoothingHistory[0][0].Y, 20);
}

// Running the two sensors in one state and each sensor alone in its own state gives the same
// results, for every kind from median to harmonic.
TEST(PipelineFilter, EachChannelKeepsItsOwnWindows)
{
    // Two sensors interleaved: each sensor's filtered values equal those it
    // gets alone (shared windows would mix the other sensor's samples in).
    for (int kind = FilterMedian; kind <= FilterHarmonic; ++kind) {
        const PipelineConfig cfg = Config(kind, 10, 1);
        PipelineState mixed, alone0, alone1;
        for (int i = 0; i < 50; ++i) {
            const TXYZ a{static_cast<std::int16_t>(100 + 13 * i), static_cast<std::int16_t>(-40 - i), 0};
            const TXYZ b{static_cast<std::int16_t>(-2000 + 7 * i), static_cast<std::int16_t>(3000), 0};
            const TXYZ_INT m0 = SmoothSample(mixed, cfg, a, 0, 0, 0);
            const TXYZ_INT m1 = SmoothSample(mixed, cfg, b, 1, 0, 1);
            const TXYZ_INT s0 = SmoothSample(alone0, cfg, a, 0, 0, 0);
            const TXYZ_INT s1 = SmoothSample(alone1, cfg, b, 1, 0, 1);
            ASSERT_EQ(m0.X, s0.X) << kind << " " << i;
            ASSERT_EQ(m0.Y, s0.Y) << kind << " " << i;
            ASSERT_EQ(m1.X, s1.X) << kind << " " << i;
            ASSERT_EQ(m1.Y, s1.Y) << kind << " " << i;
        }
    }
}

// The test mixes zeros, the minimum and short runs of small values of both signs. Y alternates
// between 32767 and 1, so its result must stay at least 1.
TEST(PipelineFilter, GeometricAndHarmonicNeverFailOnSignedInput)
{
    // Zero, mixed signs and the extremes: every result lies between the
    // window's smallest and largest value.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int kind : {FilterGeometric, FilterHarmonic}) {
        PipelineState s;
        const PipelineConfig cfg = Config(kind, 20, 1);
        std::vector<std::int32_t> window(20, 0);
        for (int i = 0; i < 5000; ++i) {
            int v;
            switch (pick(rng)) {
            case 0: v = 0; break;
            case 1: v = -32768; break;
            case 2: v = 1 + (i % 7); break;  // runs of small positives
            case 3: v = -1 - (i % 5); break;
            default: v = dist(rng); break;
            }
            GetFilter(s, cfg, TXYZ{static_cast<std::int16_t>(v), static_cast<std::int16_t>(i % 3 == 0 ? 32767 : 1), 0}, 0, 0, 0);
            window.insert(window.begin(), v);
            window.pop_back();
            const auto [lo, hi] = std::minmax_element(window.begin(), window.end());
            const std::int16_t x = s.SmoothingHistory[0][0].X;
            ASSERT_GE(x, *lo) << kind << " " << i;
            ASSERT_LE(x, *hi) << kind << " " << i;
            ASSERT_GE(s.SmoothingHistory[0][0].Y, 1);
        }
    }
}

// Five inverted minima fill the window with 32768. Every kind gives that value back, and it is
// stored as -32768.
TEST(PipelineFilter, InvertedMinimumThroughAFilterWraps)
{
    // A window full of inverted -32768 holds 32768, stored as -32768.
    for (int kind = FilterMedian; kind <= FilterHarmonic; ++kind) {
        PipelineState s;
        PipelineConfig cfg = Config(kind, 5, 1);
        cfg.SensorMap[0][0] = Entry(0, 1, true, false);
        for (int i = 0; i < 5; ++i)
            GetFilter(s, cfg, TXYZ{-32768, 0, 0}, 0, 0, 0);
        EXPECT_EQ(s.SmoothingHistory[0][0].X, -32768) << kind;
    }
}

// A reset fills all k history entries of channel 1 with the mapped sample: X is the negated raw Y
// (-22), Y is the raw X (11), and Z is 0 even though the raw Z is 33. SmoothSample leaves
// ResetHistory set.
TEST(PipelineSmoothing, RightAfterResetHistoryIsTheMappedSample)
{
    PipelineState s;
    PipelineConfig cfg = Config(FilterNone, 5, 3);
    cfg.SensorMap[0][1] = Entry(1, 0, true, false);
    s.ResetHistory[1] = true;
    const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{11, 22, 33}, 1, 0, 1);
    EXPECT_EQ(r.X, -22);
    EXPECT_EQ(r.Y, 11);
    EXPECT_EQ(r.Z, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.SmoothingHistory[1][i].X, -22);
        EXPECT_EQ(s.SmoothingHistory[1][i].Y, 11);
        EXPECT_EQ(s.SmoothingHistory[1][i].Z, 0);
    }
    EXPECT_TRUE(s.ResetHistory[1]);  // cleared by whoever draws the point
}

// The reset fills the older entries with the unfiltered 100. The newest entry is the filtered
// 100/5 = 20, so (100+100+20)/3 = 73.3 gives 73.
TEST(PipelineSmoothing, ResetRefillsUnfilteredButNewestIsFiltered)
{
    // Mean filter at 50 Hz, k = 3: entries 100, 100 and the filtered 20.
    PipelineState s;
    const PipelineConfig cfg = Config(FilterArithmetic, 5, 3);
    s.ResetHistory[0] = true;
    const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{100, 0, 0}, 0, 0, 0);
    EXPECT_EQ(s.SmoothingHistory[0][2].X, 20);
    EXPECT_EQ(r.X, 73);  // 220 / 3
}

TEST(PipelineSmoothing, SlidingAverageRoundsHalvesToEven)
{
    struct Case {
        int k;
        std::vector<std::int16_t> xs;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {3, {3, 6, 9, 10}, {3, 4, 6, 8}},        // 3,3,6 -> 4; 3,6,9 -> 6; 6,9,10 -> 8.33
        {2, {1, 2, 3, 5}, {1, 2, 2, 4}},         // 1.5 -> 2, 2.5 -> 2, 4
        {2, {-1, -2, -3}, {-1, -2, -2}},         // -1.5 -> -2, -2.5 -> -2
        {1, {7, -8, 9}, {7, -8, 9}},             // smoothing 1 at 50 Hz: the raw value
        {0, {7, -8}, {7, -8}},                   // held to 1
    };
    for (const Case& c : cases) {
        PipelineState s;
        const PipelineConfig cfg = Config(FilterNone, 5, c.k);
        s.ResetHistory[0] = true;
        std::vector<std::int32_t> got;
        // ResetHistory is cleared after each sample, as a drawing step would clear it. Only the
        // first sample refills the history.
        for (std::int16_t x : c.xs) {
            got.push_back(SmoothSample(s, cfg, TXYZ{x, 0, 0}, 0, 0, 0).X);
            s.ResetHistory[0] = false;
        }
        EXPECT_EQ(got, c.expected) << "k " << c.k;
    }
}

TEST(PipelineSmoothing, LengthIsHeldTo80)
{
    // Smoothing counts of 160 and 80 give the same results over 200 samples, so the count is held
    // to 80. The rate-to-length helper gives rate/10 at both points checked.
    PipelineState a, b;
    const PipelineConfig c160 = Config(FilterNone, 80, 160);
    const PipelineConfig c80 = Config(FilterNone, 80, 80);
    a.ResetHistory[0] = b.ResetHistory[0] = true;
    for (int i = 0; i < 200; ++i) {
        const TXYZ p{static_cast<std::int16_t>(i * 37 % 1000), static_cast<std::int16_t>(-i), 0};
        const TXYZ_INT ra = SmoothSample(a, c160, p, 0, 0, 0);
        const TXYZ_INT rb = SmoothSample(b, c80, p, 0, 0, 0);
        a.ResetHistory[0] = b.ResetHistory[0] = false;
        ASSERT_EQ(ra.X, rb.X);
        ASSERT_EQ(ra.Y, rb.Y);
    }
    EXPECT_EQ(FilterLengthForRate(800), 80);
    EXPECT_EQ(FilterLengthForRate(50), 5);
}

TEST(PipelineSmoothing, KeptSumFollowsDirectWritesThroughGetFilterAndNewLength)
{
    // Against a plain recomputation of the mean of the history entries.
    PipelineState s;
    PipelineConfig cfg = Config(FilterArithmetic, 5, 6);
    s.ResetHistory[3] = true;
    // Recomputes the plain mean of the first k history entries. The running sum kept by
    // SmoothSample must match it after every sample.
    auto mean = [&](int k) {
        std::int32_t sx = 0;
        for (int i = 0; i < k; ++i)
            sx += s.SmoothingHistory[3][i].X;
        return DivRoundEven(sx, k);
    };
    for (int i = 0; i < 60; ++i) {
        // At i = 20, GetFilter rewrites the newest entry outside SmoothSample. At i = 35 the count
        // grows from 6 to 9, which brings in older entries, and at i = 50 it shrinks to 2.
        if (i == 20)
            GetFilter(s, cfg, TXYZ{-5000, 0, 0}, 3, 0, 3);  // rewrites the newest entry on its own
        if (i == 35)
            cfg.SmoothingCount = 9;
        if (i == 50)
            cfg.SmoothingCount = 2;
        const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{static_cast<std::int16_t>(i * i % 301 - 150), 0, 0}, 3, 0, 3);
        s.ResetHistory[3] = false;
        ASSERT_EQ(r.X, mean(cfg.SmoothingCount)) << i;
    }
}

// After a reset, X is 30 in all three entries. With an invalid X source, the next sample keeps
// those entries, so the mean is 30, while Y averages 60, 60 and 90 to 90... as the test expects,
// 90.
TEST(PipelineSmoothing, ResetWithInvalidSourceKeepsOldEntries)
{
    PipelineState s;
    PipelineConfig cfg = Config(FilterNone, 5, 3);
    s.ResetHistory[0] = true;
    SmoothSample(s, cfg, TXYZ{30, 60, 0}, 0, 0, 0);
    cfg.SensorMap[0][0] = Entry(5, 1);
    const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{-999, 90, 0}, 0, 0, 0);
    EXPECT_EQ(r.X, 30);
    EXPECT_EQ(r.Y, 90);
}

TEST(PipelineSmoothing, IndexesOutOfRangeDoNothing)
{
    // Sensor index 4 or -1, axis 2 and device 4 each make SmoothSample return 0 and make both
    // calls leave every history entry as it was.
    PipelineState s;
    const PipelineConfig cfg = Config(FilterMedian, 5, 3);
    const PipelineState before = s;
    for (auto [idx, axis, dev] : {std::array<int, 3>{4, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 0, 4}}) {
        const TXYZ_INT r = SmoothSample(s, cfg, TXYZ{5, 5, 5}, idx, axis, dev);
        EXPECT_EQ(r.X, 0);
        GetFilter(s, cfg, TXYZ{5, 5, 5}, idx, axis, dev);
    }
    EXPECT_EQ(s.SmoothingHistory, before.SmoothingHistory);
}

}  // namespace
}  // namespace t6
