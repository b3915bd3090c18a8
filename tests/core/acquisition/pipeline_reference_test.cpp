// The pipeline against a plain implementation of the same rules kept here:
// windows moved entry by entry, statistics recomputed over the whole window,
// scaled values and scores by their divisions. Random input for every filter
// kind, window length and scale must give bit-identical results.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"
#include "core/records/type_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace t6 {
namespace {

std::int32_t Nearest(double v)
{
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// --- Plain filter and moving average ---------------------------------------

struct PlainWindow {
    // Window length; 0 until PlainSmooth first builds the window, which is how a change of length
    // is detected.
    int length = 0;
    // Always holds exactly length values, zeros at the start, so a window that is not yet full
    // averages those zeros in.
    std::vector<std::int32_t> entries; // entry 0 newest
    // Counts pushes since the window was built; RingSum uses it to find the ring slot of the
    // newest entry.
    int pushes = 0;

    // Shifts every entry one place older and drops the oldest, keeping the size at length; assumes
    // length >= 1.
    void Push(std::int32_t v)
    {
        entries.insert(entries.begin(), v);
        entries.pop_back();
        ++pushes;
    }

    // The geometric and harmonic means are defined by a fixed order of their
    // double sums: the window is stored as a ring whose slot s holds entry
    // (s - head) mod L, where the first value after clearing goes into slot
    // L-1 and every later one into the slot before; slot s is added to
    // partial sum s mod 4 (the slots past the last multiple of four to sum
    // 0) and the partial sums are added as (s0 + s1) + (s2 + s3). The order
    // matters: such means of whole numbers can lie exactly halfway between
    // two integers (harmonic mean of 1, 1, 1, 6, 6 is 1.5).
    double RingSum(double (*term)(std::int32_t)) const
    {
        // Ring slot of the newest entry: with L = 5, one push gives head 4 (slot 4 is the newest),
        // two pushes give head 3, five give head 0 again.
        const int head = (length - pushes % length) % length;
        // The mod is applied twice because C++ % keeps the sign of a negative s - head.
        auto slot = [&](int s) { return entries[static_cast<std::size_t>(((s - head) % length + length) % length)]; };
        double part[4] = { 0, 0, 0, 0 };
        int s = 0;
        for (; s + 4 <= length; s += 4)
            for (int j = 0; j < 4; ++j)
                part[j] += term(slot(s + j));
        // Leftover slots when length is not a multiple of four: with L = 7, partial sum 0 gets
        // slots 0, 4, 5 and 6.
        for (; s < length; ++s)
            part[0] += term(slot(s));
        return (part[0] + part[1]) + (part[2] + part[3]);
    }

    // Returns the filtered value of one axis for the given filter kind. Min, max and the rounded
    // arithmetic mean are always computed, because the mean is also the fallback for the geometric
    // and harmonic kinds.
    std::int32_t Value(int kind) const
    {
        const auto [lo, hi] = std::minmax_element(entries.begin(), entries.end());
        // 64-bit sum: up to 80 entries of magnitude 32768 would not overflow 32 bits, but the
        // plain rule keeps the exact sum before the division.
        std::int64_t sum = 0;
        for (std::int32_t v : entries)
            sum += v;
        const std::int32_t mean = Nearest(static_cast<double>(sum) / length);
        switch (kind) {
        case FilterMedian: {
            std::vector<std::int32_t> sorted = entries;
            std::sort(sorted.begin(), sorted.end());
            if (length % 2 == 1)
                return sorted[length / 2];
            // Even length: the two middle values are averaged and rounded half to even, so 1 and 2
            // give 2 and 2 and 3 also give 2.
            return Nearest((sorted[length / 2 - 1] + sorted[length / 2]) / 2.0);
        }
        case FilterArithmetic:
            return mean;
        case FilterGeometric: {
            // The window contains a zero or values of both signs; only windows of a single sign
            // get a geometric or harmonic mean.
            if (*lo <= 0 && *hi >= 0)
                return mean; // zero or both signs
            const double g
                = std::exp(RingSum([](std::int32_t v) { return std::log(static_cast<double>(std::abs(v))); }) / length);
            // The logarithms are of absolute values, so an all-negative window gets its mean of
            // magnitudes with the sign put back.
            return Nearest(*lo > 0 ? g : -g);
        }
        case FilterHarmonic:
            if (*lo <= 0 && *hi >= 0)
                return mean;
            // A negative entry's reciprocal is formed as minus the reciprocal of its magnitude;
            // for an all-negative window the sum and so the result are negative.
            return Nearest(length / RingSum([](std::int32_t v) { return v < 0 ? -(1.0 / -v) : 1.0 / v; }));
        default:
            // Any other kind passes the newest entry through unfiltered.
            return entries[0];
        }
    }
};

// Per-channel state: one window per output axis plus the moving-average history; reset starts true
// so the first sample refills the history.
struct PlainChannel {
    PlainWindow x, y;
    std::vector<TXYZ> history = std::vector<TXYZ>(kSmoothingHistoryLength);
    bool reset = true;
};

// Raw X/Y through axis X <- raw X and Y <- raw Z inverted (the inversion of
// -32768 gives 32768 before the 16-bit store).
void Map(const TXYZ& raw, std::int32_t& x, std::int32_t& y)
{
    // Computed in 32 bits: inverting -32768 gives 32768, which only Wrap brings back to -32768.
    x = raw.X;
    y = -raw.Z;
}

std::int16_t Wrap(std::int32_t v)
{
    // Keeps the low 16 bits read as signed: 32768 becomes -32768 and 65535 becomes -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Plain model of SmoothSample for one channel: map the raw axes, filter them through the windows
// unless the kind is FilterNone, put the result in the newest history slot k-1, and return the
// rounded mean of history slots 0 to k-1.
TXYZ_INT PlainSmooth(PlainChannel& c, int kind, int length, int k, const TXYZ& raw)
{
    std::int32_t mx = 0, my = 0;
    Map(raw, mx, my);
    auto& h = c.history;
    if (c.reset) {
        // On reset the k-1 older slots take this sample, so the first average equals the sample
        // itself rather than mixing in old values.
        for (int i = 0; i < k - 1; ++i)
            h[i] = TXYZ { Wrap(mx), Wrap(my), 0 };
    } else {
        for (int i = 0; i < k - 1; ++i)
            h[i] = h[i + 1];
    }
    if (kind == FilterNone) {
        h[k - 1] = TXYZ { Wrap(mx), Wrap(my), 0 };
    } else {
        // Only a change of length rebuilds the windows; a history reset leaves their contents as
        // they are.
        if (c.x.length != length) {
            c.x = PlainWindow { length, std::vector<std::int32_t>(length, 0), 0 };
            c.y = c.x;
        }
        c.x.Push(mx);
        c.y.Push(my);
        h[k - 1] = TXYZ { Wrap(c.x.Value(kind)), Wrap(c.y.Value(kind)), 0 };
    }
    std::int32_t sx = 0, sy = 0;
    for (int i = 0; i < k; ++i) {
        sx += h[i].X;
        sy += h[i].Y;
    }
    // Rounded half to even: with k = 2 and X values 1 and 2 the sum 3 gives 1.5, stored as 2.
    return TXYZ_INT { Nearest(static_cast<double>(sx) / k), Nearest(static_cast<double>(sy) / k), 0 };
}

// --- Plain statistics ----------------------------------------------------

struct PlainStats {
    // Hold wrapped but unscaled values, so the previous sample is rescaled with the current scale
    // every time.
    TXYZ last, current;
    double path = 0, frequency = 0, amplitude = 0, coordination = 0;
    // Score starts at 1000; the band and event counters and both step states are only changed by
    // the circle and step rules.
    std::int32_t points = 1000, samples = 0, band = 0, events = 0, xState = 0, yState = 0;
    // One entry per recorded oscillation: the extremes reached between two rises above the
    // threshold.
    std::vector<std::int32_t> maxX, minX, maxY, minY;
    // Running extremes since the last recorded oscillation, in scaled units, and the other axis's
    // value at each; all start at 0, so a maximum is never below 0.
    std::int32_t maxXT = 0, minXT = 0, maxYT = 0, minYT = 0, yAtMaxX = 0, yAtMinX = 0, xAtMaxY = 0, xAtMinY = 0;
    bool xBelow = false, yBelow = false;

    // Any positive radius is an event; a radius strictly between 840 and 1185 is also a band hit.
    void Count(double r)
    {
        if (r > 0)
            ++events;
        if (r > 840 && r < 1185)
            ++band;
    }

    // Amplitude is the mean extent max - min; coordination sums the absolute changes between
    // consecutive extents but also divides by n. Extents 100 and 300 give a = 200, c = 100; no
    // entries give 0 for both.
    static void Means(const std::vector<std::int32_t>& mx, const std::vector<std::int32_t>& mn, double& a, double& c)
    {
        a = c = 0;
        const std::size_t n = mx.size();
        for (std::size_t i = 0; i < n; ++i) {
            a += static_cast<double>(mx[i]) - mn[i];
            if (i > 0)
                c += std::fabs((static_cast<double>(mx[i - 1]) - mn[i - 1]) - (static_cast<double>(mx[i]) - mn[i]));
        }
        if (n > 0) {
            a /= static_cast<double>(n);
            c /= static_cast<double>(n);
        }
    }

    void Amplitude()
    {
        double ax, cx, ay, cy;
        Means(maxX, minX, ax, cx);
        Means(maxY, minY, ay, cy);
        amplitude = (ax + ay) / 100.0;
        coordination = (cx + cy) / 5.0;
    }

    // Plain model of Statistik for one channel fed in order. The order of steps matters: extremes
    // are updated before the rise and fall rules read them, and running extremes are cleared only
    // after the rise has been recorded.
    void Feed(std::int32_t type, double f, int rate, int ch, const TXYZ_INT& w)
    {
        const std::int32_t threshold = 150;
        // Step events are counted only for the two-sensor kind on channel 1.
        const bool steps = type == TypeDovrana2fach && ch == 1;
        // Seat lateral starts at 0 points; every other kind keeps 1000 until its own rule scores
        // it.
        if (samples == 0 && type == TypeSitzSeitlich)
            points = 0;
        last = samples == 0 ? TXYZ { Wrap(w.X), Wrap(w.Y), 0 } : current;
        current = TXYZ { Wrap(w.X), Wrap(w.Y), 0 };
        ++samples;
        // Scaling: with f = 0.8 a raw 1000 becomes 1000 / 0.8 / 10 = 125.
        const std::int32_t aX = Nearest(current.X / f / 10.0), aY = Nearest(current.Y / f / 10.0);
        const std::int32_t lX = Nearest(last.X / f / 10.0), lY = Nearest(last.Y / f / 10.0);
        // Path is only added while either axis is more than 10 from rest, and a step shorter than
        // 5 counts as 0.
        if (std::abs(aX) > 10 || std::abs(aY) > 10) {
            double d = std::sqrt(static_cast<double>(aX - lX) * (aX - lX) + static_cast<double>(aY - lY) * (aY - lY));
            path += d < 5 ? 0 : d;
        }
        if (type == TypeSitzKreise) {
            const double r = std::sqrt(static_cast<double>(aX) * aX + static_cast<double>(aY) * aY);
            if (r > 750 && r < 1500)
                ++band;
            // Share of samples inside the ring, per 1000 and rounded: 3 of 10 samples gives 300.
            points = Nearest(band * 1000.0 / samples);
        }
        if (type != TypeSitzSeitlich && type != TypeSitzKreise)
            points = Nearest((4000 - path / (samples / 10.0)) / 4);
        // Clamps a negative score to 0.
        points = std::max(points, 0);
        if (aX < minXT) {
            minXT = aX;
            yAtMinX = aY;
        }
        if (aY < minYT) {
            minYT = aY;
            xAtMinY = aX;
        }
        if (aX > maxXT) {
            maxXT = aX;
            yAtMaxX = aY;
        }
        if (aY > maxYT) {
            maxYT = aY;
            xAtMaxY = aX;
        }
        // X rule: when a Y step is pending, the Y value at the X minimum joins the radius, both
        // states clear and the event is counted; otherwise a pending X step is counted and the X
        // state becomes next (1 after a rise, 2 after a fall).
        auto xRule = [&](std::int32_t extreme, std::int32_t next) {
            const double b = yState != 0 ? yAtMinX : 0;
            const double r = std::sqrt(static_cast<double>(extreme) * extreme + b * b);
            if (yState != 0) {
                Count(r);
                yState = xState = 0;
            } else {
                if (xState != 0)
                    Count(r);
                xState = next;
            }
        };
        auto yRule = [&](std::int32_t extreme) {
            // The X component follows the X state: X at the Y minimum after an X rise, X at the Y
            // maximum after an X fall, none without a pending X step.
            const double a = xState == 1 ? xAtMinY : (xState == 2 ? xAtMaxY : 0);
            const double r = std::sqrt(a * a + static_cast<double>(extreme) * extreme);
            if (xState != 0) {
                Count(r);
                xState = yState = 0;
            } else {
                if (yState != 0)
                    Count(r);
                yState = 1;
            }
        };
        // A rise counts only after a fall below -threshold since the previous rise; it records one
        // oscillation and then clears the running extremes.
        if (aX >= threshold && xBelow) {
            xBelow = false;
            maxX.push_back(maxXT);
            minX.push_back(minXT);
            if (type == TypeSitzSeitlich) {
                const double n = static_cast<double>(maxX.size());
                // Each of the 2n extremes can earn full = 1000 / (2n) points, or half that in the
                // inner band: n = 4 gives full 125 and half Round(62.5) = 62.
                const std::int32_t full = Nearest(1000 / (2 * n)), half = Nearest(1000 / (2 * n) / 2);
                points = 0;
                for (std::size_t i = 0; i < maxX.size(); ++i) {
                    points += (maxX[i] > 855 && maxX[i] < 1500) ? full : 0;
                    points += (minX[i] > -1500 && minX[i] < -855) ? full : 0;
                    points += (maxX[i] > 420 && maxX[i] < 855) ? half : 0;
                    points += (minX[i] > -855 && minX[i] < -420) ? half : 0;
                }
            }
            Amplitude();
            if (steps)
                xRule(minXT, 1);
            maxXT = minXT = yAtMaxX = yAtMinX = 0;
        }
        // A fall only sets the flag and applies the step rule with the current maximum; the
        // running extremes keep growing until the next rise.
        if (aX < -threshold && !xBelow) {
            xBelow = true;
            if (steps)
                xRule(maxXT, 2);
        }
        if (aY >= threshold && yBelow) {
            yBelow = false;
            maxY.push_back(maxYT);
            minY.push_back(minYT);
            Amplitude();
            if (steps)
                yRule(minYT);
            maxYT = minYT = xAtMaxY = xAtMinY = 0;
        }
        // Half an oscillation per recorded entry on each axis, per sample, times the rate: one X
        // entry after 4 samples at 50 Hz gives 0.5 / 4 * 50 = 6.25.
        frequency = (maxX.size() / 2.0 + maxY.size() / 2.0) / samples * rate;
        if (aY < -threshold && !yBelow) {
            yBelow = true;
            if (steps)
                yRule(maxYT);
        }
    }
};

bool SameBits(double a, double b)
{
    // Compares the raw bytes, so results must match bit for bit; 0.0 and -0.0 differ here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Random raw samples in stretches of different character: slow sway, runs
// of small positive or negative values (where geometric and harmonic means
// apply and ties at a half occur), full-range noise, the extremes, an offset
// band, and the tie 1, 1, 1, 6, 6.
std::vector<TXYZ> RandomInput(std::mt19937& rng, int n)
{
    std::vector<TXYZ> out;
    double phase = 0;
    // One amplitude per input, between 100 and 20099, so every sway value fits in 16 bits.
    const double amplitude = 100 + rng() % 20000;
    while (static_cast<int>(out.size()) < n) {
        const int mode = static_cast<int>(rng() % 7);
        // Runs of 1 to 200 samples of one mode.
        const int run = 1 + static_cast<int>(rng() % 200);
        for (int i = 0; i < run; ++i) {
            std::int32_t x = 0, z = 0;
            switch (mode) {
            case 0:
                phase += 0.005 + (rng() % 100) * 1e-4;
                x = static_cast<std::int32_t>(amplitude * std::sin(phase));
                z = static_cast<std::int32_t>(amplitude * 0.6 * std::cos(1.3 * phase));
                break;
            case 1:
                // Mode 1 gives positive X and negative Z; after Map's inversion both axes are
                // positive, and mode 2 makes both negative.
                x = 1 + static_cast<int>(rng() % 8);
                z = -1 - static_cast<int>(rng() % 4);
                break;
            case 2:
                x = -1 - static_cast<int>(rng() % 8);
                z = 1 + static_cast<int>(rng() % 9);
                break;
            case 3:
                x = static_cast<std::int16_t>(rng());
                z = static_cast<std::int16_t>(rng());
                break;
            case 4:
                x = rng() % 2 ? -32768 : 32767;
                z = rng() % 2 ? -32768 : 32767;
                break;
            case 5:
                x = 2000 + static_cast<int>(rng() % 300);
                z = -5000 - static_cast<int>(rng() % 9000);
                break;
            default: {
                const int tie[] = { 1, 1, 1, 6, 6 };
                x = tie[i % 5];
                // The tie values are offset by two for Z, so the two axes see the pattern at
                // different phases.
                z = -tie[(i + 2) % 5];
            }
            }
            out.push_back(
                TXYZ { static_cast<std::int16_t>(x), static_cast<std::int16_t>(rng()), static_cast<std::int16_t>(z) });
        }
    }
    // The last run can overshoot n; the input is cut back to exactly n samples.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

PipelineConfig DiffConfig(int kind, int length, int k)
{
    PipelineConfig cfg;
    cfg.Filter = kind;
    cfg.FilterLength = length;
    cfg.SmoothingCount = k;
    // The same axis choice Map applies: X from source 0, Y from source 2, inverted.
    cfg.SensorMap[0][0].XSource = 0;
    cfg.SensorMap[0][0].YSource = 2;
    cfg.SensorMap[0][0].InvertY = 1;
    return cfg;
}

TEST(PipelineAgainstPlainRules, DivisionBySmallCountsRoundsLikeTheQuotient)
{
    // Every divisor the windows use, numerators across the whole range of
    // their sums (dense near 0 and at both ends).
    for (int den = 1; den <= 80; ++den) {
        // Step 1 within 5000 of zero and of both ends, 997 elsewhere; the range ±(2^22 - 1) covers
        // the largest window sum, 80 × 32768 = 2621440.
        for (int num = -(1 << 22) + 1; num < (1 << 22); num += (std::abs(num) < 5000 || std::abs(num) > (1 << 22) - 5000) ? 1 : 997)
            ASSERT_EQ(DivRoundEvenSmall(num, den), Nearest(static_cast<double>(num) / den)) << num << " / " << den;
    }
}

TEST(PipelineAgainstPlainRules, FilterAndMovingAverageForEveryKindAndLength)
{
    std::mt19937 rng(20240611);
    for (int kind = FilterNone; kind <= FilterHarmonic; ++kind) {
        for (int length : { 1, 2, 3, 5, 7, 10, 20, 40, 80 }) {
            // A random moving-average length from 1 to kSmoothingHistoryLength.
            const int k = 1 + static_cast<int>(rng() % kSmoothingHistoryLength);
            const PipelineConfig cfg = DiffConfig(kind, length, k);
            PipelineState s;
            s.ResetHistory[1] = true;
            PlainChannel plain;
            const std::vector<TXYZ> input = RandomInput(rng, 3000);
            for (std::size_t i = 0; i < input.size(); ++i) {
                // Resets at samples 999 and 1999; the windows carry over, as they do in
                // PlainSmooth.
                if (i % 1000 == 999) { // a new line refills the history
                    s.ResetHistory[1] = true;
                    plain.reset = true;
                }
                const TXYZ_INT got = SmoothSample(s, cfg, input[i], 1, 0, 0);
                // Cleared after every call, so only the flagged sample refills the history.
                s.ResetHistory[1] = false;
                const TXYZ_INT want = PlainSmooth(plain, kind, length, k, input[i]);
                plain.reset = false;
                ASSERT_EQ(got.X, want.X) << "kind " << kind << " L " << length << " k " << k << " sample " << i;
                ASSERT_EQ(got.Y, want.Y) << "kind " << kind << " L " << length << " k " << k << " sample " << i;
            }
        }
    }
}

TEST(PipelineAgainstPlainRules, StatisticsForEveryScaleAndScoreRule)
{
    std::mt19937 rng(777);
    const std::int32_t platformKinds[] = { TypeStavolinXY, TypeDovrana2fach };
    const std::int32_t seatKinds[] = { TypeSitzXY, TypeSitzSeitlich, TypeSitzKreise };
    for (int zoom = 1; zoom <= 10; ++zoom) {
        for (bool seat : { false, true }) {
            for (std::int32_t type : seat
                    ? std::vector<std::int32_t>(std::begin(seatKinds), std::end(seatKinds))
                    : std::vector<std::int32_t>(std::begin(platformKinds), std::end(platformKinds))) {
                PipelineConfig cfg;
                cfg.StatisticsType = type;
                cfg.Zoom = zoom;
                cfg.SampleRateHz = 800;
                // The scale is taken from the table for the seat or platform kind by the zoom
                // index, the same scale the pipeline has to pick.
                const double f = (seat ? ZoomScaleSeat : ZoomScalePlatform)[static_cast<std::size_t>(zoom)];
                PipelineState s;
                PlainStats plain;
                // Smoothed-looking input: the sway of RandomInput, averaged.
                const std::vector<TXYZ> raw = RandomInput(rng, 2000);
                std::int32_t ax = 0, ay = 0;
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    // An integer running average that truncates toward zero; it is not the
                    // pipeline's smoothing, only smooth-looking input.
                    ax = (3 * ax + raw[i].X) / 4;
                    ay = (3 * ay + raw[i].Z) / 4;
                    const TXYZ_INT w { ax, ay, 0 };
                    Statistik(s, cfg, 1, w);
                    // Both are fed the same value on channel 1, so the two-sensor step rules
                    // apply, and they are compared after every sample.
                    plain.Feed(type, f, cfg.SampleRateHz, 1, w);
                    const TStat& st = s.Stats[1];
                    const std::string at = "type " + std::to_string(type) + " zoom " + std::to_string(zoom) + " sample "
                        + std::to_string(i);
                    ASSERT_EQ(st.Punkte.Punkte, plain.points) << at;
                    ASSERT_TRUE(SameBits(st.Punkte.Wegstrecke, plain.path)) << at;
                    ASSERT_TRUE(SameBits(st.Frequenz, plain.frequency)) << at;
                    ASSERT_TRUE(SameBits(st.Amplitude, plain.amplitude)) << at;
                    ASSERT_TRUE(SameBits(st.Koordinationsfaktor, plain.coordination)) << at;
                    ASSERT_EQ(st.AnzAmpl.X, static_cast<std::int32_t>(plain.maxX.size())) << at;
                    ASSERT_EQ(s.StatBandCount, plain.band) << at;
                    ASSERT_EQ(s.StatEventCount, plain.events) << at;
                    ASSERT_EQ(s.XStepState, plain.xState) << at;
                    ASSERT_EQ(s.YStepState, plain.yState) << at;
                }
                EXPECT_EQ(s.Stats[1].MaxX, plain.maxX);
                EXPECT_EQ(s.Stats[1].MinY, plain.minY);
            }
        }
    }
}

} // namespace
} // namespace t6
