/*
 * Checks the device layers against three sources of samples: scripted units that replay exactly
 * the blocks a test queues, live simulators that make samples from a parsed configuration as time
 * passes, and the choice and creation of a backend from a setting text. FakeClock replaces the
 * tick source, so simulated time moves only when a test adds to its now. GuardedBuffer hands a
 * device a length smaller than its storage and keeps checkable bytes behind that length, so any
 * write past the length shows up. Live tests follow one order: open, set options, start measuring,
 * advance the clock, then read values.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <vector>

#include "platform/common/tick_count.h"
#include "platform/devices/device_backend.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"
#include "shipped_simulator.h"
#include "test_support.h"

using namespace t6;

namespace {

// A fake clock for the live simulator, restored when the test ends.
class FakeClock {
public:
    // The lambda captures this, so each tick read returns the current now. Tests declare the clock
    // before the device, and locals are destroyed in reverse order, so the device goes before the
    // source is reset.
    FakeClock() { SetTickSource([this] { return now; }); }
    // Hands back an empty function; what SetTickSource does with an empty one is its own rule.
    ~FakeClock() { SetTickSource({}); }
    // Milliseconds; tests move time by adding to it, e.g. 1000 becomes 2200 after += 1200.
    std::uint32_t now = 1000;
};

// A buffer with guard bytes behind the part handed to the device.
struct GuardedBuffer {
    // Allocates n + 64 bytes, all 0xAB. Only n is passed to a device as the buffer length, so the
    // 64 bytes behind it are the guards.
    explicit GuardedBuffer(std::size_t n) : size(n), bytes(n + 64, 0xAB) {}
    std::uint8_t* data() { return bytes.data(); }
    // Looks only at bytes from size onward; the part given to the device may change freely.
    bool guardsIntact() const
    {
        for (std::size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != 0xAB)
                return false;
        return true;
    }
    // Copies the i-th 40-byte block counted from the start, e.g. i = 2 copies bytes 80 to 119.
    // This matches the count / 40 block counts used by the tests.
    SampleBlock block(std::size_t i) const
    {
        SampleBlock b;
        std::copy(bytes.begin() + static_cast<long>(i * 40), bytes.begin() + static_cast<long>(i * 40 + 40),
                  b.bytes.begin());
        return b;
    }
    std::size_t size;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// ---- scripted mode ----

TEST(ScriptedDevices, StationDeliversExactlyTheScriptedPollsWhileMeasuring)
{
    // The script queues blocks a and b, then one empty poll, then b again; each GetValues while
    // measuring takes the next entry in that order.
    ScriptedKabrix k;
    const SampleBlock a = MakeSampleBlock(0, 5, {{1, 2, 3}, {4, 5, 6}}, 190, 0xC0, 3);
    const SampleBlock b = MakeSampleBlock(1, 2, {{-7, 8, 9}});
    k.station.queueBlocks({a, b});
    k.station.queueEmpty();
    k.station.queueBlocks({b});

    GuardedBuffer buf(kReceiveBufferSize);
    // Starts at 99 so that the zero after the idle poll proves the count was written.
    std::uint16_t count = 99;
    ASSERT_EQ(k.OpenDevice(0), 0);
    // A poll before StartMeasurement is tallied as idle, and the first measuring poll still gets a
    // and b, which shows the queue was kept.
    k.GetValues(0, buf.data(), buf.size, count);  // not started: nothing, queue kept
    EXPECT_EQ(count, 0);
    EXPECT_EQ(k.station.pollsWhileIdle, 1);

    k.StartMeasurement(0);
    k.GetValues(0, buf.data(), buf.size, count);
    // Two 40-byte blocks, a then b, in the order queued.
    ASSERT_EQ(count, 80);
    EXPECT_EQ(buf.block(0).bytes, a.bytes);
    EXPECT_EQ(buf.block(1).bytes, b.bytes);
    // Block a was made with two triples, so sample 1 is the second one.
    EXPECT_EQ(buf.block(0).Sample(1), (TXYZ{4, 5, 6}));
    k.GetValues(0, buf.data(), buf.size, count);
    EXPECT_EQ(count, 0);
    k.GetValues(0, buf.data(), buf.size, count);
    EXPECT_EQ(count, 40);
    k.GetValues(0, buf.data(), buf.size, count);  // script exhausted: the station has gone quiet
    EXPECT_EQ(count, 0);
    EXPECT_EQ(k.calls.first(), QStringLiteral("OpenDevice(0)"));
}

TEST(ScriptedDevices, NeverWritesPastTheCallersBufferEvenWhenTheCountLies)
{
    ScriptedSendrix s;
    ScriptedUnit& m = s.addModule("SRXA0001");
    m.queueBytes(QByteArray(1000, '\x01'), 60000);  // reports far more than it has
    m.queueBytes(QByteArray(1000, '\x02'));
    s.OpenDevice(0);
    s.StartMeasurement(0);

    // The device is told only 100 bytes, while the queued chunks hold 1000 each; the guards prove
    // it stopped at 100.
    GuardedBuffer small(100);
    std::uint16_t count = 0;
    s.GetValues(0, small.data(), small.size, count);
    EXPECT_EQ(count, 60000);  // the lie is passed on for the caller to bound
    EXPECT_TRUE(small.guardsIntact());
    s.GetValues(0, small.data(), small.size, count);
    EXPECT_EQ(count, 1000);
    EXPECT_TRUE(small.guardsIntact());
}

TEST(ScriptedDevices, SerialsAndTextsAreCopiedWithinTheGivenLength)
{
    ScriptedSendrix s;
    s.addModule("SR");                   // shorter than four characters
    s.addModule("SRXB0001SRXB0001XYZ");  // longer than the caller's buffer
    // Twelve bytes of q, but only 8 are given as the length, so a terminator written at index 8
    // would replace a q there.
    std::vector<char> buf(12, 'q');
    std::uint32_t chip = 0;
    s.GetDeviceSerial(0, buf.data(), 8, chip);
    // A two-character serial fits within 8 and comes back terminated.
    EXPECT_STREQ(buf.data(), "SR");
    std::fill(buf.begin(), buf.end(), 'q');
    s.GetDeviceSerial(1, buf.data(), 8, chip);
    EXPECT_EQ(QByteArray(buf.data(), 8), QByteArray("SRXB0001"));
    EXPECT_EQ(buf[8], 'q');  // no terminator written behind the buffer

    ScriptedKabrix k;
    // Seventeen characters against an 8-byte buffer: only the first eight arrive and the guards
    // stay whole.
    k.station.firmware = "FIRMWARE-TOO-LONG";
    GuardedBuffer fw(8);
    k.GetFWBasis(0, fw.data(), fw.size);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fw.data()), 8), QByteArray("FIRMWARE"));
    EXPECT_TRUE(fw.guardsIntact());
}

TEST(ScriptedDevices, MoreModulesThanScriptedAndADisappearingStation)
{
    ScriptedSendrix s;
    for (int i = 0; i < 6; ++i)
        s.addModule("SRXA000" + QByteArray::number(i));
    EXPECT_EQ(s.GetDeviceCount(), 6);
    // With a count one above the six modules that exist, index 6 must still fail to open, as must
    // a negative index.
    s.deviceCount = 7;                // the library reports one more than exists
    EXPECT_NE(s.OpenDevice(6), 0);
    EXPECT_NE(s.OpenDevice(-1), 0);

    ScriptedKabrix k;
    EXPECT_EQ(k.GetDeviceCount(), 1);
    // After disappear, both count calls report zero and opening the former index 0 fails.
    k.disappear();
    EXPECT_EQ(k.GetDeviceCount(), 0);
    EXPECT_EQ(k.GetDeviceCountRepeat(), 0);
    EXPECT_NE(k.OpenDevice(0), 0);
}

// ---- live mode ----

TEST(LiveDevices, StationSendsSwayOfEverySensorAtTheRateSetOptionsChose)
{
    FakeClock clock;
    // The station here yields two sensors, which is why each count below is 2 × blocks × 40.
    LiveDeviceConfig cfg = ParseLiveDeviceConfig(QStringLiteral("station 1 1 KBX\nsway 30\n"));
    LiveKabrix k(cfg);
    ASSERT_EQ(k.GetDeviceCount(), 1);
    ASSERT_EQ(k.OpenDevice(0), 0);

    struct Case {
        int rateIndex;
        std::uint32_t ms;
        int blocksPerSensor;
    } cases[] = {{4, 1000, 10}, {3, 500, 10}, {0, 100, 16}};
    for (const Case& c : cases) {
        k.SetOptions(0, c.rateIndex, 16, 3);
        k.StartMeasurement(0);
        clock.now += c.ms;
        GuardedBuffer buf(kReceiveBufferSize);
        std::uint16_t count = 0;
        k.GetValues(0, buf.data(), buf.size, count);
        ASSERT_EQ(count, 2 * c.blocksPerSensor * 40) << c.rateIndex;
        int perChannel[2] = {0, 0};
        for (int i = 0; i < count / 40; ++i) {
            const SampleBlock b = buf.block(static_cast<std::size_t>(i));
            ASSERT_LT(b.Channel(), 2);
            ++perChannel[b.Channel()];
            EXPECT_EQ(b.Count(), 5);
            for (int s = 0; s < 5; ++s) {
                const TXYZ v = b.Sample(s);
                // Integer arithmetic gives 16384 * 3 / 100 * 2 = 491 * 2 = 982, the bound on
                // sideways values; Z must stay within 1000 of 16384.
                EXPECT_LT(std::abs(v.X), 16384 * 3 / 100 * 2);
                EXPECT_LT(std::abs(v.Y), 16384 * 3 / 100 * 2);
                EXPECT_NEAR(v.Z, 16384, 1000);
            }
        }
        // Both sensors must produce the same number of blocks.
        EXPECT_EQ(perChannel[0], perChannel[1]);
        k.GetValues(0, buf.data(), buf.size, count);  // nothing new at the same instant
        EXPECT_EQ(count, 0);
        k.StopMeasurement(0);
    }
}

TEST(LiveDevices, SwayMovesAndABacklogIsBoundedByTheBuffer)
{
    FakeClock clock;
    // Four station sensors, so a 100 ms poll at 800 Hz yields 4 × 16 blocks of 40 bytes.
    LiveKabrix k(ParseLiveDeviceConfig(QStringLiteral("station 4 0\n")));
    k.OpenDevice(0);
    k.SetOptions(0, 0, 16, 3);  // 800 Hz
    k.StartMeasurement(0);
    clock.now += 60000;          // a minute without polling
    GuardedBuffer small(4000);
    std::uint16_t count = 0;
    // After a minute without polling, a read into 4000 bytes returns exactly 100 whole blocks and
    // nothing past the guards.
    k.GetValues(0, small.data(), small.size, count);
    EXPECT_EQ(count, 4000);
    EXPECT_TRUE(small.guardsIntact());
    // Both bounds start at 0, so the spread always includes zero.
    int minX = 0, maxX = 0;
    GuardedBuffer big(kReceiveBufferSize);
    for (int step = 0; step < 100; ++step) {  // ten seconds at 100 ms
        clock.now += 100;
        k.GetValues(0, big.data(), big.size, count);
        // Each later step returns only its own 100 ms, never the part of the minute's backlog that
        // did not fit, so the backlog was dropped and not carried over.
        ASSERT_EQ(count, 4 * 16 * 40);
        for (int i = 0; i < count / 40; ++i)
            for (int s = 0; s < 5; ++s) {
                minX = std::min<int>(minX, big.block(static_cast<std::size_t>(i)).Sample(s).X);
                maxX = std::max<int>(maxX, big.block(static_cast<std::size_t>(i)).Sample(s).X);
            }
    }
    EXPECT_GT(maxX - minX, 100);  // the body sways
}

TEST(LiveDevices, ModulesReportTheirKindSendThreeSamplesAndSleepOnRequest)
{
    FakeClock clock;
    // Uses the built-in default configuration, which lists three modules.
    LiveSendrix s(ParseLiveDeviceConfig(DefaultLiveDeviceConfigText()), 4);
    ASSERT_EQ(s.GetDeviceCount(), 3);
    char serial[32];
    std::uint32_t chip = 0;
    QByteArray kinds;
    for (int m = 0; m < 3; ++m) {
        ASSERT_EQ(s.OpenDevice(m), 0);
        s.GetDeviceSerial(m, serial, sizeof serial, chip);
        // The fourth serial character is the kind letter; the three modules read A, B and D.
        kinds += serial[3];
    }
    EXPECT_EQ(kinds, QByteArray("ABD"));

    std::uint8_t a = 0, b = 0, battery = 0, rssi = 0;
    DeviceTextTable t1, t2, t3;
    s.GetChannels(1, a, b, battery, rssi, t1, t2, t3);
    EXPECT_EQ(a, 2);  // the trainer module has two sensors
    EXPECT_GE(battery, 160);

    s.SetOptions(1, 0, 16, 3);
    s.StartMeasurement(1);
    clock.now += 1200;  // 60 samples per sensor at 50 Hz
    GuardedBuffer buf(kReceiveBufferSize);
    std::uint16_t count = 0;
    s.GetValues(1, buf.data(), buf.size, count);
    // With 3 samples per block, 60 samples per sensor make 20 blocks, and two sensors make 2 × 20
    // × 40 = 1600 bytes.
    ASSERT_EQ(count, 2 * 20 * 40);
    EXPECT_EQ(buf.block(0).Count(), 3);
    EXPECT_EQ(buf.block(0).Channel(), 0);
    EXPECT_EQ(buf.block(1).Channel(), 1);

    // Once asleep, the module reports no sensors and sends nothing even after another second
    // passes.
    s.SlaveGotoSleep(1, 0);
    s.GetChannels(1, a, b, battery, rssi, t1, t2, t3);
    EXPECT_EQ(a, 0);
    clock.now += 1000;
    s.GetValues(1, buf.data(), buf.size, count);
    EXPECT_EQ(count, 0);
}

TEST(LiveDevices, ButtonPressesShowAsFallingInputBits)
{
    FakeClock clock;
    LiveKabrix k(ParseLiveDeviceConfig(QStringLiteral("station 1 0\nbutton 2\n")));
    k.OpenDevice(0);
    k.StartMeasurement(0);
    clock.now += 10000;
    GuardedBuffer buf(kReceiveBufferSize);
    std::uint16_t count = 0;
    k.GetValues(0, buf.data(), buf.size, count);
    int falls = 0;
    // Starts with bit 0 set, so a first block with bit 0 clear already counts as a press.
    std::uint8_t last = 0x03;
    for (int i = 0; i < count / 40; ++i) {
        const std::uint8_t f = buf.block(static_cast<std::size_t>(i)).InputFlags();
        if ((last & 1) && !(f & 1))
            ++falls;
        last = f;
    }
    // Over ten seconds with the button 2 line, bit 0 falls from 1 to 0 five times.
    EXPECT_EQ(falls, 5);
}

// ---- configuration and backend choice ----

TEST(LiveConfig, ShippedFileMatchesTheBuiltInDefault)
{
    QStringList problems;
    // Any problem found in the shipped file fails the test, and every compared field must equal
    // the value parsed from the built-in text.
    const LiveDeviceConfig shipped = t6test::ShippedSimulatorConfig(&problems);
    const LiveDeviceConfig builtin = ParseLiveDeviceConfig(DefaultLiveDeviceConfigText());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_TRUE(shipped.stationPresent);
    EXPECT_EQ(shipped.wiredSensors, builtin.wiredSensors);
    EXPECT_EQ(shipped.radioSensors, builtin.radioSensors);
    EXPECT_EQ(shipped.stationFirmware, builtin.stationFirmware);
    ASSERT_EQ(shipped.modules.size(), builtin.modules.size());
    for (std::size_t i = 0; i < shipped.modules.size(); ++i) {
        EXPECT_EQ(shipped.modules[i].serial, builtin.modules[i].serial);
        EXPECT_EQ(shipped.modules[i].channels, builtin.modules[i].channels);
    }
    EXPECT_EQ(shipped.swayMilliG, builtin.swayMilliG);
    EXPECT_EQ(shipped.leanMilliG, builtin.leanMilliG);
    EXPECT_EQ(shipped.seatSidewaysMilliG, builtin.seatSidewaysMilliG);
    EXPECT_EQ(shipped.seatCircleMilliG, builtin.seatCircleMilliG);
    EXPECT_GT(shipped.seatCircleMilliG, 0);
}

TEST(LiveConfig, BadLinesAreSkippedAndNamed)
{
    QStringList problems;
    // Only the last module line survives, with its trailing # text ignored; sway 0 leaves the
    // value at 25; six problems are named, the first as Zeile 1, so lines are counted from 1.
    const LiveDeviceConfig cfg = ParseLiveDeviceConfig(
        QStringLiteral("station 3 2\nmodule\nmodule SRXA0009 3\nsway 0\nfoo 1\nseat 10\nmodule SRXB0009 2 150 # ok\n"),
        &problems);
    EXPECT_FALSE(cfg.stationPresent);  // 3 + 2 sensors do not fit four places
    ASSERT_EQ(cfg.modules.size(), 1u);
    EXPECT_EQ(cfg.modules[0].battery, 150);
    EXPECT_EQ(cfg.swayMilliG, 25);
    EXPECT_EQ(cfg.seatCircleMilliG, 0);
    EXPECT_EQ(problems.size(), 6);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Zeile 1")));
}

TEST(DeviceBackend, ChoiceTexts)
{
    struct Case {
        const char* text;
        DeviceBackendKind kind;
        const char* file;
        const char* folder;
        bool error;
    } cases[] = {{"", DeviceBackendKind::Automatic, "", "", false},
                 {"Simulator", DeviceBackendKind::Simulator, "", "", false},
                 {"none", DeviceBackendKind::None, "", "", false},
                 {"simulator:/x/y.conf", DeviceBackendKind::Simulator, "/x/y.conf", "", false},
                 {"Library", DeviceBackendKind::Library, "", "", false},
                 {"library: /opt/Kessmar/lib ", DeviceBackendKind::Library, "", "/opt/Kessmar/lib", false},
                 // Misspelt: no devices, never the simulator.
                 {"libary:/opt/Kessmar/lib", DeviceBackendKind::None, "", "", true},
                 {"usb", DeviceBackendKind::None, "", "", true}};
    for (const Case& c : cases) {
        const DeviceBackendChoice ch = ParseDeviceBackend(QString::fromUtf8(c.text));
        EXPECT_EQ(ch.kind, c.kind) << c.text;
        EXPECT_EQ(ch.configFile, QString::fromUtf8(c.file)) << c.text;
        EXPECT_EQ(ch.libraryDir, QString::fromUtf8(c.folder)) << c.text;
        EXPECT_EQ(!ch.error.isEmpty(), c.error) << c.text;
        if (c.error) {
            EXPECT_TRUE(ch.error.contains(QString::fromUtf8(c.text))) << ch.error.toStdString();
            EXPECT_TRUE(ch.error.contains(QStringLiteral("\"library:<Ordner>\""))) << ch.error.toStdString();
        }
    }
    // The environment variable overrides the argument: simulator is asked for, yet None is chosen.
    t6test::ScopedEnv env(kDevicesEnvironmentVariable, "none");
    EXPECT_EQ(ChooseDeviceBackend(QStringLiteral("simulator")).kind, DeviceBackendKind::None);
    env.unset(kDevicesEnvironmentVariable);
    EXPECT_EQ(ChooseDeviceBackend(QStringLiteral("none")).kind, DeviceBackendKind::None);
}

TEST(DeviceBackend, CreatesTheSimulatorFromTheChosenFileOrNothing)
{
    t6test::TempDir dir;
    QFile f(dir.file(QStringLiteral("devs.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five modules and no station line, so the station side reports zero devices and the module
    // side five.
    f.write("module SRXE0001 1\nmodule SRXA0002\nmodule SRXA0003\nmodule SRXB0004\nmodule SRXB0005\n");
    f.close();

    DeviceBackendChoice choice;
    choice.kind = DeviceBackendKind::Simulator;
    choice.configFile = f.fileName();
    DeviceBackend sim = CreateDeviceBackend(choice, dir.path(), 4);
    EXPECT_TRUE(sim.simulated);
    EXPECT_EQ(sim.kabrix->GetDeviceCount(), 0);
    EXPECT_EQ(sim.sendrix->GetDeviceCount(), 5);

    // Without device libraries beside the program: the simulator.
    DeviceBackend byDefault = CreateDeviceBackend(DeviceBackendChoice{}, dir.path(), 4);
    EXPECT_TRUE(byDefault.simulated);
    EXPECT_EQ(byDefault.kabrix->GetDeviceCount(), 1);
    EXPECT_EQ(byDefault.sendrix->GetDeviceCount(), 3);

    QStringList notes;
    choice.configFile = dir.file(QStringLiteral("missing.conf"));
    // A missing configuration file falls back to the default three modules and adds exactly one
    // note.
    DeviceBackend fallback = CreateDeviceBackend(choice, dir.path(), 4, &notes);
    EXPECT_EQ(fallback.sendrix->GetDeviceCount(), 3);
    EXPECT_EQ(notes.size(), 1);

    // A None backend still hands out both device objects; they report zero devices and refuse to
    // open.
    DeviceBackend none = CreateDeviceBackend(DeviceBackendChoice{DeviceBackendKind::None, {}, {}, {}}, dir.path(), 4);
    EXPECT_FALSE(none.simulated);
    EXPECT_EQ(none.kabrix->GetDeviceCount(), 0);
    EXPECT_NE(none.kabrix->OpenDevice(0), 0);
    EXPECT_EQ(none.sendrix->GetDeviceCount(), 0);
}

// Two modules of one kind must never mix into one stream: each writes its
// place among the switched-on modules of its kind into the sensor byte; a
// module asleep no longer counts. A long backlog is handed over in whole
// blocks of at most 65520 bytes per call, the rest with the next call.
TEST(LiveDevices, ModulesOfOneKindSendDistinctSensorsAndKeepTheirBacklog)
{
    FakeClock clock;
    // Module 0 is kind B and modules 1 and 2 are both kind A, so only those two share a numbering.
    LiveSendrix s(ParseLiveDeviceConfig(QStringLiteral("module SRXB0009 1\nmodule SRXA0001 1\nmodule SRXA0002 1\n")),
                  0);  // 800 Hz
    for (int m = 0; m < 3; ++m)
        ASSERT_EQ(s.OpenDevice(m), 0);
    GuardedBuffer buf(kReceiveBufferSize);
    std::uint16_t count = 0;
    for (int m : {1, 2})
        s.StartMeasurement(m);
    clock.now += 100;  // 80 samples: 26 blocks each
    s.GetValues(1, buf.data(), buf.size, count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(buf.block(0).Channel(), 0);
    s.GetValues(2, buf.data(), buf.size, count);
    ASSERT_GT(count, 0);
    // The second A module writes 1 into the sensor byte, the first writes 0.
    EXPECT_EQ(buf.block(0).Channel(), 1);

    // The first seat module sleeps: the second is now the first of its kind.
    s.SlaveGotoSleep(1, 0);
    s.StopMeasurement(2);
    // After module 1 sleeps, the restarted module 2 is the first switched-on A module and writes
    // channel 0.
    s.StartMeasurement(2);
    clock.now += 10000;  // 8000 samples = 2666 blocks of 3
    std::size_t total = 0;
    s.GetValues(2, buf.data(), buf.size, count);
    // The first read is capped at kMaxRadioReadBytes, 65520 bytes or 1638 blocks; the second read
    // gets the other 1028 blocks, 2666 in all.
    EXPECT_EQ(count, kMaxRadioReadBytes);
    EXPECT_EQ(buf.block(0).Channel(), 0);
    total += count;
    s.GetValues(2, buf.data(), buf.size, count);
    total += count;
    EXPECT_EQ(total, 2666u * kSampleBlockSize);
    EXPECT_TRUE(buf.guardsIntact());

    // Kinds 'D' and 'E' are one kind, the cybernetics-test device: numbered
    // together.
    LiveSendrix cyber(ParseLiveDeviceConfig(QStringLiteral("module SRXD0001 1\nmodule SRXE0002 1\n")), 4);
    for (int m = 0; m < 2; ++m) {
        ASSERT_EQ(cyber.OpenDevice(m), 0);
        cyber.StartMeasurement(m);
    }
    clock.now += 200;
    for (int m = 0; m < 2; ++m) {
        cyber.GetValues(m, buf.data(), buf.size, count);
        ASSERT_GT(count, 0);
        EXPECT_EQ(buf.block(0).Channel(), m);
    }
}

TEST(ScriptedDevices, ModuleSplitsLongReadsAndGoesOfflineWhenAsleep)
{
    ScriptedSendrix s;
    ScriptedUnit& u = s.addModule("SRXA0001");
    // 1700 queued blocks: the first read takes 1638 of them (65520 bytes), the second takes the
    // remaining 62.
    std::vector<SampleBlock> blocks(1700, MakeSampleBlock(0, 3, {{1, 2, 3}}));
    u.queueBlocks(blocks);
    ASSERT_EQ(s.OpenDevice(0), 0);
    s.StartMeasurement(0);
    GuardedBuffer buf(kReceiveBufferSize);
    std::uint16_t count = 0;
    s.GetValues(0, buf.data(), buf.size, count);
    EXPECT_EQ(count, kMaxRadioReadBytes);
    s.GetValues(0, buf.data(), buf.size, count);
    EXPECT_EQ(count, (1700 - 1638) * kSampleBlockSize);

    std::uint8_t a = 0, b = 0, battery = 0, rssi = 0;
    DeviceTextTable t1, t2, t3;
    s.SlaveGotoSleep(0, 0);
    s.GetChannels(0, a, b, battery, rssi, t1, t2, t3);
    EXPECT_EQ(a, 0);
    // A block queued after the module went to sleep is not delivered, even after StartMeasurement.
    u.queueBlocks({blocks[0]});
    s.StartMeasurement(0);
    s.GetValues(0, buf.data(), buf.size, count);
    EXPECT_EQ(count, 0);
}
