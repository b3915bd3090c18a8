#pragma once
// Replays a recorded trial (a run of 40-byte sample blocks) through the
// per-sample steps of the acquisition: axis mapping, filter and moving
// average. The replay works on a pipeline state of its own, so a redraw, a
// preview or a loaded trial never changes a trial that is recording. The
// live windows' redraws run no statistics (a stored trial shows the values
// kept at its end); the evaluation, the result page and the progress
// pictures ask for them to score a stored trial.
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <functional>

#include "core/acquisition/pipeline.h"
#include "core/records/pipeline_state.h"
#include "core/records/records.h"
#include "core/records/measurement_record.h"
#include "core/records/plot_trace.h"

namespace t6 {

struct TrialReplaySettings {
    // SensorMap[0] (the trial's axes), smoothing count, filter kind and
    // length; the statistics fields are not used.
    PipelineConfig Pipeline;
    // AcquireChannelMask[0]: its lowest set bit is the smoothing channel
    // (0 when the mask is 0).
    std::uint8_t ChannelMask = 1;
    // ReplayFirstRecord: leading blocks to skip (earlier continuous rounds).
    int FirstBlock = 0;
    // Count every sample into the replay's quadrant counters with closed
    // bounds (the count of a stored trial). Off while a trial records: the
    // live count of the acquisition is shown then.
    bool CountQuadrants = true;
    // Feed every smoothed mean to Statistik on channel 0 (with the kind,
    // zoom and rate of Pipeline), so that State.Stats[0] holds the trial's
    // score, frequency and coordination factor afterwards.
    bool RunStatistics = false;
    // The multi-plot kinds: every sensor of ChannelMask is smoothed in its
    // own channel (a block of a sensor outside the mask is skipped), and
    // with PlotSlot >= 0 only the samples of the sensors whose Slot in the
    // trial's axes equals PlotSlot are reported.
    bool PerSensor = false;
    int PlotSlot = -1;
};

// The pipeline settings of a stored trial: its header's axes, zoom and rate
// over the program's smoothing and filter settings in base.
PipelineConfig TrialPipelineConfig(const TrialHeader& header, const PipelineConfig& base);
TrialReplaySettings TrialReplaySettingsFor(const TrialHeader& header, const PipelineConfig& base);

struct ReplayedSample {
    int Channel = 0;       // the block's sensor
    TXYZ Value;            // smoothed value (CurrentValues of the smoothing channel)
    bool NewLine = false;  // the first sample after the start: a new line begins
};

struct TrialReplay {
    PipelineState State;  // as after the last replayed sample
    std::array<std::int32_t, 4> QuadrantCounters{};
    int Samples = 0;
    int Blocks = 0;
    SampleBlock LastBlock;  // CurrentBlock after the replay
};

using ReplaySampleCallback = std::function<void(const ReplayedSample&)>;

// Runs blocks from settings.FirstBlock on through the pipeline on `start`
// (a fresh state unless the caller hands over a snapshot). Every smoothing
// window is refilled by its channel's first sample. A block's sample count
// is held to 5; a block of a sensor beyond 3 and a trailing piece shorter
// than a block are skipped.
TrialReplay ReplayTrial(QByteArrayView blocks, const TrialReplaySettings& settings,
                        const ReplaySampleCallback& onSample = {}, PipelineState start = PipelineState());

// Replays a trial and draws every sample with TraceSample into sink: the
// full redraw of the target or the strips, or a preview.
TrialReplay ReplayTrialTrace(QByteArrayView blocks, const TrialReplaySettings& settings, const PlotGeometry& geometry,
                             TraceSink& sink, TraceState* traceOut = nullptr);

}  // namespace t6
