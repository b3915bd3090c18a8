// The measurement launch actions: type code, emptied stream slots, prepared
// window and sensor mask for 0 to 4 sensors at the USB base station.
#include <gtest/gtest.h>

#include <array>

#include "actions_fixture.h"

namespace {

using t6test::ActionsFixture;

// One row per launch action gives its window kind, the MeasurementType it sets, and whether it
// sets the patient label, disables the overlay box and zeroes the quadrant counters.
struct LaunchCase {
    const char* action;
    const char* window;
    int type;
    int lastSlot;  // slots 0..lastSlot are emptied, the rest kept
    bool label;
    bool box;
    bool counters;
    std::array<int, 5> maskFrom0;  // ActiveChannels afterwards for n = 0..4, starting from 0
    std::array<int, 5> maskFrom5;  // the same, starting from 5
};

// In the mask columns, n = 0 keeps the starting mask everywhere. Stavolin_4fach from 0 sets one
// low bit per sensor (n=3 gives 7), and Stavolin_2fach caps at 3. Dovrana_2fach gives 1 for any n
// ≥ 1, even from 5, and the other rows keep the starting mask.
const LaunchCase kCases[] = {
    {"Stavolin_XY", "TForm5", 100, 20, true, false, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Stavolin_XtYt", "TForm9", 101, 1, true, true, false, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Stavolin_StandSchrittMessung", "TSSMForm", 102, 20, false, false, false, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Stavolin_StavoKybernetikTest", "TForm11", 103, 20, false, false, false, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Stavolin_2fach", "TFormStavo2", 104, 0, false, true, false, {0, 1, 3, 3, 3}, {5, 5, 5, 5, 5}},
    {"Stavolin_4fach", "TFormStavo4", 105, 0, false, true, false, {0, 1, 3, 7, 15}, {5, 1, 3, 7, 15}},
    {"Dovrana_XY", "TDovraXYForm", 120, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Dovrana_XtYt", "TDovraXtYtForm", 121, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Dovrana_2fach", "TDovra2fachForm", 122, 0, false, true, false, {0, 1, 1, 1, 1}, {5, 1, 1, 1, 1}},
    {"Sitzsystem_XY", "TStuhlXYForm", 150, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Sitzsystem_XtYt", "TStuhlXtYtForm", 151, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Sitzsystem_seitlich", "TStuhlSeitlichForm", 152, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Sitzsystem_Kreise", "TStuhlKreiseForm", 153, 1, true, true, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
    {"Sitztacho", "TSitztachometerForm", 154, 1, true, false, true, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}},
};

// Slots are filled with 40 and 8 bytes and the counters with nonzero values. An emptied slot then
// shows as size 0, and zeroed counters differ from {3, 4, 5, 6}.
void FillStreams(t6::AcquisitionState& s)
{
    for (int i = 0; i < t6::kStreamSlots; ++i) {
        s.DataStreams[size_t(i)].assign(QByteArray(40, char(i + 1)));
        s.HeaderStreams[size_t(i)].assign(QByteArray(8, char(i + 1)));
    }
    s.QuadrantCounters = {3, 4, 5, 6};
}

TEST(LaunchActions, TypeSlotsPreparationAndMaskForZeroToFourSensors)
{
    for (const LaunchCase& c : kCases) {
        // Every action runs for two starting masks and 0 to 4 sensors, each time on a fresh
        // fixture, so each run starts from the same state.
        for (int startMask : {0, 5}) {
            for (int n = 0; n <= 4; ++n) {
                SCOPED_TRACE(testing::Message() << c.action << " n=" << n << " mask before=" << startMask);
                ActionsFixture f;
                auto& windows = f.RegisterAll({c.window});
                FillStreams(f.state);
                // Wired sensors come first, radio sensors follow: n is their sum.
                f.state.WiredSensorCount = std::uint8_t(n / 2);
                f.state.RadioSensorCount = std::uint8_t(n - n / 2);
                f.state.ActiveChannels = std::uint8_t(startMask);
                // 200 is not the type of any action here, so a launch that failed to set its type
                // would show.
                f.state.MeasurementType = 200;

                ASSERT_TRUE(f.actions->Execute(c.action));

                EXPECT_EQ(f.state.MeasurementType, c.type);
                for (int i = 0; i < t6::kStreamSlots; ++i) {
                    const bool emptied = i <= c.lastSlot;
                    EXPECT_EQ(f.state.DataStreams[size_t(i)].size(), emptied ? 0 : 40) << "data slot " << i;
                    EXPECT_EQ(f.state.HeaderStreams[size_t(i)].size(), emptied ? 0 : 8) << "header slot " << i;
                }
                const std::array<int, 4> counters = c.counters ? std::array<int, 4>{0, 0, 0, 0}
                                                               : std::array<int, 4>{3, 4, 5, 6};
                EXPECT_EQ(f.state.QuadrantCounters, counters);
                const auto& w = windows[c.window];
                EXPECT_EQ(w.shown, 1);
                // The label keeps "(unchanged)" unless the action copies the host's patient name
                // into it.
                EXPECT_EQ(w.label, c.label ? QStringLiteral("Erika Muster") : QStringLiteral("(unchanged)"));
                EXPECT_EQ(w.boxDisabled, c.box);
                const int expected = startMask == 0 ? c.maskFrom0[size_t(n)] : c.maskFrom5[size_t(n)];
                EXPECT_EQ(int(f.state.ActiveChannels), expected);
            }
        }
    }
}

TEST(LaunchActions, MoreThanFourSensorsSelectAllFourSlots)
{
    // The station's counts are bytes from outside: a sum above 4 must not
    // build a mask beyond the four sensor slots.
    EXPECT_EQ(t6::LaunchChannelMask(t6::ChannelMaskRule::FourPlot, 0, 6), 15);
    // 510 is the largest sum of two byte counts (255 + 255). The mask still tops out at all four
    // slots, 15.
    EXPECT_EQ(t6::LaunchChannelMask(t6::ChannelMaskRule::FourPlot, 0, 510), 15);
    EXPECT_EQ(t6::LaunchChannelMask(t6::ChannelMaskRule::TwoPlot, 0, 9), 3);
    // Trainer2 replaces the starting mask 2 with 1, matching Dovrana_2fach's row in the table.
    EXPECT_EQ(t6::LaunchChannelMask(t6::ChannelMaskRule::Trainer2, 2, 9), 1);
}

TEST(LaunchActions, UnregisteredWindowLeavesTheActionDisabledAndTheStateAlone)
{
    ActionsFixture f;
    FillStreams(f.state);
    // A preset type of 103 and the filled streams show that a refused launch leaves both
    // untouched.
    f.state.MeasurementType = 103;
    EXPECT_FALSE(f.actions->IsEnabled("Stavolin_XY"));
    EXPECT_FALSE(f.actions->Execute("Stavolin_XY"));
    EXPECT_EQ(f.state.MeasurementType, 103);
    EXPECT_EQ(f.state.DataStreams[0].size(), 40);

    QStringList changed;
    // actionChanged is recorded so the test can check that registering a window announces the
    // action that uses it.
    QObject::connect(f.actions.get(), &t6::MainActions::actionChanged,
                     [&changed](const QString& name) { changed << name; });
    f.RegisterAll({"TForm5"});
    EXPECT_TRUE(changed.contains("Stavolin_XY"));
    EXPECT_TRUE(f.actions->IsEnabled("Stavolin_XY"));
    // Unregistering the window disables the action again.
    f.actions->Windows().Unregister("TForm5");
    EXPECT_FALSE(f.actions->IsEnabled("Stavolin_XY"));
}

TEST(LaunchActions, DeviceLinkSwitchesTheSeatAndTrainerActions)
{
    ActionsFixture f;
    f.RegisterAll({"TStuhlXYForm"});
    EXPECT_TRUE(f.actions->IsEnabled("Sitzsystem_XY"));
    // The device switch turns the action off even though its window is registered. The refused
    // launch shows nothing and does not set type 150.
    f.actions->SetDeviceEnabled("Sitzsystem_XY", false);
    EXPECT_FALSE(f.actions->IsEnabled("Sitzsystem_XY"));
    EXPECT_FALSE(f.actions->Execute("Sitzsystem_XY"));
    EXPECT_EQ(f.windows["TStuhlXYForm"].shown, 0);
    EXPECT_NE(f.state.MeasurementType, 150);
    // Registering another window keeps the device link's switch.
    f.RegisterAll({"TForm5"});
    EXPECT_FALSE(f.actions->IsEnabled("Sitzsystem_XY"));
    f.actions->SetDeviceEnabled("Sitzsystem_XY", true);
    EXPECT_TRUE(f.actions->Execute("Sitzsystem_XY"));
    // Buttons without an action (hidden trainer buttons) are ignored.
    f.actions->SetDeviceEnabled("Dovrana_LinksRechts", false);
    // An unknown name is reported as disabled.
    EXPECT_FALSE(f.actions->IsEnabled("Dovrana_LinksRechts"));
}

// The coordination check: start dialog only with sensors at the base station.
TEST(CoordinationCheck, StartDialogAndCheckWindowByChoice)
{
    // dialogChoosesSeatAlone makes the dialog clear CoordinationWithPlatform while it is shown.
    // The other fields give the expected show counts and the final platform flag.
    struct Case {
        const char* what;
        int sensors;
        int dialogResult;
        bool dialogChoosesSeatAlone;
        int dialogShown;
        int checkShown;
        bool withPlatform;
    };
    // Result 1 always leads to the check window. Result 2 skips it only while the platform is
    // still chosen, as in the third and fourth rows.
    const Case cases[] = {
        {"no sensor: no dialog, check at once", 0, 1, false, 0, 1, false},
        {"sensors, started with platform", 2, 1, false, 1, 1, true},
        {"sensors, closed with platform chosen", 1, 2, false, 1, 0, true},
        {"sensors, seat alone chosen then closed", 1, 2, true, 1, 1, false},
        {"sensors, seat alone and started", 3, 1, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionsFixture f;
        auto& w = f.RegisterAll({"TKoord_Auswahl_Form", "TForm12"});
        f.state.WiredSensorCount = std::uint8_t(c.sensors);
        // The flag is seeded with the opposite of what the action sets first (false without
        // sensors, true with them), so the end value proves the action wrote it.
        f.state.CoordinationWithPlatform = c.sensors == 0;  // the action sets it first
        w["TKoord_Auswahl_Form"].result = c.dialogResult;
        if (c.dialogChoosesSeatAlone)
            w["TKoord_Auswahl_Form"].onShow = [&f] { f.state.CoordinationWithPlatform = false; };
        // The flag starts opposite to the expectation, so it matches only if the check window
        // recorded the flag while shown.
        bool platformWhenChecked = !c.withPlatform;
        w["TForm12"].onShow = [&] { platformWhenChecked = f.state.CoordinationWithPlatform; };

        ASSERT_TRUE(f.actions->Execute("Koord_check"));
        EXPECT_EQ(w["TKoord_Auswahl_Form"].shown, c.dialogShown);
        EXPECT_EQ(w["TForm12"].shown, c.checkShown);
        if (c.checkShown) {
            EXPECT_EQ(platformWhenChecked, c.withPlatform);
        }
        EXPECT_EQ(f.state.CoordinationWithPlatform, c.withPlatform);
    }
}

TEST(CoordinationCheck, NeedsBothWindows)
{
    ActionsFixture f;
    // Koord_check is enabled only after both the dialog and the check window are registered.
    f.RegisterAll({"TForm12"});
    EXPECT_FALSE(f.actions->IsEnabled("Koord_check"));
    f.RegisterAll({"TKoord_Auswahl_Form"});
    EXPECT_TRUE(f.actions->IsEnabled("Koord_check"));
}

}  // namespace
