// Moving average of the pipeline and the replay of stored sample blocks.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cstring>

namespace t6 {

TXYZ_INT SmoothSample(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    if (idx < 0 || idx >= kPipelineChannels || axis < 0 || axis > 1 || dev < 0 || dev >= kPipelineChannels)
        return TXYZ_INT{};
    const int k = ClampSmoothingCount(cfg.SmoothingCount);
    auto& h = s.SmoothingHistory[idx];
    SmoothingSum& sum = s.SmoothingSums[idx];
    // Sum of entries 0..k-2 after this step. |sums| <= 80 x 32768.
    std::int32_t sumX = 0;
    std::int32_t sumY = 0;
    if (s.ResetHistory[idx]) {
        // Refill with the mapped, unfiltered sample; an invalid axis source
        // keeps each entry's old value.
        const AxisEntry& e = cfg.SensorMap[axis][dev];
        for (int i = 0; i < k - 1; ++i) {
            MapSample(e, p, h[i]);
            sumX += h[i].X;
            sumY += h[i].Y;
        }
    } else {
        if (sum.Valid && sum.K == k) {
            sumX = sum.X - h[0].X;
            sumY = sum.Y - h[0].Y;
        } else {
            for (int i = 1; i < k; ++i) {
                sumX += h[i].X;
                sumY += h[i].Y;
            }
        }
        std::memmove(h.data(), h.data() + 1, static_cast<std::size_t>(k - 1) * sizeof(TXYZ));
    }
    GetFilter(s, cfg, p, idx, axis, dev);
    sumX += h[k - 1].X;
    sumY += h[k - 1].Y;
    sum = SmoothingSum{sumX, sumY, k, true};
    return TXYZ_INT{DivRoundEven(sumX, k), DivRoundEven(sumY, k), 0};
}

PipelineState ReplayBlocks(const PipelineConfig& cfg, const std::uint8_t* data, std::size_t size,
                           const ReplayOptions& options, const ReplaySampleFn& onSample)
{
    PipelineState s;
    s.ResetHistory.fill(true);
    if (data == nullptr)
        return s;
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
