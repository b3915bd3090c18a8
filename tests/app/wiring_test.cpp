// The finished windows reached from the started program: the menu bar built
// from the actions, the patient links, the about box, the filter switch and
// the platform's XY window with a measurement saved through the scripted
// base station that then shows as a tile.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <set>

#include "core/acquisition/acquisition_tick.h"
#include "core/actions/action_menu_builder.h"
#include "core/transfer/texportform.h"
#include "core/transfer/backup_windows.h"
#include "core/patients/tform2.h"
#include "core/picker/tform6.h"
#include "measure/seat/coordination_window.h"
#include "measure/seat/seat_window.h"
#include "core/settings/settings.h"
#include "app/tform1.h"
#include "evaluation/evaluation_windows.h"
#include "evaluation/progress_windows.h"
#include "evaluation/tdruckform.h"
#include "core/records/measurement_record.h"
#include "main_fixture.h"
#include "platform/common/rounding.h"
#include "platform/common/tick_count.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "reports/report_windows.h"
#include "ui_tform1.h"
#include "ui_tform2.h"
#include "ui_tback_rest.h"
#include "ui_tform5.h"
#include "ui_seat_window.h"
#include "ui_tform12.h"
#include "ui_tkoord_auswahl_form.h"
#include "platform/common/child_process.h"

using namespace t6;
using t6test::WhileModal;

namespace {

// Sends only a left-button release at local point (2,2), with no press before it; the buttons
// argument is NoButton because after a release no button is still held. The tests rely on this
// single event being enough to fire a label link.
void Click(QWidget* w)
{
    const QPointF at(2, 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once, so a modal window opened by the link's handler runs its own loop
    // before Click returns; the WhileModal callbacks therefore run inside this call.
    QApplication::sendEvent(w, &release);
}

// Each test gets a fresh program fixture whose database holds the platform and one patient, with
// the base station present, and the program already started.
class WiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        patient = f.CreateDatabaseWithPlatformAndPatient();
        f.stationPresent = true;
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // program that did not reach Running.
        ASSERT_EQ(f.Start(), StartResult::Running);
    }
    // Writes the counter straight into the shared state and then has the main window redraw from
    // it; without ShowCurrentPatient the labels and actions would not follow the new counter.
    void Load(int counter)
    {
        f.state->CurrentPatient = counter;
        f.Form1().ShowCurrentPatient();
    }

    t6test::ProgramFixture f;
    // Counter of the fixture's patient; the tests treat a CurrentPatient of 0 as no patient
    // loaded.
    int patient = 0;
};

TEST_F(WiringTest, MenuBarAboutBoxFilterAndSettingsDialog)
{
    TForm1& w = f.Form1();
    QStringList titles;
    for (QAction* a : w.ui().ActionMainMenuBar1->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Patientendaten", "&Messungen", "&Einstellungen", "D&atenbank",
                                   "&Hilfe"}));
    // Windows that exist are offered, the others not yet.
    EXPECT_TRUE(w.Actions().IsEnabled("Stavolin_XY"));
    EXPECT_TRUE(w.Actions().IsEnabled("Einstellungen"));
    EXPECT_TRUE(w.Actions().IsEnabled("Filterkriterien"));
    EXPECT_TRUE(w.Actions().IsEnabled("Auswert")); // the evaluation window exists
    EXPECT_TRUE(w.ui().rkGlassButton1->isEnabled());

    // The about box is the splash window, registered for "Informationen über Tremora 6".
    EXPECT_TRUE(w.Actions().IsEnabled("Action11"));
    // WhileModal is armed before the trigger so its callback receives the dialog that the trigger
    // opens; the test expects `shown` to be set by the time trigger returns.
    QWidget* shown = nullptr;

    // "&Autostartschwelle".
    WhileModal([&](QWidget* m) { shown = m; });
    w.ActionByName("Einstellungen")->trigger();
    EXPECT_EQ(shown, f.program->Form13.get());

    // "Filter an/aus" toggles and leaves no patient loaded.
    Load(patient);
    EXPECT_TRUE(w.ui().LMDLabel5->isEnabled());
    QAction* filter = w.ActionByName("DatenbankFilter");
    filter->trigger();
    EXPECT_TRUE(filter->isChecked());
    EXPECT_TRUE(w.FilterOn());
    EXPECT_EQ(f.state->CurrentPatient, 0);
    EXPECT_FALSE(w.ui().LMDLabel5->isEnabled());
    EXPECT_FALSE(w.ActionByName("EditPatient")->isEnabled());
    // The second trigger only turns the filter off; nothing here checks that a patient comes back.
    filter->trigger();
    EXPECT_FALSE(w.FilterOn());
}

TEST_F(WiringTest, PatientLinksOpenThePatientWindows)
{
    TForm1& w = f.Form1();
    Load(patient);
    ASSERT_TRUE(w.ui().LMDLabel3->isEnabled());
    QWidget* shown = nullptr;
    WhileModal([&](QWidget* m) { shown = m; });
    Click(w.ui().LMDLabel3);  // "Patientendaten ansehen / bearbeiten"
    // The callback only records the window and does not accept it, so the patient window closes
    // without changes and the loaded patient and its shown name must stay as before.
    EXPECT_EQ(shown, &w.Patients()->PatientWindow());
    EXPECT_EQ(f.state->CurrentPatient, patient);  // cancelled: still loaded
    EXPECT_EQ(w.ui().Patientname->text(), "Erika Muster");

    // Reset so that this check cannot pass on the window recorded by the first click.
    shown = nullptr;
    WhileModal([&](QWidget* m) { shown = m; });
    Click(w.ui().LMDLabel6);  // "Neuen Patient anlegen"
    EXPECT_EQ(shown, &w.Patients()->PatientWindow());

    // "Patient schließen"; the links that need a patient follow.
    Click(w.ui().LMDLabel5);
    EXPECT_EQ(f.state->CurrentPatient, 0);
    EXPECT_FALSE(w.ui().LMDLabel3->isEnabled());
    shown = nullptr;
    // Clicking the now disabled link must open nothing, so `shown` stays null.
    Click(w.ui().LMDLabel3);
    EXPECT_EQ(shown, nullptr);
}

TEST_F(WiringTest, PatientSheetAndReportHeaderSettingsAreWired)
{
    TForm1& w = f.Form1();
    std::vector<QString> opened;
    // The opener records the local file path of each document and returns true, so no viewer is
    // launched and the test can inspect the files.
    const DocumentOpener previous = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url.toLocalFile());
        return true;
    });
    Load(patient);
    // "Patientendaten drucken" of the menu and the patient link.
    ASSERT_TRUE(w.ActionByName("PrintPatient")->isEnabled());
    EXPECT_TRUE(w.ui().LMDLabel4->isEnabled());
    w.ActionByName("PrintPatient")->trigger();
    // "Drucken" of the patient window.
    TForm2& patientWindow = w.Patients()->PatientWindow();
    // The button is enabled directly because this window is not opened in this test; the ASSERT
    // confirms the setter reached the button before it is clicked.
    patientWindow.SetDeleteAndPrintEnabled(true);
    ASSERT_TRUE(patientWindow.ui().rkGlassButton2->isEnabled());
    patientWindow.ui().rkGlassButton2->click();
    // Restored before the assertions so a fatal ASSERT does not leave an opener installed that
    // refers to the local `opened` vector.
    SetDocumentOpener(previous);
    // Two documents: one from the menu's PrintPatient action and one from the patient window's
    // button; LMDLabel4 is only checked for being enabled, not clicked.
    ASSERT_EQ(opened.size(), 2u);
    for (const QString& pdf : opened) {
        EXPECT_TRUE(pdf.startsWith(f.state->TempDir + "~tmp")) << pdf.toStdString();
        // A size above 1000 bytes shows that content was written and not just an empty file.
        EXPECT_TRUE(QFileInfo(pdf).size() > 1000);
    }

    // "Druckoptionen" shows the report header settings.
    ASSERT_TRUE(w.ActionByName("Druckoptionen")->isEnabled());
    QWidget* shown = nullptr;
    WhileModal([&](QWidget* m) { shown = m; });
    w.ActionByName("Druckoptionen")->trigger();
    EXPECT_EQ(shown, &f.program->Reports->DruckKopfzeile());
}

// The practice footer prints the stored practice details: the dialog that
// holds them is never shown, so its fields must come from the record.
TEST(ReportWiring, PracticeFooterTakesTheStoredDetails)
{
    // A plain TEST instead of the fixture, because the practice details must be in the registry
    // file before Start, while WiringTest's SetUp starts the program at once.
    t6test::ProgramFixture f;
    f.CreateDatabase();
    {
        // Scoped so the store is flushed and gone before the started program reads the same
        // registry file.
        RegistryStore before(ProgramKey, f.registryFile);
        PracticeDetails d;
        d.SetText(PracticeDetails::Institut, "Praxis am See");
        d.SetText(PracticeDetails::Strasse, "Uferweg");
        d.SetText(PracticeDetails::URL, "www.see.example");
        RegistryIni(before, ProgramKey).WriteBinary(QString(), kPracticeDetailsValue, d.ToBytes());
        ASSERT_TRUE(before.Flush());
    }
    ASSERT_EQ(f.Start(), StartResult::Running);
    const auto lines = PracticeFooterLines(f.program->Reports->Environment().practice);
    // Worked case: Institut "Praxis am See" and Strasse "Uferweg" are joined with " | " on the
    // first line, and the URL stands alone on the second.
    EXPECT_EQ(lines[0], "Praxis am See | Uferweg");
    EXPECT_EQ(lines[1], "www.see.example");
}

// The measurement picker's patient links as the program wires them: "ansehen
// / bearbeiten" opens the patient window on the loaded patient; "drucken"
// prints the patient sheet through the printer the patient windows hold.
TEST_F(WiringTest, MeasurementPickerLinksReachThePatientWindow)
{
    TForm1& w = f.Form1();
    TForm6& picker = *f.program->Form6;
    TForm2& patientWindow = w.Patients()->PatientWindow();
    // The picker's links are found by object name, so this lambda returns null if a name is wrong
    // and the later calls would then fail.
    const auto link = [&picker](const char* name) { return picker.findChild<QLabel*>(name); };
    Load(patient);
    picker.setTag(100);

    QWidget* shown = nullptr;
    QString shownName;
    // Outer callback runs while the picker is modal; the inner WhileModal is armed before the
    // click so it catches the patient window opened over the picker and reads its LMDEdit2 field
    // while that window is still open.
    WhileModal([&](QWidget* m) {
        ASSERT_EQ(m, &picker);
        EXPECT_TRUE(link("LMDLabel3")->isEnabled());
        EXPECT_TRUE(link("LMDLabel4")->isEnabled()) << "the patient sheet prints";
        WhileModal([&](QWidget* inner) {
            shown = inner;
            shownName = patientWindow.findChild<QLineEdit*>("LMDEdit2")->text();
        });
        Click(link("LMDLabel3"));
        // After the patient window closes without a deletion, the picker must still be showing.
        EXPECT_TRUE(picker.isVisible()) << "the patient is still there";
    });
    picker.exec();
    EXPECT_EQ(shown, &patientWindow);
    // "Muster" is the surname part of the fixture's "Erika Muster".
    EXPECT_EQ(shownName, "Muster");
    EXPECT_EQ(f.state->CurrentPatient, patient);

    int printed = 0;
    // Replaces sheet printing with a counter, so the LMDLabel4 click is counted instead of
    // producing a document.
    w.Patients()->SetSheetPrinter([&] { ++printed; });
    WhileModal([&](QWidget*) {
        ASSERT_TRUE(link("LMDLabel4")->isEnabled());
        Click(link("LMDLabel4"));
    });
    picker.exec();
    EXPECT_EQ(printed, 1);

    // Deleting the patient from the edit link closes the picker and the
    // main window shows no patient.
    f.messages.queueAnswer(MessageAnswer::Yes);
    bool closed = false;
    // The outer timer fires inside picker.exec's loop; it queues the inner timer and then clicks
    // the edit link, which opens the patient window modally, so the inner timer fires inside that
    // window's loop and presses its delete link.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (patientWindow.isVisible())
                patientWindow.LMDLabel31Click();
        });
        Click(link("LMDLabel3"));
        // Recorded right after the click returns; if the picker is still visible it is rejected so
        // picker.exec returns and the test fails on the expectation instead of hanging.
        closed = !picker.isVisible();
        if (!closed)
            picker.reject();
    });
    picker.exec();
    EXPECT_TRUE(closed);
    EXPECT_EQ(f.state->CurrentPatient, 0);
    EXPECT_EQ(f.state->SelectedMeasurement, 0);
    EXPECT_TRUE(w.ui().Patientname->text().isEmpty());
    EXPECT_FALSE(w.ActionByName("EditPatient")->isEnabled());
}

TEST_F(WiringTest, TwoDMeasurementFromTheLaunchButtonAppearsAsTile)
{
    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    // The program reads time from this local counter; each timer step below advances it by 50, so
    // the measurement runs without real waiting.
    std::uint32_t now = 100000;
    SetTickSource([&now] { return now; });
    // Pauses in the measurement flow become no-ops for the same reason.
    f.program->measurementPause = [](int) {};
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;  // 50 Hz
    s.StavlinXYSettings.messtyp = 0;
    s.StavlinXYSettings.messdauer = 2;
    s.StavlinXYSettings.zoom = 4;
    s.StavlinXYSettings.Geraet = "Stavolin";
    st.SampleRateHz[0] = 50;
    st.DEVOnline = true;
    st.WiredSensorCount = 1;
    f.kabrix->station.open = true;
    Load(patient);
    ASSERT_FALSE(w.ui().LMDSimplePanel15->isVisible());

    DeviceStation& devices = *w.Devices();
    TForm5& form5 = *f.program->Form5;
    bool saved = false;
    WhileModal([&](QWidget* m) {
        ASSERT_EQ(m, &form5);
        EXPECT_EQ(form5.ui().Patientname->text(), "Erika Muster");
        // 40 blocks of 5 samples give 200 samples; t advances 0.02 per sample, matching the 50 Hz
        // rate, so 200 samples span 4.0 s of signal.
        int sample = 0;
        for (int b = 0; b < 40; ++b) {
            SampleBlock block;
            block.bytes[0] = 0;
            block.bytes[5] = 5;
            block.bytes[6] = 150;
            for (int i = 0; i < 5; ++i, ++sample) {
                const double t = sample * 0.02;
                // X is 2500·sin(5t) and Y 1500·cos(3t), both well inside the int16 range; Z stays
                // constant at 16384.
                block.setSample(i, TXYZ{std::int16_t(2500 * std::sin(t * 5)), std::int16_t(1500 * std::cos(t * 3)),
                                        16384});
            }
            f.kabrix->station.queueBlocks({block});
        }
        form5.GlassButton1Click();
        devices.tick().Entprell_TimerTimer();
        // Bounded at 1000 steps, 50 ticks each, so a timer that never stops cannot hang the test.
        for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
            now += 50;
            devices.tick().Timer1Timer(&devices.timers().Timer1);
        }
        form5.LMDRadioButton13Click(3);
        form5.LMDButton3Click();
        // ASSERT inside the lambda only leaves the lambda, so this flag is how the test body
        // learns the callback ran to its end.
        saved = true;
    });
    // The launch button opens the measurement window modally; the whole recording and save above
    // happen inside that call.
    w.ui().rkGlassButton1->click();  // "2D-Messung für Stavolin und Quilmar"
    // Drops the lambda that refers to the local `now` before the assertions run.
    SetTickSource({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(st.MessHeaders.size(), 1u);
    EXPECT_TRUE(w.ui().LMDSimplePanel15->isVisible());
    EXPECT_FALSE(w.ui().LMDLabel17->text().isEmpty());
    EXPECT_EQ(w.View().tiles[0].visible, true);
}

TEST_F(WiringTest, RawExportMenuEntryOpensTheExportWindowAndKeepsTheLoadedPatient)
{
    TForm1& w = f.Form1();
    Load(patient);
    ASSERT_TRUE(w.Actions().IsEnabled("export_data"));
    QWidget* shown = nullptr;
    int patientWhileOpen = -1;
    WhileModal([&](QWidget* m) {
        shown = m;
        // The cast assumes the modal widget is the export window; the pointer comparison after the
        // trigger checks that assumption.
        auto* form = static_cast<TExportForm*>(m);
        form->SelectPatientRow(0);
        // Row 0 is expected to be the fixture's patient, so selecting it makes that patient
        // current while the window is open.
        patientWhileOpen = f.state->CurrentPatient;
    });
    w.ActionByName("export_data")->trigger();  // "&Rohdaten Exportieren"
    EXPECT_EQ(shown, f.program->ExportForm.get());
    EXPECT_EQ(patientWhileOpen, patient);
    EXPECT_EQ(f.state->CurrentPatient, patient);
    EXPECT_EQ(w.ui().Patientname->text(), "Erika Muster");
}

// "Drucken" opens the print dialog; the patient chosen there is current
// only while it is open.
TEST_F(WiringTest, PrintMenuEntryOpensThePrintDialogAndKeepsTheLoadedPatient)
{
    TForm1& w = f.Form1();
    Load(patient);
    ASSERT_TRUE(w.Actions().IsEnabled("Drucken"));
    QWidget* shown = nullptr;
    int patientWhileOpen = -1;
    WhileModal([&](QWidget* m) {
        shown = m;
        auto* form = static_cast<TDruckForm*>(m);
        form->SelectPatientRow(0);
        patientWhileOpen = f.state->CurrentPatient;
        // Cancels, so the assertions below show the loaded patient and its name unchanged after
        // the dialog.
        form->LMDButton2Click(); // "Abbrechen"
    });
    w.ActionByName("Drucken")->trigger();
    EXPECT_EQ(shown, f.program->DruckForm.get());
    EXPECT_EQ(patientWhileOpen, patient);
    EXPECT_EQ(f.state->CurrentPatient, patient);
    EXPECT_EQ(w.ui().Patientname->text(), "Erika Muster");
}

// A series of five trials recorded through the XY window (the zoom changed
// before trial 3), saved, then opened from its tile: the evaluation shows
// the scores the measurement window kept, and the report header's "Test"
// prints the result page of that measurement.
TEST_F(WiringTest, SeriesFromTheXYWindowEvaluatedFromItsTileAndPrinted)
{
    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    std::uint32_t now = 100000;
    SetTickSource([&now] { return now; });
    f.program->measurementPause = [](int) {};
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4; // 50 Hz
    s.smoothing_count = 3;
    s.StavlinXYSettings.messtyp = 1;
    s.StavlinXYSettings.messdauer = 2;
    s.StavlinXYSettings.pausenzeit = 1;
    s.StavlinXYSettings.zoom = 4;
    s.StavlinXYSettings.Geraet = "Stavolin";
    st.SampleRateHz[0] = 50;
    st.DEVOnline = true;
    st.WiredSensorCount = 1;
    f.kabrix->station.open = true;
    Load(patient);

    DeviceStation& devices = *w.Devices();
    TForm5& form5 = *f.program->Form5;
    // Indexed by trial number 1 to 5; element 0 stays unused.
    std::array<int, 6> kept {};
    WhileModal([&](QWidget*) {
        form5.ui().LMDComboBoxExt5->setCurrentIndex(3); // 5 trials
        int sample = 0;
        // 300 blocks of 5 samples give 1500 samples, 30 s at 50 Hz, enough for five trials with
        // pauses between them.
        for (int b = 0; b < 300; ++b) {
            SampleBlock block;
            block.bytes[0] = 0;
            block.bytes[5] = 5;
            block.bytes[6] = 150;
            // The amplitude rises by 12 per block, from 800 at block 0 to 4388 at block 299, so
            // later trials see larger swings and the trials' points differ; adding the
            // 300·sin(31t) term the peak X is 4688, still inside int16.
            const double amplitude = 800 + 12.0 * b;
            for (int i = 0; i < 5; ++i, ++sample) {
                const double t = sample * 0.02;
                block.setSample(i,
                    TXYZ { std::int16_t(amplitude * std::sin(t * 5) + 300 * std::sin(t * 31)),
                        std::int16_t(amplitude * 0.6 * std::cos(t * 3)), 16384 });
            }
            f.kabrix->station.queueBlocks({ block });
        }
        // Same bounded stepping as in the single measurement: advance the tick by 50 and run one
        // acquisition tick until Timer1 stops or 1000 steps pass.
        const auto record = [&] {
            for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
                now += 50;
                devices.tick().Timer1Timer(&devices.timers().Timer1);
            }
        };
        form5.GlassButton1Click();
        devices.tick().Entprell_TimerTimer();
        record();
        for (int k = 2; k <= 5; ++k) {
            // The zoom changes before trial 3 so the stored trials carry two different zoom
            // values; the evaluation checks the third trial's header for 10.
            if (k == 3)
                form5.ui().LMDComboBoxExt4->setCurrentIndex(2);
            // Steps the pause timer until Timer1 starts the next trial, at most 60 times so a
            // pause that never ends cannot hang the test.
            for (int i = 0; i < 60 && !devices.timers().Timer1.isActive(); ++i)
                form5.Timer2Proc(&devices.timers().Timer2);
            record();
        }
        ASSERT_TRUE(form5.Run().Complete);
        // The per-trial points are copied before saving, so the evaluation can be compared with
        // what the measurement window held.
        for (int k = 1; k <= 5; ++k)
            kept[std::size_t(k)] = st.TrialPoints[std::size_t(k)];
        form5.LMDButton3Click();
    });
    w.ui().rkGlassButton1->click();
    SetTickSource({});
    ASSERT_EQ(st.MessHeaders.size(), 1u);

    TAuswert_Form& evaluation = f.program->Evaluation->Form();
    bool shown = false;
    WhileModal([&](QWidget* m) {
        shown = m == &evaluation;
        const LoadedMeasurement& lm = evaluation.Measurement();
        ASSERT_EQ(lm.TrialCount(), 5);
        std::set<int> distinct;
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(lm.Points[std::size_t(k)], kept[std::size_t(k)]) << "trial " << k;
            distinct.insert(kept[std::size_t(k)]);
        }
        EXPECT_GE(distinct.size(), 2u);
        EXPECT_EQ(lm.Trials[2].Header->Zoom, 10);
        const double sum = kept[1] + kept[2] + kept[3] + kept[4] + kept[5];
        // Overall mean is the five points' mean divided by 10, rounded: for example a sum of 730
        // gives 146, then 14.6, expected as 15.
        EXPECT_EQ(evaluation.Means().Overall, RoundEven(sum / 5 / 10));
        evaluation.Vorschau1Click(2, true);
        // After Vorschau1Click(2, true) the selected mean is expected over trials 1 and 2 only,
        // again divided by 10 and rounded.
        EXPECT_EQ(evaluation.Means().Selected, RoundEven((kept[1] + kept[2]) / 2.0 / 10));
        // The progress link: one measurement is too few, so the picker comes
        // up over the progress window, which then closes by itself.
        QWidget* picker = nullptr;
        WhileModal([&](QWidget* p) { picker = p; });
        evaluation.LMDLabel5Click();
        EXPECT_EQ(picker, &f.program->Progress->Picker());
        EXPECT_FALSE(f.program->Progress->Form().isVisible());
    });
    // Opening the first tile shows the evaluation modally, so the callback above runs inside this
    // call.
    w.LMDLabel17Click(1);
    EXPECT_TRUE(shown);

    // "Test" of the report header settings: the result page of that measurement.
    std::vector<QString> opened;
    const DocumentOpener previous = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url.toLocalFile());
        return true;
    });
    // The report header window is never shown; its "Test" handler is called directly and still
    // prints the last opened measurement.
    f.program->Reports->DruckKopfzeile().rkGlassButton4Click();
    SetDocumentOpener(previous);
    ASSERT_EQ(opened.size(), 1u);
    t6::ChildProcess text;
    // pdftotext must be on the PATH; the "-" argument sends the extracted text to standard output.
    text.start("pdftotext", { opened[0], "-" });
    // Waits at most 30000 ms; if the tool is missing or slow, the output is empty and the contains
    // checks fail.
    text.waitForFinished(30000);
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(all.contains("VELTRIX 2D-Messung - Ihre Auswertung")) << all.toStdString();
    EXPECT_TRUE(all.contains("Messdurchgänge: 5"));
}

}  // namespace

TEST_F(WiringTest, DatabaseMenuOpensBackupExportAndImportAndABackupClosesThePatient)
{
    TForm1& w = f.Form1();
    // Each row pairs a menu action name with the dialog that action is expected to open.
    const struct {
        const char* action;
        QDialog* window;
    } rows[] = {{"Backup", f.program->Backup->BackRest.get()},
                {"data_export", f.program->Backup->Exportieren.get()},
                {"data_import", f.program->Backup->Importieren.get()}};
    for (const auto& r : rows) {
        // Labels any failure in this loop iteration with the action name.
        SCOPED_TRACE(r.action);
        EXPECT_TRUE(w.Actions().IsEnabled(r.action));
        QWidget* shown = nullptr;
        WhileModal([&](QWidget* m) { shown = m; });
        w.ActionByName(r.action)->trigger();
        EXPECT_EQ(shown, r.window);
    }

    // A backup from the window runs "Patient schließen" at its end.
    Load(patient);
    ASSERT_EQ(f.state->CurrentPatient, patient);
    TBack_Rest& backup = *f.program->Backup->BackRest;
    // The backup target lies in the fixture's temporary directory so the file check below does not
    // touch other paths.
    backup.ui().LMDFileSaveEdit1->setText(f.tmp.path() + "/sicherung.bkp");
    backup.rkGlassButton1Click();
    EXPECT_TRUE(QFileInfo::exists(f.tmp.path() + "/sicherung.bkp"));
    EXPECT_EQ(f.state->CurrentPatient, 0);
    ASSERT_FALSE(f.messages.messages.empty());
    // The final message names the exact backup path and tells the user the loaded patient was
    // closed.
    EXPECT_EQ(f.messages.messages.back().text, "Die Datensicherung wurde in „" + f.tmp.path()
            + "/sicherung.bkp“ gespeichert; der geladene Patient wurde geschlossen.");
    EXPECT_FALSE(w.ActionByName("EditPatient")->isEnabled());
}

// The seat and trainer launch actions follow the radio modules present and
// open their windows with the patient label and an empty comparison.
TEST_F(WiringTest, SeatAndTrainerActionsOpenTheirWindows)
{
    TForm1& w = f.Form1();
    DeviceStation& devices = *w.Devices();
    // One poll of the radio link before any module is added, so the seat actions start disabled.
    devices.link().Timer2Timer(&devices.timers().Timer2);
    EXPECT_FALSE(w.Actions().IsEnabled("Sitzsystem_XY"));  // no module yet
    f.sendrix->addModule("SRXA0001");
    f.sendrix->addModule("SRXB0001");
    // A second poll after adding the two modules enables all six seat and trainer actions.
    devices.link().Timer2Timer(&devices.timers().Timer2);
    for (const char* a : {"Sitzsystem_XY", "Sitzsystem_XtYt", "Sitzsystem_seitlich", "Sitzsystem_Kreise", "Dovrana_XY",
                          "Dovrana_XtYt"})
        EXPECT_TRUE(w.Actions().IsEnabled(a)) << a;
    Load(patient);
    struct Case {
        const char* action;
        std::int32_t type;
    };
    // Each case pairs an action with the measurement type the test expects in the shared state
    // while that window is shown.
    for (const Case c : {Case{"Sitzsystem_XY", 150}, Case{"Sitzsystem_seitlich", 152}, Case{"Sitzsystem_Kreise", 153},
                         Case{"Dovrana_XY", 120}, Case{"Sitzsystem_XtYt", 151}, Case{"Dovrana_XtYt", 121}}) {
        std::int32_t typeWhileShown = 0;
        QString patientShown;
        WhileModal([&](QWidget* m) {
            auto* seat = dynamic_cast<SeatWindow*>(m);
            ASSERT_NE(seat, nullptr) << c.action;
            typeWhileShown = f.state->MeasurementType;
            patientShown = seat->ui().Patientname->text();
            // With no earlier measurement loaded, the comparison checkbox is disabled while the
            // start button is enabled.
            EXPECT_FALSE(seat->ui().LMDCheckBox1->isEnabled());
            EXPECT_TRUE(seat->ui().GlassButton1->isEnabled());
        });
        EXPECT_TRUE(w.Actions().Execute(QLatin1String(c.action)));
        EXPECT_EQ(typeWhileShown, c.type) << c.action;
        EXPECT_EQ(patientShown, "Erika Muster");
        // Once the window closes the measurement type is back to 0, so no type from one case leaks
        // into the next.
        EXPECT_EQ(f.state->MeasurementType, 0);
    }
}

// "Koordinations-Check" from the started program: the start dialog (the base
// station reports sensors, so the platform is offered), the check window,
// and the first exercise running the lateral window through its action.
TEST_F(WiringTest, CoordinationCheckOpensTheStartDialogThenTheCheckAndItsExercises)
{
    TForm1& w = f.Form1();
    DeviceStation& devices = *w.Devices();
    f.sendrix->addModule("SRXA0001");
    devices.link().Timer2Timer(&devices.timers().Timer2);
    ASSERT_TRUE(w.Actions().IsEnabled("Koord_check"));
    f.state->WiredSensorCount = 1; // the base station reports a sensor
    QWidget* dialog = nullptr;
    QWidget* lateral = nullptr;
    // Starts true so the expectation below also fails if the inner callback never ran.
    bool withPlatform = true;
    // Queued before Execute so it fires inside the start dialog's modal loop; if another dialog is
    // on top, it is rejected so Execute can return.
    QTimer::singleShot(0, [&] {
        dialog = QApplication::activeModalWidget();
        auto* start = dynamic_cast<TKoord_Auswahl_Form*>(dialog);
        if (!start) {
            ADD_FAILURE() << "the start dialog did not show";
            if (auto* other = qobject_cast<QDialog*>(dialog))
                other->reject();
            return;
        }
        start->ui().RadioButton2->click(); // "Sitzsystem"
        // Queued before the start button is pressed, so it fires inside the check window's loop
        // that the button opens.
        QTimer::singleShot(0, [&] {
            auto* check = dynamic_cast<TForm12*>(QApplication::activeModalWidget());
            if (!check) {
                ADD_FAILURE() << "the check window did not show";
                return;
            }
            withPlatform = f.state->CoordinationWithPlatform;
            EXPECT_TRUE(f.state->CoordinationRunning);
            WhileModal([&](QWidget* m) { lateral = m; });
            // One timer step moves the check to step 2, which opens the lateral seat window
            // modally, caught by the WhileModal just armed.
            check->Timer1Timer();
            EXPECT_EQ(check->CoordinationStep, 2);
            EXPECT_EQ(check->ui().Label8->text(), "0"); // closed before its trial: not done
            // Closing the check ends the run; the test then expects CoordinationRunning to be
            // false again.
            check->close();
        });
        start->ui().rkGlassButton1->click();
    });
    EXPECT_TRUE(w.Actions().Execute("Koord_check"));
    EXPECT_NE(dialog, nullptr);
    EXPECT_FALSE(withPlatform);
    EXPECT_EQ(lateral, f.program->SeatWindows[1].get());
    EXPECT_FALSE(f.state->CoordinationRunning);
}

// The print dialog prints a stored coordination check on the coordination
// page: the points as stored, their integer mean, no platform row.
TEST_F(WiringTest, PrintDialogPrintsAStoredCoordinationCheckOnItsPage)
{
    TForm1& w = f.Form1();
    TDM1& dm = *f.program->DM1;
    // Stores a coordination check record straight in the database for the fixture's patient,
    // outside the program's own save path.
    dm.IBDatabase1.execute(
        QStringLiteral("insert into MESSUNGEN (COUNTER, DATUM, PATIENT, TYP, DATEN) values (?, ?, ?, ?, ?)"),
        { 7001, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), patient, 200,
            EncodeCoordinationRecord(CoordinationRecord { 0, 900, 850, 799, 0 }) });
    // Commits while keeping the transaction open so the program's later queries see the new row.
    dm.IBDatabase1.commitRetaining();
    Load(patient);
    QString pdf;
    // The opener does nothing, since LMDButton1Click returns the PDF path directly to the test.
    const DocumentOpener previous = SetDocumentOpener([](const QUrl&) { return true; });
    WhileModal([&](QWidget* m) {
        auto* form = static_cast<TDruckForm*>(m);
        form->SelectPatientRow(0);
        // Exactly one printable measurement, the row just inserted.
        ASSERT_EQ(form->PrintHeaderCount(), 1);
        form->SetTicked(0, true);
        pdf = form->LMDButton1Click();
    });
    w.ActionByName("Drucken")->trigger();
    SetDocumentOpener(previous);
    ASSERT_FALSE(pdf.isEmpty());
    t6::ChildProcess text;
    text.start("pdftotext", { "-layout", pdf, "-" });
    text.waitForFinished(30000);
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(all.contains("VELTRIX Koordinations-Check")) << all.toStdString();
    EXPECT_TRUE(all.contains("Hula Hoop:"));
    EXPECT_FALSE(all.contains("Balance im Stehen:"));
    // 900 + 850 + 799 = 2549; 2549 / 3 is 849.67, and integer division gives 849, not 850.
    EXPECT_TRUE(all.contains("849")); // (900 + 850 + 799) div 3
}
