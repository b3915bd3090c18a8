// The rules of the multi-plot windows without widgets: the measuring-time
// text, the sensors' plots, the two-plot selection, the score shown, and
// the replay of one plot out of a stream that several sensors share.
#include <gtest/gtest.h>

#include "measure/platform/multi_plot.h"
#include "core/records/trial_replay.h"

using namespace t6;

namespace {

TEST(MultiPlotRules, MeasuringTimeTexts)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[]
        = { { "10", true, 10 }, { "007", true, 7 }, { " 3 ", true, 3 }, { "0", false, 0 }, { "00", false, 0 },
              { "000", false, 0 }, { "", false, 0 }, { "-2", false, 0 }, { "abc", false, 0 }, { "1.5", false, 0 } };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(ParseWholeSeconds(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(MultiPlotRules, SensorsOutsideThePlotsHaveNoPlot)
{
    AxisConfig axes = MultiPlotDefaultAxes(4);
    EXPECT_EQ(PlotOfSensor(axes, 3, 4), 4);
    EXPECT_EQ(MultiPlotDefaultAxes(2)[2].Slot, 0);
    EXPECT_EQ(MultiPlotDefaultAxes(2)[3].Slot, 1);
    axes[1].Slot = 2;
    EXPECT_EQ(PlotOfSensor(axes, 1, 4), 3);
    EXPECT_EQ(PlotOfSensor(axes, 1, 2), 0);
    axes[1].Slot = 200;
    EXPECT_EQ(PlotOfSensor(axes, 1, 4), 0);
    EXPECT_EQ(PlotOfSensor(axes, 4, 4), 0);
    EXPECT_EQ(PlotOfSensor(axes, -1, 4), 0);
}

TEST(MultiPlotRules, TwoPlotSelection)
{
    struct Click {
        std::uint8_t mask, tag, after;
    };
    // With no or one sensor selected a click toggles, with two it only deselects.
    const Click clicks[]
        = { { 0, 4, 4 }, { 4, 4, 0 }, { 1, 2, 3 }, { 3, 4, 3 }, { 3, 2, 1 }, { 9, 8, 1 }, { 3, 16, 3 } };
    for (const Click& c : clicks)
        EXPECT_EQ(TwoPlotClick(c.mask, c.tag), c.after) << int(c.mask) << " " << int(c.tag);
    struct Second {
        std::uint8_t mask;
        int available;
        std::uint8_t after;
    };
    const Second seconds[]
        = { { 7, 4, 3 }, { 15, 4, 3 }, { 12, 4, 12 }, { 8, 2, 2 }, { 3, 0, 0 }, { 5, 3, 5 }, { 6, 1, 1 } };
    for (const Second& s : seconds)
        EXPECT_EQ(TwoPlotSupervisionMask(s.mask, s.available), s.after) << int(s.mask) << " " << s.available;
}

TEST(MultiPlotRules, ScoreIsTheMeanOfPlotOneSelectedOrNot)
{
    PipelineState p;
    p.Stats[0].Punkte.Punkte = 700;
    p.Stats[1].Punkte.Punkte = 500;
    p.Stats[2].Punkte.Punkte = 1000; // not selected, still in plot 1
    p.Stats[3].Punkte.Punkte = 0;
    AxisConfig axes = MultiPlotDefaultAxes(4);
    axes[2].Slot = 0;
    EXPECT_EQ(MultiPlotScore(axes, p), 850);
    axes[0].Slot = 1;
    axes[2].Slot = 1;
    EXPECT_EQ(MultiPlotScore(axes, p), 0); // no sensor in plot 1
    axes[1].Slot = 0;
    axes[3].Slot = 0;
    EXPECT_EQ(MultiPlotScore(axes, p), 250);
}

QByteArray SensorBlock(int ch, std::int16_t x)
{
    SampleBlock b;
    b.bytes[0] = static_cast<std::uint8_t>(ch);
    b.bytes[5] = 5;
    for (int i = 0; i < 5; ++i)
        b.setSample(i, TXYZ { x, static_cast<std::int16_t>(-x), 0 });
    return QByteArray(reinterpret_cast<const char*>(b.bytes.data()), kSampleBlockSize);
}

// Plot 2's stream with sensors 2 and 4 in it (and a block of sensor 3 that
// belongs to plot 3): each sensor is smoothed on its own, only the sensors
// of the plot and of the mask are replayed.
TEST(MultiPlotRules, ReplayOfOnePlotTakesItsOwnSensors)
{
    QByteArray stream;
    for (int r = 0; r < 3; ++r)
        stream += SensorBlock(1, 1000) + SensorBlock(3, -3000) + SensorBlock(2, 500);
    TrialReplaySettings s;
    s.Pipeline.SmoothingCount = 4;
    s.Pipeline.SensorMap[0] = MultiPlotDefaultAxes(4);
    s.Pipeline.SensorMap[0][3].Slot = 1;
    s.ChannelMask = 0x0F;
    s.PerSensor = true;
    s.PlotSlot = 1;
    std::vector<ReplayedSample> seen;
    const TrialReplay r = ReplayTrial(QByteArrayView(stream), s, [&](const ReplayedSample& x) { seen.push_back(x); });
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(r.Blocks, 6);
    int newLines = 0;
    for (const ReplayedSample& x : seen) {
        ASSERT_TRUE(x.Channel == 1 || x.Channel == 3);
        // Smoothed apart: every value is the sensor's own constant.
        EXPECT_EQ(x.Value.X, x.Channel == 1 ? 1000 : -3000);
        newLines += x.NewLine;
    }
    EXPECT_EQ(newLines, 2);
    s.ChannelMask = 0x02; // sensor 4 not selected
    EXPECT_EQ(ReplayTrial(QByteArrayView(stream), s).Samples, 15);
}

} // namespace
