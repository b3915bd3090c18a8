// The cybernetics test reached from the started program: the main window's
// "StavoKybernetikTest" button opens it with the kind 103, a scripted test
// of 20 trials is stored and printed through the evaluation's result page,
// and closing gives the kind back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "app/tform1.h"
#include "core/patients/patient_list_view.h"
#include "core/patients/patient_windows.h"
#include "core/patients/tform3.h"
#include "main_fixture.h"
#include "platform/common/tick_count.h"
#include "platform/shell/shell.h"
#include "ui_tform1.h"
#include "ui_tform11.h"
#include "ui_tform3.h"

using namespace t6;

namespace {

// The started program with the patient "Erika Muster" (its counter in
// `patient`), a cybernetics platform chosen and the scripted station online
// at 50 Hz with one sensor.
void StartWithCyberPlatform(t6test::ProgramFixture& f, int& patient)
{
    auto& db = f.CreateDatabase();
    db.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT) values (20001, 'Kybernetik', 0, 0, 1)");
    db.commit();
    patient = f.AddPatient("Erika", "Muster");
    f.stationPresent = true;
    ASSERT_EQ(f.Start(), StartResult::Running);
    AcquisitionState& st = *f.state;
    f.program->measurementPause = [](int) {};
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;
    s.StavlinSKTSettings.Geraet = "Kybernetik";
    s.StavlinSKTSettings.Riegel = -1;
    st.SampleRateHz[0] = 50;
    st.DEVOnline = true;
    st.WiredSensorCount = 1;
    f.kabrix->station.open = true;
}

TEST(CyberWiringTest, ButtonOpensTheTestWhichStoresAndPrintsItsRow)
{
    t6test::ProgramFixture f;
    int patient = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithCyberPlatform(f, patient));
    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    std::uint32_t now = 100000;
    SetTickSource([&now] { return now; });
    st.ProgramSettings.autostart_schwelle = 50;
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();
    ASSERT_TRUE(w.Actions().IsEnabled("Stavolin_StavoKybernetikTest"));
    QStringList opened;
    const auto previousOpener = SetDocumentOpener([&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });

    DeviceStation& devices = *w.Devices();
    TForm11& form = *f.program->Form11;
    int sample = 0;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(st.MeasurementType, 103);
        form.Timer2Proc(nullptr);
        devices.tick().Entprell_TimerTimer();
        form.ui().GlassButton1->click();
        devices.tick().Entprell_TimerTimer();
        for (int trial = 1; trial <= 20; ++trial) {
            for (int i = 0; i < 10; ++i)
                form.Timer2Proc(nullptr);
            for (int b = 0; b < 110; ++b) {
                SampleBlock block;
                block.bytes[5] = 5;
                block.bytes[6] = 150;
                for (int i = 0; i < 5; ++i, ++sample)
                    block.setSample(i,
                        TXYZ { std::int16_t(4000 * std::sin(sample * 0.1)),
                            std::int16_t(2400 * std::cos(sample * 0.06)), 16384 });
                f.kabrix->station.queueBlocks({ block });
            }
            for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
                now += 50;
                devices.tick().Timer1Timer(&devices.timers().Timer1);
            }
            f.kabrix->station.reads.clear();
        }
        EXPECT_TRUE(form.Test().TestComplete);
        form.ui().GlassButton5->click();
        form.ui().GlassButton7->click();
        form.close();
    });
    w.ui().rkGlassButton3->click();
    SetTickSource({});
    SetDocumentOpener(previousOpener);
    ASSERT_GT(form.SavedCounter(), 0);
    EXPECT_EQ(st.MeasurementType, 0);
    ASSERT_FALSE(form.LastPrint().isEmpty());
    EXPECT_TRUE(QFileInfo(form.LastPrint()).isFile());
    EXPECT_EQ(opened, QStringList { form.LastPrint() });
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();
    ASSERT_EQ(st.MessHeaders.size(), 1u);
    EXPECT_EQ(st.MessHeaders[0].Counter, form.SavedCounter());
}

// The patient picker "Patient laden", opened from the test window's patient
// picture while no patient is loaded, holds the running test as a box does:
// behind it the pause does not count, no side is announced and no stance
// starts, and the pause counts ten whole seconds after the picker closed.
// The patient loaded there is the test's; a second click then loads no
// other patient but says why.
TEST(CyberWiringTest, ThePatientPickerOfThePatientPictureHoldsTheTest)
{
    t6test::ProgramFixture f;
    int patient = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithCyberPlatform(f, patient));
    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    st.CurrentPatient = 0;
    w.ShowCurrentPatient();

    DeviceStation& devices = *w.Devices();
    DeviceTimers& timers = devices.timers();
    // The program's timers reach nothing: the test gives the seconds.
    for (QTimer* t : { &timers.Timer1, &timers.Timer2, &timers.Entprell_Timer })
        t->blockSignals(true);
    TForm11& form = *f.program->Form11;
    TForm3& picker = w.Patients()->Picker();
    const auto clickPicture = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), form.ui().Image3->mapToGlobal(QPointF(4, 4)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.ui().Image3, &press);
    };
    bool pickerOpen = false;
    bool countedBehind = false;
    bool startedBehind = false;
    int soundsBehind = -1;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &form);
        form.Timer2Proc(nullptr);
        devices.tick().Entprell_TimerTimer();
        form.ui().GlassButton1->click(); // Start
        devices.tick().Entprell_TimerTimer();
        for (int i = 0; i < 3; ++i)
            form.Timer2Proc(nullptr);
        ASSERT_EQ(form.Test().PauseCountdown, kCyberPauseSec - 3);

        QTimer::singleShot(0, [&] {
            pickerOpen = QApplication::activeModalWidget() == &picker;
            // The program's sound list is empty here: every sound asked for counts.
            const auto sounds = [&] { return f.fakeSounds->played.size() + std::size_t(f.fakeSounds->ignored); };
            const std::size_t played = sounds();
            for (int i = 0; i < 2 * kCyberPauseSec; ++i) {
                form.Timer2Proc(nullptr);
                countedBehind = countedBehind || form.Test().PauseCountdown != kCyberPauseSec;
                startedBehind = startedBehind || timers.Timer1.isActive();
            }
            soundsBehind = static_cast<int>(sounds() - played);
            PatientListModel& model = picker.ui().ListView1->listModel();
            picker.ui().ListView1->setCurrentIndex(model.index(0, 1));
            picker.ui().rkGlassButton1->click(); // "Patient Laden"
        });
        clickPicture();
        EXPECT_TRUE(pickerOpen);
        EXPECT_FALSE(countedBehind) << "the pause does not count behind the picker";
        EXPECT_EQ(soundsBehind, 0) << "no side is announced behind the picker";
        EXPECT_FALSE(startedBehind) << "no stance starts behind the picker";
        EXPECT_EQ(st.CurrentPatient, patient);
        EXPECT_EQ(form.ui().Patientname->text(), QStringLiteral("Erika Muster"));
        EXPECT_EQ(form.Test().PauseSecondsLeft(), kCyberPauseSec + 1);
        int seconds = 0;
        for (; !timers.Timer1.isActive() && seconds <= kCyberPauseSec + 1; ++seconds)
            form.Timer2Proc(nullptr);
        EXPECT_EQ(seconds, kCyberPauseSec + 1) << "the second of the answer, then ten whole seconds";

        // The test has its patient now: no picker opens again.
        f.messages.messages.clear();
        bool pickerAgain = false;
        QTimer::singleShot(0, [&] {
            if (QApplication::activeModalWidget() == &picker) {
                pickerAgain = true;
                picker.ui().rkGlassButton2->click(); // "Abbrechen"
            }
        });
        clickPicture();
        EXPECT_FALSE(pickerAgain);
        ASSERT_EQ(f.messages.messages.size(), 1u);
        EXPECT_TRUE(f.messages.messages[0].text.contains(QStringLiteral("unter „Erika Muster“ gespeichert")))
            << f.messages.messages[0].text.toStdString();
        EXPECT_TRUE(form.Test().TestRunning);
        form.ui().GlassButton1->click(); // Stop
        devices.tick().Entprell_TimerTimer();
        form.close();
        ran = true;
    });
    w.ui().rkGlassButton3->click();
    for (QTimer* t : { &timers.Timer1, &timers.Timer2, &timers.Entprell_Timer })
        t->blockSignals(false);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
