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
constexpr int kSmoothingHistoryLength = 80;
constexpr int kPipelineChannels = 4;

// The filter window of one axis of one channel: the last L mapped values,
// newest first. Kept as a ring (Ring[Head] is the newest entry) with the
// running sum and, for the median, a sorted copy that is rebuilt on demand.
// Mapped values are whole numbers in -32768..32768, so integers hold them
// exactly. Length 0 means "all zero, not yet sized": the first push sizes it.
struct FilterWindow {
    std::array<std::int32_t, kMaxFilterLength> Ring{};
    std::array<std::int32_t, kMaxFilterLength> Sorted{};
    std::int64_t Sum = 0;
    std::int32_t Length = 0;
    std::int32_t Head = 0;
    bool SortedValid = true;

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

// Sum of the k entries of one smoothing window, kept along so that a step
// costs the same at k = 80 as at k = 1. Valid only for the k it was made
// with; GetFilter on its own (it rewrites the newest entry) clears Valid, and
// so must any code that writes SmoothingHistory directly.
struct SmoothingSum {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t K = 0;
    bool Valid = false;
};

// The previous sample's scaled values of a channel with the inputs they came
// from, so that Statistik scales each sample once instead of twice.
struct ScaledCache {
    std::int16_t RawX = 0, RawY = 0;
    double Scale = 0.0;
    std::int32_t X = 0, Y = 0;
    bool Valid = false;
};

struct PipelineState {
    // Latest smoothed value per channel; Z stays 0.
    std::array<TXYZ, kPipelineChannels> CurrentValues{};
    // Moving-average window per channel: entries 0..k-1 in use, k-1 newest.
    std::array<std::array<TXYZ, kSmoothingHistoryLength>, kPipelineChannels> SmoothingHistory{};
    std::array<SmoothingSum, kPipelineChannels> SmoothingSums{};
    // The next sample of the channel refills its whole smoothing window.
    std::array<bool, kPipelineChannels> ResetHistory{};
    // Filter windows, one pair per channel so that sensors never mix.
    std::array<FilterWindow, kPipelineChannels> FilterWindowX{};
    std::array<FilterWindow, kPipelineChannels> FilterWindowY{};

    std::array<TStat, kPipelineChannels> Stats{};
    std::array<StatTrackers, kPipelineChannels> Trackers{};
    std::array<ScaledCache, kPipelineChannels> LastScaled{};
    // The axis fell below minus the oscillation threshold since its last
    // recorded oscillation. A statistics reset leaves these alone.
    std::array<bool, kPipelineChannels> XBelowFlag{};
    std::array<bool, kPipelineChannels> YBelowFlag{};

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
