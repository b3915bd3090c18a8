#pragma once
// Mutable state of the acquisition pipeline (axis mapping, filter, moving
// average, statistics). The live acquisition owns one of these; every replay
// of stored blocks creates its own, so a replay never disturbs a recording
// and evaluating the same stored trial twice gives the same numbers.
#include "core/records/records.h"

#include <array>
#include <cstdint>

namespace t6 {

// Longest filter window (800 Hz div 10) and longest moving average.
constexpr int kMaxFilterLength = 80;
// Places of the median's sorted block (see FilterWindow::Sorted). The
// length also sets where the state's later fields lie: with 336 places the
// other filter kinds and the path without a filter run as fast as with the
// former 80 (with 256, some were a few percent slower).
constexpr int kSortedSlots = 336;
constexpr int kSmoothingHistoryLength = 80;
constexpr int kPipelineChannels = 4;

// The constants with which a sum is divided by a small count d (1..80) and
// rounded (see DivRoundEvenSmall in the pipeline). The moving average keeps
// those of its length beside its sums, so that the per-sample division
// reads them from the state it already works on: read from the shared table,
// they ran up to a half slower whenever the table's place and the state's
// matched in the low twelve bits of their addresses.
struct SmallDivisor {
    std::uint64_t Magic = 0;   // ceil(2^36 / d)
    std::int32_t Bias = 0;     // d x Offset + d div 2
    std::int32_t Offset = 0;   // even, d x Offset >= 2^22
    std::int32_t Even = 0;     // 1 for an even d: only then can a quotient end in one half
    std::int32_t D = 0;        // d itself

    static constexpr SmallDivisor For(int d)
    {
        SmallDivisor r;
        if (d < 1 || d > 80)
            return r;
        r.D = d;
        r.Magic = ((std::uint64_t{1} << 36) + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
        const int o = ((1 << 22) + d - 1) / d;
        r.Offset = o + (o & 1);
        r.Bias = d * r.Offset + d / 2;
        r.Even = (d & 1) == 0 ? 1 : 0;
        return r;
    }
};

// The filter window of one axis of one channel: the last L mapped values,
// newest first. Kept as a ring (Ring[Head] is the newest entry; each new
// value takes the slot before Head) with the running sum. Mapped values are
// whole numbers in -32768..32768, so integers hold them exactly. Length 0
// means "all zero, not yet sized": the first push sizes it.
//
// Besides the sum, the window keeps what one other filter kind needs, for
// the kind named in Tracked (0: none), so that a new value costs the same
// whatever the length: the sign counts with the exact sums of log|entry| and
// of 1/entry (geometric and harmonic means), or the entries in ascending
// order (median). Another kind rebuilds them from the ring when it first
// asks.
struct FilterWindow {
    // Median: the window's entries in ascending order, kept up to date
    // entry by entry, in the places SortedStart .. SortedStart + Length - 1.
    // The block may drift within the array (an entry leaving near one of
    // its ends lets that end close up, a new one near an end extends it),
    // so that a trend moves few entries; SortedStart stays within
    // 0..kSortedSlots - 128, and every place from the block's end to the
    // array's end holds the largest int.
    std::array<std::int32_t, kSortedSlots> Sorted {};
    std::array<std::int32_t, kMaxFilterLength> Ring{};
    std::int64_t Sum = 0;
    std::int32_t Length = 0;
    std::int32_t Head = 0;
    std::int32_t Tracked = 0;
    std::int32_t SortedStart = 0; // the median's block, see Sorted

    // Geometric and harmonic means: entries above and below zero, and the
    // sums of the tabulated log|entry| (units of 2^-53) and 1/entry (units
    // of 2^-67, signed), both exact.
    std::int32_t Positive = 0;
    std::int32_t Negative = 0;
    std::int64_t LogSum = 0;
    __int128 ReciprocalSum = 0;
    // Magnitude of the last geometric mean (1..32768): the next one is
    // looked for from there.
    std::int32_t LastMagnitude = 1;
    double LogScale = 0.0;  // 2^-53 / L: LogSum times this is the mean logarithm

    // Entry i (0 = newest) of the window; 0 for a window not yet sized.
    std::int32_t Entry(int i) const { return Length == 0 ? 0 : Ring[(Head + i) % Length]; }
    std::int32_t Newest() const { return Length == 0 ? 0 : Ring[Head]; }
};

// Running extremes of one channel since its last recorded oscillation
// (scaled units), with the other axis's value at each extreme.
struct StatTrackers {
    std::int32_t MaxXTrack = 0, MinXTrack = 0, MaxYTrack = 0, MinYTrack = 0;
    std::int32_t YAtMaxX = 0, YAtMinX = 0, XAtMaxY = 0, XAtMinY = 0;
};

// Running sums over the recorded oscillations of one axis since the last
// statistics reset, so that a new oscillation does not revisit the earlier
// ones: the extents p = max - min, the changes |p(i) - p(i+1)| and the last
// extent (all whole numbers, so the sums are exact).
struct OscillationSums {
    std::int64_t Extent = 0;
    std::int64_t Change = 0;
    std::int64_t LastExtent = 0;
};

// Seat lateral score: recorded X extremes in the outer band (full share)
// and in the inner band (half share) since the last statistics reset.
struct LateralHits {
    std::int32_t Full = 0;
    std::int32_t Half = 0;
};

// The general score of one channel, remembered with the path it was worked
// out for: with the same path it stays Score for every sample count from
// From to Until (the score only grows with the count, see Statistik).
struct PathScoreMemo {
    double Path = 0.0;
    std::int32_t From = 1;
    std::int32_t Until = 0;  // empty: From > Until
    std::int32_t Score = 0;
};

// The moving-average window of one channel is kept as a ring over entries
// 0..K-1 of its SmoothingHistory: Start is the place of the oldest entry and
// the newest lies just before it, so that a step writes one entry instead of
// moving k-1. SumX/SumY hold the sum of the K entries while SumValid is set.
// K 0 means the plain layout (entry 0 oldest, k-1 newest), as a fresh state
// and every refill after ResetHistory have it; a new k turns the ring back
// into that layout before it is used with the new length. Code that writes
// SmoothingHistory directly must clear SumValid.
struct SmoothingRing {
    std::int32_t Start = 0;
    std::int32_t K = 0;
    std::int32_t SumX = 0;
    std::int32_t SumY = 0;
    bool SumValid = false;
    SmallDivisor Divisor;  // for K
};

struct PipelineState {
    // Latest smoothed value per channel; Z stays 0.
    std::array<TXYZ, kPipelineChannels> CurrentValues{};
    // Moving-average window per channel: entries 0..k-1 in use, as a ring
    // (see SmoothingRing).
    std::array<std::array<TXYZ, kSmoothingHistoryLength>, kPipelineChannels> SmoothingHistory{};
    std::array<SmoothingRing, kPipelineChannels> SmoothingRings{};
    // The next sample of the channel refills its whole smoothing window.
    std::array<bool, kPipelineChannels> ResetHistory{};
    // Filter windows, one pair per channel so that sensors never mix.
    std::array<FilterWindow, kPipelineChannels> FilterWindowX{};
    std::array<FilterWindow, kPipelineChannels> FilterWindowY{};

    std::array<TStat, kPipelineChannels> Stats{};
    std::array<StatTrackers, kPipelineChannels> Trackers{};
    std::array<OscillationSums, kPipelineChannels> OscillationsX{};
    std::array<OscillationSums, kPipelineChannels> OscillationsY{};
    std::array<LateralHits, kPipelineChannels> Lateral{};
    std::array<PathScoreMemo, kPipelineChannels> PathScores{};
    // The axis fell below minus the oscillation threshold since its last
    // recorded oscillation. A statistics reset leaves these alone.
    std::array<bool, kPipelineChannels> XBelowFlag{};
    std::array<bool, kPipelineChannels> YBelowFlag{};

    // Statistik's table of scaled values, remembered with the kind and zoom
    // level it was taken for, so that a sample with the same settings reads
    // it without looking it up (the tables live as long as the program).
    const std::int32_t* ScaledValues = nullptr;
    std::int32_t ScaledType = 0;
    std::int32_t ScaledZoom = 0;

    std::int32_t StatSampleCount = 0;
    std::int32_t StatBandCount = 0;
    std::int32_t StatEventCount = 0;
    std::int32_t XStepState = 0;  // 0, 1 or 2
    std::int32_t YStepState = 0;  // 0 or 1

    // A fresh state: every value zero, every score 1000, empty filter
    // windows, no oscillation flag set.
    PipelineState() = default;
};

}  // namespace t6
