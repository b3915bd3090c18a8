// The balance test's device link on the scripted simulator: the choice of
// radio or base-station mode, the modules it uses, and the acquisition's
// bounds (sensor index, sample counts, partial blocks, the data time-out).
#include <gtest/gtest.h>

#include "balancetest/balance_devices.h"
#include "balancetest/balance_test.h"
#include "core/acquisition/pipeline.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"

using namespace t6;
using namespace t6::balance;

namespace {

class FakeWindow : public BalanceWindowLink {
public:
    void PaintValues() override { ++painted; }
    void TimerProc() override { ++timerProcs; }
    bool RightFehlerEnabled() const override { return rightFehler; }
    bool LeftFehlerEnabled() const override { return leftFehler; }
    void RightFehler() override { ++rightPressed; }
    void LeftFehler() override { ++leftPressed; }
    void SetStartEnabled(bool right, bool left) override
    {
        rightStart = right;
        leftStart = left;
    }
    bool TestFinished() const override { return false; }
    int painted = 0, timerProcs = 0, rightPressed = 0, leftPressed = 0;
    bool rightFehler = false, leftFehler = false, rightStart = false, leftStart = false;
};

struct Link {
    AcquisitionState st;
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    FakeWindow window;
    BalanceDevices devices { st, kabrix, sendrix };
    std::vector<int> pauses;
    std::uint32_t now = 10000;
    Link()
    {
        SetTickSource([this] { return now; });
        devices.SetWindow(&window);
        devices.SetPause([this](int ms) { pauses.push_back(ms); });
        st.TrialIndex = 1;
        st.MeasurementType = kMeasurementType;
        st.ProgramSettings.smoothing_count = 1;
        st.ProgramSettings.autostart_schwelle = 50;
        st.ProgramSettings.stat_schwelle = 150;
        st.RangeIndex[0] = kZoom;
        for (AxisEntry& e : st.SensorConfig)
            e = AxisEntry { 0, 1, 0, 0, 0, 0, 0 };
    }
    ~Link() { SetTickSource({}); }
    // A trial start as the window does it (the device is started too).
    void StartTrial(bool armed = false)
    {
        st.AutostartArmed = armed;
        st.LastPacketTick = now;
        InitFilter(st.pipeline);
        ResetStatistik(st.pipeline);
        st.pipeline.ResetHistory.fill(true);
        st.DataStreams[0].clear();
        st.AcquireChannelMask[0] = st.ActiveChannels;
        st.SensorMap[0] = st.SensorConfig;
        devices.Timer2.stop();
        devices.StartDevices();
        devices.Timer1.start();
    }
};

SampleBlock Block(std::uint8_t channel, std::uint8_t count)
{
    return MakeSampleBlock(
        channel, count, { { 100, 200, 0 }, { 110, 210, 0 }, { 120, 220, 0 }, { 130, 230, 0 }, { 140, 240, 0 } });
}

} // namespace

TEST(BalanceDevices, RadioModeWithAKindCModule)
{
    Link l;
    l.kabrix.disappear();
    l.sendrix.addModule("SRXC0001");
    l.sendrix.addModule("SRXA0001");
    l.devices.Timer2Timer();
    EXPECT_EQ(l.devices.Mode(), DeviceMode::Radio);
    EXPECT_TRUE(l.devices.DeviceReady());
    EXPECT_TRUE(l.st.RadioDevices[0].Active);
    EXPECT_FALSE(l.st.RadioDevices[1].Active) << "a seat module never becomes active";
    EXPECT_EQ(l.sendrix.modules[0].options.size(), 1u);
    EXPECT_TRUE(l.window.rightStart);
    EXPECT_FALSE(l.window.leftStart);
    EXPECT_EQ(l.st.ActiveChannels, 1);
    // The opening of the modules set DEVOnline; the next presence check of
    // the absent station clears it, and radio mode stays.
    EXPECT_TRUE(l.st.DEVOnline);
    l.devices.Timer2Timer();
    EXPECT_FALSE(l.st.DEVOnline);
    EXPECT_EQ(l.devices.Mode(), DeviceMode::Radio);
    EXPECT_EQ(l.sendrix.modules[0].options.size(), 1u) << "options sent once per activation";

    // Radio blocks hold at most three samples; the fourth and fifth are cut.
    l.StartTrial();
    l.sendrix.modules[0].queueBlocks({ Block(0, 5) });
    l.devices.Timer1Timer();
    EXPECT_EQ(l.window.painted, 3);
    ASSERT_EQ(l.st.DataStreams[0].size(), 40);
    EXPECT_EQ(l.st.DataStreams[0].data().at(5), 3);
    EXPECT_EQ(l.window.timerProcs, 1);
}

TEST(BalanceDevices, BaseStationWinsOverAModule)
{
    Link l;
    l.kabrix.station.report.countA = 1;
    l.kabrix.station.report.countB = 1;
    l.sendrix.addModule("SRXC0001");
    l.devices.Timer2Timer();
    EXPECT_EQ(l.devices.Mode(), DeviceMode::Usb);
    EXPECT_TRUE(l.devices.DeviceReady());
    EXPECT_TRUE(l.window.rightStart);
    EXPECT_EQ(l.pauses.front(), 500) << "after the station's rate set-up";
    // The station is removed: not ready, counts cleared, Starts disabled.
    l.kabrix.disappear();
    l.devices.Timer2Timer();
    EXPECT_FALSE(l.st.DEVOnline);
}

TEST(BalanceDevices, AtMostFourModulesAndSelectionWithinFourSensors)
{
    Link l;
    l.kabrix.disappear();
    for (int i = 0; i < 6; ++i)
        l.sendrix.addModule(QByteArray("SRXC000") + QByteArray::number(i));
    l.devices.Timer2Timer();
    EXPECT_EQ(l.st.RadioDeviceCount, 4);
    EXPECT_EQ(l.devices.KnownRadioDeviceCount(), 4);
    EXPECT_FALSE(l.sendrix.modules[4].open);
    EXPECT_FALSE(l.sendrix.modules[5].open);

    // Nine sensors on the station: the selection stays within bits 0..3.
    Link s;
    s.kabrix.station.report.countA = 5;
    s.kabrix.station.report.countB = 4;
    s.st.ActiveChannels = 0x80;
    s.devices.Timer2Timer();
    EXPECT_LE(s.st.ActiveChannels, 8);
    EXPECT_NE(s.st.ActiveChannels, 0);
}

TEST(BalanceDevices, BlocksOutsideTheChannelsAndPartialBlocksAreSkipped)
{
    Link l;
    l.kabrix.station.report.countA = 1;
    l.devices.Timer2Timer();
    l.st.ActiveChannels = 0xFF; // a damaged selection must not reach past the four channels
    l.StartTrial();
    l.st.AcquireChannelMask[0] = 0xFF;
    QByteArray bytes = BlockBytes({ Block(5, 5), Block(7, 5), Block(0, 9), Block(1, 2) });
    bytes.append(QByteArray(17, '\x01'));
    l.kabrix.station.queueBytes(bytes);
    l.devices.Timer1Timer();
    EXPECT_EQ(l.window.painted, 5 + 2) << "sensor 0 held to five samples, sensor 1 two; 5 and 7 skipped";
    ASSERT_EQ(l.st.DataStreams[0].size(), 80);
    EXPECT_EQ(l.st.DataStreams[0].data().at(5), 5);
}

TEST(BalanceDevices, ArmedTrialStoresNothingAndATimeOutPressesFehler)
{
    Link l;
    l.kabrix.station.report.countA = 1;
    l.devices.Timer2Timer();
    l.StartTrial(true);
    l.kabrix.station.queueBlocks({ Block(0, 5) });
    l.devices.Timer1Timer();
    EXPECT_EQ(l.st.DataStreams[0].size(), 0) << "nothing stored while armed";
    EXPECT_EQ(l.st.pipeline.Stats[0].AnzWert, 0) << "statistics reset after the block";

    // A sensor outside the mask is no data for the time-out.
    l.window.rightFehler = true;
    l.now += 1500;
    l.kabrix.station.queueBlocks({ Block(2, 5) });
    l.devices.Timer1Timer();
    l.now += 600;
    l.devices.Timer1Timer();
    EXPECT_EQ(l.window.rightPressed, 1);
    EXPECT_EQ(l.window.timerProcs, 2) << "the timed-out tick ends without TimerProc";
    // With neither "Fehler" enabled each tick just ends early.
    l.window.rightFehler = false;
    l.devices.Timer1Timer();
    EXPECT_EQ(l.window.rightPressed + l.window.leftPressed, 1);
    EXPECT_EQ(l.window.timerProcs, 2);
}
