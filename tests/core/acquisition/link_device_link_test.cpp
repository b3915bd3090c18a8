// The supervision tick: base station and radio modules found, classified,
// watched and lost, with the scripted device simulator.
#include <gtest/gtest.h>

#include "link_fixture.h"

using namespace t6;
using t6test::LinkBench;

namespace {

// Fills the scripted station's report. The tests read countA back as RadioSensorCount, countB as
// WiredSensorCount, battery[1] as SensorBattery[1], rssi[0] as SensorRssi[0], tables[0][0] as
// SensorHintText[0] and tables[2][0] as SensorSerialText[0].
void ScriptStation(ScriptedKabrix& k, std::uint8_t radio, std::uint8_t wired)
{
    k.station.firmware = "KBX 2.4";  // seven characters, the eighth byte is zero
    k.station.report.countA = radio;
    k.station.report.countB = wired;
    k.station.report.battery = {120, 84, 0, 0};
    k.station.report.rssi = {0xC4, 0xC9, 0, 0};
    // The length is given explicitly so the embedded zero bytes stay in the text; the check
    // further down expects eight characters back, zero-padded.
    k.station.report.tables[0][0] = MakeDeviceText(QByteArray("RS\0\0001", 6));
    k.station.report.tables[2][0] = MakeDeviceText("WS000001");
    k.station.inputFlags = 0x03;
}

}  // namespace

TEST(DeviceLink, StationIsFoundOptionedAndReadOnTheFirstTick)
{
    LinkBench b;
    ScriptStation(b.kabrix, 1, 1);
    b.st.ProgramSettings.SamplerateIndex = 2;
    b.st.MeasurementType = 100;

    // A single supervision tick counts the devices, opens the only station, stops any measurement,
    // reads its firmware, sets its options and reads its report, in that order.
    b.link.Timer2Timer();

    EXPECT_TRUE(b.st.DEVOnline);
    EXPECT_EQ(b.st.HardwareText, QStringLiteral("KBX 2.4"));
    EXPECT_EQ(b.ui.hardwareTexts, QStringList{QStringLiteral("KBX 2.4")});
    EXPECT_EQ(b.kabrix.calls.mid(0, 5),
              (QStringList{"GetDeviceCount", "OpenDevice(0)", "StopMeasurement(0)", "GetFWBasis(0)",
                           "SetOptions(0,2,16,3)"}));
    // The one 500 ms pause comes from this opening; it is recorded by the bench, not slept.
    EXPECT_EQ(b.pauses, std::vector<int>{500});
    EXPECT_EQ(b.st.RadioSensorCount, 1);
    EXPECT_EQ(b.st.WiredSensorCount, 1);
    EXPECT_EQ(b.st.SensorBattery[1], 84);
    EXPECT_EQ(b.st.SensorRssi[0], 0xC4);
    EXPECT_EQ(b.st.LastInputFlags, 0x03);
    // The eight characters are kept as they are, zero bytes included.
    EXPECT_EQ(b.st.SensorHintText[0], QString::fromLatin1(QByteArray("RS\0\0001\0\0", 8)));
    EXPECT_EQ(b.st.SensorSerialText[0], QStringLiteral("WS000001"));
    // Only the window registered for the current MeasurementType (100) gets the supervision call;
    // the window for 150 gets none.
    EXPECT_EQ(b.window(100).timer2Procs, 1);
    EXPECT_EQ(b.window(150).timer2Procs, 0);

    // Second tick: the station is still there; no new open, no new options.
    b.kabrix.calls.clear();
    // Once the station is open, a tick checks it with GetDeviceCountRepeat instead of opening it
    // again, and the window's count rises to 2.
    b.link.Timer2Timer();
    EXPECT_TRUE(b.kabrix.calls.contains("GetDeviceCountRepeat"));
    EXPECT_FALSE(b.kabrix.calls.contains("OpenDevice(0)"));
    EXPECT_EQ(b.window(100).timer2Procs, 2);
}

TEST(DeviceLink, BaudRateChangeOnlyAfterAGoodOpenAndOnlineOnlyWhenTheReopenWorked)
{
    // Each case gives the baud index, the results of the first open and of the reopen (0 works),
    // and the expected online state and baud change. For example {2, 0, 1}: the open works,
    // SetBaudRate(0,2) is sent, but OpenDeviceEx fails, so the station stays offline.
    struct Case {
        int baud;
        int openResult;
        int reopenResult;
        bool online;
        bool baudChanged;
    } cases[] = {{0, 0, 0, true, false}, {0, 1, 0, false, false}, {2, 0, 0, true, true},
                 {2, 1, 0, false, false}, {2, 0, 1, false, true}};
    for (const Case& c : cases) {
        LinkBench b;
        ScriptStation(b.kabrix, 0, 1);
        b.st.ProgramSettings.baudrateindex = static_cast<std::uint8_t>(c.baud);
        b.kabrix.station.openResult = c.openResult;
        b.kabrix.station.openExResult = c.reopenResult;
        const bool opened = b.link.OpenDev();
        SCOPED_TRACE(testing::Message() << "baud " << c.baud << " open " << c.openResult << " reopen "
                                        << c.reopenResult);
        EXPECT_EQ(opened, c.online);
        EXPECT_EQ(b.st.DEVOnline, c.online);
        EXPECT_EQ(b.st.HardwareText.isEmpty(), !c.online);
        EXPECT_EQ(b.kabrix.calls.contains(QStringLiteral("SetBaudRate(0,%1)").arg(c.baud)), c.baudChanged);
        if (c.baudChanged) {
            // The baud change follows the first two logged calls as a fixed sequence of set, close
            // and reopen, with a single 200 ms pause.
            EXPECT_EQ(b.kabrix.calls.mid(2, 3),
                      (QStringList{QStringLiteral("SetBaudRate(0,2)"), "CloseDevice(0)", "OpenDeviceEx(0,2)"}));
            EXPECT_EQ(b.pauses, std::vector<int>{200});
        }
        // StopMeasurement is only sent to a station that ended up online.
        EXPECT_EQ(b.kabrix.calls.contains("StopMeasurement(0)"), c.online);
        // Every case repaints the main window exactly once, whether it worked or not.
        EXPECT_EQ(b.ui.repaints, 1);
    }
}

TEST(DeviceLink, NoStationOrMoreThanOneStaysOffline)
{
    // Any count other than one keeps the link offline and clears the radio sensor count preset to
    // 3.
    for (int count : {0, 2}) {
        LinkBench b;
        b.kabrix.deviceCount = count;
        b.st.RadioSensorCount = 3;
        b.link.Timer2Timer();
        EXPECT_FALSE(b.st.DEVOnline);
        EXPECT_FALSE(b.kabrix.calls.contains("OpenDevice(0)"));
        EXPECT_EQ(b.st.RadioSensorCount, 0);
        EXPECT_EQ(b.ui.hardwareTexts, QStringList{QString()});  // the splash still goes on
    }
}

TEST(DeviceLink, DisappearingStationClearsDevOnlineAndTheCountsInTheSameTick)
{
    LinkBench b;
    ScriptStation(b.kabrix, 2, 1);
    b.link.Timer2Timer();
    ASSERT_TRUE(b.st.DEVOnline);

    // The same tick that sees the station gone closes it and zeroes both counts.
    b.kabrix.disappear();
    b.link.Timer2Timer();
    EXPECT_FALSE(b.st.DEVOnline);
    EXPECT_TRUE(b.kabrix.calls.contains("CloseDevice(0)"));
    EXPECT_EQ(b.st.RadioSensorCount, 0);
    EXPECT_EQ(b.st.WiredSensorCount, 0);
    EXPECT_EQ(b.st.SensorSerialText[0], QStringLiteral("WS000001"));  // texts keep their last values

    // Plugged in again: the next tick opens it again.
    b.kabrix.deviceCount = 1;
    b.kabrix.countRepeat = 1;
    b.link.Timer2Timer();
    EXPECT_TRUE(b.st.DEVOnline);
}

TEST(DeviceLink, StationCountsBeyondTheFourSensorPlacesAreHeld)
{
    LinkBench b;
    // A report of 200 radio and 3 wired sensors keeps all 3 wired and only 1 radio, filling the
    // four sensor places.
    ScriptStation(b.kabrix, 200, 3);
    b.link.Timer2Timer();
    EXPECT_EQ(b.st.WiredSensorCount, 3);
    EXPECT_EQ(b.st.RadioSensorCount, 1);
}

TEST(DeviceLink, RadioModulesAreClassifiedBySerial)
{
    LinkBench b;
    b.kabrix.deviceCount = 0;
    b.sendrix.addModule("SRXA0001", 1);
    b.sendrix.addModule("SRXB0001", 0);  // offline trainer
    b.sendrix.addModule("SRXE0001", 1);
    b.sendrix.addModule("SR", 1);         // too short to have a kind

    // With no station present, this tick only opens and classifies the radio modules.
    b.link.Timer2Timer();

    EXPECT_EQ(b.link.LastRadioCount(), 4);
    EXPECT_EQ(b.st.RadioDeviceCount, 4);
    // The expected kinds: 'A' and 'B' carry over, a serial with 'E' in that place gives 'D', and a
    // serial too short to carry a kind gives 0.
    const char kinds[4] = {'A', 'B', 'D', 0};
    for (int m = 0; m < 4; ++m) {
        EXPECT_TRUE(b.st.RadioDevices[m].Open) << m;
        EXPECT_EQ(b.st.RadioDevices[m].Typ, kinds[m]) << m;
    }
    EXPECT_EQ(b.st.RadioDevices[3].SN, QStringLiteral("SR"));
    EXPECT_TRUE(b.st.RadioDevices[0].Online);
    EXPECT_FALSE(b.st.RadioDevices[1].Online);
    EXPECT_EQ(b.st.RadioDevices[0].Battery, 180);
    EXPECT_EQ(b.st.RadioDevices[0].SN_FUNK, QStringLiteral("RFXA0001"));
    EXPECT_EQ(b.st.RadioDevices[0].FW_FUNK, QString::fromLatin1(QByteArray("FW 1.20\0", 8)));
    EXPECT_TRUE(b.st.CyberTestDevicePresent);
    for (const QString& a : actions::SeatActions())
        EXPECT_TRUE(b.ui.on(a)) << a.toStdString();
    for (const QString& a : actions::TrainerActions())
        EXPECT_TRUE(b.ui.on(a)) << a.toStdString();
    EXPECT_TRUE(b.ui.on("LMDGroupBox3"));
    EXPECT_TRUE(b.ui.on("LMDGroupBox2"));
    EXPECT_TRUE(b.ui.on("Stavolin_StavoKybernetikTest"));
    // One 100 ms pause is recorded for each module opened.
    EXPECT_EQ(b.pauses, (std::vector<int>{100, 100, 100, 100}));
    EXPECT_FALSE(b.st.DEVOnline);
    // No module is left measuring after the tick.
    for (int m = 0; m < 4; ++m)
        EXPECT_FALSE(b.sendrix.modules[m].measuring);
    EXPECT_EQ(b.sendrix.calls.mid(0, 5), (QStringList{"GetDeviceCount", "GetDeviceCount", "OpenDevice(0)",
                                                      "GetDeviceSerial(0)", "StopMeasurement(0)"}));
}

TEST(DeviceLink, CoordinationCheckNeedsAnOnlineSeatModule)
{
    LinkBench b;
    ScriptedUnit& seat = b.sendrix.addModule("SRXA0001", 0);
    // An offline seat module already enables Sitzsystem_XY, but not Koord_check.
    b.link.Timer2Timer();
    EXPECT_TRUE(b.ui.on("Sitzsystem_XY"));
    EXPECT_FALSE(b.ui.on("Koord_check"));
    // Once the seat reports a channel, the next tick enables Koord_check and records one channel.
    seat.report.countA = 1;
    b.link.Timer2Timer();
    EXPECT_TRUE(b.ui.on("Koord_check"));
    EXPECT_EQ(b.st.RadioDevices[0].Ch_Count, 1);
}

TEST(DeviceLink, AReopenedModuleThatFailsOrHasNoKindKeepsNothingOfItsPredecessor)
{
    LinkBench b;
    b.sendrix.addModule("SRXA0001");
    b.sendrix.addModule("SRXB0001");
    b.link.Timer2Timer();
    ASSERT_EQ(b.st.RadioDevices[1].Typ, 'B');

    // Module 1 now fails to open, and a third module with an unknown kind appears.
    b.sendrix.modules[1].openResult = 1;
    b.sendrix.addModule("SRXZ0001");
    // Stale values are planted in slot 2 to show that the reopening overwrites them.
    b.st.RadioDevices[2].Typ = 'A';  // left from an earlier session
    b.st.RadioDevices[2].SN = QStringLiteral("SRXA9999");
    b.link.Timer2Timer();

    EXPECT_FALSE(b.st.RadioDevices[1].Open);
    EXPECT_FALSE(b.st.RadioDevices[1].Online);
    EXPECT_EQ(b.st.RadioDevices[1].Typ, 0);
    EXPECT_TRUE(b.st.RadioDevices[1].SN.isEmpty());
    EXPECT_TRUE(b.st.RadioDevices[2].Open);
    EXPECT_EQ(b.st.RadioDevices[2].Typ, 0);
    EXPECT_EQ(b.st.RadioDevices[2].SN, QStringLiteral("SRXZ0001"));
    // With no working 'B' module left, Dovrana_XY and LMDGroupBox2 go off, while the 'A' module
    // keeps Sitzsystem_XY on.
    EXPECT_FALSE(b.ui.on("Dovrana_XY"));
    EXPECT_FALSE(b.ui.on("LMDGroupBox2"));
    EXPECT_TRUE(b.ui.on("Sitzsystem_XY"));
    // Every module of the first opening was closed first.
    EXPECT_TRUE(b.sendrix.calls.contains("CloseDevice(0)"));
    EXPECT_TRUE(b.sendrix.calls.contains("CloseDevice(1)"));
    // The module that failed to open is not asked for its channels.
    EXPECT_FALSE(b.sendrix.calls.mid(b.sendrix.calls.lastIndexOf("OpenDevice(2)")).contains("GetChannels(1)"));
}

TEST(DeviceLink, AModuleThatIsGoneIsNeitherOpenNorOnline)
{
    LinkBench b;
    b.sendrix.addModule("SRXB0001");
    b.sendrix.addModule("SRXA0002");
    b.link.Timer2Timer();
    ASSERT_TRUE(b.st.RadioDevices[1].Online);
    ASSERT_TRUE(b.ui.on("Koord_check"));

    // Dropping the count to one leaves slot 1 without a module, so that slot is cleared.
    b.sendrix.deviceCount = 1;  // the seat module is unplugged
    b.link.Timer2Timer();
    EXPECT_EQ(b.st.RadioDeviceCount, 1);
    EXPECT_FALSE(b.st.RadioDevices[1].Open);
    EXPECT_FALSE(b.st.RadioDevices[1].Online);
    EXPECT_EQ(b.st.RadioDevices[1].Typ, 0);
    EXPECT_FALSE(b.ui.on("Sitzsystem_XY"));
    EXPECT_FALSE(b.ui.on("Koord_check"));
    EXPECT_TRUE(b.ui.on("Dovrana_XY"));
}

TEST(DeviceLink, OnlyTheFirstFourOfMoreModulesAreUsed)
{
    LinkBench b;
    for (int i = 0; i < 6; ++i)
        b.sendrix.addModule("SRXA000" + QByteArray::number(i));
    b.link.Timer2Timer();
    // All six modules are counted, but only indices 0 to 3 are opened or queried.
    EXPECT_EQ(b.st.RadioDeviceCount, 6);
    EXPECT_FALSE(b.sendrix.calls.contains("OpenDevice(4)"));
    EXPECT_FALSE(b.sendrix.calls.contains("GetChannels(5)"));
    EXPECT_TRUE(b.sendrix.calls.contains("GetChannels(3)"));

    // A seventh module: all are closed and reopened, still only four.
    b.sendrix.addModule("SRXB0007");
    b.sendrix.calls.clear();
    b.link.Timer2Timer();
    // The changed count makes the tick close each of the four open modules exactly once before
    // reopening.
    EXPECT_EQ(b.sendrix.calls.count("CloseDevice(3)"), 1);
    EXPECT_FALSE(b.sendrix.calls.contains("CloseDevice(4)"));
    EXPECT_FALSE(b.sendrix.calls.contains("OpenDevice(6)"));
    EXPECT_EQ(b.link.LastRadioCount(), 7);
}

TEST(DeviceLink, PlatformSelectionBeyondTheSensorsPresentIsCleared)
{
    struct Case {
        std::int32_t kind;
        std::uint8_t active;
        std::uint8_t expected;
    } cases[] = {{100, 0x03, 0}, {100, 0x01, 0x01}, {105, 0x0F, 0}, {150, 0x03, 0x03}, {0, 0x03, 0x03}};
    for (const Case& c : cases) {
        LinkBench b;
        ScriptStation(b.kabrix, 0, 1);
        b.st.MeasurementType = c.kind;
        b.st.ActiveChannels = c.active;
        b.link.Timer2Timer();
        EXPECT_EQ(b.st.ActiveChannels, c.expected) << c.kind << " " << int(c.active);
        // SelectedSensorCount follows the mask as given, even in the cases where the mask itself
        // is cleared.
        EXPECT_EQ(b.st.SelectedSensorCount, __builtin_popcount(c.active));
    }
}

TEST(DeviceLink, ExitResetsTheBaudRateAndClosesAnOpenStation)
{
    LinkBench b;
    b.link.CloseAtExit();
    // With nothing open, exit sends no call at all.
    EXPECT_TRUE(b.kabrix.calls.isEmpty());
    ScriptStation(b.kabrix, 0, 1);
    b.link.OpenDev();
    b.kabrix.calls.clear();
    b.link.CloseAtExit();
    // An open station has its baud rate set back to index 0 before it is closed.
    EXPECT_EQ(b.kabrix.calls, (QStringList{"SetBaudRate(0,0)", "CloseDevice(0)"}));
}
