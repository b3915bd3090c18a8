/*
 * Builds replay settings from a stored trial's header and runs the trial's sample blocks through
 * the acquisition's smoothing steps on a pipeline state of its own. ReplayTrial walks the blocks
 * and feeds each sample to SmoothSample. On request it also feeds Statistik and the quadrant
 * count, and it hands every smoothed value to a callback. ReplayTrialTrace supplies a callback
 * that draws into a trace sink.
 */
#include "core/records/trial_replay.h"

#include <algorithm>

#include "core/acquisition/pipeline_math.h"
#include "platform/common/rounding.h"

namespace t6 {

PipelineConfig TrialPipelineConfig(const TrialHeader& header, const PipelineConfig& base)
{
    PipelineConfig cfg = base;
    cfg.SensorMap[0] = header.Axes;
    cfg.Zoom = header.Zoom;
    cfg.SampleRateHz = header.SampleRateHz();
    return cfg;
}

TrialReplaySettings TrialReplaySettingsFor(const TrialHeader& header, const PipelineConfig& base)
{
    TrialReplaySettings s;
    s.Pipeline = TrialPipelineConfig(header, base);
    // Only the channel mask comes from the header. The other fields keep their defaults, so
    // quadrants are counted and statistics stay off.
    s.ChannelMask = header.SensorMask;
    return s;
}

namespace {
// A mask of 0b0110 gives 1; a mask of 0 gives channel 0.
int LowestSetBit(std::uint8_t mask)
{
    for (int b = 0; b < kPipelineChannels; ++b)
        if (mask & (1u << b))
            return b;
    return 0;
}
}  // namespace

TrialReplay ReplayTrial(QByteArrayView blocks, const TrialReplaySettings& settings,
                        const ReplaySampleCallback& onSample, PipelineState start)
{
    TrialReplay r;
    r.State = std::move(start);
    PipelineState& s = r.State;
    // Every channel starts flagged, so its first sample refills its smoothing window and is
    // reported as a new line.
    s.ResetHistory.fill(true);
    // The per-sample steps round under round-to-nearest; made sure once here.
    EnsureRoundToNearest();
    if (settings.RunStatistics)
        ResetStatistik(s);
    const int lowest = LowestSetBit(settings.ChannelMask);
    const qsizetype total = blocks.size() / kSampleBlockSize;
    const qsizetype first = std::max<qsizetype>(settings.FirstBlock, 0);
    SampleBlock& block = r.LastBlock;
    for (qsizetype b = first; b < total; ++b) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(blocks.data() + b * kSampleBlockSize);
        // The block is copied into LastBlock before any skip test, so LastBlock ends as the last
        // block read, whether skipped or not.
        std::copy(src, src + kSampleBlockSize, block.bytes.begin());
        const int channel = block.Channel();
        if (channel >= kPipelineChannels)
            continue;
        if (settings.PerSensor) {
            if (!((settings.ChannelMask >> channel) & 1u))
                continue;
            if (settings.PlotSlot >= 0
                && settings.Pipeline.SensorMap[0][static_cast<std::size_t>(channel)].Slot != settings.PlotSlot)
                continue;
        }
        // Without PerSensor, every sensor shares the smoothing channel of the mask's lowest bit.
        const int hc = settings.PerSensor ? channel : lowest;
        const auto h = static_cast<std::size_t>(hc);
        ++r.Blocks;
        const int count = std::min<int>(block.Count(), kSamplesPerBlock);
        for (int i = 0; i < count; ++i) {
            const bool newLine = s.ResetHistory[h];
            const TXYZ_INT v = SmoothSample(s, settings.Pipeline, block.Sample(i), hc, 0, channel);
            s.ResetHistory[h] = false;
            // CurrentValues keeps X and Y wrapped to 16 bits with Z set to 0, while Statistik gets
            // the unwrapped mean.
            s.CurrentValues[h] = TXYZ{ToInt16Wrap(v.X), ToInt16Wrap(v.Y), 0};
            if (settings.RunStatistics)
                Statistik(s, settings.Pipeline, 0, v);
            if (settings.CountQuadrants)
                CountQuadrantClosed(r.QuadrantCounters, s.CurrentValues[h].X, s.CurrentValues[h].Y);
            ++r.Samples;
            if (onSample)
                onSample(ReplayedSample{channel, s.CurrentValues[h], newLine});
        }
    }
    return r;
}

TrialReplay ReplayTrialTrace(QByteArrayView blocks, const TrialReplaySettings& settings, const PlotGeometry& geometry,
                             TraceSink& sink, TraceState* traceOut)
{
    TraceState trace;
    TrialReplay r = ReplayTrial(blocks, settings, [&](const ReplayedSample& sample) {
        TraceSample(trace, geometry, sample.Value.X, sample.Value.Y, sample.NewLine, sink);
    });
    // The trace state is copied out only when a target is given.
    if (traceOut)
        *traceOut = trace;
    return r;
}

}  // namespace t6
