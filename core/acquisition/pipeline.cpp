// Replay of stored sample blocks through the pipeline.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cstring>

namespace t6 {

PipelineState ReplayBlocks(const PipelineConfig& cfg, const std::uint8_t* data, std::size_t size,
                           const ReplayOptions& options, const ReplaySampleFn& onSample)
{
    PipelineState s;
    s.ResetHistory.fill(true);
    if (data == nullptr)
        return s;
    // The per-sample steps round under round-to-nearest; made sure once here.
    EnsureRoundToNearest();
    const int axis = options.AxisBlock == 1 ? 1 : 0;
    const int maxCount = options.MaxCount < 0 ? 0 : (options.MaxCount > kSamplesPerBlock ? kSamplesPerBlock : options.MaxCount);
    const bool fixedHistory = options.HistoryChannel >= 0 && options.HistoryChannel < kPipelineChannels;
    const bool fixedStats = options.StatsChannel >= 0 && options.StatsChannel < kPipelineChannels;
    const std::size_t blocks = size / kSampleBlockSize;
    SampleBlock block;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::copy(data + b * kSampleBlockSize, data + (b + 1) * kSampleBlockSize, block.bytes.begin());
        const int channel = block.Channel();
        if (channel >= kPipelineChannels || (options.ChannelMask & (1u << channel)) == 0)
            continue;
        const int count = block.Count() < maxCount ? block.Count() : maxCount;
        const int hc = fixedHistory ? options.HistoryChannel : channel;
        const int sc = fixedStats ? options.StatsChannel : channel;
        for (int i = 0; i < count; ++i) {
            const TXYZ_INT v = SmoothSample(s, cfg, block.Sample(i), hc, axis, channel);
            s.ResetHistory[hc] = false;
            s.CurrentValues[hc] = TXYZ{ToInt16Wrap(v.X), ToInt16Wrap(v.Y), 0};
            Statistik(s, cfg, sc, v);
            if (onSample)
                onSample(s, hc, v);
        }
    }
    return s;
}

PipelineState ReplayBlocks(const PipelineConfig& cfg, const QByteArray& blocks, const ReplayOptions& options,
                           const ReplaySampleFn& onSample)
{
    return ReplayBlocks(cfg, reinterpret_cast<const std::uint8_t*>(blocks.constData()),
                        static_cast<std::size_t>(blocks.size()), options, onSample);
}

}  // namespace t6
