#pragma once
// The acquisition pipeline: every raw sample is mapped to the displayed axes,
// optionally filtered over a tenth of a second, smoothed by a moving average
// and fed to the statistics. The live acquisition and every replay of stored
// sample blocks run the same functions, each on its own PipelineState.
#include "core/records/pipeline_state.h"
#include "core/records/records.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace t6 {

enum FilterKind : std::int32_t {
    FilterNone = 0,
    FilterMedian = 1,
    FilterArithmetic = 2,
    FilterGeometric = 3,
    FilterHarmonic = 4,
};

// What the pipeline reads besides its own state. Out-of-range values are held
// to their range wherever they are used (see the Clamp helpers below).
struct PipelineConfig {
    std::int32_t StatisticsType = 0;  // TypeCode whose scale and score rules apply
    std::int32_t Zoom = 1;            // RangeIndex[0], zoom level 1..10
    std::int32_t SampleRateHz = 50;   // SampleRateHz[0], for the frequency
    std::int32_t SmoothingCount = 1;  // k, moving-average length 1..80 (already scaled to the rate)
    std::int32_t Filter = FilterNone; // 0..4
    // L, entries per filter window: the start-up sample rate div 10 (1..80).
    // Like k it is fixed when the program starts; loading a measurement with
    // another rate changes SampleRateHz only.
    std::int32_t FilterLength = 5;
    std::int32_t StatSchwelle = 150;  // oscillation threshold, scaled units
    // [0] axes of the live or loaded trial, [1] of a loaded comparison.
    std::array<AxisConfig, 2> SensorMap{};
};

inline int ClampFilterKind(int kind) { return kind < 0 ? 0 : (kind > 4 ? 4 : kind); }
inline int ClampSmoothingCount(int k) { return k < 1 ? 1 : (k > kSmoothingHistoryLength ? kSmoothingHistoryLength : k); }
inline int ClampFilterLength(int l) { return l < 1 ? 1 : (l > kMaxFilterLength ? kMaxFilterLength : l); }
// Filter window length for a sample rate: rate div 10 (80, 40, 20, 10, 5).
inline int FilterLengthForRate(int rateHz) { return ClampFilterLength(rateHz / 10); }

// Rounding: the per-sample steps (GetFilter, SmoothSample, Statistik) round
// under the floating-point rounding mode as they find it, which must be
// round-to-nearest; the acquisition tick and ReplayBlocks make sure of it
// once per tick or replay (EnsureRoundToNearest in pipeline_math.h), and so
// must any other code that runs these steps itself.

// --- Axis mapping -----------------------------------------------------------

// Maps a raw sample with one sensor's axis set-up: X := raw axis XSource
// (0 = X, 1 = Y, 2 = Z), negated when InvertX is set; Y likewise. A source
// other than 0..2 produces no value and leaves x (or y) as it was.
// The results are exact (an inverted -32768 gives 32768).
void MapSample(const AxisEntry& e, const TXYZ& raw, std::int32_t& x, std::int32_t& y);
// The same into a 16-bit place (32768 is kept as -32768); Z is not touched.
void MapSample(const AxisEntry& e, const TXYZ& raw, TXYZ& target);

// --- Filter ---------------------------------------------------------------

// Clears the filter windows of every channel.
void InitFilter(PipelineState& s);

// Maps the raw sample p with cfg.SensorMap[axis] entry dev, filters it in the
// windows of channel idx when a filter is chosen, and writes the result as X
// and Y of the newest entry of the channel's smoothing window (entry k-1;
// the window is a ring, see SmoothingRing). Indexes out of range do nothing.
void GetFilter(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev);

// The chosen statistic of a filter window, rounded (halves to even).
// Exposed for tests and benchmarks; GetFilter uses it.
std::int32_t FilterWindowValue(FilterWindow& w, int kind);

// --- Moving average -------------------------------------------------------

// One moving-average step for channel idx: slides the smoothing history by
// one entry (or refills it with the mapped sample while ResetHistory[idx] is
// set), lets GetFilter write the newest entry and returns the rounded mean of
// the k entries (Z = 0). ResetHistory is left for the caller to clear, as the
// drawing does after the first point of a new line. A step costs the same
// whatever k and the filter length are (the windows keep running sums).
TXYZ_INT SmoothSample(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev);

// --- Statistics -------------------------------------------------------------

// Starts a new count on all four channels. The oscillation flags
// XBelowFlag/YBelowFlag are deliberately left as they are.
void ResetStatistik(PipelineState& s);

// Adds one smoothed sample Werte (X, Y) of channel CH (0..3) to Stats[CH] and
// the shared counters. A channel out of range does nothing.
void Statistik(PipelineState& s, const PipelineConfig& cfg, int CH, const TXYZ_INT& Werte);

// Recomputes Amplitude and Koordinationsfaktor of one channel from its
// recorded oscillation extremes.
void AmplitudeAndCoordination(TStat& stat);

// Scale value (g) that Statistik divides by for a kind and zoom level.
double StatisticsScaleValue(std::int32_t statisticsType, int zoom);

// --- Replay of stored blocks ----------------------------------------------

struct ReplayOptions {
    int AxisBlock = 0;                  // SensorMap block: 0 main trial, 1 comparison
    std::uint8_t ChannelMask = 0x0F;    // AcquireChannelMask: blocks of other sensors are skipped
    int HistoryChannel = -1;            // smoothing channel; -1 = the block's sensor
    int StatsChannel = -1;              // statistics channel; -1 = the block's sensor
    int MaxCount = kSamplesPerBlock;    // samples per block at most (5 base station, 3 radio)
};

// Called once per replayed sample with the state after Statistik, the
// smoothing channel and the smoothed value.
using ReplaySampleFn = std::function<void(const PipelineState&, int channel, const TXYZ_INT& value)>;

// Runs a run of stored 40-byte sample blocks through mapping, filter, moving
// average and Statistik on a fresh state (empty filter windows, statistics
// reset, no oscillation flag, every smoothing window refilled by its
// channel's first sample) and returns that state. A trailing piece shorter
// than a block is ignored; a block's Count is held to MaxCount.
PipelineState ReplayBlocks(const PipelineConfig& cfg, const std::uint8_t* data, std::size_t size,
                           const ReplayOptions& options = {}, const ReplaySampleFn& onSample = {});
PipelineState ReplayBlocks(const PipelineConfig& cfg, const QByteArray& blocks, const ReplayOptions& options = {},
                           const ReplaySampleFn& onSample = {});

}  // namespace t6
