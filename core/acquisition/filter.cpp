// Axis mapping, the filter stage and the moving average of the pipeline: the
// per-sample steps, kept in one unit so that they are compiled together.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"
#include "core/acquisition/pipeline_steps.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace t6 {

namespace {

inline bool SourceValue(std::uint8_t source, const TXYZ& raw, std::int32_t& v)
{
    // A table read instead of a jump per sample.
    const std::int16_t axes[3] = {raw.X, raw.Y, raw.Z};
    if (source > 2)
        return false;
    v = axes[source];
    return true;
}

inline void MapPair(const AxisEntry& e, const TXYZ& raw, std::int32_t& x, std::int32_t& y)
{
    std::int32_t v = 0;
    if (SourceValue(e.XSource, raw, v))
        x = e.InvertX ? -v : v;
    if (SourceValue(e.YSource, raw, v))
        y = e.InvertY ? -v : v;
}

inline void MapInto(const AxisEntry& e, const TXYZ& raw, TXYZ& target)
{
    std::int32_t x = target.X;
    std::int32_t y = target.Y;
    MapPair(e, raw, x, y);
    target.X = ToInt16Wrap(x);
    target.Y = ToInt16Wrap(y);
}

// Sizes a window to L entries, all zero (the first use, or after InitFilter).
void SizeWindow(FilterWindow& w, int length)
{
    w = FilterWindow{};
    w.Length = length;
    w.LogScale = 0x1p-53 / length;
}

// --- Exact tables of log n and 1/n ------------------------------------------
//
// The geometric and harmonic means sum log|entry| or 1/entry over the window.
// Each tabulated double is a whole multiple of 2^-53 (log n, n >= 2, is at
// least 0.69) or of 2^-67 (1/n >= 2^-15), so it is held exactly as an
// integer in those units, and the window keeps the exact sum of its entries'
// terms by adding the new term and taking away the old one.

constexpr int kLogShift = 53;
constexpr int kReciprocalShift = 67;
constexpr int kMaxMagnitude = 32768;

struct MagnitudeTables {
    std::vector<std::int64_t> log;          // log n x 2^53
    std::vector<__int128> reciprocal;       // 1/n x 2^67 (up to 68 bits)
    std::vector<double> halfLog;            // log(m + 1/2): where a rounded geometric mean changes
    MagnitudeTables() : log(kMaxMagnitude + 1), reciprocal(kMaxMagnitude + 1), halfLog(kMaxMagnitude + 1)
    {
        for (int m = 0; m <= kMaxMagnitude; ++m)
            halfLog[m] = std::log(m + 0.5);
        for (int n = 1; n <= kMaxMagnitude; ++n) {
            log[n] = static_cast<std::int64_t>(std::ldexp(std::log(static_cast<double>(n)), kLogShift));
            // 1/n = m x 2^(e-53) with a whole m below 2^53 and e - 53 >= -67:
            // shifted into units of 2^-67 without loss.
            int e = 0;
            const double m = std::ldexp(std::frexp(1.0 / static_cast<double>(n), &e), 53);
            reciprocal[n] = static_cast<__int128>(static_cast<std::int64_t>(m)) << (e - 53 + kReciprocalShift);
        }
    }
};

const MagnitudeTables& Tables()
{
    static const MagnitudeTables tables;
    return tables;
}

// |v| held to 0..32768 (mapped values lie in -32768..32768 anyway).
inline int Magnitude(std::int32_t v)
{
    return std::min<std::int32_t>(v < 0 ? -std::max<std::int32_t>(v, -kMaxMagnitude) : v, kMaxMagnitude);
}

inline std::int64_t LogTerm(const MagnitudeTables& t, std::int32_t v) { return t.log[Magnitude(v)]; }

inline __int128 ReciprocalTerm(const MagnitudeTables& t, std::int32_t v)
{
    const __int128 r = t.reciprocal[Magnitude(v)];
    return v < 0 ? -r : r;
}

// --- The sorted entries for the median -----------------------------------------

// The sorted block of a window (FilterWindow::Sorted) lies at
// SortedStart .. SortedStart + Length - 1 of its array; every place above
// it holds kAbove, the places below it hold anything. A search looks at up
// to kSearchSpan places from the block's start, so the block starts at
// kLastStart at the latest. A change shifts runs of kShiftRun places at
// the block's ends, which reach one place further than that below the
// start and above the end. When the start leaves kFirstStart ..
// kLastStart - 1, the block is laid out from kMiddleStart again.
constexpr std::int32_t kAbove = std::numeric_limits<std::int32_t>::max();
constexpr int kSearchSpan = 128;
constexpr int kShiftRun = kMaxFilterLength / 2;
constexpr int kFirstStart = kShiftRun + 1;
constexpr int kLastStart = kSortedSlots - kSearchSpan;
constexpr int kMiddleStart = (kFirstStart + kLastStart) / 2;
static_assert(kMaxFilterLength < kSearchSpan && kLastStart + kMaxFilterLength + kShiftRun + 1 <= kSortedSlots,
    "the search and the runs above the block stay inside the array");

// How many of the block's entries lie below x (a value): a binary
// search in seven fixed steps over 128 places, of which those past the
// block hold kAbove and count for none. Each step adds its width or
// nothing without a branch (a branch would go wrong every other step).
inline int CountBelow(const std::int32_t* block, std::int32_t x)
{
    std::ptrdiff_t i = 0;
#pragma GCC unroll 8
    for (std::ptrdiff_t step = kSearchSpan / 2; step > 0; step >>= 1)
        i = block[i + step - 1] < x ? i + step : i;
    return static_cast<int>(i);
}

// Sorts the ring's entries (the first use, or the window was kept for
// another kind) into a block in the middle of the array.
void SortEntries(FilterWindow& w)
{
    std::int32_t* block = w.Sorted.data() + kMiddleStart;
    std::fill(w.Sorted.begin(), w.Sorted.end(), kAbove);
    std::copy(w.Ring.begin(), w.Ring.begin() + w.Length, block);
    std::sort(block, block + w.Length);
    w.SortedStart = kMiddleStart;
}

// Lays the block out from the middle again (it reached an end of its
// range); returns its new start.
[[gnu::noinline]] int CentreSorted(FilterWindow& w)
{
    std::int32_t* a = w.Sorted.data();
    std::memmove(a + kMiddleStart, a + w.SortedStart, static_cast<std::size_t>(w.Length) * sizeof *a);
    std::fill(a + kMiddleStart + w.Length, a + kSortedSlots, kAbove);
    w.SortedStart = kMiddleStart;
    return kMiddleStart;
}

// The kShiftRun places from `from` move one place up (up = 1) or down
// (up = 0): a fixed number of vector loads and stores, without a branch.
inline void ShiftRun(std::int32_t* from, int up)
{
    // Held in registers, four entries each (a plain array would be kept on
    // the stack as well).
    using Quad = std::int32_t __attribute__((vector_size(16)));
    static_assert(kShiftRun % 4 == 0, "whole quads");
    Quad q[kShiftRun / 4];
#pragma GCC unroll 16
    for (int i = 0; i < kShiftRun / 4; ++i)
        std::memcpy(&q[i], from + 4 * i, sizeof q[i]);
    std::int32_t* to = from + 2 * up - 1;
#pragma GCC unroll 16
    for (int i = 0; i < kShiftRun / 4; ++i)
        std::memcpy(to + 4 * i, &q[i], sizeof q[i]);
}

// The entry `old` left the window and v came in: the block loses the first
// place of old and gains one for v. Each change closes up or opens the
// shorter side of the block: the part below moves up and the block's start
// with it, or the part above moves down. While the signal keeps a trend,
// the old value lies near one end and the new one near the other, so that
// few entries would have to move; a shorter side never holds more than
// kShiftRun - 1 entries, and each move shifts a run of kShiftRun places
// ending at the place (below it) or starting there (above it) without a
// branch: the places it takes along lie outside the block (above it they
// hold kAbove, and closing the upper side brings one into the block's last
// place). The searches for both values depend on nothing but the block,
// and the caller looks for those of both axes before moving anything, so
// that their steps overlap. Values lie in -32768..32768, below kAbove.
struct SortedPlaces {
    int start;
    int old; // the first place of old
    int v; // the first place not below v
};

inline SortedPlaces FindPlaces(FilterWindow& w, std::int32_t old, std::int32_t v)
{
    int s = w.SortedStart;
    if (static_cast<unsigned>(s - kFirstStart) >= static_cast<unsigned>(kLastStart - kFirstStart))
        s = CentreSorted(w);
    const std::int32_t* block = w.Sorted.data() + s;
    return { s, s + CountBelow(block, old), s + CountBelow(block, v) };
}

inline void MoveSorted(FilterWindow& w, int n, SortedPlaces at, std::int32_t v)
{
    std::int32_t* a = w.Sorted.data();
    int s = at.start;
    const int p = at.old;
    // Entries below v once old has left: v's place counted from the start.
    const int k = at.v - s - (at.v > p ? 1 : 0);
    const int closeLow = p - s;
    const int lowClose = 2 * closeLow <= n - 1 ? 1 : 0;
    const int lowOpen = 2 * k < n - 1 ? 1 : 0;
    // Below old's place up (the run ending there), or above it down.
    ShiftRun(a + p + 1 - lowClose * (kShiftRun + 1), lowClose);
    s += lowClose;
    // Below v's place down (the run ending there), or from it up.
    const int place = s + k;
    ShiftRun(a + place - lowOpen * kShiftRun, 1 - lowOpen);
    s -= lowOpen;
    a[place - lowOpen] = v;
    w.SortedStart = s;
}

inline int LowerSize(const FilterWindow& w)
{
    return static_cast<int>(static_cast<unsigned>(w.Length + 1) / 2);
}

// --- Window bookkeeping -------------------------------------------------------

void CountSign(FilterWindow& w, std::int32_t v, int delta)
{
    if (v > 0)
        w.Positive += delta;
    else if (v < 0)
        w.Negative += delta;
}

// Makes the kept data fit `kind` (rebuilt from the ring when it was kept
// for another kind or not at all).
void TrackKind(FilterWindow& w, int kind)
{
    if (w.Tracked == kind)
        return;
    w.Tracked = kind;
    switch (kind) {
    case FilterMedian: SortEntries(w); break;
    case FilterGeometric:
    case FilterHarmonic: {
        const MagnitudeTables& t = Tables();
        w.Positive = w.Negative = 0;
        w.LogSum = 0;
        w.ReciprocalSum = 0;
        for (int i = 0; i < w.Length; ++i) {
            CountSign(w, w.Ring[i], 1);
            if (kind == FilterGeometric)
                w.LogSum += LogTerm(t, w.Ring[i]);
            else
                w.ReciprocalSum += ReciprocalTerm(t, w.Ring[i]);
        }
        break;
    }
    default: break;
    }
}

// The ring's part of a push: the entry that fell out and the window's new
// sum. The sum is worked out before anything is stored, so that the mean's
// division need not read it back (the load would wait for the store), and
// the entries that stay are summed first: only the last addition waits for
// the new value.
struct Pushed {
    std::int32_t old;
    std::int32_t sum;  // |sum| <= 80 x 32768, far inside the 32-bit range
};

inline Pushed PushRing(FilterWindow& w, int n, std::int32_t v)
{
    const int head = w.Head;
    const int slot = (head == 0 ? n : head) - 1;
    const std::int32_t old = w.Ring[slot];
    const std::int64_t sum = (w.Sum - old) + v;
    w.Ring[slot] = v;
    w.Head = slot;
    w.Sum = sum;
    return {old, static_cast<std::int32_t>(sum)};
}

// The sorted block after PushRing: updated, or sorted from the ring when it
// was kept for another kind.
inline void PushSorted(FilterWindow& w, std::int32_t old, std::int32_t v)
{
    if (w.Tracked == FilterMedian)
        MoveSorted(w, w.Length, FindPlaces(w, old, v), v);
    else
        TrackKind(w, FilterMedian);
}

// Moves every entry one place older and makes v the newest; the oldest
// entry falls out. The data kept for Kind follows along (or is rebuilt when
// it was kept for another kind). n is the window's length, which the caller
// has at hand (read back after the entry's store, it would cost a load).
template <int Kind> inline void PushWindow(FilterWindow& w, int n, std::int32_t v, const MagnitudeTables* t)
{
    static_assert(Kind != FilterMedian, "the median's windows take PushRing and PushSorted");
    const std::int32_t old = PushRing(w, n, v).old;
    if (w.Tracked != Kind) {
        TrackKind(w, Kind);
        return;
    }
    if constexpr (Kind == FilterGeometric || Kind == FilterHarmonic) {
        w.Positive += (v > 0) - (old > 0);
        w.Negative += (v < 0) - (old < 0);
        if constexpr (Kind == FilterGeometric)
            w.LogSum += LogTerm(*t, v) - LogTerm(*t, old);
        else
            w.ReciprocalSum += ReciprocalTerm(*t, v) - ReciprocalTerm(*t, old);
    }
}

// --- The statistics -------------------------------------------------------------

std::int32_t MeanValue(const FilterWindow& w)
{
    // |Sum| <= 80 x 32768, far inside the 32-bit range.
    return DivRoundEvenSmall(static_cast<std::int32_t>(w.Sum), w.Length);
}

std::int32_t MedianValue(const FilterWindow& w)
{
    const std::int32_t* lower = w.Sorted.data() + w.SortedStart + LowerSize(w);
    const std::int32_t low = lower[-1];
    if ((w.Length & 1) != 0)
        return low;
    // Half the sum, halves to even: floor, plus one for an odd sum whose
    // floor is odd.
    const std::int32_t sum = low + lower[0];
    const std::int32_t half = sum >> 1;
    return half + (sum & half & 1);
}

// Geometric and harmonic means are defined for positive values only, but the
// windows hold signed accelerations and start at zero. Rule: a window whose
// entries are all positive gets the true mean; one whose entries are all
// negative gets the mean of the magnitudes, negated (so an inverted axis
// filters to the inverted value); a window holding zero or both signs gets
// the arithmetic mean. The result always lies between the window's smallest
// and largest entry, is never NaN and always fits the 16-bit store.
//
// The value is defined by a fixed summation in double: four partial sums
// over the ring slots (slot i goes to sum i mod 4, the slots past the last
// multiple of four to the first), added as (s0 + s1) + (s2 + s3). A rounded
// sum depends on the order of its terms, and a mean of whole numbers can lie
// exactly halfway between two integers (the harmonic mean of 1, 1, 1, 6, 6
// is 1.5), so only this order gives the same integer in every case. Every
// order, however, lies within a relative (L - 1) x 2^-53 of the exact sum,
// since all terms have one sign: the mean from the exact running sum rounds
// to the same integer unless it lies within a tiny margin of a half, and
// only then is the fixed sum done over the window.
template <bool SignedEntry>
double FixedOrderSum(const FilterWindow& w, const MagnitudeTables& t)
{
    auto term = [&](std::int32_t v) {
        return SignedEntry ? static_cast<double>(ReciprocalTerm(t, v)) * 0x1p-67
                           : static_cast<double>(LogTerm(t, v)) * 0x1p-53;
    };
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= w.Length; i += 4) {
        for (int j = 0; j < 4; ++j)
            part[j] += term(w.Ring[i + j]);
    }
    for (; i < w.Length; ++i)
        part[0] += term(w.Ring[i]);
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// The sum of reciprocals (below 2^75 in magnitude) as a double, rounded
// once: the upper part is exact, the lower 32 bits too, and only their sum
// rounds (the library's 128-bit conversion costs several times more).
inline double ApproximateDouble(__int128 v)
{
    const auto high = static_cast<std::int64_t>(v >> 32);
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu);
    return static_cast<double>(high) * 0x1p32 + static_cast<double>(low);
}

// True when v might round differently from a value within a relative
// 1e-11 of it: the summation error above is below 2e-14 relative for 80
// terms, exp and the division add a few units of 2^-53.
inline bool NearHalf(double v)
{
    const double a = std::fabs(v);
    const double off = a - NearestEven(a);  // -0.5 .. 0.5, exact
    return 0.5 - std::fabs(off) <= 1e-11 * (a + 1.0);
}

// The geometric mean from its logarithm q, the long way: exp, and the fixed
// summation order when the value lies near a half.
std::int32_t GeometricMagnitudeByExp(const FilterWindow& w, double q)
{
    double g = std::exp(q);
    if (NearHalf(g))
        g = std::exp(FixedOrderSum<false>(w, Tables()) / w.Length);
    return static_cast<std::int32_t>(NearestEven(g));
}

std::int32_t GeometricValue(FilterWindow& w, const MagnitudeTables& t)
{
    const int n = w.Length;
    const bool positive = w.Positive == n;
    if (!positive && w.Negative != n)
        return MeanValue(w);
    // Logarithms: the product of 80 values up to 32768 exceeds a double.
    // (A product instead of the division: a few units of 2^-53 apart,
    // far inside the margin below.)
    const double q = static_cast<double>(w.LogSum) * w.LogScale;
    // The rounded mean is m while log(m - 1/2) < q < log(m + 1/2); the
    // bounds lie in a table, and the mean of the last sample is a good
    // start, so no exp is needed. The margin (1e-11, against differences
    // of about 1e-13 between q, the logarithm of the fixed-order sum and
    // the tabulated bounds) makes sure that exp of the fixed-order value
    // would round to the same m; within the margin of a bound, and after a
    // long way, the value is computed the long way.
    constexpr double kMargin = 1e-11;
    const double* bound = t.halfLog.data();
    int m = w.LastMagnitude;
    for (int steps = 0;; ++steps) {
        if (steps == 8) {
            m = GeometricMagnitudeByExp(w, q);
            break;
        }
        if (m < kMaxMagnitude && q >= bound[m] - kMargin) {
            if (q <= bound[m] + kMargin) {
                m = GeometricMagnitudeByExp(w, q);
                break;
            }
            ++m;
        } else if (m > 1 && q <= bound[m - 1] + kMargin) {
            if (q >= bound[m - 1] - kMargin) {
                m = GeometricMagnitudeByExp(w, q);
                break;
            }
            --m;
        } else {
            break;
        }
    }
    w.LastMagnitude = m;
    return positive ? m : -m;
}

std::int32_t HarmonicValue(const FilterWindow& w)
{
    const int n = w.Length;
    if (w.Positive != n && w.Negative != n)
        return MeanValue(w);
    // All of one sign: L / sum(1/x) is the harmonic mean, negative for a
    // negative window.
    double h = n / (ApproximateDouble(w.ReciprocalSum) * 0x1p-67);
    if (NearHalf(h))
        h = n / FixedOrderSum<true>(w, Tables());
    return static_cast<std::int32_t>(NearestEven(h));
}

}  // namespace

void MapSample(const AxisEntry& e, const TXYZ& raw, std::int32_t& x, std::int32_t& y) { MapPair(e, raw, x, y); }

void MapSample(const AxisEntry& e, const TXYZ& raw, TXYZ& target) { MapInto(e, raw, target); }

void InitFilter(PipelineState& s)
{
    for (auto& w : s.FilterWindowX)
        w = FilterWindow{};
    for (auto& w : s.FilterWindowY)
        w = FilterWindow{};
}

namespace {

inline std::int32_t WindowValue(FilterWindow& w, int kind)
{
    TrackKind(w, kind);
    switch (kind) {
    case FilterMedian: return MedianValue(w);
    case FilterArithmetic: return MeanValue(w);
    case FilterGeometric: return GeometricValue(w, Tables());
    case FilterHarmonic: return HarmonicValue(w);
    default: return w.Newest();
    }
}

// Both windows of a channel take their new values x and y, which then hold
// the filtered values (wrapped to 16 bits, as the smoothing window stores
// them). One instance per kind keeps the per-sample path free of switches.
// Both windows have `length` entries.
template <int Kind>
inline void FilterBoth(FilterWindow& wx, FilterWindow& wy, int length, std::int32_t& x, std::int32_t& y)
{
    // Only the geometric and harmonic means read the tables (made on first
    // use).
    const MagnitudeTables* t = nullptr;
    if constexpr (Kind == FilterGeometric || Kind == FilterHarmonic)
        t = &Tables();
    if constexpr (Kind == FilterMedian) {
        const std::int32_t oldX = PushRing(wx, length, x).old;
        const std::int32_t oldY = PushRing(wy, length, y).old;
        if (wx.Tracked == Kind && wy.Tracked == Kind) {
            // All four searches before any move, so that they overlap.
            const SortedPlaces atX = FindPlaces(wx, oldX, x);
            const SortedPlaces atY = FindPlaces(wy, oldY, y);
            MoveSorted(wx, length, atX, x);
            MoveSorted(wy, length, atY, y);
        } else {
            PushSorted(wx, oldX, x);
            PushSorted(wy, oldY, y);
        }
    } else if constexpr (Kind == FilterArithmetic) {
        // The mean needs nothing but the sums: the windows no longer hold
        // what another kind kept.
        const std::int32_t sumX = PushRing(wx, length, x).sum;
        const std::int32_t sumY = PushRing(wy, length, y).sum;
        wx.Tracked = FilterArithmetic;
        wy.Tracked = FilterArithmetic;
        x = ToInt16Wrap(DivRoundEvenSmall(sumX, length));
        y = ToInt16Wrap(DivRoundEvenSmall(sumY, length));
        return;
    } else {
        PushWindow<Kind>(wx, length, x, t);
        PushWindow<Kind>(wy, length, y, t);
    }
    std::int32_t fx, fy;
    if constexpr (Kind == FilterMedian) {
        fx = MedianValue(wx);
        fy = MedianValue(wy);
    } else if constexpr (Kind == FilterGeometric) {
        fx = GeometricValue(wx, *t);
        fy = GeometricValue(wy, *t);
    } else {
        fx = HarmonicValue(wx);
        fy = HarmonicValue(wy);
    }
    x = ToInt16Wrap(fx);
    y = ToInt16Wrap(fy);
}

// The newest entry of channel idx's smoothing window for the raw sample p:
// mapped with e and, for a filter kind, filtered in the channel's windows.
// x and y come in as the entry's value before, which an invalid axis source
// without filter leaves as it is, and leave wrapped to 16 bits.
// Always in line in each kind's moving-average step: left to the compiler,
// whether it was changed with unrelated edits elsewhere, and the geometric
// and harmonic means ran a tenth slower out of line.
template <int Kind>
[[gnu::always_inline]] inline void FilterSample(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx,
                                                const AxisEntry& e, std::int32_t& x, std::int32_t& y)
{
    if constexpr (Kind == FilterNone) {
        MapPair(e, p, x, y);
        x = ToInt16Wrap(x);
        y = ToInt16Wrap(y);
    } else {
        const int length = ClampFilterLength(cfg.FilterLength);
        FilterWindow& wx = s.FilterWindowX[idx];
        FilterWindow& wy = s.FilterWindowY[idx];
        if (wx.Length != length)
            SizeWindow(wx, length);
        if (wy.Length != length)
            SizeWindow(wy, length);
        // After the windows move up, entry 0 still holds the previous
        // newest value; an invalid axis source leaves it there (read only
        // then, as the two loads would otherwise wait for the stores of the
        // last sample).
        if (e.XSource > 2)
            x = wx.Ring[wx.Head];
        if (e.YSource > 2)
            y = wy.Ring[wy.Head];
        MapPair(e, p, x, y);
        FilterBoth<Kind>(wx, wy, length, x, y);
    }
}

// The same into out, for the kind that cfg names.
template <int Kind>
void FilterInto(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e, TXYZ& out)
{
    std::int32_t x = out.X;
    std::int32_t y = out.Y;
    FilterSample<Kind>(s, cfg, p, idx, e, x, y);
    out.X = static_cast<std::int16_t>(x);
    out.Y = static_cast<std::int16_t>(y);
}

void FilterInto(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e, TXYZ& out)
{
    switch (ClampFilterKind(cfg.Filter)) {
    case FilterNone: FilterInto<FilterNone>(s, cfg, p, idx, e, out); break;
    case FilterMedian: FilterInto<FilterMedian>(s, cfg, p, idx, e, out); break;
    case FilterArithmetic: FilterInto<FilterArithmetic>(s, cfg, p, idx, e, out); break;
    case FilterGeometric: FilterInto<FilterGeometric>(s, cfg, p, idx, e, out); break;
    default: FilterInto<FilterHarmonic>(s, cfg, p, idx, e, out); break;
    }
}

// Turns the ring of channel idx into the plain layout: entry 0 oldest.
void LayOutPlainly(PipelineState& s, int idx)
{
    SmoothingRing& ring = s.SmoothingRings[idx];
    if (ring.K > 0 && ring.Start != 0) {
        auto& h = s.SmoothingHistory[idx];
        std::rotate(h.begin(), h.begin() + ring.Start, h.begin() + ring.K);
    }
    ring.Start = 0;
}

void SumRing(PipelineState& s, int idx, int k)
{
    SmoothingRing& ring = s.SmoothingRings[idx];
    const auto& h = s.SmoothingHistory[idx];
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    for (int i = 0; i < k; ++i) {
        sx += h[i].X;
        sy += h[i].Y;
    }
    ring.SumX = sx;
    ring.SumY = sy;
    ring.SumValid = true;
}

// The smoothing ring of channel idx, set up for length k: a ring kept for
// another length is first laid out plainly (entry 0 oldest) and its sum
// marked stale.
SmoothingRing& PrepareSmoothingRing(PipelineState& s, int idx, int k)
{
    SmoothingRing& ring = s.SmoothingRings[idx];
    if (ring.K != k) {
        LayOutPlainly(s, idx);
        ring.K = k;
        ring.Divisor = SmallDivisor::For(k);
        ring.SumValid = false;
    }
    return ring;
}

}  // namespace

std::int32_t FilterWindowValue(FilterWindow& w, int kind)
{
    if (w.Length == 0)
        return 0;
    return WindowValue(w, ClampFilterKind(kind));
}

namespace {

// The first sample after ResetHistory: entries 0..k-2 are refilled with the
// mapped, unfiltered sample (an invalid axis source keeps each entry's old
// value) and the filter writes entry k-1.
[[gnu::noinline]] void RefillSmoothing(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx,
                                       const AxisEntry& e, int k)
{
    auto& h = s.SmoothingHistory[idx];
    LayOutPlainly(s, idx);
    for (int i = 0; i < k - 1; ++i)
        MapInto(e, p, h[i]);
    FilterInto(s, cfg, p, idx, e, h[k - 1]);
    SumRing(s, idx, k);
}

}  // namespace

namespace steps {

template <int Kind>
std::uint64_t SmoothValid(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e)
{
    const int k = ClampSmoothingCount(cfg.SmoothingCount);
    SmoothingRing& ring = PrepareSmoothingRing(s, idx, k);
    std::int32_t sumX = 0;
    std::int32_t sumY = 0;
    if (s.ResetHistory[idx]) {
        RefillSmoothing(s, cfg, p, idx, e, k);
        sumX = ring.SumX;
        sumY = ring.SumY;
    } else {
        if (!ring.SumValid)
            SumRing(s, idx, k);
        // The oldest entry becomes the newest, which starts as the previous
        // newest value, as a window moved by one place would have it (an
        // invalid axis source without filter keeps that).
        auto& h = s.SmoothingHistory[idx];
        const int slot = ring.Start;
        const TXYZ& previous = h[slot == 0 ? k - 1 : slot - 1];
        std::int32_t x = previous.X;
        std::int32_t y = previous.Y;
        const std::int16_t z = previous.Z;
        FilterSample<Kind>(s, cfg, p, idx, e, x, y);
        // The entries that stay first, as in PushRing.
        TXYZ& out = h[slot];
        sumX = (ring.SumX - out.X) + x;
        sumY = (ring.SumY - out.Y) + y;
        ring.SumX = sumX;
        ring.SumY = sumY;
        // Field by field: a whole-record copy would stall on the 2-byte
        // stores that wrote the entries.
        out.X = static_cast<std::int16_t>(x);
        out.Y = static_cast<std::int16_t>(y);
        out.Z = z;
        ring.Start = slot + 1 == k ? 0 : slot + 1;
    }
    // |sums| <= 80 x 32768.
    const auto x = static_cast<std::uint32_t>(DivRoundEvenSmall(sumX, ring.Divisor));
    const auto y = static_cast<std::uint32_t>(DivRoundEvenSmall(sumY, ring.Divisor));
    return x | (static_cast<std::uint64_t>(y) << 32);
}

template std::uint64_t SmoothValid<FilterNone>(PipelineState&, const PipelineConfig&, const TXYZ&, int, const AxisEntry&);
template std::uint64_t SmoothValid<FilterMedian>(PipelineState&, const PipelineConfig&, const TXYZ&, int, const AxisEntry&);
template std::uint64_t SmoothValid<FilterArithmetic>(PipelineState&, const PipelineConfig&, const TXYZ&, int,
                                                     const AxisEntry&);
template std::uint64_t SmoothValid<FilterGeometric>(PipelineState&, const PipelineConfig&, const TXYZ&, int,
                                                    const AxisEntry&);
template std::uint64_t SmoothValid<FilterHarmonic>(PipelineState&, const PipelineConfig&, const TXYZ&, int,
                                                   const AxisEntry&);

TXYZ_INT Unpack(std::uint64_t xy)
{
    // Built from one 64-bit value, so that the result leaves in registers
    // (member by member, the compiler assembles it in memory and reads it
    // back in one piece, which stalls).
    static_assert(std::is_trivially_copyable_v<TXYZ_INT> && offsetof(TXYZ_INT, Y) == 4, "X and Y in the first 8 bytes");
    TXYZ_INT r;
    std::memcpy(static_cast<void*>(&r), &xy, sizeof xy);  // TXYZ_INT is trivially copyable
    r.Z = 0;
    return r;
}

}  // namespace steps

namespace {

// One function per kind, so that each is compiled for its own work alone.
template <int Kind>
[[gnu::noinline]] std::uint64_t SmoothKind(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx,
                                           const AxisEntry& e)
{
    return steps::SmoothValid<Kind>(s, cfg, p, idx, e);
}

}  // namespace

TXYZ_INT SmoothSample(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    std::uint64_t xy = 0;
    if (idx >= 0 && idx < kPipelineChannels && axis >= 0 && axis <= 1 && dev >= 0 && dev < kPipelineChannels) {
        const AxisEntry& e = cfg.SensorMap[axis][dev];
        switch (ClampFilterKind(cfg.Filter)) {
        case FilterNone: xy = SmoothKind<FilterNone>(s, cfg, p, idx, e); break;
        case FilterMedian: xy = SmoothKind<FilterMedian>(s, cfg, p, idx, e); break;
        case FilterArithmetic: xy = SmoothKind<FilterArithmetic>(s, cfg, p, idx, e); break;
        case FilterGeometric: xy = SmoothKind<FilterGeometric>(s, cfg, p, idx, e); break;
        default: xy = SmoothKind<FilterHarmonic>(s, cfg, p, idx, e); break;
        }
    }
    return steps::Unpack(xy);
}

void GetFilter(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    if (idx < 0 || idx >= kPipelineChannels || axis < 0 || axis > 1 || dev < 0 || dev >= kPipelineChannels)
        return;
    const int k = ClampSmoothingCount(cfg.SmoothingCount);
    SmoothingRing& ring = PrepareSmoothingRing(s, idx, k);
    TXYZ& out = s.SmoothingHistory[idx][ring.Start == 0 ? k - 1 : ring.Start - 1];
    const TXYZ before = out;
    FilterInto(s, cfg, p, idx, cfg.SensorMap[axis][dev], out);
    ring.SumX += out.X - before.X;
    ring.SumY += out.Y - before.Y;
}

}  // namespace t6
