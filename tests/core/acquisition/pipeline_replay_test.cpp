// Replay of stored sample blocks on a fresh pipeline state.
#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace t6 {
namespace {

// The count is set separately from the stored samples, so a block can claim more or fewer samples
// than it holds; samples past kSamplesPerBlock are dropped.
SampleBlock MakeBlock(int channel, int count, const std::vector<TXYZ>& samples)
{
    SampleBlock b;
    b.bytes[0] = static_cast<std::uint8_t>(channel);
    b.bytes[1] = 0xAA;  // uninterpreted bytes
    b.setCount(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < samples.size() && i < kSamplesPerBlock; ++i)
        b.setSample(static_cast<int>(i), samples[i]);
    return b;
}

void Append(QByteArray& stream, const SampleBlock& b)
{
    // Writes the block's raw bytes, kSampleBlockSize of them, as one record of the stream.
    stream.append(reinterpret_cast<const char*>(b.bytes.data()), kSampleBlockSize);
}

// A wobbling trial of one sensor (raw units), 5 samples per block.
QByteArray Trial(int channel, int blocks, double phase = 0.0)
{
    // Five samples per block at t = 1/50 steps: X = 2500 sin 6t, Y = 1800 cos 4t, Z fixed; 40
    // blocks make the 200 samples checked below.
    QByteArray stream;
    for (int b = 0; b < blocks; ++b) {
        std::vector<TXYZ> samples;
        for (int i = 0; i < 5; ++i) {
            const double t = (b * 5 + i) / 50.0;
            samples.push_back(TXYZ{static_cast<std::int16_t>(std::lround(2500 * std::sin(6.0 * t + phase))),
                                   static_cast<std::int16_t>(std::lround(1800 * std::cos(4.0 * t + phase))), 16384});
        }
        Append(stream, MakeBlock(channel, 5, samples));
    }
    return stream;
}

PipelineConfig ReplayConfig(int filter)
{
    PipelineConfig cfg;
    cfg.StatisticsType = TypeStavolinXY;
    cfg.Zoom = 4;
    cfg.SampleRateHz = 50;
    cfg.SmoothingCount = 3;
    cfg.Filter = filter;
    cfg.FilterLength = 5;
    return cfg;
}

void ExpectSameStats(const PipelineState& a, const PipelineState& b)
{
    // Doubles are compared exactly here, because a replay has to repeat the live arithmetic step
    // for step.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(a.Stats[c].Punkte.Punkte, b.Stats[c].Punkte.Punkte) << c;
        EXPECT_EQ(a.Stats[c].Punkte.Wegstrecke, b.Stats[c].Punkte.Wegstrecke) << c;
        EXPECT_EQ(a.Stats[c].AnzWert, b.Stats[c].AnzWert) << c;
        EXPECT_EQ(a.Stats[c].AnzAmpl.X, b.Stats[c].AnzAmpl.X) << c;
        EXPECT_EQ(a.Stats[c].AnzAmpl.Y, b.Stats[c].AnzAmpl.Y) << c;
        EXPECT_EQ(a.Stats[c].Frequenz, b.Stats[c].Frequenz) << c;
        EXPECT_EQ(a.Stats[c].Amplitude, b.Stats[c].Amplitude) << c;
        EXPECT_EQ(a.Stats[c].Koordinationsfaktor, b.Stats[c].Koordinationsfaktor) << c;
        EXPECT_EQ(a.CurrentValues[c], b.CurrentValues[c]) << c;
    }
}

TEST(PipelineReplay, MatchesTheLiveStepsAndIsRepeatable)
{
    const QByteArray stream = Trial(0, 40);
    for (int filter = FilterNone; filter <= FilterHarmonic; ++filter) {
        const PipelineConfig cfg = ReplayConfig(filter);
        // What the live tick does after a Start: fresh statistics, history
        // refilled by the first sample, every sample smoothed then counted.
        PipelineState live;
        live.ResetHistory.fill(true);
        for (int off = 0; off < stream.size(); off += kSampleBlockSize) {
            SampleBlock b;
            std::copy(stream.begin() + off, stream.begin() + off + kSampleBlockSize, b.bytes.begin());
            // Uses the block's own count, the way the live tick reads the stream.
            for (int i = 0; i < b.Count(); ++i) {
                const TXYZ_INT v = SmoothSample(live, cfg, b.Sample(i), 0, 0, 0);
                // Cleared after the first sample only; later samples shift the history.
                live.ResetHistory[0] = false;
                live.CurrentValues[0] = TXYZ{static_cast<std::int16_t>(v.X), static_cast<std::int16_t>(v.Y), 0};
                Statistik(live, cfg, 0, v);
            }
        }
        // Two replays of one stream must agree, so nothing is carried from one call to the next.
        const PipelineState first = ReplayBlocks(cfg, stream);
        const PipelineState second = ReplayBlocks(cfg, stream);
        ExpectSameStats(first, live);
        ExpectSameStats(first, second);
        // 40 blocks of 5 samples give 200.
        EXPECT_EQ(first.Stats[0].AnzWert, 200);
        EXPECT_GT(first.Stats[0].AnzAmpl.X, 0);
        EXPECT_LT(first.Stats[0].Punkte.Punkte, 1000);
    }
}

TEST(PipelineReplay, StartsFreshEvenWhereResetStatistikWouldNot)
{
    // The trial ends below the negative threshold on both axes. A second
    // pass on the same state (reset only) would record an oscillation at the
    // first rise; a replay starts from clean flags every time.
    QByteArray stream;
    Append(stream, MakeBlock(0, 3, {{0, 0, 0}, {3000, 3000, 0}, {-3000, -3000, 0}}));
    Append(stream, MakeBlock(0, 2, {{3000, 3000, 0}, {-3000, -3000, 0}}));
    PipelineConfig cfg = ReplayConfig(FilterNone);
    cfg.SmoothingCount = 1;
    const PipelineState a = ReplayBlocks(cfg, stream);
    const PipelineState b = ReplayBlocks(cfg, stream);
    EXPECT_TRUE(a.XBelowFlag[0]);
    EXPECT_EQ(a.Stats[0].AnzAmpl.X, 1);
    ExpectSameStats(a, b);

    // A copy whose statistics are reset keeps its below flags, unlike a replay.
    PipelineState reused = a;
    ResetStatistik(reused);
    reused.ResetHistory.fill(true);
    for (const TXYZ& p : {TXYZ{0, 0, 0}, TXYZ{3000, 3000, 0}}) {
        const TXYZ_INT v = SmoothSample(reused, cfg, p, 0, 0, 0);
        Statistik(reused, cfg, 0, v);
    }
    // The first rise is recorded right away because the flag carried over from the earlier pass.
    EXPECT_EQ(reused.Stats[0].AnzAmpl.X, 1);  // carried flag: counted at once
}

TEST(PipelineReplay, SkipsForeignBlocksClampsCountAndIgnoresTail)
{
    const TXYZ p{1000, 0, 0};
    QByteArray stream;
    Append(stream, MakeBlock(0, 7, {p, p, p, p, p}));  // Count 7 held to 5
    Append(stream, MakeBlock(4, 5, {p, p, p, p, p}));  // no such sensor
    Append(stream, MakeBlock(2, 5, {p, p, p, p, p}));  // not in the mask
    Append(stream, MakeBlock(0, 0, {p}));              // no sample
    // A trailing piece shorter than a block is ignored.
    stream.append(QByteArray(39, '\0'));               // piece of a block
    ReplayOptions opt;
    // Mask 0x03 lets only channels 0 and 1 through.
    opt.ChannelMask = 0x03;
    const PipelineState s = ReplayBlocks(ReplayConfig(FilterNone), stream, opt);
    EXPECT_EQ(s.Stats[0].AnzWert, 5);
    EXPECT_EQ(s.Stats[2].AnzWert, 0);
    EXPECT_EQ(s.Stats[2].Punkte.Punkte, 1000);
    EXPECT_EQ(s.StatSampleCount, 5);

    opt.MaxCount = kMaxCountRadio;
    // With MaxCount set to kMaxCountRadio the block claiming 7 gives only 3 samples.
    EXPECT_EQ(ReplayBlocks(ReplayConfig(FilterNone), stream, opt).Stats[0].AnzWert, 3);
    // A null stream with a non-zero length gives no samples.
    EXPECT_EQ(ReplayBlocks(ReplayConfig(FilterNone), nullptr, 400).StatSampleCount, 0);
    EXPECT_EQ(ReplayBlocks(ReplayConfig(FilterNone), QByteArray()).StatSampleCount, 0);
}

TEST(PipelineReplay, TwoSensorsWithFilterDoNotMix)
{
    // Interleaved blocks of two sensors give each sensor the numbers it gets
    // when replayed alone (single-sensor results are unchanged).
    const QByteArray a = Trial(0, 30), b = Trial(1, 30, 1.3);
    QByteArray mixed;
    // Alternates one block of each sensor; both trials have the same number of blocks.
    for (int off = 0; off < a.size(); off += kSampleBlockSize) {
        mixed.append(a.mid(off, kSampleBlockSize));
        mixed.append(b.mid(off, kSampleBlockSize));
    }
    for (int filter = FilterMedian; filter <= FilterHarmonic; ++filter) {
        const PipelineConfig cfg = ReplayConfig(filter);
        const PipelineState both = ReplayBlocks(cfg, mixed);
        const PipelineState only0 = ReplayBlocks(cfg, a);
        const PipelineState only1 = ReplayBlocks(cfg, b);
        EXPECT_EQ(both.Stats[0].Punkte.Wegstrecke, only0.Stats[0].Punkte.Wegstrecke) << filter;
        EXPECT_EQ(both.Stats[1].Punkte.Wegstrecke, only1.Stats[1].Punkte.Wegstrecke) << filter;
        EXPECT_EQ(both.Stats[0].Punkte.Punkte, only0.Stats[0].Punkte.Punkte) << filter;
        EXPECT_EQ(both.Stats[1].Punkte.Punkte, only1.Stats[1].Punkte.Punkte) << filter;
        EXPECT_EQ(both.CurrentValues[0], only0.CurrentValues[0]) << filter;
        EXPECT_EQ(both.CurrentValues[1], only1.CurrentValues[1]) << filter;
    }
}

TEST(PipelineReplay, FixedChannelsAndComparisonAxes)
{
    // A score recomputation smooths in one window and counts on channel 0,
    // whatever sensor recorded; the comparison replay uses axis block 1.
    const QByteArray stream = Trial(2, 20);
    PipelineConfig cfg = ReplayConfig(FilterArithmetic);
    ReplayOptions opt;
    opt.HistoryChannel = 2;
    opt.StatsChannel = 0;
    const PipelineState s = ReplayBlocks(cfg, stream, opt);
    // Samples recorded on channel 2 are counted on channel 0: 20 blocks × 5 = 100.
    EXPECT_EQ(s.Stats[0].AnzWert, 100);
    EXPECT_EQ(s.Stats[2].AnzWert, 0);
    // A plain replay counts on the recording channel and must score the same.
    EXPECT_EQ(ReplayBlocks(cfg, stream).Stats[2].Punkte.Punkte, s.Stats[0].Punkte.Punkte);

    // In axis block 1, channel 2 takes X from source 1 and Y from source 0, swapping the axes.
    cfg.SensorMap[1][2].XSource = 1;
    cfg.SensorMap[1][2].YSource = 0;
    opt.AxisBlock = 1;
    int calls = 0;
    std::int32_t lastX = 0;
    const PipelineState swapped = ReplayBlocks(cfg, stream, opt, [&](const PipelineState&, int ch, const TXYZ_INT& v) {
        ++calls;
        EXPECT_EQ(ch, 2);
        lastX = v.X;
    });
    // The callback runs once per sample, reporting channel 2.
    EXPECT_EQ(calls, 100);
    EXPECT_EQ(swapped.CurrentValues[2].X, lastX);
    EXPECT_NE(swapped.CurrentValues[2].X, s.CurrentValues[2].X);
    EXPECT_EQ(swapped.CurrentValues[2].X, s.CurrentValues[2].Y);  // the axes swapped
}

}  // namespace
}  // namespace t6
