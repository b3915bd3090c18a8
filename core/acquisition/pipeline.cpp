// Replay of stored sample blocks through the pipeline.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"
#include "core/acquisition/pipeline_steps.h"

#include "platform/common/rounding.h"

#include <algorithm>
#include <cstring>

namespace t6 {

namespace {

// The replay loop for one filter kind: every step of a sample is taken in
// line (the library is one unit), so that what stays the same from sample
// to sample is worked out once.
template <int Kind>
[[gnu::flatten]] void ReplayKind(PipelineState& s, const PipelineConfig& cfg, const std::uint8_t* data, std::size_t size,
                                 const ReplayOptions& options, const ReplaySampleFn& onSample)
{
    const int axis = options.AxisBlock == 1 ? 1 : 0;
    const int maxCount = options.MaxCount < 0 ? 0 : (options.MaxCount > kSamplesPerBlock ? kSamplesPerBlock : options.MaxCount);
    const bool fixedHistory = options.HistoryChannel >= 0 && options.HistoryChannel < kPipelineChannels;
    const bool fixedStats = options.StatsChannel >= 0 && options.StatsChannel < kPipelineChannels;
    const std::size_t blocks = size / kSampleBlockSize;
    const bool callback = static_cast<bool>(onSample);
    for (std::size_t b = 0; b < blocks; ++b) {
        // Read in place: byte 0 sensor, byte 5 count, samples from byte 10,
        // little-endian (as SampleBlock reads them).
        const std::uint8_t* block = data + b * kSampleBlockSize;
        const int channel = block[0];
        if (channel >= kPipelineChannels || (options.ChannelMask & (1u << channel)) == 0)
            continue;
        const int count = block[5] < maxCount ? block[5] : maxCount;
        const int hc = fixedHistory ? options.HistoryChannel : channel;
        const int sc = fixedStats ? options.StatsChannel : channel;
        const AxisEntry& e = cfg.SensorMap[axis][channel];
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* v16 = block + 10 + 6 * i;
            auto rd = [&](int p) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v16[p] | (v16[p + 1] << 8))); };
            // The channels and the axis block are valid here, so the
            // moving average is called without SmoothSample's checks.
            const TXYZ_INT v = steps::Unpack(steps::SmoothValid<Kind>(s, cfg, TXYZ{rd(0), rd(2), rd(4)}, hc, e));
            s.ResetHistory[hc] = false;
            s.CurrentValues[hc] = TXYZ{ToInt16Wrap(v.X), ToInt16Wrap(v.Y), 0};
            Statistik(s, cfg, sc, v);
            if (callback)
                onSample(s, hc, v);
        }
    }
}

}  // namespace

PipelineState ReplayBlocks(const PipelineConfig& cfg, const std::uint8_t* data, std::size_t size,
                           const ReplayOptions& options, const ReplaySampleFn& onSample)
{
    PipelineState s;
    s.ResetHistory.fill(true);
    if (data == nullptr)
        return s;
    // The per-sample steps round under round-to-nearest; made sure once here.
    EnsureRoundToNearest();
    switch (ClampFilterKind(cfg.Filter)) {
    case FilterNone: ReplayKind<FilterNone>(s, cfg, data, size, options, onSample); break;
    case FilterMedian: ReplayKind<FilterMedian>(s, cfg, data, size, options, onSample); break;
    case FilterArithmetic: ReplayKind<FilterArithmetic>(s, cfg, data, size, options, onSample); break;
    case FilterGeometric: ReplayKind<FilterGeometric>(s, cfg, data, size, options, onSample); break;
    default: ReplayKind<FilterHarmonic>(s, cfg, data, size, options, onSample); break;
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
