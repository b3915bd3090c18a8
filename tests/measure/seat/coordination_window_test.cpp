// The coordination check end to end on the offscreen platform: the check
// window runs the real lateral, circles and seat XY windows (and the
// platform XY window) through the exercise runner, each exercise window
// counts down, records a scripted trial from the simulator and closes; the
// check shows the points and the total, stores the 20-byte record in a real
// embedded database and prints the page.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/device_timers.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/tform5.h"
#include "measure/seat/coordination_window.h"
#include "measure/seat/seat_window.h"
#include "measurement_services.h"
#include "null_main_ui.h"
#include "platform/common/rounding.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_seat_window.h"
#include "ui_tform12.h"
#include "ui_tform5.h"
#include "ui_tkoord_auswahl_form.h"
#include "platform/common/child_process.h"

using namespace t6;

namespace {

class CoordinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into PATIENTEN (COUNTER, NAME, VORNAME, NUMMER) values (5, 'Muster', 'Erika', 'P-5');
                commit;)")));
        dm.Patienten.setSql(QStringLiteral("select * from PATIENTEN where COUNTER = 5"));
        dm.Patienten.open();

        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 1;
        s.SamplerateIndex = 4; // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        for (std::int32_t type : { 150, 152, 153 }) {
            SeatDuration(s, type) = 2;
            SeatZoom(s, type) = 4;
        }
        s.StavlinXYSettings.messdauer = 2;
        s.StavlinXYSettings.messtyp = 0;
        st.SampleRateHz[0] = 50;
        st.CurrentPatient = 5;
        st.TempDir = tmp.path() + QStringLiteral("/Kessmar/");
        st.Labels.RatingTexts = { "sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungenügend" };
        kabrix.deviceCount = 0;
        kabrix.countRepeat = 0;
        sendrix.addModule("SRXA0001");

        t6test::WireTestServices(base, st, timers, store, dm, pictures);
        base.Station = &kabrix;
        base.Sounds = &sounds;
        seatServices.Base = base;
        seatServices.Radio = &sendrix;
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);

        lateral = std::make_unique<TStuhlSeitlichForm>(seatServices);
        circles = std::make_unique<TStuhlKreiseForm>(seatServices);
        seatXY = std::make_unique<TStuhlXYForm>(seatServices);
        form5 = std::make_unique<TForm5>(base);
        for (SeatWindow* w : std::initializer_list<SeatWindow*> { lateral.get(), circles.get(), seatXY.get() }) {
            windows.Register(w->Member().Type, w);
            w->resize(1020, 790);
        }
        windows.Register(100, form5.get());

        // The launch actions as the main window runs them.
        const auto execute = [this](const QString& action) {
            actions << action;
            if (!enabled.isEmpty() && !enabled.contains(action))
                return false; // the action is disabled
            if (action == "Stavolin_XY")
                OpenPlatformXY(*form5, st, QStringLiteral("Erika Muster"));
            else
                OpenSeatWindow(action == "Sitzsystem_seitlich" ? *lateral
                        : action == "Sitzsystem_Kreise"        ? static_cast<SeatWindow&>(*circles)
                                                               : *seatXY,
                    st, QStringLiteral("Erika Muster"));
            return true;
        };
        coordination.State = &st;
        coordination.Data = &dm;
        coordination.Pictures = &pictures;
        coordination.RunExercise
            = CoordinationRunner(st, execute, { lateral.get(), circles.get(), seatXY.get(), form5.get() });
        coordination.Patientname = [] { return QStringLiteral("Erika Muster"); };
        coordination.AfterSave = [this] { ++afterSaves; };
        coordination.OeffnePatient = [this] {
            ++pickerShown;
            st.CurrentPatient = pickerChoice;
        };
        coordination.PracticeFields = [] {
            return std::array<QString, 11> { "Praxis Sitz", "", "Weg", "1", "", "", "", "", "", "", "" };
        };
        check = std::make_unique<TForm12>(coordination);
    }
    void TearDown() override
    {
        check.reset();
        SetTickSource({});
    }

    // A sway of the seat module: three samples per block, one block per poll.
    void QueueSway(int blocks, double ax, double ay)
    {
        for (int b = 0; b < blocks; ++b) {
            std::vector<TXYZ> s;
            for (int i = 0; i < 3; ++i) {
                const double t = (sampleNo++) / 50.0;
                s.push_back(TXYZ { static_cast<std::int16_t>(std::lround(ax * std::sin(2 * 3.14159265 * t))),
                    static_cast<std::int16_t>(std::lround(ay * std::cos(2 * 3.14159265 * 0.7 * t))), 16384 });
            }
            sendrix.modules[0].queueBlocks({ MakeSampleBlock(0, 3, s, 180, 0xC4, 0) });
        }
    }
    void RunTicks()
    {
        for (int n = 0; timers.Timer1.isActive() && n < 400; ++n) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
        }
    }
    // What the exercise window does while the check waits in its modal
    // call: the countdown -3..0 starts the trial, the simulator delivers it,
    // the seat window closes itself at its end. `scoreShown` takes the
    // window's score label when its trial has ended.
    void DriveSeat(SeatWindow& w, double ax, double ay, QString* scoreShown)
    {
        QTimer::singleShot(0, [this, &w, ax, ay, scoreShown] {
            EXPECT_TRUE(w.isVisible());
            link->Timer2Timer(&timers.Timer2); // the window's sensor panel
            QueueSway(60, ax, ay);
            for (int i = 0; i < 3; ++i)
                w.Timer1Timer();
            RunTicks();
            *scoreShown = w.ui().LMDLabel11->text();
            EXPECT_FALSE(w.isVisible()) << "the seat window closes itself";
        });
    }
    // The platform window stays open after its trial: the therapist closes it.
    // The check's four steps in turn (lateral, circles, seat XY, platform),
    // each ended by the check's step timer; the scores shown land in `shown`.
    void RunAllFourSteps(QString (&shown)[4])
    {
        DriveSeat(*lateral, 900, 300, &shown[0]);
        check->Timer1Timer();
        DriveSeat(*circles, 1400, 1400, &shown[1]);
        check->Timer1Timer();
        DriveSeat(*seatXY, 500, 400, &shown[2]);
        check->Timer1Timer();
        DrivePlatform(&shown[3]);
        check->Timer1Timer();
    }

    void DrivePlatform(QString* scoreShown)
    {
        st.DEVOnline = true;
        kabrix.station.open = true;
        st.WiredSensorCount = 1;
        QTimer::singleShot(0, [this, scoreShown] {
            EXPECT_TRUE(form5->isVisible());
            for (int r = 0; r < 30; ++r) {
                SampleBlock b;
                b.bytes[5] = 5;
                for (int i = 0; i < 5; ++i) {
                    const double t = (sampleNo++) * 0.02;
                    b.setSample(i,
                        TXYZ { static_cast<std::int16_t>(2500 * std::sin(t * 5.0)),
                            static_cast<std::int16_t>(1500 * std::cos(t * 3.0)), 16384 });
                }
                kabrix.station.queueBlocks({ b });
            }
            // The countdown's seconds, with the supervision's.
            for (int i = 0; i < 3; ++i) {
                form5->Timer2Proc(&timers.Timer2);
                form5->Timer1Timer();
            }
            EXPECT_TRUE(timers.Timer1.isActive()) << "the platform trial started at 0";
            RunTicks();
            EXPECT_TRUE(form5->isVisible());
            *scoreShown = form5->ui().LMDLabel11->text();
            form5->close();
        });
    }
    // The row's DATEN as stored.
    QByteArray StoredDaten(int* count = nullptr)
    {
        if (count)
            *count = dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt();
        return dm.IBDatabase1.queryValue(QStringLiteral("select DATEN from MESSUNGEN where TYP = 200")).toByteArray();
    }

    std::uint32_t now = 100000;
    int sampleNo = 0;
    int afterSaves = 0;
    int pickerShown = 0;
    int pickerChoice = 0;
    QStringList actions;
    QStringList enabled; // empty: every action enabled
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    t6test::NullMainUi deviceUi;
    DeviceTimers timers;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    FakeSoundPlayer sounds;
    MeasurementServices base;
    SeatServices seatServices;
    std::unique_ptr<TStuhlSeitlichForm> lateral;
    std::unique_ptr<TStuhlKreiseForm> circles;
    std::unique_ptr<TStuhlXYForm> seatXY;
    std::unique_ptr<TForm5> form5;
    CoordinationServices coordination;
    std::unique_ptr<TForm12> check;
};

} // namespace

// With the platform: four exercises 10 s apart, each row's points as its
// window showed them (the platform's "85%" as 850), the rounded mean, and
// the stored 20-byte record read back.
TEST_F(CoordinationTest, AWholeCheckWithThePlatform)
{
    st.CoordinationWithPlatform = true;
    link->Timer2Timer(&timers.Timer2); // the seat module opened and online
    check->show();
    EXPECT_TRUE(st.CoordinationRunning);
    EXPECT_EQ(check->CoordinationStep, 1);
    EXPECT_EQ(check->Mode(), 136);
    EXPECT_TRUE(check->Timer1.isActive());
    EXPECT_EQ(check->Timer1.interval(), 10000);
    EXPECT_FALSE(check->ui().rkGlassButton3->isVisible());
    EXPECT_EQ(check->ui().Label7->text(), "Warten...");

    QString shown[4];
    DriveSeat(*lateral, 900, 300, &shown[0]);
    check->Timer1Timer();
    EXPECT_EQ(check->CoordinationStep, 2);
    EXPECT_EQ(check->Mode(), 200);
    EXPECT_TRUE(check->Timer1.isActive());
    EXPECT_EQ(check->ui().Label8->text(), shown[0]);
    EXPECT_TRUE(check->ui().Label8->isVisible());
    EXPECT_EQ(check->ui().Label10->text(), "Warten...");

    DriveSeat(*circles, 1400, 1400, &shown[1]);
    check->Timer1Timer();
    DriveSeat(*seatXY, 500, 400, &shown[2]);
    check->Timer1Timer();
    EXPECT_EQ(check->CoordinationStep, 4);
    EXPECT_EQ(check->Mode(), 248);
    EXPECT_TRUE(check->ui().Label5->isVisible());

    DrivePlatform(&shown[3]);
    check->Timer1Timer();
    EXPECT_EQ(check->CoordinationStep, 5);
    EXPECT_EQ(check->Mode(), 247);
    EXPECT_FALSE(check->Timer1.isActive());
    EXPECT_EQ(actions, (QStringList { "Sitzsystem_seitlich", "Sitzsystem_Kreise", "Sitzsystem_XY", "Stavolin_XY" }));
    EXPECT_TRUE(st.CoordinationRunning);

    ASSERT_TRUE(shown[3].endsWith('%')) << shown[3].toStdString();
    const int platformPoints = shown[3].chopped(1).toInt() * 10;
    const std::array<int, 4> points { shown[0].toInt(), shown[1].toInt(), shown[2].toInt(), platformPoints };
    EXPECT_EQ(check->ui().Label8->text(), shown[0]);
    EXPECT_EQ(check->ui().Label11->text(), shown[1]);
    EXPECT_EQ(check->ui().Label14->text(), shown[2]);
    EXPECT_EQ(check->ui().Label20->text(), QString::number(platformPoints));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(check->Done()[static_cast<std::size_t>(i)]) << i;
    const int total = RoundEven((points[0] + points[1] + points[2] + points[3]) / 4.0);
    EXPECT_EQ(check->ui().Label23->text(), QString::number(total));
    EXPECT_TRUE(check->ui().rkVistaPanel5->isVisible());
    EXPECT_TRUE(check->ui().rkGlassButton3->isVisible());
    EXPECT_TRUE(check->ui().rkGlassButton3->isEnabled());
    EXPECT_TRUE(check->ui().rkGlassButton1->isVisible());

    check->ui().rkGlassButton3->click();
    EXPECT_FALSE(check->ui().rkGlassButton3->isEnabled());
    EXPECT_EQ(afterSaves, 1);
    int rows = 0;
    const QByteArray daten = StoredDaten(&rows);
    EXPECT_EQ(rows, 1) << "the exercises stored nothing themselves";
    ASSERT_EQ(daten.size(), 20);
    const StoredMeasurementResult read = ReadStoredMeasurement(TypeKoordinationCheck, daten, QByteArray());
    ASSERT_TRUE(read.ok()) << read.Error.toStdString();
    EXPECT_EQ(*read.Measurement->Coordination, (CoordinationRecord { 1, points[0], points[1], points[2], points[3] }));
    EXPECT_TRUE(dm.IBDatabase1.queryValue(QStringLiteral("select HEADER from MESSUNGEN")).isNull());
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select PATIENT from MESSUNGEN")).toInt(), 5);

    // "Drucken": the page of the window's points through the report layer.
    std::vector<QString> opened;
    const DocumentOpener previous = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url.toLocalFile());
        return true;
    });
    const QString pdf = check->rkGlassButton4Click();
    SetDocumentOpener(previous);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(opened, std::vector<QString> { pdf });
    t6::ChildProcess text;
    text.start("pdftotext", { "-layout", pdf, "-" });
    text.waitForFinished(30000);
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("Erika Muster | P-5")) << page.toStdString();
    EXPECT_TRUE(page.contains("Balance im Stehen:"));
    EXPECT_TRUE(page.contains(QString::number(platformPoints)));

    // "Neuer Koordinations-Check": the points are gone, the first exercise
    // follows 10 s later, the total band is hidden.
    check->ui().rkGlassButton1->click();
    EXPECT_EQ(check->CoordinationStep, 1);
    EXPECT_TRUE(check->ui().Label8->text().isEmpty());
    EXPECT_FALSE(check->ui().rkVistaPanel5->isVisible());
    EXPECT_TRUE(check->Timer1.isActive());
    check->close();
    EXPECT_FALSE(st.CoordinationRunning);
    EXPECT_FALSE(check->Timer1.isActive());
}

// The result window names the loaded patient. The platform window of the
// first check is closed with its trial unsaved; the second check in a row
// still runs its platform step, and the window opened from the menu
// afterwards starts fresh.
TEST_F(CoordinationTest, ASecondCheckRunsItsPlatformStepAndShowsThePatient)
{
    st.CoordinationWithPlatform = true;
    link->Timer2Timer(&timers.Timer2);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        check->show();
        EXPECT_EQ(check->ui().Patientname->text(), QStringLiteral("Erika Muster"));
        QString shown[4];
        RunAllFourSteps(shown);
        EXPECT_TRUE(shown[3].endsWith('%')) << shown[3].toStdString();
        EXPECT_TRUE(check->Done()[3]);
        EXPECT_NE(check->ui().Label20->text(), QStringLiteral("0"));
        check->close();
    }

    PrepareXYLaunch(*form5, st, QStringLiteral("Erika Muster"));
    form5->show();
    form5->Timer2Proc(&timers.Timer2);
    EXPECT_TRUE(form5->ui().GlassButton1->isEnabled());
    EXPECT_FALSE(form5->ui().GlassButton3->isEnabled());
    EXPECT_FALSE(form5->ui().GlassButton5->isEnabled());
    form5->close();
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);
}

// Without the platform the seat XY exercise ends the check: three rows, the
// mean of three, 0 stored for the platform. An exercise whose window could
// not start (the seat module asleep, Start stays disabled, the therapist
// closes the window that still shows 1000) counts 0 and is marked not done;
// one whose action is disabled never shows and counts the same.
TEST_F(CoordinationTest, WithoutThePlatformAndAnExerciseThatCannotStart)
{
    st.CoordinationWithPlatform = false;
    link->Timer2Timer(&timers.Timer2);
    check->show();
    QString shown[3];
    DriveSeat(*lateral, 900, 300, &shown[0]);
    check->Timer1Timer();

    // The module is asleep: the circles window cannot start.
    sendrix.modules[0].asleep = true;
    link->Timer2Timer(&timers.Timer2);
    QTimer::singleShot(0, [this, &shown] {
        EXPECT_TRUE(circles->isVisible());
        EXPECT_FALSE(circles->ui().GlassButton1->isEnabled());
        for (int i = 0; i < 5; ++i)
            circles->Timer1Timer(); // counts on past 0, nothing starts
        EXPECT_FALSE(timers.Timer1.isActive());
        shown[1] = circles->ui().LMDLabel11->text();
        circles->close();
    });
    check->Timer1Timer();
    EXPECT_EQ(shown[1], "1000");
    EXPECT_EQ(check->ui().Label11->text(), "0");
    EXPECT_FALSE(check->Done()[1]);
    EXPECT_EQ(check->ui().Label10->text(), "Nicht durchgeführt:");

    sendrix.modules[0].asleep = false;
    link->Timer2Timer(&timers.Timer2);
    DriveSeat(*seatXY, 500, 400, &shown[2]);
    check->Timer1Timer();
    EXPECT_EQ(check->CoordinationStep, 5);
    EXPECT_EQ(check->Mode(), 231);
    EXPECT_FALSE(check->ui().Label5->isVisible());
    EXPECT_FALSE(check->ui().Label20->isVisible());
    EXPECT_EQ(actions, (QStringList { "Sitzsystem_seitlich", "Sitzsystem_Kreise", "Sitzsystem_XY" }));
    const int total = RoundEven((shown[0].toInt() + 0 + shown[2].toInt()) / 3.0);
    EXPECT_EQ(check->ui().Label23->text(), QString::number(total));

    // No patient loaded: the picker runs; cancelled, nothing is stored and
    // "Speichern" stays enabled; a patient chosen, the row is stored.
    st.CurrentPatient = 0;
    check->ui().rkGlassButton3->click();
    EXPECT_EQ(pickerShown, 1);
    EXPECT_TRUE(check->ui().rkGlassButton3->isEnabled());
    int rows = 0;
    StoredDaten(&rows);
    EXPECT_EQ(rows, 0);
    pickerChoice = 5;
    check->ui().rkGlassButton3->click();
    EXPECT_EQ(check->ui().Patientname->text(), "Erika Muster");
    EXPECT_FALSE(check->ui().rkGlassButton3->isEnabled());
    const StoredMeasurementResult read = ReadStoredMeasurement(TypeKoordinationCheck, StoredDaten(&rows), QByteArray());
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read.Measurement->Coordination, (CoordinationRecord { 0, shown[0].toInt(), 0, shown[2].toInt(), 0 }));
}

// An action that is disabled shows no window: the exercise counts 0 and is
// not done, and the check goes on.
TEST_F(CoordinationTest, ADisabledExerciseActionCountsZero)
{
    st.CoordinationWithPlatform = false;
    enabled = QStringList { "Sitzsystem_seitlich", "Sitzsystem_XY" };
    link->Timer2Timer(&timers.Timer2);
    check->show();
    QString shown[3];
    DriveSeat(*lateral, 900, 300, &shown[0]);
    check->Timer1Timer();
    // Slot 0 still holds the lateral trial: it must not count for circles.
    check->Timer1Timer();
    EXPECT_FALSE(circles->isVisible());
    EXPECT_EQ(check->Points()[1], 0);
    EXPECT_FALSE(check->Done()[1]);
    DriveSeat(*seatXY, 500, 400, &shown[2]);
    check->Timer1Timer();
    EXPECT_EQ(check->CoordinationStep, 5);
    check->ui().rkGlassButton3->click();
    const StoredMeasurementResult read = ReadStoredMeasurement(TypeKoordinationCheck, StoredDaten(), QByteArray());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read.Measurement->Coordination, (CoordinationRecord { 0, shown[0].toInt(), 0, shown[2].toInt(), 0 }));
}

// The start dialog shows the choice that runs and sets the flag by its
// buttons; "Koordinations-Check starten" ends it with OK.
TEST_F(CoordinationTest, StartDialog)
{
    TKoord_Auswahl_Form dialog(st, &pictures);
    st.CoordinationWithPlatform = false;
    dialog.show();
    EXPECT_TRUE(dialog.ui().RadioButton2->isChecked());
    dialog.hide();
    st.CoordinationWithPlatform = true; // the action offers the platform again
    dialog.show();
    EXPECT_TRUE(dialog.ui().RadioButton1->isChecked());
    dialog.ui().RadioButton2->click();
    EXPECT_FALSE(st.CoordinationWithPlatform);
    dialog.ui().RadioButton1->click();
    EXPECT_TRUE(st.CoordinationWithPlatform);
    QTimer::singleShot(0, [&dialog] { dialog.ui().rkGlassButton1->click(); });
    EXPECT_EQ(dialog.exec(), 1);
}

// Under xvfb-run with T6_SCREENSHOT_DIR=<folder>: the check window after a
// whole check with the platform and its printed page (as PDF, for
// pdftoppm), with the real picture and pictogram lists, for the README.
TEST_F(CoordinationTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    coordination.Pictograms = LoadCoordinationPictograms(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.iml"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    check = std::make_unique<TForm12>(coordination);
    st.CoordinationWithPlatform = true;
    link->Timer2Timer(&timers.Timer2);
    check->show();
    QString shown[4];
    RunAllFourSteps(shown);
    check->ui().Patientname->setText(QStringLiteral("Erika Muster"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(check->grab().save(dir + QStringLiteral("/coordination-check.png")));
    const DocumentOpener previous = SetDocumentOpener([](const QUrl&) { return true; });
    const QString pdf = check->rkGlassButton4Click();
    SetDocumentOpener(previous);
    QFile::remove(dir + QStringLiteral("/coordination-page.pdf"));
    EXPECT_TRUE(QFile::copy(pdf, dir + QStringLiteral("/coordination-page.pdf")));
    check->close();
}
