// The stance/step window reached from the started program: the main
// window's "DSVG-Messung" button opens it, a scripted series is saved and
// shows as a tile, and "Auswertung" hands the saved row to the external
// evaluation through the main window's launcher, also while the database
// filter hides that row from the patient's list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "app/tform1.h"
#include "main_fixture.h"
#include "platform/common/tick_count.h"
#include "ui_tform1.h"
#include "ui_tssmform.h"

using namespace t6;

namespace {

class SSMWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& db = f.CreateDatabase();
        db.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, DSVG) values (20001, 'Stavolin', 0, 0, 1)");
        db.commit();
        patient = f.AddPatient("Erika", "Muster");
        // An earlier stance/step measurement of the patient.
        earlier = f.AddMeasurement(patient, QDateTime(QDate::currentDate().addDays(-3), QTime(9, 0)), 102, 20001);
        db.execute("SET GENERATOR MESSUNG_COUNTER TO 1");
        db.commit();
        QFile program(f.programDir + "DSVG_Auswertung");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.stationPresent = true;
        ASSERT_EQ(f.Start(), StartResult::Running);
    }
    void TearDown() override { SetTickSource({}); }

    // Three presses of the sensor button and a trial of 10 blocks.
    void QueueTrial()
    {
        for (std::uint8_t bits : { 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) {
            SampleBlock block;
            block.bytes[5] = 5;
            block.bytes[6] = 150;
            block.bytes[9] = bits;
            for (int i = 0; i < 5; ++i, ++sample)
                block.setSample(i,
                    TXYZ { std::int16_t(2500 * std::sin(sample * 0.1)), std::int16_t(1500 * std::cos(sample * 0.06)),
                        16384 });
            f.kabrix->station.queueBlocks({ block });
        }
    }

    t6test::ProgramFixture f;
    int patient = 0;
    int earlier = 0;
    int sample = 0;
};

TEST_F(SSMWiringTest, SavedSeriesIsHandedToTheEvaluationWhileTheDateFilterHidesIt)
{
    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    std::uint32_t now = 100000;
    SetTickSource([&now] { return now; });
    f.program->measurementPause = [](int) {};
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;
    s.StavlinSSMSettings.messdauer = 1;
    s.StavlinSSMSettings.zoom = 4;
    s.StavlinSSMSettings.Geraet = "Stavolin";
    st.SampleRateHz[0] = 50;
    st.DEVOnline = true;
    st.WiredSensorCount = 1;
    f.kabrix->station.open = true;
    EXPECT_TRUE(w.Actions().IsEnabled("Stavolin_StandSchrittMessung"));

    // Measurements up to today: today counts from midnight, so a row saved
    // now is not in the patient's list.
    st.FilterCriteria.Datum_bis = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    st.FilterCriteria.Datum2_Aktiv = true;
    w.ActionByName("DatenbankFilter")->trigger();
    ASSERT_TRUE(w.FilterOn());
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();

    DeviceStation& devices = *w.Devices();
    TSSMForm& ssm = *f.program->SSMForm;
    bool saved = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &ssm);
        EXPECT_EQ(st.MeasurementType, 102);
        EXPECT_EQ(ssm.ui().Patientname->text(), "Erika Muster");
        EXPECT_FALSE(ssm.ui().LMDButton4->isHidden()); // the program lies beside us
        for (int k = 0; k < 10; ++k)
            QueueTrial();
        ssm.ui().GlassButton1->click();
        devices.tick().Entprell_TimerTimer();
        for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
            now += 50;
            devices.tick().Timer1Timer(&devices.timers().Timer1);
        }
        ssm.LMDButton3Click();
        saved = ssm.SavedCounter() > 0;
        ssm.ui().GlassButton7->click(); // "Auswertung"
        ssm.close();
    });
    w.ui().rkGlassButton2->click(); // "DSVG-Messung"
    SetTickSource({});
    ASSERT_TRUE(saved);
    const int counter = f.program->SSMForm->SavedCounter();
    EXPECT_NE(counter, earlier);
    // The filtered list shows only the earlier row; the launcher got the new one.
    ASSERT_EQ(st.MessHeaders.size(), 1u);
    EXPECT_EQ(st.MessHeaders[0].Counter, earlier);
    ASSERT_EQ(f.started.size(), 1);
    EXPECT_EQ(f.started[0],
        QStringList({ f.programDir + "DSVG_Auswertung", f.programDir, "-exercise", QString::number(counter) }));
    EXPECT_TRUE(st.ExternalEvalParams.isEmpty());
    EXPECT_EQ(st.MeasurementType, 0);

    // Without the filter the new series shows as the newest tile.
    w.ActionByName("DatenbankFilter")->trigger();
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();
    ASSERT_EQ(st.MessHeaders.size(), 2u);
    EXPECT_EQ(st.MessHeaders[0].Counter, counter);
    EXPECT_TRUE(w.ui().LMDLabel17->text().startsWith("DSVG"));
}

} // namespace
