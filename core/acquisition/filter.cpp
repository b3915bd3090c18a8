// Axis mapping and the filter stage of the pipeline.
#include "core/acquisition/pipeline.h"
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

// Moves every entry one place older and makes v the newest; the oldest
// entry falls out. The sorted copy follows along only while the median
// needs it; otherwise it is marked stale and rebuilt when asked for.
void PushWindow(FilterWindow& w, std::int32_t v, bool keepSorted)
{
    const int n = w.Length;
    const int slot = w.Head == 0 ? n - 1 : w.Head - 1;
    const std::int32_t old = w.Ring[slot];
    w.Ring[slot] = v;
    w.Head = slot;
    w.Sum += static_cast<std::int64_t>(v) - old;
    if (!w.SortedValid)
        return;
    if (!keepSorted) {
        w.SortedValid = false;
        return;
    }
    std::int32_t* a = w.Sorted.data();
    const int i = static_cast<int>(std::lower_bound(a, a + n, old) - a);
    if (v > old) {
        const int j = static_cast<int>(std::lower_bound(a + i + 1, a + n, v) - a);
        std::copy(a + i + 1, a + j, a + i);
        a[j - 1] = v;
    } else if (v < old) {
        const int j = static_cast<int>(std::upper_bound(a, a + i, v) - a);
        std::copy_backward(a + j, a + i, a + i + 1);
        a[j] = v;
    }
}

std::int32_t MeanValue(const FilterWindow& w)
{
    // |Sum| <= 80 x 32768, far inside the 32-bit range.
    return DivRoundEven(static_cast<std::int32_t>(w.Sum), w.Length);
}

// Geometric and harmonic means are defined for positive values only, but the
// windows hold signed accelerations and start at zero. Rule: a window whose
// entries are all positive gets the true mean; one whose entries are all
// negative gets the mean of the magnitudes, negated (so an inverted axis
// filters to the inverted value); a window holding zero or both signs gets
// the arithmetic mean. The result always lies between the window's smallest
// and largest entry, is never NaN and always fits the 16-bit store.
enum class Signs { Positive, Negative, Mixed };

Signs WindowSigns(const FilterWindow& w)
{
    std::int32_t lo = w.Ring[0];
    std::int32_t hi = w.Ring[0];
    for (int i = 1; i < w.Length; ++i) {
        lo = std::min(lo, w.Ring[i]);
        hi = std::max(hi, w.Ring[i]);
    }
    if (lo > 0)
        return Signs::Positive;
    if (hi < 0)
        return Signs::Negative;
    return Signs::Mixed;
}

// Sum of table[|entry|] over the window, negated for negative entries when
// SignedEntry is set. Four interleaved partial sums keep the additions from
// waiting on each other; the order is fixed, so the result always is too.
// Mapped values lie in -32768..32768; the index is held there regardless.
template <bool SignedEntry>
inline double TableTerm(std::int32_t v, const double* table)
{
    const std::int32_t m = std::min<std::int32_t>(v < 0 ? -std::max<std::int32_t>(v, -32768) : v, 32768);
    return SignedEntry && v < 0 ? -table[m] : table[m];
}

template <bool SignedEntry>
double TableSum(const FilterWindow& w, const double* table)
{
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= w.Length; i += 4) {
        for (int j = 0; j < 4; ++j)
            part[j] += TableTerm<SignedEntry>(w.Ring[i + j], table);
    }
    for (; i < w.Length; ++i)
        part[0] += TableTerm<SignedEntry>(w.Ring[i], table);
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// log(n) and 1/n for n = 0..32768 (entry 0 unused), made on first use: the
// geometric and harmonic means then cost one table read per entry instead of
// a logarithm or a division. The values are exactly those of std::log and of
// the division, so results do not depend on whether the table is used.
struct MagnitudeTables {
    std::vector<double> log;
    std::vector<double> reciprocal;
    MagnitudeTables() : log(32769), reciprocal(32769)
    {
        for (int n = 1; n <= 32768; ++n) {
            log[n] = std::log(static_cast<double>(n));
            reciprocal[n] = 1.0 / static_cast<double>(n);
        }
    }
};

const MagnitudeTables& Tables()
{
    static const MagnitudeTables tables;
    return tables;
}

std::int32_t GeometricValue(const FilterWindow& w)
{
    const Signs signs = WindowSigns(w);
    if (signs == Signs::Mixed)
        return MeanValue(w);
    // Logarithms: the product of 80 values up to 32768 exceeds a double.
    const double logSum = TableSum<false>(w, Tables().log.data());  // log |entry|, |entry| 1..32768
    const double g = std::exp(logSum / w.Length);
    return RoundEven(signs == Signs::Positive ? g : -g);
}

std::int32_t HarmonicValue(const FilterWindow& w)
{
    if (WindowSigns(w) == Signs::Mixed)
        return MeanValue(w);
    // All of one sign: L / sum(1/x) is the harmonic mean, negative for a
    // negative window.
    const double reciprocalSum = TableSum<true>(w, Tables().reciprocal.data());  // 1 / entry
    return RoundEven(w.Length / reciprocalSum);
}

std::int32_t MedianValue(FilterWindow& w)
{
    const int n = w.Length;
    if (!w.SortedValid) {
        std::copy(w.Ring.begin(), w.Ring.begin() + n, w.Sorted.begin());
        std::sort(w.Sorted.begin(), w.Sorted.begin() + n);
        w.SortedValid = true;
    }
    if (n % 2 == 1)
        return w.Sorted[n / 2];
    return DivRoundEven(w.Sorted[n / 2 - 1] + w.Sorted[n / 2], 2);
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
    switch (ClampFilterKind(kind)) {
    case FilterMedian: return MedianValue(w);
    case FilterArithmetic: return MeanValue(w);
    case FilterGeometric: return GeometricValue(w);
    case FilterHarmonic: return HarmonicValue(w);
    default: return w.Newest();
    }
}

void GetFilter(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    if (idx < 0 || idx >= kPipelineChannels || axis < 0 || axis > 1 || dev < 0 || dev >= kPipelineChannels)
        return;
    const AxisEntry& e = cfg.SensorMap[axis][dev];
    TXYZ& out = s.SmoothingHistory[idx][ClampSmoothingCount(cfg.SmoothingCount) - 1];
    s.SmoothingSums[idx].Valid = false;  // the newest entry changes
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
    const bool keepSorted = kind == FilterMedian;
    PushWindow(wx, x, keepSorted);
    PushWindow(wy, y, keepSorted);
    out.X = ToInt16Wrap(FilterWindowValue(wx, kind));
    out.Y = ToInt16Wrap(FilterWindowValue(wy, kind));
}

}  // namespace t6
