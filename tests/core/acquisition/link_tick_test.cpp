// The acquisition tick and the debounce, driven by the scripted simulator
// and a fake clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/acquisition/device_timers.h"
#include "link_fixture.h"
#include "platform/devices/live_devices.h"

using namespace t6;
using t6test::LinkBench;

namespace {

// Builds a block for channel ch that claims count samples. With no samples given it fills five
// identical ones, so any count up to 5 has data behind it. The 150 and 0xC8 passed here come back
// as SensorBattery and SensorRssi in the first test.
SampleBlock Block(std::uint8_t ch, std::uint8_t count, std::vector<TXYZ> samples = {}, std::uint8_t flags = 0)
{
    if (samples.empty())
        samples.assign(5, TXYZ{100, -100, 16384});
    return MakeSampleBlock(ch, count, samples, 150, 0xC8, flags);
}

// A station that is open and measuring.
void OpenStation(LinkBench& b)
{
    // Opens station 0 and starts it measuring before DEVOnline is set, so the bench acts like a
    // station that supervision has already found.
    b.kabrix.OpenDevice(0);
    b.kabrix.StartMeasurement(0);
    b.st.DEVOnline = true;
}

}  // namespace

// One station block goes through mapping, statistics, quadrant counting, drawing and storage in a
// single tick. Its claimed count of 7 is held to 5 everywhere the count is used.
TEST(AcquisitionTick, StationBlocksRunThroughThePipelineIntoTheLiveStream)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(100, 0x01);
    const std::vector<TXYZ> samples{{10, 20, 1}, {-30, -40, 2}, {50, -60, 3}, {-70, 80, 4}, {0, 5, 5}};
    SampleBlock first = Block(0, 7, samples);  // Count 7 from the station is used as 5
    first.bytes[1] = 0x11;                     // bytes the program does not interpret are kept
    first.bytes[7] = 0x77;
    b.kabrix.station.queueBlocks({first});
    b.now += 50;

    // A single tick drains every block queued on the station.
    b.tick.Timer1Timer();

    auto& w = b.window(100);
    ASSERT_EQ(w.painted.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {  // smoothing 1, no filter: the mapped raw value
        EXPECT_EQ(w.painted[i].value.X, samples[i].X);
        EXPECT_EQ(w.painted[i].value.Y, samples[i].Y);
        EXPECT_EQ(w.painted[i].value.Z, 0);
    }
    // Each of the other four samples lies in a different quadrant: (10,20), (-30,-40), (50,-60)
    // and (-70,80), so each counter ends at 1.
    EXPECT_EQ(b.st.QuadrantCounters, (std::array<std::int32_t, 4>{1, 1, 1, 1}));  // (0, 5) counts nowhere
    EXPECT_EQ(w.timerProcs, 1);
    EXPECT_EQ(b.st.pipeline.Stats[0].AnzWert, 5);
    EXPECT_EQ(b.st.StatisticsType, 100);
    EXPECT_EQ(b.st.SensorBattery[0], 150);
    EXPECT_EQ(b.st.SensorRssi[0], 0xC8);
    // The tick stamps the time of the last accepted block, and the time-out is measured from this
    // stamp.
    EXPECT_EQ(b.st.LastPacketTick, b.now);
    // The stored copy is the received block with only its count rewritten to 5. Every other byte,
    // including the two odd ones set above, is kept, and each block takes 40 bytes in the stream.
    SampleBlock stored = first;
    stored.setCount(5);
    ASSERT_EQ(b.st.DataStreams[0].size(), 40);
    EXPECT_EQ(b.st.DataStreams[0].data(), QByteArray(reinterpret_cast<const char*>(stored.bytes.data()), 40));
    EXPECT_EQ(b.st.CurrentBlock.Count(), 5);
}

// The time-out is strict: exactly 2000 ms after the last block still counts as live, and 2001 ms
// ends the trial.
TEST(AcquisitionTick, TrialEndsThroughTheStartStopHandlerAfter2000msWithoutData)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(101, 0x01);
    b.kabrix.station.queueBlocks({Block(0, 5)});
    b.tick.Timer1Timer();
    // last is the tick at which the block above arrived, so it is the tick that LastPacketTick
    // holds.
    const std::uint32_t last = b.now;

    b.now = last + 2000;  // exactly 2000 ms: not yet
    b.tick.Timer1Timer();
    auto& w = b.window(101);
    EXPECT_EQ(w.startStops, 0);
    EXPECT_EQ(w.timerProcs, 2);

    b.now = last + 2001;
    b.tick.Timer1Timer();
    EXPECT_EQ(w.startStops, 1);
    EXPECT_EQ(w.timerProcs, 2);  // the timed-out tick hands nothing else on
}

// Starting at 0xFFFFFF00, the tick 0x100 is 0x200 = 512 ms later and 0x800 is 0x900 = 2304 ms
// later. The test expects the elapsed time to be measured across the wrap, so only the second tick
// passes 2000 ms.
TEST(AcquisitionTick, TimeOutSurvivesTheTickCounterWrapping)
{
    LinkBench b;
    OpenStation(b);
    b.now = 0xFFFFFF00u;
    b.startTrial(100, 0x01);
    b.now = 0x00000100u;  // 512 ms later, across the wrap
    b.tick.Timer1Timer();
    EXPECT_EQ(b.window(100).startStops, 0);
    b.now = 0x00000800u;
    b.tick.Timer1Timer();
    EXPECT_EQ(b.window(100).startStops, 1);
}

// With mask 0x02, only channel 1 is selected. Blocks from channels 0, 7 and 255 are read but
// neither drawn, stored nor taken as a sign of data, so LastPacketTick stays at the trial start
// even though 1500 ms have passed.
TEST(AcquisitionTick, BlocksOfUnselectedSensorsAreSkippedAndDoNotCountAsData)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(100, 0x02);
    const std::uint32_t start = b.now;
    b.now += 1500;
    b.kabrix.station.queueBlocks({Block(0, 5), Block(7, 5), Block(255, 5)});
    b.tick.Timer1Timer();
    EXPECT_TRUE(b.window(100).painted.empty());
    EXPECT_EQ(b.st.DataStreams[0].size(), 0);
    EXPECT_EQ(b.st.LastPacketTick, start);
    EXPECT_EQ(b.st.CurrentBlock.Channel(), 255);  // every block passes through CurrentBlock

    // A channel-1 block of count 2 is accepted: two points are drawn, one 40-byte block is stored,
    // and the packet tick moves to now.
    b.kabrix.station.queueBlocks({Block(1, 2)});
    b.tick.Timer1Timer();
    ASSERT_EQ(b.window(100).painted.size(), 2u);
    EXPECT_EQ(b.window(100).painted[0].channel, 1);
    EXPECT_EQ(b.st.DataStreams[0].size(), 40);
    EXPECT_EQ(b.st.LastPacketTick, b.now);
}

// Each block's flags are compared with LastInputFlags, which is then updated. The first bench
// starts from 0x03 and runs through eight blocks, so the last flags it holds are 0x01.
TEST(AcquisitionTick, FallingEdgesOfTheInputBitsAreCountedOnce)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(102, 0x01);
    b.st.LastInputFlags = 0x03;
    const std::uint8_t flags[] = {0x00, 0x00, 0x01, 0x00, 0x02, 0x02, 0x03, 0x01};
    std::vector<SampleBlock> blocks;
    for (std::uint8_t f : flags)
        blocks.push_back(Block(0, 1, {{1, 1, 1}}, f));
    b.kabrix.station.queueBlocks(blocks);
    b.tick.Timer1Timer();
    // Bit 0 falls at 3->0 and 1->0; bit 1 falls at 3->0 and at 3->1.
    EXPECT_EQ(b.st.SensorButtonCount, 2);
    EXPECT_TRUE(b.st.SensorButtonFlag);
    EXPECT_EQ(b.st.LastInputFlags, 0x01);

    // Here only bit 0 falls (from 3 to 2), and the test expects a count of 1 with the flag left
    // false. Taken with the first bench, this ties SensorButtonCount to the two falls of bit 0 and
    // SensorButtonFlag to a fall of bit 1.
    LinkBench c;
    OpenStation(c);
    c.startTrial(102, 0x01);
    c.st.LastInputFlags = 0x02;
    c.kabrix.station.queueBlocks({Block(0, 1, {{1, 1, 1}}, 0x03), Block(0, 1, {{1, 1, 1}}, 0x02)});
    c.tick.Timer1Timer();
    EXPECT_EQ(c.st.SensorButtonCount, 1);
    EXPECT_FALSE(c.st.SensorButtonFlag);
}

// Three modules are open, but only modules 0 and 2 are active, and the test expects a read from
// each active module in index order.
TEST(AcquisitionTick, RadioModulesArePolledOnePerReadInModuleOrder)
{
    LinkBench b;
    for (const char* sn : {"SRXA0001", "SRXA0002", "SRXA0003"}) {
        ScriptedUnit& u = b.sendrix.addModule(sn);
        u.open = u.measuring = true;
    }
    b.st.RadioDeviceCount = 3;
    b.st.RadioDevices[0].Active = true;
    b.st.RadioDevices[2].Active = true;
    b.startTrial(150, 0x01);
    b.sendrix.modules[0].queueBlocks({Block(0, 5)});  // Count 5 from a module is used as 3
    b.sendrix.modules[2].queueBlocks({Block(0, 2)});

    b.tick.Timer1Timer();

    QStringList reads;
    for (const QString& c : b.sendrix.calls)
        if (c.startsWith("GetValues"))
            reads << c;
    EXPECT_EQ(reads, (QStringList{"GetValues(0)", "GetValues(2)"}));
    // Three points come from module 0 and two from module 2, which gives five drawn points. The
    // two stored blocks take 80 bytes.
    EXPECT_EQ(b.window(150).painted.size(), 5u);
    ASSERT_EQ(b.st.DataStreams[0].size(), 80);
    // Byte 5 of each 40-byte block holds its count: offset 5 holds the held count of 3, and offset
    // 45 holds the 2 of the second block.
    EXPECT_EQ(static_cast<std::uint8_t>(b.st.DataStreams[0].data()[5]), 3);
    EXPECT_EQ(static_cast<std::uint8_t>(b.st.DataStreams[0].data()[45]), 2);
    EXPECT_EQ(b.window(150).timerProcs, 1);
}

// Both modules are active and 2500 ms have passed. Module 0's read comes back empty, so the tick
// ends the trial there: module 1's data is never read and the window gets no timer call.
TEST(AcquisitionTick, RadioTimeOutIsJudgedAtTheFirstEmptyRead)
{
    LinkBench b;
    for (const char* sn : {"SRXB0001", "SRXB0002"}) {
        ScriptedUnit& u = b.sendrix.addModule(sn);
        u.open = u.measuring = true;
    }
    b.st.RadioDeviceCount = 2;
    b.st.RadioDevices[0].Active = b.st.RadioDevices[1].Active = true;
    b.startTrial(121, 0x01);
    b.sendrix.modules[1].queueBlocks({Block(0, 3)});  // the second still sends, the first has stopped
    b.now += 2500;
    b.tick.Timer1Timer();
    EXPECT_EQ(b.window(121).startStops, 1);
    EXPECT_FALSE(b.sendrix.calls.contains("GetValues(1)"));
    EXPECT_EQ(b.window(121).timerProcs, 0);
}

// Six modules count, but with all of them active the test expects only four reads per tick. With
// none active there is no read at all, yet the window's timer call still happens.
TEST(AcquisitionTick, MoreThanFourModulesAndNoActiveModule)
{
    LinkBench b;
    for (int i = 0; i < 6; ++i) {
        ScriptedUnit& u = b.sendrix.addModule("SRXA000" + QByteArray::number(i));
        u.open = u.measuring = true;
    }
    b.st.RadioDeviceCount = 6;
    b.startTrial(153, 0x01);
    b.tick.Timer1Timer();  // nothing active: no read, the window still gets its tick
    EXPECT_FALSE(b.sendrix.calls.join(',').contains("GetValues"));
    EXPECT_EQ(b.window(153).timerProcs, 1);

    for (auto& d : b.st.RadioDevices)
        d.Active = true;
    b.tick.Timer1Timer();
    EXPECT_EQ(b.sendrix.calls.filter("GetValues").size(), 4);
}

// Kind 103 reads the station only while DEVOnline is set. The other listed station kinds read it
// regardless, and kinds outside that list read the modules.
TEST(AcquisitionTick, CyberneticsTestReadsTheStationWhileOnlineElseTheModules)
{
    LinkBench b;
    b.st.MeasurementType = 103;
    b.st.DEVOnline = true;
    EXPECT_TRUE(b.tick.ReadsBaseStation());
    b.st.DEVOnline = false;
    EXPECT_FALSE(b.tick.ReadsBaseStation());
    for (std::int32_t k : {100, 101, 102, 104, 105}) {
        b.st.MeasurementType = k;
        EXPECT_TRUE(b.tick.ReadsBaseStation()) << k;
    }
    for (std::int32_t k : {0, 120, 122, 150, 154, 200}) {
        b.st.MeasurementType = k;
        EXPECT_FALSE(b.tick.ReadsBaseStation()) << k;
    }
}

// A receive buffer of 400 bytes holds ten 40-byte blocks. Only whole blocks are taken from what
// arrives, so 100 bytes yield two blocks and the last 20 bytes are dropped.
TEST(AcquisitionTick, ByteCountsThatAreNotWholeBlocksOrExceedTheBuffer)
{
    LinkBench b(400);  // a receive buffer of ten blocks
    OpenStation(b);
    b.startTrial(100, 0x01);

    QByteArray two = BlockBytes({Block(0, 1), Block(0, 1)});
    b.kabrix.station.queueBytes(two + QByteArray(20, '\x09'));  // 100 bytes: the last 20 are dropped
    b.tick.Timer1Timer();
    EXPECT_EQ(b.st.DataStreams[0].size(), 80);

    // 30 bytes make no block. Even with 5000 ms passed, the time-out is not judged and the trial
    // goes on.
    b.kabrix.station.queueBytes(QByteArray(30, '\0'));  // less than a block: no block, no time-out check
    b.now += 5000;
    b.tick.Timer1Timer();
    EXPECT_EQ(b.window(100).startStops, 0);
    EXPECT_EQ(b.st.DataStreams[0].size(), 80);

    std::vector<SampleBlock> many(12, Block(0, 1));
    // The driver reports 60000 bytes, but at most one buffer is taken: ten of the twelve blocks,
    // 400 bytes.
    b.kabrix.station.queueBytes(BlockBytes(many), 60000);  // claims far more than the buffer holds
    b.tick.Timer1Timer();
    EXPECT_EQ(b.st.DataStreams[0].size(), 80 + 400);
}

// While autostart is armed, samples are drawn, but the stream, the statistics and the sample count
// all stay empty.
TEST(AcquisitionTick, WhileArmedSamplesAreDrawnButNeitherStoredNorCounted)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(100, 0x01);
    b.st.AutostartArmed = true;
    b.kabrix.station.queueBlocks({Block(0, 4)});
    b.tick.Timer1Timer();
    EXPECT_EQ(b.window(100).painted.size(), 4u);
    EXPECT_EQ(b.st.DataStreams[0].size(), 0);
    EXPECT_EQ(b.st.pipeline.Stats[0].AnzWert, 0);
    EXPECT_EQ(b.st.pipeline.StatSampleCount, 0);
}

// The window stops timer1 during the second drawn point. The test expects one sample in the
// statistics and no stored block. The rest of the points are still drawn: two blocks of five give
// 10.
TEST(AcquisitionTick, AWindowThatStopsTheTimerWhileDrawingEndsTheRecordingAtThatSample)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(100, 0x01);
    int seen = 0;
    b.window(100).onPaint = [&] {
        if (++seen == 2)
            b.timer1.stop();
    };
    b.kabrix.station.queueBlocks({Block(0, 5), Block(0, 5)});
    b.tick.Timer1Timer();
    EXPECT_EQ(b.st.pipeline.Stats[0].AnzWert, 1);
    EXPECT_EQ(b.st.DataStreams[0].size(), 0);
    EXPECT_EQ(b.window(100).painted.size(), 10u);  // drawing goes on, recording does not
}

// Mask 0x0F selects channels 0 to 3. Sensor 0 records into slot 0, and sensor 1's two blocks go to
// slot 1, which gives 80 bytes. Sensor 2's slot 9 lies outside the recorded plots, so none of
// slots 2 to 20 gets data.
TEST(AcquisitionTick, MultiPlotKindsRecordEachSensorInItsPlotSlot)
{
    LinkBench b;
    OpenStation(b);
    b.startTrial(104, 0x0F);
    b.st.SensorConfig[1].Slot = 1;
    b.st.SensorConfig[2].Slot = 9;  // beyond the live plots: not recorded
    b.kabrix.station.queueBlocks({Block(0, 1), Block(1, 1), Block(2, 1), Block(1, 1)});
    b.tick.Timer1Timer();
    EXPECT_EQ(b.st.DataStreams[0].size(), 40);
    EXPECT_EQ(b.st.DataStreams[1].size(), 80);
    for (int s = 2; s < 21; ++s)
        EXPECT_EQ(b.st.DataStreams[s].size(), 0) << s;
    EXPECT_EQ(b.window(104).painted.size(), 4u);  // the block is still drawn and counted
}

// Each window kind has a positive debounce id. One shot of the debounce handler stops the timer
// and enables only the named window's start button, except for kind 104, which stays disabled. The
// buttons are cleared between kinds.
TEST(Debounce, ReEnablesTheStartButtonOfTheWindowItNames)
{
    LinkBench b;
    for (std::int32_t kind : t6test::WindowKinds()) {
        const int id = DebounceIdForType(kind);
        ASSERT_GT(id, 0) << kind;
        b.st.DebounceTarget = id;
        b.debounce.start();
        b.tick.Entprell_TimerTimer();
        EXPECT_FALSE(b.debounce.isActive());
        for (std::int32_t other : t6test::WindowKinds())
            EXPECT_EQ(b.window(other).startEnabled, other == kind && kind != 104 ? 1 : 0) << kind << "/" << other;
        for (auto& f : b.fakes)
            f.second->startEnabled = 0;
    }
    // Ids that match no kind, here 0, 3, 15 and -1, still stop the timer but enable no button.
    for (int id : {0, 3, 15, -1}) {
        b.st.DebounceTarget = id;
        b.debounce.start();
        b.tick.Entprell_TimerTimer();
        EXPECT_FALSE(b.debounce.isActive());
        for (auto& f : b.fakes)
            EXPECT_EQ(f.second->startEnabled, 0) << id;
    }
}

// The live simulator behind the same interfaces: a supervision tick finds
// the station, a trial records a second of sway from both sensors.
TEST(AcquisitionWithLiveSimulator, ASecondOfSwayFromEverySensor)
{
    // The live simulator is given one station and one module. Both devices are built from the same
    // parsed config and then wired into the bench's link and tick.
    LinkBench b;
    const LiveDeviceConfig cfg = ParseLiveDeviceConfig(QStringLiteral("station 1 1\nmodule SRXA0001\n"));
    LiveKabrix kabrix(cfg);
    LiveSendrix sendrix(cfg, 4);
    DeviceLink link(b.st, kabrix, sendrix, b.windows, b.ui);
    link.SetPause([](int) {});
    AcquisitionTick tick(b.st, kabrix, sendrix, b.windows, b.timer1, b.debounce);

    b.st.ProgramSettings.SamplerateIndex = 3;  // 100 Hz
    // One supervision tick finds the station and its two sensors and switches the coordinate check
    // on.
    link.Timer2Timer();
    ASSERT_TRUE(b.st.DEVOnline);
    EXPECT_EQ(b.st.WiredSensorCount + b.st.RadioSensorCount, 2);
    EXPECT_TRUE(b.ui.on("Koord_check"));

    kabrix.StartMeasurement(0);
    b.startTrial(105, 0x03);
    // At 100 Hz, twenty ticks of 50 ms make one second, so each sensor gives 100 samples. At five
    // samples per block that is 20 blocks per sensor: 40 blocks of 40 bytes, all in slot 0.
    for (int i = 0; i < 20; ++i) {
        b.now += 50;
        tick.Timer1Timer();
    }
    EXPECT_EQ(b.window(105).startStops, 0);
    EXPECT_EQ(b.window(105).timerProcs, 20);
    EXPECT_EQ(b.st.pipeline.Stats[0].AnzWert, 100);
    EXPECT_EQ(b.st.pipeline.Stats[1].AnzWert, 100);
    EXPECT_EQ(b.st.DataStreams[0].size(), 40 * 40);  // both sensors in plot slot 0
}

// The main window's timers reach the link and the tick; the debounce stops
// itself after one shot.
TEST(DeviceTimers, DesignedIntervalsAndTheirHandlers)
{
    // The test first reads the designed intervals of the three timers, then shows which timers are
    // idle before anything starts.
    DeviceTimers timers;
    EXPECT_EQ(timers.Timer1.interval(), 50);
    EXPECT_EQ(timers.Timer2.interval(), 1000);
    EXPECT_EQ(timers.Entprell_Timer.interval(), 500);
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_FALSE(timers.Entprell_Timer.isActive());

    LinkBench b;
    // With no station devices, supervision only reaches window 150 through its timer2 handler.
    b.kabrix.deviceCount = 0;
    AcquisitionTick tick(b.st, b.kabrix, b.sendrix, b.windows, timers.Timer1, timers.Entprell_Timer);
    timers.Connect(b.link, tick);
    b.st.MeasurementType = 150;
    b.st.DebounceTarget = DebounceIdForType(150);

    // With zero intervals, both timers fire on the next event-loop pass. The loop pumps events at
    // most five times until window 150 has seen a timer2 call, then stops Timer2 and drains once
    // more. By then the one-shot debounce has enabled window 150 and stopped itself.
    timers.Entprell_Timer.setInterval(0);  // fire at the next turn of the event loop
    timers.Entprell_Timer.start();
    timers.Timer2.setInterval(0);
    timers.StartSupervision();
    for (int i = 0; i < 5 && b.window(150).timer2Procs == 0; ++i)
        QCoreApplication::processEvents();
    timers.Timer2.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.window(150).startEnabled, 1);
    EXPECT_FALSE(timers.Entprell_Timer.isActive());
    EXPECT_GE(b.window(150).timer2Procs, 1);
}
