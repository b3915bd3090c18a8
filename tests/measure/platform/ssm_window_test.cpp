// The stance/step window end to end on the offscreen platform: the scripted
// base station delivers the trials and the sensor button's input bits
// through the acquisition tick on a fake clock, Save writes one row into a
// real embedded database that is read back through the record reader.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/recorded_length.h"
#include "measure/platform/tssmform.h"
#include "measurement_services.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "platform_window_fixture.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_tssmform.h"

using namespace t6;

namespace {

// Drives the stance/step window with the scripted station. Three devices are seeded: two platform
// rows, one of them with RIEGEL 1, and a row with TYP 1 and DSVG 0 that the window must not offer.
// Settings give a one-second trial at 50 Hz, and the evaluation hook records the parameters it is
// handed.
class SSMWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        // The doubled quote in the SQL gives the apostrophe in the name that Geraet is set to
        // below. Row 20003 has RIEGEL 1, the model the latch test switches to.
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, DSVG) values (20001, 'Stavolin O''Neill', 0, 0, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, DSVG) values (20003, 'Stavolin R', 0, 1, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, DSVG) values (20002, 'Seat', 1, 0, 0);
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));

        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 3;
        s.SamplerateIndex = 4; // 50 Hz
        s.stat_schwelle = 150;
        s.StavlinSSMSettings.messdauer = 1; // 50 samples: 10 blocks
        s.StavlinSSMSettings.zoom = 4;
        s.StavlinSSMSettings.Geraet = QStringLiteral("Stavolin O'Neill");
        // No latch value is set at the start; the latch test later stores 2 here from the combo.
        s.StavlinSSMSettings.Riegel = -1;
        st.SampleRateHz[0] = 50;
        st.DEVOnline = true;
        kabrix.station.open = true;
        st.WiredSensorCount = 1;
        st.CurrentPatient = 5;

        t6test::WireTestServices(services, st, timers, store, dm, pictures);
        services.Station = &kabrix;
        services.Sounds = &sounds;
        services.AfterSave = [this] { ++afterSaves; };
        services.DsvgProgramPresent = [] { return true; };
        // Each evaluation call appends the parameters present at that moment, so a test can check
        // the command line and that the window clears it afterwards.
        services.DSVG_Auswertung = [this] { evaluations << st.ExternalEvalParams; };
        t6test::LoadEmptySounds(sounds);
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
        // Built after the tick and registered under its type, so the tick can reach it. TearDown
        // destroys it before clearing the tick source.
        form = std::make_unique<TSSMForm>(services);
        windows.Register(TypeStavolinSSM, form.get());
        form->resize(1020, 768);
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }

    void Open()
    {
        // Done before show, so the window opens under its own type with empty streams.
        st.MeasurementType = TypeStavolinSSM;
        st.ClearStreams();
        form->ui().Patientname->setText(QStringLiteral("Erika Muster"));
        form->show();
    }

    SampleBlock Block(std::uint8_t inputs)
    {
        SampleBlock block;
        // Single-sensor blocks whose byte 9 carries the input bits. sampleNo runs across every
        // block, so idle and press blocks also advance the time axis, and X adds a small fast wave
        // (300 at sin(31t)) to the slow sway.
        block.bytes[5] = 5;
        block.bytes[6] = 150;
        block.bytes[9] = inputs;
        for (int i = 0; i < 5; ++i) {
            const double t = (sampleNo++) * 0.02;
            block.setSample(i,
                TXYZ { static_cast<std::int16_t>(2500 * std::sin(t * 5.0) + 300 * std::sin(t * 31)),
                    static_cast<std::int16_t>(1500 * std::cos(t * 3.0)), 16384 });
        }
        return block;
    }
    // Three presses of the sensor button, then a trial of 10 blocks, or one
    // ended by input bit 1 after three blocks.
    void QueueTrial(bool marked = false, int waiting = 0)
    {
        // Queue order: `waiting` idle blocks, then bits 1, 0, 1, 0, 1, so the third press falls in
        // the fifth block. After that come either ten plain blocks or 0, 2, 0, where 2 sets input
        // bit 1. Example: QueueTrial(false, 4) queues 4 + 5 + 10 = 19 blocks.
        for (int i = 0; i < waiting; ++i)
            kabrix.station.queueBlocks({ Block(0) });
        for (std::uint8_t bits : { 1, 0, 1, 0, 1 })
            kabrix.station.queueBlocks({ Block(bits) });
        if (marked) {
            for (std::uint8_t bits : { 0, 2, 0 })
                kabrix.station.queueBlocks({ Block(bits) });
            return;
        }
        for (int i = 0; i < 10; ++i)
            kabrix.station.queueBlocks({ Block(0) });
    }
    void Tick()
    {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    void RunTicks(int max = 2000)
    {
        for (int n = 0; timers.Timer1.isActive() && n < max; ++n)
            Tick();
    }
    void Start()
    {
        // Every start in these tests is the start handler followed by one debounce pass.
        form->LMDButton1Click();
        tick->Entprell_TimerTimer();
    }
    // A whole series; trial 3 is ended by input bit 1 once.
    void CompleteSeries()
    {
        // Eleven trials are queued for ten slots: trial 3 is ended by input bit 1 and taken again,
        // and the extra QueueTrial below supplies that retake after trial 10.
        for (int k = 1; k <= 10; ++k)
            QueueTrial(k == 3);
        QueueTrial(); // trial 3 again after trial 10
        Start();
        RunTicks();
    }

    StoredMeasurement OnlyRow() { return t6test::OnlyStoredRow(dm); }
    QVariant Column(const char* name)
    {
        // The column name is pasted into the SQL text; only fixed column names are passed.
        return dm.IBDatabase1.queryValue(QStringLiteral("select %1 from MESSUNGEN").arg(QLatin1String(name)));
    }
    // Reads the 'picture' property of trial k's icon, which is compared with the pic:: values
    // below.
    int Icon(int k) { return form->TrialIcon(k)->property("picture").toInt(); }

    Ui::TSSMForm& ui() { return form->ui(); }

    std::uint32_t now = 100000;
    // A single counter for all blocks, because every block here belongs to sensor 0.
    int sampleNo = 0;
    int afterSaves = 0;
    QStringList evaluations;
    t6test::TempDir tmp;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    DeviceTimers timers;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    FakeSoundPlayer sounds;
    MeasurementServices services;
    std::unique_ptr<TSSMForm> form;
};

TEST_F(SSMWindowTest, ScriptedSeriesIsSavedAsOneRowAndHandedToTheEvaluation)
{
    t6test::MessageRecorder messages;
    Open();
    // Only platform models with the stance/step measurement are offered.
    EXPECT_GE(ui().LMDComboBoxExt1->findText(QStringLiteral("Stavolin R")), 0);
    EXPECT_LT(ui().LMDComboBoxExt1->findText(QStringLiteral("Seat")), 0);
    EXPECT_EQ(ui().LMDComboBoxExt1->currentText(), QStringLiteral("Stavolin O'Neill"));
    EXPECT_FALSE(ui().LMDGroupBox2->isHidden());
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().GlassButton7->isEnabled());
    ASSERT_FALSE(kabrix.station.options.empty());
    // The option set the window sent to the station last.
    EXPECT_EQ(kabrix.station.options.back(), (std::array<int, 3> { 4, 16, 3 }));

    // Four idle blocks before the presses show that waiting records nothing into the streams.
    QueueTrial(false, 4);
    Start();
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(ui().ScrollBox2->isEnabled());
    // One tick for each of the 4 + 5 queued blocks; the checks below show that the sequence is not
    // yet complete after these ticks.
    for (int i = 0; i < 4 + 5; ++i)
        Tick();
    EXPECT_TRUE(st.AutostartArmed); // two presses so far: still waiting
    EXPECT_EQ(Icon(1), pic::TrialPending);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    Tick(); // the third press ends in this block
    EXPECT_FALSE(st.AutostartArmed);
    EXPECT_EQ(Icon(1), pic::TrialRecording);
    // Nine more ticks finish trial 1 at ten blocks: 50 samples of five per block, one second at 50
    // Hz.
    RunTicks(9);
    EXPECT_EQ(Icon(1), pic::CheckMark);
    // TrialIndex moves to 2, and the caption and bold label follow the next task.
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(ui().LMDLabel4->text(), QStringLiteral("Einbeinstand links"));
    EXPECT_TRUE(form->TrialCaption(2)->font().bold());

    // Trials 2 to 10, with trial 3 ended by input bit 1, plus one plain trial for its retake. With
    // trial 1 that makes the eleven trials whose sound-0 plays are counted below.
    for (int k = 2; k <= 10; ++k)
        QueueTrial(k == 3);
    QueueTrial();
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_TRUE(timers.Timer2.isActive());
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_FALSE(ui().rkGlassButton1->isHidden());
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
    // Sound 0 before each of the eleven trials, 5 at the end of the series.
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 0), 11);
    EXPECT_EQ(sounds.played.back(), kSoundRunEnd);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(Icon(k), pic::CheckMark) << k;
    // The series over, the plot shows trial 1: caption, side words and foot
    // all name the right side; a chosen left trial names the left.
    EXPECT_EQ(ui().LMDLabel4->text(), QStringLiteral("Einbeinstand rechts"));
    EXPECT_EQ(form->Plot().Frame().XLabel, QStringLiteral("Xre"));
    EXPECT_EQ(form->Plot().Frame().YLabel, QStringLiteral("Yre"));
    EXPECT_GT(form->Plot().Frame().OverlayRect.left(), form->Plot().W() / 2) << "the right foot";
    form->Vorschau2Click(4);
    EXPECT_EQ(form->Plot().Frame().XLabel, QStringLiteral("Xli"));
    EXPECT_LT(form->Plot().Frame().OverlayRect.left(), form->Plot().W() / 2) << "the left foot";

    // Copies of streams 1 to 10 (slot 0 unused), taken before the save so each stored trial can be
    // compared byte for byte.
    std::array<QByteArray, 11> recorded;
    for (int k = 1; k <= 10; ++k)
        recorded[k] = st.DataStreams[k].data();
    // Pain choice 4 and latch combo index 1 come back below as SCHMERZEN 4 and RIEGELEINSTELLUNG
    // 1.
    form->LMDRadioButton13Click(4);
    ui().LMDComboBoxExt2->setCurrentIndex(1);
    // Save counts one AfterSave, turns the save button off and turns the evaluation button on.
    form->LMDButton3Click();
    EXPECT_EQ(afterSaves, 1);
    EXPECT_FALSE(ui().GlassButton3->isEnabled());
    EXPECT_TRUE(ui().GlassButton7->isEnabled());
    EXPECT_TRUE(messages.messages.empty());

    const StoredMeasurement m = OnlyRow();
    EXPECT_EQ(m.Typ, 102);
    ASSERT_EQ(m.TrialCount(), 10);
    for (int k = 1; k <= 10; ++k) {
        const StoredTrial& t = m.Trials[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(t.Blocks, recorded[k]) << k;
        EXPECT_EQ(t.BlockCount(), 10) << k; // the begin block and nine more
        ASSERT_TRUE(t.Header) << k;
        EXPECT_EQ(t.Header->DurationSec, 1);
        EXPECT_EQ(t.Header->Zoom, 4);
    }
    // FEHLER: the trials of this series ended by input bit 1.
    EXPECT_EQ(Column("FEHLER").toInt(), 1);
    EXPECT_EQ(Column("GERAET").toInt(), 20001);
    EXPECT_EQ(Column("SCHMERZEN").toInt(), 4);
    EXPECT_EQ(Column("RIEGELEINSTELLUNG").toInt(), 1);
    EXPECT_EQ(Column("PATIENT").toInt(), 5);
    // This window leaves MESSDAUER and PAUSE empty; the duration is kept in each trial header
    // instead.
    EXPECT_TRUE(Column("MESSDAUER").isNull());
    EXPECT_TRUE(Column("PAUSE").isNull());

    const int counter = dm.IBDatabase1.queryValue(QStringLiteral("select COUNTER from MESSUNGEN")).toInt();
    // The window keeps the counter of the row it wrote and hands it to the evaluation as
    // "-exercise <counter>"; the parameters are empty again after the call.
    EXPECT_EQ(form->SavedCounter(), counter);
    form->GlassButton7Click();
    EXPECT_EQ(evaluations, QStringList { QStringLiteral("-exercise %1").arg(counter) });
    EXPECT_TRUE(st.ExternalEvalParams.isEmpty());

    // Nothing left to save: closing asks nothing and writes the axes back.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.messages.empty());
    // Closing resets MeasurementType to 0 and stores the axis config under the program key.
    EXPECT_EQ(st.MeasurementType, 0);
    EXPECT_NE(store.Value(QString::fromLatin1(ProgramKey), SSMAxisConfigValue()), nullptr);
}

TEST_F(SSMWindowTest, RepaintsDuringATrialLeaveItsLengthUnchanged)
{
    Open();
    QueueTrial();
    QueueTrial();
    Start();
    // Eight ticks carry trial 1 past its presses and into recording, as the assert shows.
    for (int i = 0; i < 8; ++i)
        Tick();
    ASSERT_FALSE(st.AutostartArmed);
    // The sample counter and the current value are captured so the repaints below can be shown to
    // add nothing to the pipeline.
    const int counter = st.SampleCounter;
    const TXYZ value = st.pipeline.CurrentValues[0];
    // Trial 1 is done by now in neither slot; repaint everything, switch
    // the view both ways.
    form->PaintBox1Paint();
    form->RepaintPreviews();
    ui().TabControl1->setCurrentIndex(1);
    ui().TabControl1->setCurrentIndex(0);
    EXPECT_EQ(st.SampleCounter, counter);
    EXPECT_EQ(st.pipeline.CurrentValues[0].X, value.X);
    // Seven more ticks end trial 1 at exactly ten blocks, so no repaint added or dropped a block.
    RunTicks(7);
    EXPECT_EQ(st.DataStreams[1].size(), 10 * kSampleBlockSize);

    // While trial 2 records, the previews replay the done trial 1.
    for (int i = 0; i < 8; ++i)
        Tick();
    const int counter2 = st.SampleCounter;
    form->RepaintPreviews();
    form->PaintBox1Paint();
    EXPECT_EQ(st.SampleCounter, counter2);
    RunTicks(7);
    EXPECT_EQ(st.DataStreams[2].size(), 10 * kSampleBlockSize);
    // After trial 2, trial 1's preview holds a picture.
    EXPECT_FALSE(form->Vorschau(1)->Picture().isNull());
}

TEST_F(SSMWindowTest, LatchedModelNeedsALatchSettingBeforeASeries)
{
    Open();
    ui().LMDComboBoxExt1->setCurrentIndex(ui().LMDComboBoxExt1->findText(QStringLiteral("Stavolin R")));
    // Setting the index is followed by an explicit call to the change handler. For this RIEGEL 1
    // model, the handler shows the latch group and hides the measurement group until a latch value
    // is chosen.
    form->LMDComboBoxExt1Change();
    EXPECT_FALSE(ui().LMDGroupBox5->isHidden());
    EXPECT_TRUE(ui().LMDGroupBox2->isHidden());
    EXPECT_EQ(ui().LMDGroupBox2->title(), QStringLiteral("Messung Stavolin R"));
    EXPECT_EQ(st.ProgramSettings.StavlinSSMSettings.Geraet, QStringLiteral("Stavolin R"));
    // Choosing latch index 2 shows the measurement group again and is written straight into the
    // settings as Riegel 2.
    ui().LMDComboBoxExt2->setCurrentIndex(2);
    EXPECT_FALSE(ui().LMDGroupBox2->isHidden());
    EXPECT_EQ(st.ProgramSettings.StavlinSSMSettings.Riegel, 2);

    // A stored model that is gone: no choice, no series.
    form->close();
    // A stored model name with no device row leaves the combo at index -1 and the group hidden.
    st.ProgramSettings.StavlinSSMSettings.Geraet = QStringLiteral("Verschwunden");
    Open();
    EXPECT_EQ(ui().LMDComboBoxExt1->currentIndex(), -1);
    EXPECT_TRUE(ui().LMDGroupBox2->isHidden());
}

TEST_F(SSMWindowTest, ExchangeThenSaveWithoutPatientKeepsTheSeries)
{
    t6test::MessageRecorder messages;
    Open();
    CompleteSeries();
    ASSERT_TRUE(ui().GlassButton3->isEnabled());
    const QByteArray first = st.DataStreams[1].data();
    const QByteArray second = st.DataStreams[2].data();
    // The exchange swaps streams 1 and 2 along with the side labels, then hides its own button.
    ui().rkGlassButton1->click();
    EXPECT_TRUE(ui().rkGlassButton1->isHidden());
    EXPECT_EQ(ui().LMDLabel8->text(), QStringLiteral("rechts"));
    EXPECT_EQ(ui().LMDLabel9->text(), QStringLiteral("links"));
    EXPECT_EQ(st.DataStreams[1].data(), second);
    EXPECT_EQ(st.DataStreams[2].data(), first);

    // A new Start gives the unsaved series up without a question.
    form->LMDButton1Click();
    EXPECT_FALSE(ui().GlassButton3->isEnabled());
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_EQ(form->Series().States[1], StanceTrialState::Pending);
    EXPECT_TRUE(messages.messages.empty());
    form->LMDButton1Click();
    EXPECT_FALSE(timers.Timer1.isActive());

    // The picker is left without a patient: nothing is saved or reported.
    st.CurrentPatient = 0;
    int pickers = 0;
    services.OeffnePatient = [&pickers] { ++pickers; };
    // A fresh form replaces the old one in the registry, and OeffnePatient only counts its calls,
    // so no patient is ever chosen.
    form.reset(new TSSMForm(services));
    windows.Register(TypeStavolinSSM, form.get());
    Open();
    CompleteSeries();
    ui().rkGlassButton1->click();
    const QByteArray exchanged = st.DataStreams[1].data();
    // Save opens the picker once. With no patient afterwards, the stream keeps its exchanged
    // contents, GlassButton3 stays enabled and nothing is written.
    form->LMDButton3Click();
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_EQ(st.DataStreams[1].data(), exchanged);
    EXPECT_TRUE(ui().rkGlassButton1->isHidden());
    EXPECT_EQ(ui().LMDLabel8->text(), QStringLiteral("links"));
    EXPECT_EQ(ui().LMDLabel9->text(), QStringLiteral("rechts"));
    EXPECT_TRUE(messages.messages.empty());

    // Closing asks; No drops the series.
    messages.queueAnswer(MessageAnswer::No);
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Messung speichern?"));
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);
}

TEST_F(SSMWindowTest, StopMidSeriesAndPreviewChoice)
{
    t6test::MessageRecorder messages;
    Open();
    QueueTrial();
    QueueTrial();
    Start();
    // A cap of 30 ticks; TrialIndex 3 means that trials 1 and 2 are done.
    RunTicks(30); // trials 1 and 2 done, waiting for trial 3
    ASSERT_EQ(st.TrialIndex, 3);
    form->close(); // refused while the series runs
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Es wird gerade eine Messung durchgeführt."));
    // Stopping drops the trial in progress: TrialIndex goes back to 2, and neither save nor
    // exchange is offered.
    form->LMDButton1Click();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_FALSE(ui().GlassButton3->isEnabled());
    EXPECT_TRUE(ui().rkGlassButton1->isHidden());
    form->Vorschau2Click(3); // beyond the trials taken
    // A preview beyond the trials taken is ignored, and the selection stays on 1.
    EXPECT_EQ(form->Series().SelectedPreview, 1);
    form->Vorschau2Click(2);
    EXPECT_EQ(form->Series().SelectedPreview, 2);
    EXPECT_EQ(ui().LMDLabel4->text(), QStringLiteral("Teilmessung 2"));
    form->close();
    EXPECT_FALSE(form->isVisible());
}

// A stalled call of the station's software in trial 2 ends the series: the
// time label shows what that trial recorded, not a whole second.
TEST_F(SSMWindowTest, StalledCallEndsTheSeriesShowingTheTimeTheTrialRecorded)
{
    t6test::MessageRecorder messages;
    Open();
    QueueTrial();
    // Trial 2 gets its three presses and four plain blocks, then the station's next call stalls
    // for 1500.
    for (std::uint8_t bits : { 1, 0, 1, 0, 1, 0, 0, 0, 0 })
        kabrix.station.queueBlocks({ Block(bits) });
    kabrix.station.queueStall(1500);
    Start();
    RunTicks(100);
    EXPECT_FALSE(timers.Timer1.isActive());
    ASSERT_EQ(st.TrialIndex, 2);
    const QByteArray kept = st.DataStreams[2].data();
    ASSERT_FALSE(kept.isEmpty());
    // The label is derived from the bytes kept at 50 Hz, and the comma shows a fraction of a
    // second.
    EXPECT_EQ(ui().LMDLabel6->text(), RecordedSecondsText(RecordedSeconds(kept, 50)));
    EXPECT_TRUE(ui().LMDLabel6->text().contains(QLatin1Char(',')));
    EXPECT_FALSE(ui().GlassButton3->isEnabled()) << "an incomplete series is not saved";
    EXPECT_TRUE(messages.messages.empty());
}

// Under xvfb-run with T6_SCREENSHOT=<file.png> (and QT_QPA_PLATFORM=xcb): the
// window after a complete series, with the real picture list, for the README.
TEST_F(SSMWindowTest, Screenshot)
{
    const QString file = qEnvironmentVariable("T6_SCREENSHOT");
    // Runs only when the variable names an output file.
    if (file.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT not set";
    QString error;
    // The picture list is loaded before the form is rebuilt, so the new form draws with it.
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    form.reset(new TSSMForm(services));
    windows.Register(TypeStavolinSSM, form.get());
    Open();
    CompleteSeries();
    // A debounce pass, preview 4 chosen and twenty event rounds let pending paints finish before
    // the grab.
    tick->Entprell_TimerTimer();
    form->Vorschau2Click(4);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->grab().save(file));
}

} // namespace
