// Axis mapping and the filter stage of the pipeline.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_internal.h"
#include "core/acquisition/pipeline_math.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace t6 {

namespace {

inline bool SourceValue(std::uint8_t source, const TXYZ& raw, std::int32_t& v)
{
    switch (source) {
    case 0: v = raw.X; return true;
    case 1: v = raw.Y; return true;
    case 2: v = raw.Z; return true;
    default: return false;
    }
}

// Sizes a window to L entries, all zero (the first use, or after InitFilter).
void SizeWindow(FilterWindow& w, int length)
{
    w = FilterWindow{};
    w.Length = length;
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
    MagnitudeTables() : log(kMaxMagnitude + 1), reciprocal(kMaxMagnitude + 1)
    {
        for (int n = 1; n <= kMaxMagnitude; ++n) {
            log[n] = static_cast<std::int64_t>(std::ldexp(std::log(static_cast<double>(n)), kLogShift));
            // 1/n = m x 2^e with a 53-bit whole m and e >= -67: shifted, exact.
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

// --- Sorted halves for the median ---------------------------------------------

inline int LowerSize(const FilterWindow& w) { return (w.Length + 1) / 2; }

inline void PlaceHeap(FilterWindow& w, int pos, std::int32_t value, int slot)
{
    w.HeapValue[pos] = value;
    w.HeapSlot[pos] = static_cast<std::uint8_t>(slot);
    w.SlotPos[slot] = static_cast<std::uint8_t>(pos);
}

// Restores one heap after the entry at local index i changed. Upper: the
// min-heap of the upper half (before(a, b) = a < b), else the max-heap of
// the lower half. base is the heap's first place in HeapValue.
template <bool Upper>
inline bool Before(std::int32_t a, std::int32_t b)
{
    return Upper ? a < b : a > b;
}

template <bool Upper>
void SiftHeap(FilterWindow& w, int base, int size, int i)
{
    const std::int32_t value = w.HeapValue[base + i];
    const int slot = w.HeapSlot[base + i];
    // Up while the entry comes before its parent ...
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (!Before<Upper>(value, w.HeapValue[base + parent]))
            break;
        PlaceHeap(w, base + i, w.HeapValue[base + parent], w.HeapSlot[base + parent]);
        i = parent;
    }
    // ... else down while a child comes before it.
    for (;;) {
        int child = 2 * i + 1;
        if (child >= size)
            break;
        if (child + 1 < size && Before<Upper>(w.HeapValue[base + child + 1], w.HeapValue[base + child]))
            ++child;
        if (!Before<Upper>(w.HeapValue[base + child], value))
            break;
        PlaceHeap(w, base + i, w.HeapValue[base + child], w.HeapSlot[base + child]);
        i = child;
    }
    PlaceHeap(w, base + i, value, slot);
}

// Splits the ring into the two halves (each sorted, which is a valid heap).
void BuildHeaps(FilterWindow& w)
{
    const int n = w.Length;
    std::array<std::pair<std::int32_t, int>, kMaxFilterLength> order;
    for (int i = 0; i < n; ++i)
        order[i] = {w.Ring[i], i};
    std::sort(order.begin(), order.begin() + n);
    const int low = LowerSize(w);
    for (int i = 0; i < low; ++i)  // descending: a max-heap
        PlaceHeap(w, i, order[low - 1 - i].first, order[low - 1 - i].second);
    for (int i = low; i < n; ++i)  // ascending: a min-heap
        PlaceHeap(w, i, order[i].first, order[i].second);
}

// Ring slot `slot` now holds v: move it within its half, then swap the two
// tops when v crossed into the other half.
void UpdateHeaps(FilterWindow& w, int slot, std::int32_t v)
{
    const int n = w.Length;
    const int low = LowerSize(w);
    const int pos = w.SlotPos[slot];
    w.HeapValue[pos] = v;
    if (pos < low)
        SiftHeap<false>(w, 0, low, pos);
    else
        SiftHeap<true>(w, low, n - low, pos - low);
    if (low < n && w.HeapValue[0] > w.HeapValue[low]) {
        const std::int32_t a = w.HeapValue[0];
        const int sa = w.HeapSlot[0];
        PlaceHeap(w, 0, w.HeapValue[low], w.HeapSlot[low]);
        PlaceHeap(w, low, a, sa);
        SiftHeap<false>(w, 0, low, 0);
        SiftHeap<true>(w, low, n - low, 0);
    }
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
    const MagnitudeTables& t = Tables();
    switch (kind) {
    case FilterMedian: BuildHeaps(w); break;
    case FilterGeometric:
    case FilterHarmonic:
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
    default: break;
    }
}

// Moves every entry one place older and makes v the newest; the oldest
// entry falls out. The data kept for `kind` follows along; what was kept
// for another kind is dropped.
void PushWindow(FilterWindow& w, std::int32_t v, int kind)
{
    const int n = w.Length;
    const int slot = w.Head == 0 ? n - 1 : w.Head - 1;
    const std::int32_t old = w.Ring[slot];
    w.Ring[slot] = v;
    w.Head = slot;
    w.Sum += static_cast<std::int64_t>(v) - old;
    if (w.Tracked != kind) {
        w.Tracked = 0;
        return;
    }
    switch (kind) {
    case FilterMedian: UpdateHeaps(w, slot, v); break;
    case FilterGeometric:
        CountSign(w, old, -1);
        CountSign(w, v, 1);
        w.LogSum += LogTerm(Tables(), v) - LogTerm(Tables(), old);
        break;
    case FilterHarmonic:
        CountSign(w, old, -1);
        CountSign(w, v, 1);
        w.ReciprocalSum += ReciprocalTerm(Tables(), v) - ReciprocalTerm(Tables(), old);
        break;
    default: break;
    }
}

// --- The statistics -------------------------------------------------------------

std::int32_t MeanValue(const FilterWindow& w)
{
    // |Sum| <= 80 x 32768, far inside the 32-bit range.
    return DivRoundEven(static_cast<std::int32_t>(w.Sum), w.Length);
}

std::int32_t MedianValue(const FilterWindow& w)
{
    const int low = LowerSize(w);
    if (w.Length % 2 == 1)
        return w.HeapValue[0];
    return DivRoundEven(w.HeapValue[0] + w.HeapValue[low], 2);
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

// True when v might round differently from a value within a relative
// 1e-11 of it: the summation error above is below 2e-14 relative for 80
// terms, exp and the division add a few units of 2^-53.
inline bool NearHalf(double v)
{
    const double a = std::fabs(v);
    const double off = a - NearestEven(a);  // -0.5 .. 0.5, exact
    return 0.5 - std::fabs(off) <= 1e-11 * (a + 1.0);
}

std::int32_t GeometricValue(const FilterWindow& w)
{
    const int n = w.Length;
    const bool positive = w.Positive == n;
    if (!positive && w.Negative != n)
        return MeanValue(w);
    // Logarithms: the product of 80 values up to 32768 exceeds a double.
    double g = std::exp(static_cast<double>(w.LogSum) * 0x1p-53 / n);
    if (NearHalf(g))
        g = std::exp(FixedOrderSum<false>(w, Tables()) / n);
    return static_cast<std::int32_t>(NearestEven(positive ? g : -g));
}

std::int32_t HarmonicValue(const FilterWindow& w)
{
    const int n = w.Length;
    if (w.Positive != n && w.Negative != n)
        return MeanValue(w);
    // All of one sign: L / sum(1/x) is the harmonic mean, negative for a
    // negative window.
    double h = n / (static_cast<double>(w.ReciprocalSum) * 0x1p-67);
    if (NearHalf(h))
        h = n / FixedOrderSum<true>(w, Tables());
    return static_cast<std::int32_t>(NearestEven(h));
}

}  // namespace

void MapSample(const AxisEntry& e, const TXYZ& raw, std::int32_t& x, std::int32_t& y)
{
    std::int32_t v = 0;
    if (SourceValue(e.XSource, raw, v))
        x = e.InvertX ? -v : v;
    if (SourceValue(e.YSource, raw, v))
        y = e.InvertY ? -v : v;
}

void MapSample(const AxisEntry& e, const TXYZ& raw, TXYZ& target)
{
    std::int32_t x = target.X;
    std::int32_t y = target.Y;
    MapSample(e, raw, x, y);
    target.X = ToInt16Wrap(x);
    target.Y = ToInt16Wrap(y);
}

void InitFilter(PipelineState& s)
{
    for (auto& w : s.FilterWindowX)
        w = FilterWindow{};
    for (auto& w : s.FilterWindowY)
        w = FilterWindow{};
}

std::int32_t FilterWindowValue(FilterWindow& w, int kind)
{
    if (w.Length == 0)
        return 0;
    kind = ClampFilterKind(kind);
    TrackKind(w, kind);
    switch (kind) {
    case FilterMedian: return MedianValue(w);
    case FilterArithmetic: return MeanValue(w);
    case FilterGeometric: return GeometricValue(w);
    case FilterHarmonic: return HarmonicValue(w);
    default: return w.Newest();
    }
}

void FilterSample(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e, TXYZ& out)
{
    const int kind = ClampFilterKind(cfg.Filter);
    if (kind == FilterNone) {
        MapSample(e, p, out);
        return;
    }
    const int length = ClampFilterLength(cfg.FilterLength);
    FilterWindow& wx = s.FilterWindowX[idx];
    FilterWindow& wy = s.FilterWindowY[idx];
    if (wx.Length != length)
        SizeWindow(wx, length);
    if (wy.Length != length)
        SizeWindow(wy, length);
    // After the windows move up, entry 0 still holds the previous newest
    // value; an invalid axis source leaves it there.
    std::int32_t x = wx.Newest();
    std::int32_t y = wy.Newest();
    MapSample(e, p, x, y);
    PushWindow(wx, x, kind);
    PushWindow(wy, y, kind);
    out.X = ToInt16Wrap(FilterWindowValue(wx, kind));
    out.Y = ToInt16Wrap(FilterWindowValue(wy, kind));
}

void GetFilter(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    if (idx < 0 || idx >= kPipelineChannels || axis < 0 || axis > 1 || dev < 0 || dev >= kPipelineChannels)
        return;
    const int k = ClampSmoothingCount(cfg.SmoothingCount);
    SmoothingRing& ring = PrepareSmoothingRing(s, idx, k);
    TXYZ& out = s.SmoothingHistory[idx][ring.Start == 0 ? k - 1 : ring.Start - 1];
    const TXYZ before = out;
    FilterSample(s, cfg, p, idx, cfg.SensorMap[axis][dev], out);
    ring.SumX += out.X - before.X;
    ring.SumY += out.Y - before.Y;
}

}  // namespace t6
