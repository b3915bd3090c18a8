// Moving average of the pipeline and the replay of stored sample blocks.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_internal.h"
#include "core/acquisition/pipeline_math.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cstring>

namespace t6 {

namespace {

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

}  // namespace

SmoothingRing& PrepareSmoothingRing(PipelineState& s, int idx, int k)
{
    SmoothingRing& ring = s.SmoothingRings[idx];
    if (ring.K != k) {
        LayOutPlainly(s, idx);
        ring.K = k;
        ring.SumValid = false;
    }
    return ring;
}

TXYZ_INT SmoothSample(PipelineState& s, const PipelineConfig& cfg, TXYZ p, int idx, int axis, int dev)
{
    if (idx < 0 || idx >= kPipelineChannels || axis < 0 || axis > 1 || dev < 0 || dev >= kPipelineChannels)
        return TXYZ_INT{};
    const int k = ClampSmoothingCount(cfg.SmoothingCount);
    auto& h = s.SmoothingHistory[idx];
    SmoothingRing& ring = PrepareSmoothingRing(s, idx, k);
    const AxisEntry& e = cfg.SensorMap[axis][dev];
    if (s.ResetHistory[idx]) {
        // Refill entries 0..k-2 with the mapped, unfiltered sample; an
        // invalid axis source keeps each entry's old value. The filter
        // writes entry k-1.
        LayOutPlainly(s, idx);
        for (int i = 0; i < k - 1; ++i)
            MapSample(e, p, h[i]);
        FilterSample(s, cfg, p, idx, e, h[k - 1]);
        SumRing(s, idx, k);
    } else {
        if (!ring.SumValid)
            SumRing(s, idx, k);
        // The oldest entry becomes the newest. Until the filter writes it,
        // it holds the previous newest value, as a window moved by one
        // place would (an invalid axis source without filter keeps that).
        const int slot = ring.Start;
        TXYZ& out = h[slot];
        ring.SumX -= out.X;
        ring.SumY -= out.Y;
        // Field by field: a whole-record copy would stall on the 2-byte
        // stores that wrote the previous entry.
        const TXYZ& previous = h[slot == 0 ? k - 1 : slot - 1];
        out.X = previous.X;
        out.Y = previous.Y;
        out.Z = previous.Z;
        ring.Start = slot + 1 == k ? 0 : slot + 1;
        FilterSample(s, cfg, p, idx, e, out);
        ring.SumX += out.X;
        ring.SumY += out.Y;
    }
    // |sums| <= 80 x 32768.
    return TXYZ_INT{DivRoundEven(ring.SumX, k), DivRoundEven(ring.SumY, k), 0};
}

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
