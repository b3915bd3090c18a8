// The sensor settings dialog on a state filled by the real device link from
// the scripted device libraries: slots for 0..4 wired and radio sensors and
// for radio modules, the axis set-up saved into SensorConfig, and the
// switch-off of a radio sensor.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "core/dialogs/sensor_slots.h"
#include "core/dialogs/tsensorsettings.h"
#include "dialogs_fixture.h"
#include "ui_tsensorsettings.h"

using namespace t6;

namespace {

const QColor kGreen(127, 194, 71);
const QColor kIdleGrey(160, 160, 164);

QColor TextColor(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
QColor PanelColor(const QWidget* w) { return w->property("panelColor").value<QColor>(); }

class SensorDialog : public ::testing::Test {
protected:
    t6test::DeviceBench bench;
    AcquisitionState& state = *bench.state;
    std::unique_ptr<TSensorSettings> dialog;

    void SetUp() override { dialog = std::make_unique<TSensorSettings>(state, bench.sendrix); }

    // The window's kind, one supervision tick, then the dialog as a window
    // opens it: its place names filled, shown.
    void Open(int type, const QStringList& places = {"STAVOLIN"})
    {
        state.MeasurementType = type;
        bench.Supervise();
        dialog->SetPlaceItems(places);
        dialog->hide();  // a window shows the dialog afresh each time
        dialog->show();
    }
    TSensorSettings::SlotControls C(int slot) { return dialog->Slot(slot); }
    int Icon(int slot) { return C(slot).icon->property("pictureIndex").toInt(); }
    bool OffShown(int slot) { return !C(slot).offPanel->isHidden(); }
    void ExpectEmpty(int slot)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Icon(slot), 47);
        EXPECT_TRUE(C(slot).serial->text().isEmpty());
        EXPECT_TRUE(C(slot).serialCaption->isHidden());
        EXPECT_FALSE(OffShown(slot));
        EXPECT_FALSE(C(slot).status->isHidden());
        EXPECT_EQ(C(slot).status->text(), QStringLiteral("kein Sensor angeschlossen"));
        EXPECT_EQ(TextColor(C(slot).status), QColor(128, 128, 128));
    }
};

TEST_F(SensorDialog, FormAsDesigned)
{
    EXPECT_EQ(dialog->objectName(), "TSensorSettings");
    EXPECT_EQ(dialog->windowTitle(), "Sensoreigenschaften");
    for (int n = 1; n <= 12; ++n)
        EXPECT_NE(dialog->findChild<QComboBox*>(QStringLiteral("LMDComboBox%1").arg(n)), nullptr) << n;
    for (int n = 1; n <= 8; ++n) {
        EXPECT_NE(dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n)), nullptr) << n;
        EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("Sensor%1").arg(n)), nullptr) << n;
        EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("SN%1").arg(n)), nullptr) << n;
        EXPECT_NE(dialog->findChild<QFrame*>(QStringLiteral("VistaPanel%1").arg(n)), nullptr) << n;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(C(i).off->property("Tag").toInt(), 1 << i);
        EXPECT_EQ(C(i).off->text(), "Ausschalten");
        EXPECT_EQ(C(i).xList->itemText(2), "Z-Achse");
        EXPECT_EQ(C(i).invertY->text(), "Invertiert");
        EXPECT_EQ(C(i).serialCaption->text(), "Seriennummer:");
    }
    EXPECT_EQ(dialog->ui().GlassButton9->text(), "Einstellungen speichern");
    EXPECT_EQ(dialog->ui().GlassButton10->text(), "Abbrechen");
}

// Platform kinds: wired sensors first, radio sensors after them, the rest
// empty; from no sensor up to four.
TEST_F(SensorDialog, PlatformSlotsByWiredAndRadioCounts)
{
    struct Case {
        int wired, radio;
        const char* kinds;  // per slot: w wired, r radio, - empty
    };
    const Case cases[] = {{0, 0, "----"}, {1, 0, "w---"}, {1, 1, "wr--"}, {0, 2, "rr--"}, {2, 2, "wwrr"},
                          {4, 0, "wwww"}, {0, 4, "rrrr"}, {3, 1, "wwwr"}, {1, 2, "wrr-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wired << " wired, " << c.radio << " radio");
        t6test::DeviceBench b;
        b.Station(c.wired, c.radio, {200, 84, 85, 10});
        b.state->MeasurementType = 100;
        b.Supervise();
        TSensorSettings d(*b.state, b.sendrix);
        d.show();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const auto s = d.Slot(i);
            const int icon = s.icon->property("pictureIndex").toInt();
            if (c.kinds[i] == 'w') {
                EXPECT_EQ(s.serial->text(), QStringLiteral("SN: W%1SERIAL").arg(i + 1));
                EXPECT_EQ(icon, 48);
                EXPECT_TRUE(s.offPanel->isHidden());
                EXPECT_FALSE(s.serialCaption->isHidden());
            } else if (c.kinds[i] == 'r') {
                const int k = i - c.wired;
                EXPECT_EQ(s.serial->text(), QStringLiteral("SN: R%1HINT").arg(k + 1));
                const int icons[4] = {49, 50, 49, 50};  // battery 200, 84, 85, 10
                EXPECT_EQ(icon, icons[k]);
                EXPECT_FALSE(s.offPanel->isHidden());
            } else {
                EXPECT_EQ(icon, 47);
                EXPECT_EQ(s.status->text(), QStringLiteral("kein Sensor angeschlossen"));
                EXPECT_TRUE(s.offPanel->isHidden());
            }
        }
    }
}

TEST_F(SensorDialog, SelectionColoursAndEmptySlotOverride)
{
    bench.Station(2, 0);
    state.ActiveChannels = 2 | 8;  // sensor 2 present, sensor 4 beyond the present ones
    Open(100);

    EXPECT_EQ(TextColor(C(1).name), kGreen);
    EXPECT_EQ(TextColor(C(1).status), kGreen);
    EXPECT_EQ(C(1).status->text(), QStringLiteral("für Messung ausgewählt"));
    EXPECT_FALSE(C(1).status->isHidden());
    EXPECT_EQ(PanelColor(C(1).panel), kGreen);

    EXPECT_EQ(TextColor(C(0).name), QColor(Qt::black));
    EXPECT_TRUE(C(0).status->isHidden());
    EXPECT_EQ(PanelColor(C(0).panel), kIdleGrey);

    ExpectEmpty(3);  // selected but empty: the empty texts win
    EXPECT_EQ(PanelColor(C(3).panel), kGreen);
    ExpectEmpty(2);
    EXPECT_EQ(PanelColor(C(2).panel), kIdleGrey);
}

TEST_F(SensorDialog, SeatKindsListOnlineSeatModules)
{
    bench.Module('B', "TRAINER1");
    bench.Module('A', "SEAT0001", 1, 200);
    bench.Module('A', "SEAT0002", 0);  // offline
    bench.Module('A', "SEAT0003", 1, 84);
    for (int type : {150, 154}) {
        SCOPED_TRACE(type);
        Open(type, {"SITZSYSTEM"});
        EXPECT_EQ(C(0).serial->text(), "SN: SEAT0001");
        EXPECT_EQ(Icon(0), 49);
        EXPECT_TRUE(OffShown(0));
        EXPECT_EQ(C(1).serial->text(), "SN: SEAT0003");
        EXPECT_EQ(Icon(1), 50);
        ExpectEmpty(2);
        ExpectEmpty(3);
    }
}

TEST_F(SensorDialog, TwoSensorKindGivesEachTrainerTwoSlots)
{
    bench.Module('B', "TRAINER1", 2);
    Open(122, {"Hand", "DOVRANA"});
    EXPECT_EQ(C(0).serial->text(), "SN: TRAINER1");
    EXPECT_EQ(C(1).serial->text(), "SN: TRAINER1");
    ExpectEmpty(2);
    ExpectEmpty(3);
    Open(120);
    EXPECT_EQ(C(0).serial->text(), "SN: TRAINER1");
    ExpectEmpty(1);
}

TEST_F(SensorDialog, OtherKindsAndModulesBeyondTheCountAreEmpty)
{
    bench.Station(2, 1);
    bench.Module('A', "SEAT0001");
    Open(200);
    for (int i = 0; i < 4; ++i)
        ExpectEmpty(i);
    // A module the library no longer reports is not listed.
    bench.sendrix.deviceCount = 0;
    Open(150);
    ExpectEmpty(0);
}

// The lists show the stored axis set-up; "Einstellungen speichern" writes the
// controls back, ZSource and Spare keep their bytes.
TEST_F(SensorDialog, AxisSetupSavedIntoSensorConfig)
{
    bench.Station(4, 0);
    state.SensorConfig[0] = AxisEntry{1, 0, 7, 1, 0, 9, 1};
    state.SensorConfig[1] = AxisEntry{2, 2, 2, 0, 1, 0, 0};
    Open(105, {"STAVOLIN", "Sensor2", "Sensor3", "Sensor4"});

    EXPECT_EQ(C(0).xList->currentIndex(), 1);
    EXPECT_EQ(C(0).yList->currentIndex(), 0);
    EXPECT_TRUE(C(0).invertX->isChecked());
    EXPECT_FALSE(C(0).invertY->isChecked());
    EXPECT_EQ(C(0).place->currentIndex(), 1);
    EXPECT_EQ(C(1).xList->currentIndex(), 2);
    EXPECT_TRUE(C(1).invertY->isChecked());

    C(0).xList->setCurrentIndex(2);
    C(0).invertX->setChecked(false);
    C(0).invertY->setChecked(true);
    C(0).place->setCurrentIndex(3);
    C(3).yList->setCurrentIndex(2);
    dialog->ui().GlassButton9->click();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(state.SensorConfig[0], (AxisEntry{2, 0, 7, 0, 1, 9, 3}));
    EXPECT_EQ(state.SensorConfig[1], (AxisEntry{2, 2, 2, 0, 1, 0, 0}));
    EXPECT_EQ(state.SensorConfig[3], (AxisEntry{0, 2, 0, 0, 0, 0, 0}));
}

TEST_F(SensorDialog, CancelLeavesSensorConfig)
{
    state.SensorConfig[2] = AxisEntry{0, 1, 2, 0, 0, 0, 1};
    const AxisConfig before = state.SensorConfig;
    Open(104, {"STAVOLIN", "Oberkörper"});
    C(2).xList->setCurrentIndex(2);
    C(2).place->setCurrentIndex(0);
    C(2).invertX->setChecked(true);
    dialog->ui().GlassButton10->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(state.SensorConfig, before);
    dialog->show();  // the next show displays the stored set-up again
    EXPECT_EQ(C(2).xList->currentIndex(), 0);
    EXPECT_EQ(C(2).place->currentIndex(), 1);
}

// A source beyond the three axes shows no item and is stored as 255 (maps
// nothing); a Slot beyond the window's places is held to the last place.
TEST_F(SensorDialog, OutOfRangeBytes)
{
    state.SensorConfig[0] = AxisEntry{3, 200, 0, 0, 0, 0, 7};
    state.SensorConfig[1] = AxisEntry{0, 1, 0, 0, 0, 0, 255};
    state.SensorConfig[2] = AxisEntry{0, 1, 0, 0, 0, 0, 1};
    Open(104, {"STAVOLIN", "Oberkörper"});
    EXPECT_EQ(C(0).xList->currentIndex(), -1);
    EXPECT_EQ(C(0).yList->currentIndex(), -1);
    EXPECT_EQ(C(0).place->currentIndex(), 1);
    EXPECT_EQ(C(1).place->currentIndex(), 1);
    dialog->ui().GlassButton9->click();
    EXPECT_EQ(state.SensorConfig[0].XSource, 255);
    EXPECT_EQ(state.SensorConfig[0].YSource, 255);
    EXPECT_EQ(state.SensorConfig[0].Slot, 1);
    EXPECT_EQ(state.SensorConfig[1].Slot, 1);
    EXPECT_EQ(state.SensorConfig[2].Slot, 1);
}

TEST(SensorSlots, SlotHeldToPlaces)
{
    struct Case {
        std::uint8_t stored;
        int placeIndex, placeCount;
        std::uint8_t saved;
    };
    const Case cases[] = {
        {0, 0, 1, 0},   {3, 2, 4, 2},  {7, -1, 2, 1},  {255, -1, 4, 3},  // chosen, or held to the list
        {2, -1, 0, 2},  {9, -1, 0, 3}, {0, -1, 0, 0},                     // no places: held to 0..3
    };
    for (const Case& c : cases) {
        AxisEntry e{0, 1, 0, 0, 0, 0, c.stored};
        ApplyAxisChoice(e, AxisChoice{0, 1, false, false, c.placeIndex, c.placeCount});
        EXPECT_EQ(e.Slot, c.saved) << int(c.stored) << " " << c.placeIndex << " " << c.placeCount;
    }
    EXPECT_EQ(PlaceIndexForSlot(5, 4), 3);
    EXPECT_EQ(PlaceIndexForSlot(1, 4), 1);
    EXPECT_EQ(PlaceIndexForSlot(1, 0), -1);
}

// "Ausschalten" on slot 2 with one wired sensor switches off radio sensor 0
// through the radio-module library, and closes without saving.
TEST_F(SensorDialog, SwitchOffRadioSensorOfTheStation)
{
    bench.Station(1, 1);
    bench.Module('D', "CYBER001");
    Open(103);
    ASSERT_TRUE(OffShown(1));
    C(1).xList->setCurrentIndex(2);
    const AxisConfig before = state.SensorConfig;
    bench.sendrix.calls.clear();
    C(1).off->click();
    EXPECT_EQ(bench.sendrix.calls, QStringList{"SlaveGotoSleep(0,0)"});
    EXPECT_EQ(bench.sendrix.modules[0].sleptSensors, std::vector<int>{0});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.SensorConfig, before);
}

// The slot's sensor as shown: the supervision tick may change the counts
// while the dialog is open.
TEST_F(SensorDialog, SwitchOffUsesTheShownSensor)
{
    bench.Station(1, 2);
    bench.Module('D', "CYBER001");
    Open(100);
    state.WiredSensorCount = 0;
    state.RadioSensorCount = 3;
    bench.sendrix.calls.clear();
    C(2).off->click();
    EXPECT_EQ(bench.sendrix.calls, QStringList{"SlaveGotoSleep(0,1)"});
}

// Seat and trainer slots show modules: the button switches off the module
// the slot shows, never a sensor number below 0 while a base station with
// wired sensors is open.
TEST_F(SensorDialog, SwitchOffModuleOfTheSlot)
{
    bench.Station(2, 0);
    bench.Module('B', "TRAINER1", 2);
    bench.Module('A', "SEAT0001");
    bench.Module('A', "SEAT0002");
    Open(150);
    bench.sendrix.calls.clear();
    C(1).off->click();
    EXPECT_EQ(bench.sendrix.calls, QStringList{"SlaveGotoSleep(2,0)"});
    EXPECT_EQ(bench.sendrix.modules[2].sleptSensors, std::vector<int>{0});

    Open(122);
    bench.sendrix.calls.clear();
    C(1).off->click();
    EXPECT_EQ(bench.sendrix.calls, QStringList{"SlaveGotoSleep(0,1)"});
}

TEST(SensorSlots, NoSwitchOffForWiredOrEmptySlots)
{
    ScriptedSendrix sendrix;
    SensorSlotView wired;
    wired.kind = SensorSlotKind::Wired;
    EXPECT_FALSE(SwitchOffSensor(sendrix, wired));
    EXPECT_FALSE(SwitchOffSensor(sendrix, SensorSlotView{}));
    EXPECT_TRUE(sendrix.calls.isEmpty());
}

TEST_F(SensorDialog, SerialShownUpToTheFirstZeroCharacter)
{
    bench.Station(1, 0);
    bench.kabrix.station.report.tables[2][0] = t6test::Text8("AB");
    Open(100);
    EXPECT_EQ(C(0).serial->text(), "SN: AB");
}

TEST_F(SensorDialog, LanguageSwitchKeepsShownState)
{
    bench.Station(1, 0);
    state.ActiveChannels = 1;
    Open(100);
    QTranslator en;
    ASSERT_TRUE(en.load(QStringLiteral(T6_BINARY_DIR "/bin/translations/tremora6_en.qm")));
    QApplication::installTranslator(&en);
    QApplication::processEvents();
    EXPECT_EQ(C(0).status->text(), "selected for measurement");
    EXPECT_EQ(C(1).status->text(), "no sensor connected");
    EXPECT_EQ(C(0).serial->text(), "SN: W1SERIAL");
    EXPECT_EQ(dialog->ui().GlassButton10->text(), "Cancel");
    QApplication::removeTranslator(&en);
    QApplication::processEvents();
    EXPECT_EQ(C(1).status->text(), QStringLiteral("kein Sensor angeschlossen"));
}

}  // namespace
