// Drawing steps (lines, Bézier segments, strips) and the replay of stored
// trials on a pipeline state of its own.
#include <gtest/gtest.h>

#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/plot_trace.h"
#include "core/records/trial_replay.h"

using namespace t6;

namespace {

// One recorded drawing call: its kind letter, the trace line it went to and its points in call
// order. Equality over all three lets a test compare a whole call sequence at once.
struct Op {
    char kind;  // 'M' move, 'L' line, 'B' Bézier
    TraceLine line;
    std::vector<QPoint> points;
    bool operator==(const Op& o) const { return kind == o.kind && line == o.line && points == o.points; }
};

// Stores every TraceSink call in the order it arrives and draws nothing, so each test checks the
// exact moves, lines and Bézier segments that a trace produces.
class Recorder : public TraceSink {
public:
    void MoveTo(TraceLine line, QPoint p) override { ops.push_back({'M', line, {p}}); }
    void Line(TraceLine line, QPoint from, QPoint to) override { ops.push_back({'L', line, {from, to}}); }
    void Bezier(TraceLine line, const std::array<QPoint, 4>& p) override
    {
        ops.push_back({'B', line, {p[0], p[1], p[2], p[3]}});
    }
    std::vector<Op> ops;
};

// W = H = 200 at scale 1 g: 16384 raw units are 100 px, so raw = 163.84 * px.
PlotGeometry Geometry(PlotView view, bool bezier)
{
    PlotGeometry g;
    g.W = 200;
    g.H = 200;
    g.View = view;
    g.ScaleG = 1.0;
    // The Bezier flag picks the mode the tests below check: Bézier segments when set, straight
    // lines from point to point when clear.
    g.Bezier = bezier;
    g.DurationSec = 2;
    g.RateHz = 50;  // 100 samples over 200 px: 2 px per sample
    return g;
}

// Integer inverse of that scale, truncated: Raw(10) = 163840 / 100 = 1638 and Raw(1) = 163. The
// tests still expect these to land on whole pixels, such as (101, 99) for Raw(1), Raw(-1).
int Raw(int px) { return px * 16384 / 100; }

// Packs samples into blocks of perBlock, with the channel in byte 0 and the block's own sample
// count in byte 5. A final short block takes the remainder, so 37 samples at 3 per block give 12
// full blocks and one block holding a single sample.
QByteArray Blocks(const std::vector<TXYZ>& samples, int channel = 0, int perBlock = 5)
{
    QByteArray out;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(perBlock)) {
        SampleBlock b;
        b.bytes[0] = static_cast<std::uint8_t>(channel);
        // n lives outside the inner loop so that, once the loop ends, it holds how many samples
        // this block actually got.
        int n = 0;
        for (; n < perBlock && i + static_cast<std::size_t>(n) < samples.size(); ++n)
            b.setSample(n, samples[i + static_cast<std::size_t>(n)]);
        b.bytes[5] = static_cast<std::uint8_t>(n);
        out += b.ToBytes();
    }
    return out;
}

}  // namespace

TEST(PlotTrace, SplineSegmentsFollowEveryThirdSampleAfterANewLine)
{
    Recorder rec;
    TraceState st;
    const PlotGeometry g = Geometry(PlotView::Target, true);
    // Only the first sample starts a new line. The screen point is (100 + x px, 100 + y px), so
    // raw (Raw(i), Raw(-i)) lands at (100 + i, 100 - i).
    for (int i = 1; i <= 8; ++i)
        TraceSample(st, g, Raw(i), Raw(-i), i == 1, rec);
    const auto pt = [](int i) { return QPoint(100 + i, 100 - i); };
    // After the move, each Bézier needs three more samples and starts at the end point of the
    // previous segment: samples 1–4, then 4–7. Sample 8 waits for two more, yet SampleCounter
    // already counts it.
    const std::vector<Op> expected = {
        {'M', TraceLine::Target, {pt(1)}},
        {'B', TraceLine::Target, {pt(1), pt(2), pt(3), pt(4)}},  // with the fourth sample
        {'B', TraceLine::Target, {pt(4), pt(5), pt(6), pt(7)}},  // with the seventh
    };
    EXPECT_EQ(rec.ops, expected);
    EXPECT_EQ(st.SampleCounter, 8);
}

TEST(PlotTrace, TargetLinesRunFromPointToPoint)
{
    Recorder rec;
    TraceState st;
    const PlotGeometry g = Geometry(PlotView::Target, false);
    TraceSample(st, g, Raw(10), Raw(0), true, rec);
    TraceSample(st, g, Raw(20), Raw(5), false, rec);
    TraceSample(st, g, Raw(-30), Raw(0), true, rec);  // a zoom change: new line, counter from 0
    // A new line gives a move plus a zero-length line at the same point. The second sample then
    // draws from there to (100 + 20, 100 + 5). The zoom change restarts at (100 - 30, 100), and
    // SampleCounter 1 counts only that sample.
    const std::vector<Op> expected = {
        {'M', TraceLine::Target, {QPoint(110, 100)}},
        {'L', TraceLine::Target, {QPoint(110, 100), QPoint(110, 100)}},
        {'L', TraceLine::Target, {QPoint(110, 100), QPoint(120, 105)}},
        {'M', TraceLine::Target, {QPoint(70, 100)}},
        {'L', TraceLine::Target, {QPoint(70, 100), QPoint(70, 100)}},
    };
    EXPECT_EQ(rec.ops, expected);
    EXPECT_EQ(st.SampleCounter, 1);
}

TEST(PlotTrace, StripsDrawXAboveAndYBelowAlongTheTimeAxis)
{
    Recorder rec;
    TraceState st;
    PlotGeometry g = Geometry(PlotView::Strips, false);
    g.ScaleG = 2.0;  // the strips' scale is twice the target's: raw(px) gives px / 2
    // At scale 2, Raw(20) and Raw(-10) are 10 px and -5 px. Strips advance 2 px per sample: X is
    // drawn at 50 + 10 on the upper strip and Y at 150 - 5 on the lower, each first segment
    // running flat from x 0 to 2.
    TraceSample(st, g, Raw(20), Raw(-10), true, rec);
    TraceSample(st, g, Raw(40), Raw(10), false, rec);
    const int up = 50;   // H div 4
    const int low = 150; // round(H / 4 * 3)
    const std::vector<Op> expected = {
        {'L', TraceLine::UpperStrip, {QPoint(0, up + 10), QPoint(2, up + 10)}},
        {'L', TraceLine::LowerStrip, {QPoint(0, low - 5), QPoint(2, low - 5)}},
        {'L', TraceLine::UpperStrip, {QPoint(2, up + 10), QPoint(4, up + 20)}},
        {'L', TraceLine::LowerStrip, {QPoint(2, low - 5), QPoint(4, low + 5)}},
    };
    EXPECT_EQ(rec.ops, expected);
    // StripLast keeps the last sample's pixel values (40 / 2, 10 / 2), where the next segments
    // begin.
    EXPECT_EQ(st.StripLast, QPoint(20, 5));
}

TEST(TrialReplay, MatchesTheLivePipelineSampleForSample)
{
    std::vector<TXYZ> samples;
    for (int i = 0; i < 37; ++i)
        samples.push_back(TXYZ{static_cast<std::int16_t>(i * 97 - 1500), static_cast<std::int16_t>(800 - i * 41),
                               static_cast<std::int16_t>(i)});
    TrialReplaySettings s;
    s.Pipeline.SmoothingCount = 4;
    s.Pipeline.Filter = FilterMedian;
    s.Pipeline.FilterLength = 5;
    s.Pipeline.SensorMap[0][2] = AxisEntry{1, 0, 2, 1, 0, 0, 0};  // sensor 3: X from Y inverted, Y from X
    // Bit 2 of the mask selects channel 2, the channel the blocks below carry.
    s.ChannelMask = 0x04;

    // The live path: one smoothing step per sample in the sensor's window.
    PipelineState live;
    // Every sensor starts with a fresh smoothing history. Clearing the flag after the first sample
    // makes later samples smooth over their predecessors, and the replay must do the same.
    live.ResetHistory.fill(true);
    std::vector<TXYZ> expected;
    for (const TXYZ& p : samples) {
        const TXYZ_INT v = SmoothSample(live, s.Pipeline, p, 2, 0, 2);
        live.ResetHistory[2] = false;
        // Replayed values carry Z as 0, so the expected list drops Z too.
        expected.push_back(TXYZ{static_cast<std::int16_t>(v.X), static_cast<std::int16_t>(v.Y), 0});
    }

    std::vector<TXYZ> replayed;
    std::vector<bool> newLines;
    const TrialReplay r = ReplayTrial(Blocks(samples, 2, 3), s, [&](const ReplayedSample& x) {
        EXPECT_EQ(x.Channel, 2);
        replayed.push_back(x.Value);
        newLines.push_back(x.NewLine);
    });
    EXPECT_EQ(replayed, expected);
    // Only the first replayed sample starts a line. The 37 samples arrive in 13 blocks of three,
    // the last holding one, which LastBlock.Count() confirms.
    EXPECT_TRUE(newLines.front());
    EXPECT_EQ(std::count(newLines.begin(), newLines.end(), true), 1);
    EXPECT_EQ(r.Samples, 37);
    EXPECT_EQ(r.Blocks, 13);
    EXPECT_EQ(r.State.CurrentValues[2], expected.back());
    EXPECT_EQ(r.LastBlock.Count(), 1);
    // No statistics ran: a stored trial shows the values kept at its end.
    EXPECT_EQ(r.State.Stats[2].AnzWert, 0);
    EXPECT_EQ(r.State.Stats[2].Punkte.Punkte, 1000);
}

TEST(TrialReplay, NeverTouchesTheLiveState)
{
    PipelineConfig cfg;
    cfg.SmoothingCount = 3;
    PipelineState live;
    live.ResetHistory.fill(true);
    // Ten samples of smoothing and statistics give the live state a history and counts that the
    // replay must leave as they were.
    for (int i = 0; i < 10; ++i) {
        const TXYZ_INT v = SmoothSample(live, cfg, TXYZ{static_cast<std::int16_t>(100 * i), 7, 0}, 0, 0, 0);
        live.ResetHistory[0] = false;
        live.CurrentValues[0] = TXYZ{static_cast<std::int16_t>(v.X), static_cast<std::int16_t>(v.Y), 0};
        Statistik(live, cfg, 0, v);
    }
    // The copy is taken before any replay so that each field can be compared afterwards.
    const PipelineState before = live;

    TrialReplaySettings s;
    s.Pipeline = cfg;
    Recorder rec;
    // A repaint during the recording replays from a snapshot of the live state.
    const TrialReplay r = ReplayTrial(Blocks({TXYZ{-5000, 3000, 0}, TXYZ{-5000, 3000, 0}}), s, {}, live);
    ReplayTrialTrace(Blocks({TXYZ{1, 2, 0}}), s, Geometry(PlotView::Target, false), rec);

    EXPECT_EQ(live.CurrentValues, before.CurrentValues);
    EXPECT_EQ(live.SmoothingHistory, before.SmoothingHistory);
    EXPECT_EQ(live.ResetHistory, before.ResetHistory);
    EXPECT_EQ(live.Stats[0].AnzWert, before.Stats[0].AnzWert);
    EXPECT_EQ(live.Stats[0].Punkte.Wegstrecke, before.Stats[0].Punkte.Wegstrecke);
    // The replay's own state ends on the replayed sample, while live keeps its earlier values.
    EXPECT_EQ(r.State.CurrentValues[0], (TXYZ{-5000, 3000, 0}));
}

TEST(TrialReplay, SkipsEarlierRoundsAndCountsQuadrantsWithClosedBounds)
{
    // Unsmoothed: the values are the samples. Block 1 holds an earlier
    // continuous round that is skipped.
    TrialReplaySettings s;
    s.FirstBlock = 1;
    const QByteArray blocks = Blocks({TXYZ{-9, -9, 0}, TXYZ{-9, -9, 0}, TXYZ{-9, -9, 0}, TXYZ{-9, -9, 0},
                                      TXYZ{-9, -9, 0},                                     // round 1
                                      TXYZ{0, 0, 0}, TXYZ{5, 0, 0}, TXYZ{-5, -5, 0}, TXYZ{0, 7, 0}},
                                     0);
    const TrialReplay r = ReplayTrial(blocks, s);
    // Nine samples in blocks of five: block 0, round 1, is skipped, and block 1 holds the four
    // replayed samples.
    EXPECT_EQ(r.Samples, 4);
    // origin: all four; (5, 0): right-top and right-bottom; (-5, -5): left-top;
    // (0, 7): right-bottom and left-bottom.
    EXPECT_EQ(r.QuadrantCounters, (std::array<std::int32_t, 4>{2, 2, 3, 2}));

    s.CountQuadrants = false;  // while a trial records the live count is shown
    EXPECT_EQ(ReplayTrial(blocks, s).QuadrantCounters, (std::array<std::int32_t, 4>{}));

    s.FirstBlock = 5;  // beyond the end: nothing to replay
    EXPECT_EQ(ReplayTrial(blocks, s).Samples, 0);
}

TEST(TrialReplay, StoredTrialHeaderChoosesAxesAndSmoothingChannel)
{
    TrialHeader h;
    h.SensorMask = 0x0A;  // sensors 2 and 4: smoothing channel 1
    h.Axes = WindowDefaultAxisConfig();
    h.Axes[1].InvertX = 1;
    h.Zoom = 10;
    h.RateIndex = 0;
    PipelineConfig base;
    base.SmoothingCount = 1;
    const TrialReplaySettings s = TrialReplaySettingsFor(h, base);
    // Rate index 0 reads as 800 Hz, and the header's zoom replaces that of the base config.
    EXPECT_EQ(s.Pipeline.SampleRateHz, 800);
    EXPECT_EQ(s.Pipeline.Zoom, 10);

    Recorder rec;
    const TrialReplay r =
        ReplayTrialTrace(Blocks({TXYZ{static_cast<std::int16_t>(Raw(10)), static_cast<std::int16_t>(Raw(20)), 0}}, 1), s, Geometry(PlotView::Target, false), rec);
    EXPECT_EQ(r.State.CurrentValues[1], (TXYZ{static_cast<std::int16_t>(-Raw(10)), static_cast<std::int16_t>(Raw(20)), 0}));
    ASSERT_FALSE(rec.ops.empty());
    EXPECT_EQ(rec.ops.front(), (Op{'M', TraceLine::Target, {QPoint(90, 120)}}));
}
