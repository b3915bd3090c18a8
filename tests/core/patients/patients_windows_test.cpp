// The patient windows on the offscreen platform against a real embedded
// database: a new patient saved and read back column by column, the number
// check, deleting, the picker's searches and every way out of it, the group
// manager and the filter dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest/QTest>

#include "core/data/keys.h"
#include "core/patients/groups.h"
#include "core/patients/date_field.h"
#include "core/patients/patient_list_view.h"
#include "core/patients/patient_record.h"
#include "core/patients/patient_search.h"
#include "core/patients/patient_windows.h"
#include "core/patients/tdbfilterform.h"
#include "core/patients/tform2.h"
#include "core/patients/tform3.h"
#include "core/patients/tpat_gruppen.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "core/settings/settings.h"
#include "patients_fixture.h"
#include "platform/common/numbers.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "ui_tdbfilterform.h"
#include "ui_tform2.h"
#include "ui_tform3.h"
#include "ui_tpat_gruppen.h"

using namespace t6;

namespace {

// The main window as the patient windows see it: it rebuilds the
// measurement list and the patient view exactly as the real one does.
struct MainWindowStandIn : PatientWindowsHost {
    MainWindowStandIn(TDM1& dm, AcquisitionState& state)
        : dm(dm)
        , state(state)
    {
    }
    // Tests set filterOn directly to start with the filter switched on.
    bool FilterOn() const override { return filterOn; }
    void ShowCurrentPatient() override
    {
        // The measurement headers are rebuilt before the view, and each call records which patient
        // was shown, so tests can check that the main window was refreshed and with whom.
        FillMessHeader(dm, state, filterOn);
        view = Ladepatient(dm, state, filterOn);
        shown.push_back(state.CurrentPatient);
    }
    void SwitchFilterOn() override
    {
        filterOn = true;
        // Counts how often the windows switched the filter on, so a cancelled dialog can be told
        // apart from an accepted one.
        ++switched;
    }
    TDM1& dm;
    AcquisitionState& state;
    bool filterOn = false;
    int switched = 0;
    PatientView view;
    std::vector<int> shown;
};

// Runs `inside` once the next modal window is running.
void WhenShown(std::function<void()> inside)
{
    // A zero timer fires only once an event loop runs, here the modal exec started by the very
    // next call; a WhenShown inside a callback therefore reaches the next nested window.
    QTimer::singleShot(0, std::move(inside));
}

} // namespace

class PatientWindowsTest : public PatientsDbTest {
protected:
    void SetUp() override
    {
        PatientsDbTest::SetUp();
        // The picture list is loaded only when the build has produced the file; without it the
        // windows run with an empty list.
        const QString pnl = QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl");
        if (QFile::exists(pnl))
            pictures.load(pnl, nullptr);
        // The registry file lives in the test's temporary folder, so filters written by the
        // windows stay there.
        registry = std::make_unique<RegistryStore>(ProgramKey, tmp.file("Tremora6.reg"));
        state.FilterCriteria = ReadDBFilter(*registry); // as at program start
        // Built after every object it is given: dm, state, pictures, the registry and host.
        windows = std::make_unique<PatientWindows>(dm, state, pictures, *registry, host);
    }

    // Name and tiles of the main window belong to one patient.
    void ExpectConsistentMainWindow()
    {
        // Every measurement header shown must belong to the current patient.
        for (const TMessHeader& h : state.MessHeaders)
            EXPECT_EQ(Count("select PATIENT from MESSUNGEN where COUNTER = ?", { h.Counter }), state.CurrentPatient);
        if (state.CurrentPatient > 0) {
            const auto row
                = db().query("select VORNAME, NAME from PATIENTEN where COUNTER = ?", { state.CurrentPatient });
            ASSERT_EQ(row.rows.size(), 1u);
            // The view's name is the first name and surname joined by one blank.
            EXPECT_EQ(host.view.patientName, row.rows[0][0].toString() + " " + row.rows[0][1].toString());
        } else {
            EXPECT_TRUE(host.view.patientName.isEmpty());
        }
    }

    AcquisitionState state;
    PictureList pictures;
    std::unique_ptr<RegistryStore> registry;
    // Declared after state, so both references it takes point to members already constructed.
    MainWindowStandIn host { dm, state };
    std::unique_ptr<PatientWindows> windows;
};

TEST_F(PatientWindowsTest, NewPatientIsSavedAndReadBackColumnByColumn)
{
    const int group = AddGroupRow("Rücken");
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    WhenShown([&] {
        // The row is written when a control is left, so each typed value is followed by
        // ControlExit.
        auto type = [&](QWidget* control, const QString& text) {
            if (auto* e = qobject_cast<QLineEdit*>(control))
                e->setText(text);
            w.ControlExit(control);
        };
        type(ui.LMDEdit1, "Jürgen");
        type(ui.LMDEdit2, "Größer-Weiß");
        ui.DateTimePicker1->setDate(QDate(1961, 7, 14));
        w.ControlExit(ui.DateTimePicker1);
        type(ui.LMDEdit7, "A-100");
        type(ui.LMDEdit3, "Äußere Straße");
        type(ui.LMDEdit4, "12345678901"); // 11 characters, column holds 10
        type(ui.LMDEdit5, "80331");
        type(ui.LMDEdit6, "München");
        type(ui.LMDEdit11, "089");
        type(ui.LMDEdit12, "123456");
        ui.LMDComboBoxExt1->setCurrentIndex(1);
        w.ControlExit(ui.LMDComboBoxExt1);
        type(ui.LMDEdit10, "180");
        type(ui.LMDEdit9, "81");
        // The BMI label follows height and weight as they are left, formatted in the program's
        // text locale.
        EXPECT_EQ(ui.LMDLabel13->text(), BmiText("180", "81", TextLocale()));
        type(ui.LMDEdit13, "AOK");
        ui.LMDRadioButton12->click();
        type(ui.LMDEdit15, "V-1");
        type(ui.LMDEdit17, "SV-2");
        ui.LMDCheckBox1->click();
        ui.LMDCheckBox6->click();
        ui.LMDCheckBox7->click();
        type(ui.LMDEdit14, "Rollator");
        ui.LMDComboBoxExt2->setCurrentIndex(1);
        w.ControlExit(ui.LMDComboBoxExt2);
        // Rücken is the only group, so the checklist has one item; checking it stores the group in
        // GRUPPE1.
        ASSERT_EQ(ui.CheckListBox1->count(), 1);
        ui.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        w.ControlExit(ui.CheckListBox1);
        // Diag1 and Diag3 are filled and Diag2 stays empty; all five diagnosis edits are stored
        // together as one text list.
        type(ui.Diag1, "Gonarthrose");
        type(ui.Diag3, "Schwindel €");
        type(ui.Medi2, "Ibuprofen");
        // CB23 and CB56 map like IntakeColumnForTag to EINNAHME_NACHMITTAGS_2 and
        // EINNAHME_BEDARF_5.
        ui.CB23->click();
        ui.CB56->click();
        ui.Memo3->setPlainText("Erste Zeile\nZweite Zeile");
        w.ControlExit(ui.Memo3);
        // Pain 7 and the two presses give the same blob as EncodesPointsAroundThePainValue: points
        // at index 1 and 16 and a pain value of 7.
        w.PainButtonClick(7);
        w.Image2MouseDown(47, 71); // SR
        w.Image2MouseDown(84, 153); // Becken (point 17)
        w.LMDButton1Click();
    });
    // NewPatient blocks until the window closes; the callback above saves with LMDButton1Click, so
    // the result is kSaved.
    EXPECT_EQ(windows->NewPatient(), TForm2::kSaved);
    ASSERT_GT(state.CurrentPatient, 0);
    // After saving, the main window was shown with the new patient.
    EXPECT_EQ(host.shown.back(), state.CurrentPatient);

    const auto rs = db().query("select * from PATIENTEN where COUNTER = ?", { state.CurrentPatient });
    ASSERT_EQ(rs.rows.size(), 1u);
    auto col = [&](const char* name) { return rs.value(0, name); };
    EXPECT_EQ(col("VORNAME").toString(), "Jürgen");
    EXPECT_EQ(col("NAME").toString(), "Größer-Weiß");
    EXPECT_EQ(col("GEBURTSJAHR").toDateTime(), QDateTime(QDate(1961, 7, 14), QTime(0, 0)));
    EXPECT_EQ(col("NUMMER").toString(), "A-100");
    EXPECT_EQ(col("STRASSE").toString(), "Äußere Straße");
    // Cut from the eleven typed characters to the column's ten.
    EXPECT_EQ(col("HAUSNUMMER").toString(), "1234567890");
    EXPECT_EQ(col("PLZ").toString(), "80331");
    EXPECT_EQ(col("ORT").toString(), "München");
    EXPECT_EQ(col("TELEFON_VORWAHL").toString(), "089");
    EXPECT_EQ(col("TELEFON_RUFNUMMER").toString(), "123456");
    // Combo index 1 is stored as the German word.
    EXPECT_EQ(col("GESCHLECHT").toString(), QString("männlich"));
    EXPECT_EQ(col("GROESSE").toInt(), 180);
    EXPECT_EQ(col("GEWICHT").toInt(), 81);
    EXPECT_EQ(col("KRANKENVERSICHERUNG").toString(), "AOK");
    EXPECT_EQ(col("GESETZLICH_PRIVAT").toInt(), 1);
    EXPECT_EQ(col("VNUMMER").toString(), "V-1");
    EXPECT_EQ(col("SVNUMMER").toString(), "SV-2");
    EXPECT_EQ(col("SEHHILFE_LINKS").toInt(), 1);
    EXPECT_EQ(col("SEHHILFE_RECHTS").toInt(), 0);
    EXPECT_EQ(col("HOERHILFE_RECHTS").toInt(), 1);
    EXPECT_EQ(col("AUFBISSBEHELF").toInt(), 1);
    EXPECT_EQ(col("SENSORISCHE_HILFEN").toString(), "Rollator");
    // Handedness combo index 1 is stored as 2.
    EXPECT_EQ(col("HAENDIGKEIT").toInt(), 2);
    EXPECT_EQ(col("GRUPPE1").toInt(), group);
    EXPECT_EQ(col("GRUPPE2").toInt(), 0);
    // Five diagnosis lines, each ending in CRLF: Diag2, Diag4 and Diag5 are empty lines, and the
    // euro sign is byte 80 of Windows-1252.
    EXPECT_EQ(col("DIAGNOSEN").toByteArray(), QByteArray("Gonarthrose\r\n\r\nSchwindel \x80\r\n\r\n\r\n"));
    // Medi2 is the second of five treatment lines.
    EXPECT_EQ(col("BEHANDLUNGSVERLAUF").toByteArray(), QByteArray("\r\nIbuprofen\r\n\r\n\r\n\r\n"));
    // The memo's LF line breaks are stored as CRLF, with one after the last line too.
    EXPECT_EQ(col("ABSCHLUSSBERICHT").toByteArray(), QByteArray("Erste Zeile\r\nZweite Zeile\r\n"));
    EXPECT_EQ(col("EINNAHME_NACHMITTAGS_2").toInt(), 1);
    EXPECT_EQ(col("EINNAHME_BEDARF_5").toInt(), 1);
    EXPECT_EQ(col("EINNAHME_MITTAGS_2").toInt(), 0);
    // The same bytes as in the pain map encode test.
    EXPECT_EQ(col("SCHMERZSKALA").toByteArray().toHex(' '),
        QByteArray("00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00 00 00 00 01 00 00"));

    // Opened again, every control shows what was stored.
    w.LMDLabel63Click();
    WhenShown([&] {
        EXPECT_EQ(ui.LMDEdit2->text(), "Größer-Weiß");
        EXPECT_EQ(ui.DateTimePicker1->date(), QDate(1961, 7, 14));
        EXPECT_EQ(ui.LMDComboBoxExt1->currentIndex(), 1);
        EXPECT_EQ(ui.LMDComboBoxExt2->currentIndex(), 1);
        EXPECT_TRUE(ui.LMDRadioButton12->isChecked());
        EXPECT_EQ(ui.CheckListBox1->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(ui.Diag3->text(), "Schwindel €");
        EXPECT_EQ(ui.Diag4->text(), "");
        EXPECT_TRUE(ui.CB23->isChecked());
        EXPECT_FALSE(ui.CB22->isChecked());
        EXPECT_EQ(ui.Memo3->toPlainText(), "Erste Zeile\nZweite Zeile");
        EXPECT_TRUE(ui.LMDRadioButton7->isChecked());
        EXPECT_EQ(w.PainMap().BodyMapSelection[16], 1);
        EXPECT_TRUE(ui.LMDLabel31->isEnabled());
        EXPECT_FALSE(ui.rkGlassButton2->isEnabled()) << "no sheet printer wired yet";
        ui.LMDButton3->click();
    });
    // LMDButton3 cancels, so nothing of the reopened window is written.
    EXPECT_EQ(windows->EditPatient(), TForm2::kCancelled);
}

// Another workstation saves the same patient while this window edits it:
// saving here says so in German, writes nothing over the other change and
// keeps the window open with what was typed.
TEST_F(PatientWindowsTest, SaveAfterAnotherWorkstationChangedThePatientKeepsTheEdits)
{
    const int p = AddPatient("Eva", "Alt", "5");
    state.CurrentPatient = p;
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    WhenShown([&] {
        ui.LMDEdit2->setText("Neu");
        w.ControlExit(ui.LMDEdit2);
        {
            // A second connection acts as the other workstation; its update lands while this
            // window holds the row in edit.
            t6::fb::Database other;
            other.connect(connection);
            other.execute("update PATIENTEN set NAME = ? where COUNTER = ?", { "Anderer", p });
            other.disconnect();
        }
        w.LMDButton1Click();
        ASSERT_EQ(messages.messages.size(), 1u);
        // The one message shown begins with the conflict text.
        EXPECT_TRUE(messages.messages[0].text.startsWith(t6::fb::ConflictText()));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.LMDEdit2->text(), "Neu");
        // The dataset still holds this window's value, so the user can try again or cancel.
        EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Neu");
        ui.LMDButton3->click();
    });
    EXPECT_EQ(windows->EditPatient(), TForm2::kCancelled);
    // Cancelling afterwards leaves the other workstation's change in place.
    EXPECT_EQ(db().queryValue("select NAME from PATIENTEN where COUNTER = ?", { p }).toString(), "Anderer");
}

TEST_F(PatientWindowsTest, SexIsStoredInGermanAfterALanguageSwitch)
{
    const int p = AddPatient("Eva", "Engl", "5", { { "GESCHLECHT", "weiblich" } });
    state.CurrentPatient = p;
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(T6_BINARY_DIR "/bin/translations/tremora6_en.qm")));
    // Installed before the window is first shown, so the combo and the labels come up in English.
    QCoreApplication::installTranslator(&english);
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    WhenShown([&] {
        EXPECT_EQ(ui.LMDComboBoxExt1->currentText(), "female");
        EXPECT_EQ(ui.LMDLabel1->text(), "First name, name:");
        // Leaving the combo unchanged stores the German word, not the English text it displays.
        w.ControlExit(ui.LMDComboBoxExt1);
        EXPECT_EQ(dm.Patienten.field("GESCHLECHT").toString(), "weiblich");
        ui.LMDComboBoxExt1->setCurrentIndex(1);
        w.ControlExit(ui.LMDComboBoxExt1);
        w.LMDButton1Click();
    });
    EXPECT_EQ(windows->EditPatient(), TForm2::kSaved);
    QCoreApplication::removeTranslator(&english);
    // Removing the translator posts a language change event; delivering it retranslates the
    // window, so the combo shows German again.
    QCoreApplication::sendPostedEvents(); // deliver the language change
    EXPECT_EQ(ui.LMDComboBoxExt1->currentText(), QString("männlich"));
    EXPECT_EQ(
        db().queryValue("select GESCHLECHT from PATIENTEN where COUNTER = ?", { p }).toString(), QString("männlich"));
}

TEST_F(PatientWindowsTest, TypedNumberOfAnotherPatientIsAdjustedNumerically)
{
    AddPatient("A", "Neun", "9");
    AddPatient("B", "Zehn", "10");
    TForm2& w = windows->PatientWindow();
    WhenShown([&] {
        w.ui().LMDEdit2->setText("Neu");
        w.ControlExit(w.ui().LMDEdit2);
        w.ui().LMDEdit7->setText("10");
        // Leaving the number field runs the number check: 9 and 10 are taken, so 10 becomes 11 in
        // the field at once.
        w.ControlExit(w.ui().LMDEdit7);
        EXPECT_EQ(w.ui().LMDEdit7->text(), "11");
        w.ui().LMDEdit10->setText("1,80");
        w.ControlExit(w.ui().LMDEdit10);
        // 1,80 is no whole number: the field is marked red and no height is written.
        EXPECT_TRUE(w.ui().LMDEdit10->styleSheet().contains("255, 128, 128"));
        w.LMDButton1Click();
    });
    EXPECT_EQ(windows->NewPatient(), TForm2::kSaved);
    ASSERT_EQ(messages.messages.size(), 1u);
    // One message, in German, reports the adjustment.
    EXPECT_EQ(messages.messages[0].text, "Patient-Nr existiert bereits. Eintrag wurde angepasst.");
    EXPECT_EQ(
        db().queryValue("select NUMMER from PATIENTEN where COUNTER = ?", { state.CurrentPatient }).toString(), "11");
    EXPECT_TRUE(db().queryValue("select GROESSE from PATIENTEN where COUNTER = ?", { state.CurrentPatient }).isNull());
    // The other patient keeps 10; only one row holds it.
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NUMMER = '10'"), 1);
}

// A "Patient-Nr." field entered and left empty (or blank) is no number: the
// patient is stored without one, and the next such patient is neither told
// that the number exists nor given another one.
TEST_F(PatientWindowsTest, EmptyPatientNumberIsStoredAsNoNumber)
{
    AddPatient("A", "Vier", "4");
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    // Two empty entries, then one of blanks, each saved as a separate new patient.
    for (const char* typed : { "", "", "  " }) {
        WhenShown([&] {
            // Real focus changes are used, so leaving the field goes through the window's own
            // focus handling rather than a direct ControlExit.
            QApplication::setActiveWindow(&w);
            w.activateWindow();
            ui.LMDEdit2->setFocus();
            QTest::keyClicks(ui.LMDEdit2, "Leer");
            ui.LMDEdit7->setFocus();
            QTest::keyClicks(ui.LMDEdit7, typed);
            ui.LMDEdit1->setFocus();
            // After the focus leaves, the field is empty even when blanks were typed.
            EXPECT_TRUE(ui.LMDEdit7->text().isEmpty());
            QTest::mouseClick(ui.LMDButton1, Qt::LeftButton);
        });
        ASSERT_EQ(windows->NewPatient(), TForm2::kSaved);
        EXPECT_TRUE(
            db().queryValue("select NUMMER from PATIENTEN where COUNTER = ?", { state.CurrentPatient }).isNull());
    }
    // No later empty number was reported as taken or adjusted.
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NUMMER is null and NAME = 'Leer'"), 3);
}

TEST_F(PatientWindowsTest, DeleteFromThePatientWindowClosesThePatient)
{
    const int p = AddPatient("Dora", "Weg", "7");
    AddMeasurement(p);
    state.CurrentPatient = p;
    TForm2& w = windows->PatientWindow();
    // Answers are used in order: the first question gets No, the second Yes.
    messages.queueAnswer(MessageAnswer::No);
    messages.queueAnswer(MessageAnswer::Yes);
    WhenShown([&] {
        w.LMDLabel31Click(); // answered No: nothing happens
        EXPECT_TRUE(w.isVisible());
        w.LMDLabel31Click();
    });
    // kDeleted closes the window after the second question.
    EXPECT_EQ(windows->EditPatient(), TForm2::kDeleted);
    // Both questions have "Nein" as the default: Enter, Escape and closing
    // the box keep the patient.
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const auto& m : messages.messages)
        EXPECT_EQ(m.buttons, MessageButtons::YesNoDefaultNo) << m.text.toStdString();
    // No patient is loaded any more, and the main window shows none.
    EXPECT_EQ(state.CurrentPatient, 0);
    // Both the patient and its measurement are gone; the patient went to the recycler.
    EXPECT_EQ(Count("select count(*) from PATIENTEN"), 0);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 0);
    EXPECT_EQ(dm.PatientRecyclerCount, 1);
    ExpectConsistentMainWindow();
}

TEST_F(PatientWindowsTest, PickerSearchesAndEveryWayOutShowsOnePatient)
{
    const int a = AddPatient("Anna", "Alt", "100");
    const int b = AddPatient("Bert", "Bauer", "200");
    AddPatient("Carl", "Cramer", "201");
    AddMeasurement(a);
    AddMeasurement(b);
    AddMeasurement(b);
    TForm3& picker = windows->Picker();
    auto& ui = picker.ui();
    auto select = [&](const QString& caption) {
        const auto items = ui.ListView1->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        ui.ListView1->setCurrentItem(items[0]);
    };
    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < ui.ListView1->topLevelItemCount(); ++i)
            out << ui.ListView1->topLevelItem(i)->text(0);
        return out;
    };
    // Anna, with one measurement, is loaded before the picker opens.
    state.CurrentPatient = a;
    host.ShowCurrentPatient();

    // Browsing, then the title bar: the last selected patient stays, with
    // its own tiles.
    WhenShown([&] {
        // LMDEdit1 searches names: "ba" matches only Bauer.
        ui.LMDEdit1->setText("ba");
        EXPECT_EQ(listed(), QStringList { "Bert Bauer" });
        // Typing a number search clears the name search; "20" matches 200 and 201.
        ui.LMDEdit2->setText("20");
        EXPECT_TRUE(ui.LMDEdit1->text().isEmpty());
        EXPECT_EQ(listed(), (QStringList { "Bert Bauer", "Carl Cramer" }));
        ui.LMDEdit2->setText("");
        // Selecting a row loads that patient at once, so the main window already changes while
        // browsing.
        select("Bert Bauer");
        EXPECT_EQ(ui.Patientname->text(), "Bert Bauer");
        EXPECT_TRUE(ui.LMDLabel3->isEnabled());
        picker.close();
    });
    windows->OeffnePatient();
    // The title bar keeps the patient last selected; PickedPatient stays 0, as only Patient Laden
    // with a selection sets it.
    EXPECT_EQ(state.CurrentPatient, b);
    EXPECT_EQ(state.PickedPatient, 0);
    EXPECT_EQ(state.MessHeaders.size(), 2u);
    ExpectConsistentMainWindow();

    // "Patient Laden" with a selection.
    WhenShown([&] {
        select("Anna Alt");
        ui.rkGlassButton1->click();
    });
    windows->OeffnePatient();
    EXPECT_EQ(state.CurrentPatient, a);
    // With a selection, Patient Laden loads and picks that patient.
    EXPECT_EQ(state.PickedPatient, a);
    ExpectConsistentMainWindow();

    // "Patient Laden" without a selection.
    WhenShown([&] { ui.rkGlassButton1->click(); });
    windows->OeffnePatient();
    // Without a selection, the current patient stays and nothing is picked.
    EXPECT_EQ(state.CurrentPatient, a);
    EXPECT_EQ(state.PickedPatient, 0);

    // Browsing, then "Abbrechen": the patient from before.
    WhenShown([&] {
        select("Bert Bauer");
        EXPECT_EQ(state.CurrentPatient, b);
        ui.rkGlassButton2->click();
    });
    windows->OeffnePatient();
    // Abbrechen brings back Anna and her single measurement, undoing the browsing.
    EXPECT_EQ(state.CurrentPatient, a);
    EXPECT_EQ(state.MessHeaders.size(), 1u);
    ExpectConsistentMainWindow();

    // The patient from before deleted meanwhile: "Abbrechen" loads none.
    messages.queueAnswer(MessageAnswer::Yes);
    WhenShown([&] {
        select("Anna Alt");
        // Queued before LMDLabel3Click opens the patient window for Anna, so this callback runs
        // inside that window and deletes her with the queued Yes.
        WhenShown([&] { windows->PatientWindow().LMDLabel31Click(); });
        picker.LMDLabel3Click();
        // Back in the picker, the list no longer holds Anna.
        EXPECT_EQ(listed(), (QStringList { "Bert Bauer", "Carl Cramer" }));
        ui.rkGlassButton2->click();
    });
    windows->OeffnePatient();
    // The patient to return to no longer exists, so none is loaded and no measurements are shown.
    EXPECT_EQ(state.CurrentPatient, 0);
    EXPECT_TRUE(state.MessHeaders.empty());
    ExpectConsistentMainWindow();
}

TEST_F(PatientWindowsTest, PickerListsOnlyFilteredPatientsAndEditsAPatientOutsideTheFilter)
{
    const int f = AddPatient("Frida", "Fein", "1", { { "GESCHLECHT", "weiblich" } });
    const int m = AddPatient("Max", "Mann", "2", { { "GESCHLECHT", "männlich" } });
    // Geschlecht 1 with the filter on lists only Frida.
    state.FilterCriteria.Geschlecht = 1;
    host.filterOn = true;
    WhenShown([&] {
        auto& ui = windows->Picker().ui();
        ASSERT_EQ(ui.ListView1->topLevelItemCount(), 1);
        EXPECT_EQ(ui.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), f);
        ui.LMDEdit1->setText("ma");
        // The name search applies within the filter: "ma" finds no one, since Max lies outside it.
        EXPECT_EQ(ui.ListView1->topLevelItemCount(), 0);
        ui.rkGlassButton2->click();
    });
    windows->OeffnePatient();

    // Loaded before the filter excluded him: the patient window still shows
    // his own row, never another patient's.
    state.CurrentPatient = m;
    WhenShown([&] {
        // The window shows Max's own row even though the filter excludes him.
        EXPECT_EQ(windows->PatientWindow().ui().LMDEdit2->text(), "Mann");
        windows->PatientWindow().LMDButton3Click();
    });
    EXPECT_EQ(windows->EditPatient(), TForm2::kCancelled);
}

TEST_F(PatientWindowsTest, PickerReadsALongListAsItScrolls)
{
    // More patients than the list reads at a time, in name order.
    const auto insert = db().prepare("insert into PATIENTEN (COUNTER, VORNAME, NAME, NUMMER) values (?, ?, ?, ?)");
    // Two full batches and 50 more, so the list needs two further reads after the first.
    const int total = PatientListModel::kBatch * 2 + 50;
    // Names are zero-padded to four digits, so name order equals counter order.
    for (int i = 1; i <= total; ++i)
        insert->execute({ i, "Vorname", QStringLiteral("Name%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i) });
    // The generator is moved past the inserted keys, so new patients get fresh ones.
    db().setGenerator("PATIENT_COUNTER", total);
    dm.CommitRetaining();

    WhenShown([&] {
        auto& ui = windows->Picker().ui();
        PatientListModel& model = ui.ListView1->listModel();
        EXPECT_EQ(model.rowCount(), PatientListModel::kBatch); // the first screens only
        EXPECT_TRUE(model.canFetchMore({}));
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Vorname Name0001");
        // Scrolling to the end reads the rest.
        for (int i = 0; i < 10 && model.canFetchMore({}); ++i) {
            // Each scroll to the bottom, with events processed, lets the view fetch the next
            // batch; ten tries are more than the two further reads need.
            ui.ListView1->scrollToBottom();
            QApplication::processEvents();
        }
        EXPECT_EQ(model.rowCount(), total);
        EXPECT_FALSE(model.canFetchMore({}));
        // A patient of a later batch is selected and shown like any other.
        ui.ListView1->setCurrentIndex(model.index(total - 1, 1));
        EXPECT_EQ(ui.Patientname->text(), QStringLiteral("Vorname Name%1").arg(total, 4, 10, QLatin1Char('0')));
        // Selecting a row also makes that patient current.
        EXPECT_EQ(state.CurrentPatient, total);
        // A search starts a new list from its first batch.
        ui.LMDEdit2->setText("44");
        QStringList numbers;
        for (int r = 0; r < model.rowCount(); ++r)
            numbers << model.data(model.index(r, 1)).toString();
        // Numbers containing 44, in name order: Name0044, 0144, 0244 and 0344 come before 0440 to
        // 0449.
        EXPECT_EQ(numbers,
            (QStringList {
                "44", "144", "244", "344", "440", "441", "442", "443", "444", "445", "446", "447", "448", "449" }));
        ui.rkGlassButton1->click();
    });
    windows->OeffnePatient();
    EXPECT_EQ(state.PickedPatient, 0); // the new list has no selection
}

TEST_F(PatientWindowsTest, GroupManagerAddsRefusesAndDeletes)
{
    TPat_Gruppen& g = windows->Groups();
    auto& ui = g.ui();
    QStringList answers;
    // The name box is replaced: each call takes the next prepared answer, and an empty list acts
    // as a cancelled box.
    g.askName = [&]() -> std::optional<QString> {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    g.FillListView();
    answers = { "Sport" };
    g.BitBtn1Click();
    answers = { "Sport" };
    // The same name again is refused with one German message and no new row.
    g.BitBtn1Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Entragen misslungen. Bitte verwenden Sie eindeutige Gruppennamen!");
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 1);
    g.BitBtn1Click(); // cancelled
    answers = { "" };
    g.BitBtn1Click(); // empty
    // Neither the cancelled box nor the empty name stored a row.
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER > 0"), 1);
    for (int i = 2; i <= 10; ++i) {
        // Zero-padded names sort before Sport, which stays last, at index 9.
        answers = { QStringLiteral("Gruppe %1").arg(i, 2, 10, QLatin1Char('0')) };
        g.BitBtn1Click();
    }
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 10);
    EXPECT_FALSE(ui.BitBtn1->isEnabled()) << "the eleventh group is refused";
    answers = { "Elfte" };
    g.BitBtn1Click();
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER > 0"), 10);
    // Without a selection the delete button is off.
    EXPECT_FALSE(ui.BitBtn2->isEnabled());
    ui.ListView1->setCurrentItem(ui.ListView1->topLevelItem(9));
    EXPECT_EQ(ui.ListView1->topLevelItem(9)->text(0), "Sport");
    EXPECT_TRUE(ui.BitBtn2->isEnabled());
    // Deleting frees room, so adding is possible again; the selection is gone with the row.
    ui.BitBtn2->click();
    EXPECT_EQ(Count("select count(*) from GRUPPEN where NAME = 'Sport'"), 0);
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 9);
    EXPECT_FALSE(ui.BitBtn2->isEnabled());
    EXPECT_TRUE(ui.BitBtn1->isEnabled());
    // Row 0, the entry for no group, survives all of it.
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = 0"), 1);
}

// Deleting a group that patients belong to asks first, naming how many;
// after "Ja" the patients no longer hold it and the switched-on filter no
// longer narrows the lists by it, now and at the next start.
TEST_F(PatientWindowsTest, DeletingAGroupWithMembersAsksClearsTheirSlotsAndTheFilter)
{
    const int sport = AddGroupRow("Sport");
    const int aqua = AddGroupRow("Aqua");
    const int chor = AddGroupRow("Chor");
    const int first = AddPatient("Eins", "Sportlich", "1", { { "GRUPPE1", sport } });
    AddPatient("Zwei", "Sportlich", "2", { { "GRUPPE1", aqua }, { "GRUPPE3", sport } });
    AddPatient("Drei", "Ohne", "3");
    state.FilterCriteria.Gruppen[1] = sport;
    host.filterOn = true;
    // Before the delete, the filter lists the two Sport members.
    ASSERT_EQ(LoadPatientList(dm, state.FilterCriteria, true, {}, {}).size(), 2u);

    TPat_Gruppen& g = windows->Groups();
    auto& ui = g.ui();
    g.FillListView();
    // Names sort as Aqua, Chor, Sport, so Sport is at index 2.
    ASSERT_EQ(ui.ListView1->topLevelItem(2)->text(0), "Sport");
    ui.ListView1->setCurrentItem(ui.ListView1->topLevelItem(2));
    messages.queueAnswer(MessageAnswer::No);
    // Answered No: the group, its members' slots and the filter slot all stay.
    ui.BitBtn2->click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Confirmation);
    // The question counts the members: two patients hold Sport.
    EXPECT_TRUE(messages.messages[0].text.contains("2 Patienten")) << messages.messages[0].text.toStdString();
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = ?", { sport }), 1);
    EXPECT_EQ(CountGroupMembers(dm, sport), 2);
    EXPECT_EQ(state.FilterCriteria.Gruppen[1], sport);

    const size_t shownBefore = host.shown.size();
    ui.ListView1->setCurrentItem(ui.ListView1->topLevelItem(2));
    messages.queueAnswer(MessageAnswer::Yes);
    // Answered Yes: the group goes, and so does every slot that holds it, the second patient's
    // GRUPPE3 included.
    ui.BitBtn2->click();
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = ?", { sport }), 0);
    EXPECT_EQ(CountGroupMembers(dm, sport), 0);
    EXPECT_EQ(Count("select GRUPPE1 from PATIENTEN where COUNTER = ?", { first }), 0);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where GRUPPE1 = ?", { aqua }), 1) << "other groups stay";
    EXPECT_EQ(state.FilterCriteria.Gruppen[1], 0);
    // With slot 1 cleared the filter no longer narrows by group, so all three patients are listed.
    EXPECT_EQ(LoadPatientList(dm, state.FilterCriteria, true, {}, {}).size(), 3u);
    EXPECT_GT(host.shown.size(), shownBefore) << "the main window is shown again under the changed filter";
    RegistryStore written(ProgramKey, tmp.file("Tremora6.reg"));
    // The cleared slot is written to the registry too, so the next start reads 0.
    EXPECT_EQ(written.Value(QString(ProgramKey) + "\\DBFilter", "Gruppe1")->text, "0");

    // A group nobody belongs to goes without a question.
    ASSERT_EQ(ui.ListView1->topLevelItem(1)->text(0), "Chor");
    ui.ListView1->setCurrentItem(ui.ListView1->topLevelItem(1));
    // Chor has no members, so it is deleted without a question and the message count stays at two.
    ui.BitBtn2->click();
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = ?", { chor }), 0);
}

TEST_F(PatientWindowsTest, FilterDialogStoresAppliesAndRefusesBadBounds)
{
    const int sport = AddGroupRow("Sport");
    AddGroupRow("Aqua");
    TDBFilterForm& d = windows->Filter();
    auto& ui = d.ui();
    // Set before the dialog opens, so its controls show it.
    state.FilterCriteria.Sehhilfe_ohne = true;
    WhenShown([&] {
        EXPECT_TRUE(ui.LMDCheckBox7->isChecked());
        ui.LMDCheckBox1->click(); // "links" unchecks "ohne"
        EXPECT_FALSE(ui.LMDCheckBox7->isChecked());
        ui.LMDCheckBox7->click(); // "ohne" unchecks "links"
        EXPECT_FALSE(ui.LMDCheckBox1->isChecked());
        ui.LMDCheckBox10->click();
        // Boxes 10 and 11 exclude each other in the same way; the state ends with
        // Aufbissbehelf_ohne set.
        ui.LMDCheckBox11->click();
        EXPECT_FALSE(ui.LMDCheckBox10->isChecked());
        ui.LMDEdit3->setText("150");
        ui.LMDComboBoxExt1->setCurrentIndex(2);
        ui.CheckGebVon->setChecked(true);
        ui.DateTimePicker3->setDate(QDate(1950, 1, 2));
        ASSERT_EQ(ui.CheckListBox1->count(), 2);
        EXPECT_EQ(ui.CheckListBox1->item(1)->text(), "Sport");
        // Sport is item 1, after Aqua, and goes to slot 2.
        ui.CheckListBox1->item(1)->setCheckState(Qt::Checked);
        // "Zurücksetzen" keeps "ohne" and the groups.
        ui.rkGlassButton2->click();
        EXPECT_TRUE(ui.LMDEdit3->text().isEmpty());
        EXPECT_FALSE(ui.CheckGebVon->isChecked());
        EXPECT_EQ(ui.LMDComboBoxExt1->currentIndex(), 0);
        EXPECT_TRUE(ui.LMDCheckBox7->isChecked());
        ui.LMDEdit4->setText("1'80");
        ui.rkGlassButton3->click(); // refused: not a whole number
        EXPECT_TRUE(d.isVisible());
        // Blanks around the bound are trimmed, giving 180.
        ui.LMDEdit4->setText(" 180 ");
        // Index 2 becomes Haendigkeit 2.
        ui.LMDComboBoxExt2->setCurrentIndex(2);
        ui.rkGlassButton3->click();
    });
    // exec runs the dialog with the callback above, and OK accepts it.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // The one message is the refusal of 1'80.
    ASSERT_EQ(messages.messages.size(), 1u);
    // Accepting switched the filter on, once.
    EXPECT_EQ(host.switched, 1);
    EXPECT_EQ(state.FilterCriteria.Groesse_bis, "180");
    EXPECT_TRUE(state.FilterCriteria.Sehhilfe_ohne);
    EXPECT_TRUE(state.FilterCriteria.Aufbissbehelf_ohne);
    EXPECT_EQ(state.FilterCriteria.Haendigkeit, 2);
    EXPECT_EQ(state.FilterCriteria.Gruppen[2], sport);
    EXPECT_EQ(state.FilterCriteria.Gruppen[1], 0);

    RegistryStore written(ProgramKey, tmp.file("Tremora6.reg"));
    const QString section = QString(ProgramKey) + "\\DBFilter";
    ASSERT_NE(written.Value(section, "Groesse_bis"), nullptr);
    EXPECT_EQ(written.Value(section, "Groesse_bis")->text, "180");
    EXPECT_EQ(written.Value(section, "Gruppe1")->text, "0");
    EXPECT_EQ(written.Value(section, "Gruppe2")->text, QString::number(sport));
    EXPECT_EQ(written.Value(section, "Sehhilfe_ohne")->text, "1");
    // Reading the store back gives the same slots.
    const TDBFilter back = ReadDBFilter(written);
    EXPECT_EQ(back.Gruppen, state.FilterCriteria.Gruppen);

    // "Abbrechen" stores nothing.
    const TDBFilter before = state.FilterCriteria;
    WhenShown([&] {
        ui.LMDEdit3->setText("99");
        // rkGlassButton1 cancels the dialog.
        ui.rkGlassButton1->click();
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(state.FilterCriteria.Groesse_von, before.Groesse_von);
    // Cancelling does not switch the filter on again.
    EXPECT_EQ(host.switched, 1);
}

// Dates typed into the filter's date fields are read whole: the patient born
// on the typed day is inside both bounds; a text that is no date is refused
// and the field keeps its date.
TEST_F(PatientWindowsTest, FilterDialogReadsTypedDates)
{
    const int born = AddPatient("Fina", "Filter", "1", { { "GEBURTSJAHR", QDateTime(QDate(1951, 3, 14), QTime(0, 0)) } });
    AddPatient("Nora", "Nachbar", "2", { { "GEBURTSJAHR", QDateTime(QDate(1951, 3, 15), QTime(0, 0)) } });
    TDBFilterForm& d = windows->Filter();
    auto& ui = d.ui();
    WhenShown([&] {
        QApplication::setActiveWindow(&d);
        d.activateWindow();
        ui.CheckGebVon->setChecked(true);
        ui.CheckGebBis->setChecked(true);
        ui.CheckDatumVon->setChecked(true);
        // Ctrl+A selects the shown date, so the typed text replaces it in both birth bounds.
        for (DateField* field : { ui.DateTimePicker3, ui.DateTimePicker4 }) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, "14.03.1951");
        }
        ui.DateTimePicker1->setFocus();
        const QString kept = ui.DateTimePicker1->text();
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_Delete);
        // Moving the focus away from the emptied date bound tries to take the empty text.
        ui.LMDEdit3->setFocus();
        // An emptied bound is refused: the field keeps the focus and its
        // empty text to be filled in; Escape brings back the date it holds.
        EXPECT_TRUE(ui.DateTimePicker1->hasFocus());
        EXPECT_EQ(ui.DateTimePicker1->text(), QString());
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_Escape);
        EXPECT_EQ(ui.DateTimePicker1->text(), kept);
        ui.rkGlassButton3->click();
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // The one message is the refusal of the empty bound.
    ASSERT_EQ(messages.messages.size(), 1u);
    // Dates are held as day numbers counted from 30 December 1899.
    const double day = QDate(1899, 12, 30).daysTo(QDate(1951, 3, 14));
    EXPECT_EQ(state.FilterCriteria.Geb_von, day);
    EXPECT_EQ(state.FilterCriteria.Geb_bis, day);
    const auto listed = LoadPatientList(dm, state.FilterCriteria, true, {}, {});
    ASSERT_EQ(listed.size(), 1u);
    // Both bounds on the same day take in the patient born that day and leave out the one born a
    // day later.
    EXPECT_EQ(listed[0].counter, born);
}

// Pictures of the two main windows for the documentation: written when
// T6_SCREENSHOT_DIR names a folder (run under xvfb-run for real fonts).
TEST_F(PatientWindowsTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    // Without the variable there is no folder to write to, and the test is skipped.
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    AddGroupRow("Rücken");
    AddGroupRow("Sturzprophylaxe");
    const int p = AddPatient("Jürgen", "Größer", "1042",
        { { "GESCHLECHT", "männlich" }, { "GROESSE", 180 }, { "GEWICHT", 81 },
            { "GEBURTSJAHR", QDateTime(QDate(1961, 7, 14), QTime(0, 0)) }, { "STRASSE", "Lindenstraße" },
            { "HAUSNUMMER", "12" }, { "PLZ", "80331" }, { "ORT", "München" }, { "KRANKENVERSICHERUNG", "AOK Bayern" },
            { "SEHHILFE_LINKS", 1 }, { "SEHHILFE_RECHTS", 1 }, { "HAENDIGKEIT", 1 },
            { "SCHMERZSKALA", QByteArray::fromHex("0001000000000100000000000000000600000000010000") } });
    state.CurrentPatient = p;
    WhenShown([&] {
        TForm2& w = windows->PatientWindow();
        // Moving over the figure puts a hover mark into the picture.
        w.Image2MouseMove(84, 137);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(dir + "/patient-window.png"));
        // A second variable, when set, names a file for a picture of the window's second page.
        if (!qEnvironmentVariable("T6_SCREENSHOT_EXTRA").isEmpty()) {
            w.ui().PageControl1->setCurrentIndex(1);
            QApplication::processEvents();
            w.grab().save(qEnvironmentVariable("T6_SCREENSHOT_EXTRA"));
        }
        w.LMDButton3Click();
    });
    windows->EditPatient();
    WhenShown([&] {
        auto& ui = windows->Filter().ui();
        ui.LMDEdit3->setText("150");
        ui.LMDEdit4->setText("190");
        ui.LMDCheckBox7->setChecked(true);
        ui.LMDComboBoxExt1->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_TRUE(windows->Filter().grab().save(dir + "/db-filter.png"));
        // reject closes the dialog, so FilterCriteria can return.
        windows->Filter().reject();
    });
    // Runs the filter dialog that the callback above fills, photographs and closes.
    windows->FilterCriteria();
}

TEST_F(PatientWindowsTest, LeavingAControlWritesItsColumnAndFillingWritesNothing)
{
    const int p = AddPatient("Ida", "Iltis", "3", { { "GROESSE", 170 } });
    state.CurrentPatient = p;
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    WhenShown([&] {
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        // Filling wrote nothing: the row is unchanged so far.
        EXPECT_EQ(dm.Patienten.field("GROESSE").toInt(), 170);
        ui.LMDEdit2->setFocus();
        // setText alone does not leave the field.
        ui.LMDEdit2->setText("Igel");
        EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Iltis") << "typing alone writes nothing";
        // Moving the focus leaves LMDEdit2, and only now is the name written.
        ui.DateTimePicker1->setFocus();
        EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Igel");
        ui.DateTimePicker1->setDate(QDate(2001, 2, 3));
        ui.LMDComboBoxExt2->setFocus();
        EXPECT_EQ(dm.Patienten.field("GEBURTSJAHR").toDateTime().date(), QDate(2001, 2, 3));
        ui.LMDComboBoxExt2->setCurrentIndex(0);
        // Leaving the handedness combo at index 0 writes 1.
        ui.LMDEdit10->setFocus();
        EXPECT_EQ(dm.Patienten.field("HAENDIGKEIT").toInt(), 1);
        ui.LMDEdit10->clear();
        ui.LMDEdit9->setFocus();
        EXPECT_EQ(dm.Patienten.field("GROESSE").toInt(), 170) << "emptying the height keeps the column";
        w.close(); // the title bar: nothing is stored
    });
    EXPECT_EQ(windows->EditPatient(), TForm2::kCancelled);
    // Closing by the title bar cancels; the name typed never reaches the database.
    EXPECT_EQ(db().queryValue("select NAME from PATIENTEN where COUNTER = ?", { p }).toString(), "Iltis");
}

// A new patient right after an existing one, through the main window's
// "Neuen Patient anlegen" and through the picker's: the window shows none of
// the first patient's values, and leaving every control stores none of them.
TEST_F(PatientWindowsTest, NewPatientAfterAnExistingOneTakesNothingOfIt)
{
    const int group = AddGroupRow("Rücken");
    QVariantMap full { { "GESCHLECHT", "weiblich" }, { "GEBURTSJAHR", QDateTime(QDate(1950, 5, 6), QTime(0, 0)) },
        { "GROESSE", 170 }, { "GEWICHT", 60 }, { "STRASSE", "Alte Gasse" }, { "HAUSNUMMER", "3a" }, { "PLZ", "10115" },
        { "ORT", "Berlin" }, { "TELEFON_VORWAHL", "030" }, { "TELEFON_RUFNUMMER", "998877" },
        { "KRANKENVERSICHERUNG", "TK" }, { "GESETZLICH_PRIVAT", 1 }, { "VNUMMER", "V-9" }, { "SVNUMMER", "SV-9" },
        { "SENSORISCHE_HILFEN", "Stock" }, { "HAENDIGKEIT", 2 }, { "GRUPPE1", group },
        { "DIAGNOSEN", QByteArray("Coxarthrose\r\n") }, { "BEHANDLUNGSVERLAUF", QByteArray("Ibuprofen\r\n") },
        { "ABSCHLUSSBERICHT", QByteArray("Notiz\r\n") }, { "EINNAHME_MORGENS_1", 1 },
        { "SCHMERZSKALA", QByteArray::fromHex("0100000000000000000000000000000500000000000001") } };
    // Every aid column is set to 1, so any value left over would show in the new row.
    for (const char* aid : { "SEHHILFE_LINKS", "SEHHILFE_RECHTS", "SCHUHEINLAGE_LINKS", "SCHUHEINLAGE_RECHTS",
             "HOERHILFE_LINKS", "HOERHILFE_RECHTS", "AUFBISSBEHELF" })
        full[aid] = 1;
    const int first = AddPatient("Erna", "Erst", "77", full);

    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    // Null, empty text, 0, or a text list of empty lines.
    auto blank = [](const QVariant& v) {
        if (v.isNull())
            return true;
        // A text list counts as blank when it holds nothing but line ends.
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray().replace("\r\n", "").isEmpty();
        if (v.typeId() == QMetaType::QString)
            return v.toString().isEmpty();
        bool number = false;
        // Numbers count as blank only when they read as 0.
        return v.toLongLong(&number) == 0 && number;
    };

    for (const bool fromPicker : { false, true }) {
        SCOPED_TRACE(fromPicker ? "picker" : "main window");
        // The first patient fills every control.
        state.CurrentPatient = first;
        WhenShown([&] {
            EXPECT_EQ(ui.LMDEdit11->text(), "030");
            // The group checklist shows Rücken checked for the first patient.
            EXPECT_EQ(ui.CheckListBox1->item(0)->checkState(), Qt::Checked);
            w.LMDButton3Click();
        });
        ASSERT_EQ(windows->EditPatient(), TForm2::kCancelled);

        const QString surname = fromPicker ? "Picker" : "Hauptfenster";
        int created = 0;
        auto inside = [&] {
            EXPECT_TRUE(ui.DateTimePicker1->text().trimmed().isEmpty());
            // The date field holds no date and the handedness combo has no selection, index -1.
            EXPECT_FALSE(ui.DateTimePicker1->optionalDate());
            EXPECT_EQ(ui.LMDComboBoxExt2->currentIndex(), -1);
            for (QCheckBox* box : { ui.LMDCheckBox1, ui.LMDCheckBox2, ui.LMDCheckBox3, ui.LMDCheckBox4, ui.LMDCheckBox5,
                     ui.LMDCheckBox6, ui.LMDCheckBox7, ui.CB11 })
                EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
            EXPECT_TRUE(ui.LMDRadioButton11->isChecked());
            EXPECT_FALSE(ui.LMDRadioButton5->isChecked());
            ASSERT_EQ(ui.CheckListBox1->count(), 1);
            EXPECT_EQ(ui.CheckListBox1->item(0)->checkState(), Qt::Unchecked);
            // The user types the names and a number and passes through every
            // other control.
            ui.LMDEdit1->setText("Neu");
            ui.LMDEdit2->setText(surname);
            ui.LMDEdit7->setText(surname.left(1));
            // Leaving every edit, combo, list and memo must write nothing of the first patient.
            for (QWidget* c : w.findChildren<QWidget*>())
                if (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c)
                    || qobject_cast<QListWidget*>(c) || qobject_cast<QPlainTextEdit*>(c))
                    w.ControlExit(c);
            // The new row's key is read before saving.
            created = dm.Patienten.field("COUNTER").toInt();
            w.LMDButton1Click();
        };
        if (fromPicker) {
            WhenShown([&] {
                // Nested: LMDLabel1Click opens the new patient window modally from inside the
                // picker, the inner callback runs there, and then the picker is cancelled.
                WhenShown(inside);
                windows->Picker().LMDLabel1Click();
                windows->Picker().rkGlassButton2Click();
            });
            windows->OeffnePatient();
        } else {
            WhenShown(inside);
            EXPECT_EQ(windows->NewPatient(), TForm2::kSaved);
        }
        // The new row has its own key, above the first patient's.
        ASSERT_GT(created, first);

        const auto rs = db().query("select * from PATIENTEN where COUNTER = ?", { created });
        ASSERT_EQ(rs.rows.size(), 1u);
        EXPECT_EQ(rs.value(0, "NAME").toString(), surname);
        EXPECT_EQ(rs.value(0, "NUMMER").toString(), surname.left(1));
        // Every column but the four typed ones is blank.
        for (int i = 0; i < rs.columns.size(); ++i) {
            const QString& column = rs.columns[i];
            if (column == "COUNTER" || column == "VORNAME" || column == "NAME" || column == "NUMMER")
                continue;
            const QVariant v = rs.rows[0][size_t(i)];
            EXPECT_TRUE(blank(v)) << column.toStdString() << " = " << v.toString().toStdString();
        }
        EXPECT_TRUE(rs.value(0, "GEBURTSJAHR").isNull());
    }
}

// A birth date that was never written shows as no date and stays NULL, so
// that the filter's birth-date range does not take the patient in; erasing a
// date stores NULL as well.
TEST_F(PatientWindowsTest, MissingBirthDateShowsEmptyAndStaysNull)
{
    const int dated
        = AddPatient("Dora", "Datum", "1", { { "GEBURTSJAHR", QDateTime(QDate(1970, 1, 2), QTime(0, 0)) } });
    const int none = AddPatient("Otto", "Ohne", "2");
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();

    // The dated patient first, so that a date left over would show.
    state.CurrentPatient = dated;
    WhenShown([&] {
        // Dates show as day, month and four-digit year.
        EXPECT_EQ(ui.DateTimePicker1->text(), "02.01.1970");
        w.LMDButton3Click();
    });
    windows->EditPatient();
    state.CurrentPatient = none;
    WhenShown([&] {
        EXPECT_TRUE(ui.DateTimePicker1->text().trimmed().isEmpty()) << ui.DateTimePicker1->text().toStdString();
        EXPECT_FALSE(ui.DateTimePicker1->optionalDate());
        // Leaving the empty date field writes no date.
        w.ControlExit(ui.DateTimePicker1);
        ui.LMDEdit10->setText("175");
        w.ControlExit(ui.LMDEdit10);
        w.LMDButton1Click();
    });
    ASSERT_EQ(windows->EditPatient(), TForm2::kSaved);
    EXPECT_TRUE(db().queryValue("select GEBURTSJAHR from PATIENTEN where COUNTER = ?", { none }).isNull());
    EXPECT_EQ(Count("select GROESSE from PATIENTEN where COUNTER = ?", { none }), 175);

    TDBFilter born;
    born.Geb_bis_aktiv = true;
    // Born up to 1 January 2000 takes in Dora only: a NULL birth date falls outside the range.
    born.Geb_bis = QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1));
    const auto listed = LoadPatientList(dm, born, true, {}, {});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].counter, dated);

    // Erasing the date and leaving the edit: no birth date any more.
    state.CurrentPatient = dated;
    WhenShown([&] {
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        ui.DateTimePicker1->setFocus();
        // Ctrl+A and Delete empty the field; leaving it writes NULL.
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_Delete);
        ui.LMDEdit10->setFocus();
        EXPECT_TRUE(ui.DateTimePicker1->text().trimmed().isEmpty());
        EXPECT_TRUE(dm.Patienten.field("GEBURTSJAHR").isNull());
        w.LMDButton1Click();
    });
    ASSERT_EQ(windows->EditPatient(), TForm2::kSaved);
    EXPECT_TRUE(db().queryValue("select GEBURTSJAHR from PATIENTEN where COUNTER = ?", { dated }).isNull());
}

// However the birth date's text is edited (typing, Backspace, Delete, a
// selected part, paste) and then left with "OK", the stored date is the date
// the field shows, or the text is refused with a message that names the
// fault, the typed text stays selected in the open window to be corrected,
// and the date before stays held.
TEST_F(PatientWindowsTest, EditedBirthDateIsStoredAsShownOrRefused)
{
    const QDate before(1968, 11, 2);
    // Tomorrow, formatted as the field shows dates, for the future cases.
    const QString tomorrow = FormatDate(QDate::currentDate().addDays(1));
    // The order of the refusals matches the texts in says below.
    enum Refusal { None, Format, Range, Future, NoSuchDay };
    // An edit: keys to press first, then text to type, then text to paste.
    struct Case {
        const char* name;
        bool dated; // the patient has `before` as birth date
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QString typed;
        QString pasted;
        QDate stored; // invalid: NULL
        Refusal refusal;
    };
    const auto repeat = [](Qt::Key key, int n) {
        return std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>(size_t(n), { key, Qt::NoModifier });
    };
    const std::pair<Qt::Key, Qt::KeyboardModifiers> selectAll { Qt::Key_A, Qt::ControlModifier };
    // Home and then six Right steps pass "dd.mm.", and Shift+End selects the four year digits.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> selectYear = repeat(Qt::Key_Right, 6);
    selectYear.insert(selectYear.begin(), { Qt::Key_Home, Qt::NoModifier });
    selectYear.push_back({ Qt::Key_End, Qt::ShiftModifier });
    // Home and then ten Deletes clear all ten characters of "dd.mm.yyyy".
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> deleteFromStart = repeat(Qt::Key_Delete, 10);
    deleteFromStart.insert(deleteFromStart.begin(), { Qt::Key_Home, Qt::NoModifier });
    // One Backspace leaves "02.11.196", which is no date. After a refusal, an undated patient
    // stays NULL and a dated one keeps its date.
    const Case cases[] = {
        { "empty, typed with dots", false, {}, "02.11.1968", {}, before, None },
        { "empty, typed digits only", false, {}, "02111968", {}, before, None },
        { "empty, short day and month", false, {}, "2.3.1968", {}, QDate(1968, 3, 2), None },
        { "empty, pasted", false, {}, {}, "02.11.1968", before, None },
        { "empty, pasted with blanks", false, {}, {}, " 24.07.1975 ", QDate(1975, 7, 24), None },
        { "Backspace to the start, typed", true, repeat(Qt::Key_Backspace, 10), "24.07.1975", {}, QDate(1975, 7, 24),
            None },
        { "Delete from the start, typed", true, deleteFromStart, "24.07.1975", {}, QDate(1975, 7, 24), None },
        { "year selected, typed", true, selectYear, "1975", {}, QDate(1975, 11, 2), None },
        { "all selected, typed", true, { selectAll }, "24.07.1975", {}, QDate(1975, 7, 24), None },
        { "all selected, pasted", true, { selectAll }, {}, "24.07.1975", QDate(1975, 7, 24), None },
        { "all deleted", true, { selectAll, { Qt::Key_Delete, Qt::NoModifier } }, {}, {}, QDate(), None },
        { "one Backspace", true, repeat(Qt::Key_Backspace, 1), {}, {}, before, Format },
        { "empty, impossible day", false, {}, "31.02.1970", {}, QDate(), NoSuchDay },
        { "all selected, impossible day", true, { selectAll }, "31.02.1970", {}, before, NoSuchDay },
        { "all selected, year cut short", true, { selectAll }, "02.11.68", {}, before, Format },
        { "all selected, year 1800", true, { selectAll }, "01.01.1800", {}, before, Range },
        { "empty, pasted year 1800", false, {}, {}, "01.01.1800", QDate(), Range },
        { "all selected, tomorrow", true, { selectAll }, tomorrow, {}, before, Future },
        { "empty, pasted tomorrow", false, {}, {}, tomorrow, QDate(), Future },
    };
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap more;
        if (c.dated)
            more["GEBURTSJAHR"] = QDateTime(before, QTime(0, 0));
        // A new patient for each case, so no case sees another's date.
        state.CurrentPatient = AddPatient("Bea", "Birth", {}, more);
        messages.messages.clear();
        QString shownWhenLeft;
        WhenShown([&] {
            QApplication::setActiveWindow(&w);
            w.activateWindow();
            DateField* edit = ui.DateTimePicker1;
            edit->setFocus();
            // The cursor goes to the end, so Backspace deletes from the end.
            edit->end(false);
            for (const auto& [key, modifiers] : c.keys)
                QTest::keyClick(edit, key, modifiers);
            QTest::keyClicks(edit, c.typed);
            if (!c.pasted.isNull()) {
                QGuiApplication::clipboard()->setText(c.pasted);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            }
            // Taken before OK, so it can be compared with what remains after a refusal.
            const QString typedText = edit->text().trimmed();
            QTest::mouseClick(ui.LMDButton1, Qt::LeftButton);
            if (c.refusal != None) {
                // The refused text stays, selected, to be corrected; the
                // window stays open. Escape brings back the date held.
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(edit->text().trimmed(), typedText);
                EXPECT_EQ(edit->selectedText().trimmed(), typedText);
                EXPECT_TRUE(edit->hasFocus());
                // Escape restores the held date, and the second OK saves it.
                QTest::keyClick(edit, Qt::Key_Escape);
                QTest::mouseClick(ui.LMDButton1, Qt::LeftButton);
            }
            shownWhenLeft = edit->text();
        });
        ASSERT_EQ(windows->EditPatient(), TForm2::kSaved);
        const QVariant stored
            = db().queryValue("select GEBURTSJAHR from PATIENTEN where COUNTER = ?", { state.CurrentPatient });
        EXPECT_EQ(stored.isNull() ? QDate() : stored.toDateTime().date(), c.stored);
        // The field shows the stored date, or nothing when it is NULL.
        EXPECT_EQ(shownWhenLeft, c.stored.isValid() ? FormatDate(c.stored) : QString());
        ASSERT_EQ(messages.messages.size(), c.refusal == None ? 0u : 1u);
        if (c.refusal != None) {
            // A typing slip is a hint, not an error.
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
            // Indexed by Refusal; None has no text.
            const char* says[] = { "", "kein gültiges Datum", "außerhalb des gültigen Bereichs", "in der Zukunft",
                "Den 31.02.1970 gibt es nicht: der Februar 1970 hat 28 Tage." };
            EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(says[c.refusal])))
                << messages.messages[0].text.toStdString();
        }
    }
}

// Each edit of a text column takes no more characters than the database's
// own column holds: typing beyond stops there, and the row stores what the
// edit shows.
TEST_F(PatientWindowsTest, TextEditsTakeNoMoreThanTheirColumnHolds)
{
    TForm2& w = windows->PatientWindow();
    auto& ui = w.ui();
    const std::pair<QLineEdit*, const char*> edits[] = { { ui.LMDEdit1, "VORNAME" }, { ui.LMDEdit2, "NAME" },
        { ui.LMDEdit7, "NUMMER" }, { ui.LMDEdit3, "STRASSE" }, { ui.LMDEdit4, "HAUSNUMMER" }, { ui.LMDEdit5, "PLZ" },
        { ui.LMDEdit6, "ORT" }, { ui.LMDEdit11, "TELEFON_VORWAHL" }, { ui.LMDEdit12, "TELEFON_RUFNUMMER" },
        { ui.LMDEdit13, "KRANKENVERSICHERUNG" }, { ui.LMDEdit14, "SENSORISCHE_HILFEN" }, { ui.LMDEdit15, "VNUMMER" },
        { ui.LMDEdit17, "SVNUMMER" } };
    for (const auto& [edit, column] : edits) {
        // The column's length comes from the database's own system tables.
        const int length = Count("select f.RDB$FIELD_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                                 "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                 "where r.RDB$RELATION_NAME = 'PATIENTEN' and trim(r.RDB$FIELD_NAME) = ?",
            { QString::fromLatin1(column) });
        ASSERT_GT(length, 0) << column;
        // Each edit's maxLength matches its column.
        EXPECT_EQ(edit->maxLength(), length) << column;
    }

    const QString typed = QString(60, QLatin1Char('x')) + QStringLiteral("ÄÖÜ");
    WhenShown([&] {
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        ui.LMDEdit1->setFocus();
        QTest::keyClicks(ui.LMDEdit1, "Lang");
        ui.LMDEdit2->setFocus();
        QTest::keyClicks(ui.LMDEdit2, typed);
        // NAME holds 50: everything after the fiftieth x, the umlauts included, is never taken.
        EXPECT_EQ(ui.LMDEdit2->text(), typed.left(50));
        ui.LMDEdit4->setFocus();
        QTest::keyClicks(ui.LMDEdit4, "12345678901");
        QTest::mouseClick(ui.LMDButton1, Qt::LeftButton);
    });
    ASSERT_EQ(windows->NewPatient(), TForm2::kSaved);
    const auto rs = db().query("select NAME, HAUSNUMMER from PATIENTEN where COUNTER = ?", { state.CurrentPatient });
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.value(0, "NAME").toString(), typed.left(50));
    EXPECT_EQ(rs.value(0, "HAUSNUMMER").toString(), "1234567890");
    // No message: nothing had to be cut on saving.
    EXPECT_TRUE(messages.messages.empty());
}

// The group name box takes no more than the table stores of a name.
TEST_F(PatientWindowsTest, GroupNameBoxTakesNoMoreThanTheColumnHolds)
{
    TPat_Gruppen& g = windows->Groups();
    QString shown;
    WhenShown([&] {
        // While AskNameInBox runs, the box is the active modal widget.
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QString(70, QLatin1Char('G')));
        shown = edit->text();
        box->accept();
    });
    const std::optional<QString> name = g.AskNameInBox();
    ASSERT_TRUE(name.has_value());
    // Seventy key presses give fifty characters.
    EXPECT_EQ(shown, QString(50, QLatin1Char('G')));
    EXPECT_EQ(*name, shown);
    // Fifty is within AddGroup's limit; 51 would be TooLong.
    EXPECT_EQ(AddGroup(dm, *name), AddGroupResult::Added);
}

// The date field on its own: a step starts at today while it is empty and
// then moves the part under the cursor (never past today where the future is
// refused), Escape puts the held date back, and the calendar sets the date it
// was clicked on.
TEST(DateField, SteppingEscapeAndCalendar)
{
    QWidget top;
    auto* edit = new DateField(&top);
    // Future dates are refused, which also caps stepping and the calendar.
    edit->setFutureAllowed(false);
    auto* other = new QLineEdit(&top);
    top.show();
    QApplication::setActiveWindow(&top);
    edit->setFocus();
    ASSERT_TRUE(edit->isEmpty());

    const QDate today = QDate::currentDate();
    // The first step on an empty field gives today, and a further Up cannot pass it.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->optionalDate(), today);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->optionalDate(), today) << "not past today";
    edit->setDate(QDate(1961, 7, 14));
    // Position 8 lies in the year: Down takes a year off.
    edit->setCursorPosition(8);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "14.07.1960");
    // Position 4 lies in the month: Up adds a month, giving 14.08.1960.
    edit->setCursorPosition(4);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->optionalDate(), QDate(1960, 8, 14));

    // Typed text is undone by Escape, back to the held date.
    QTest::keyClicks(edit, "99");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "14.08.1960");
    // Leaving the field keeps the held date.
    other->setFocus();
    EXPECT_EQ(edit->optionalDate(), QDate(1960, 8, 14));

    QAction* open = edit->findChild<QAction*>("CalendarAction");
    ASSERT_NE(open, nullptr);
    open->trigger();
    auto* calendar = edit->findChild<QCalendarWidget*>("CalendarPopup");
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(1960, 8, 14));
    // The calendar's maximum is today, since the future is refused.
    EXPECT_EQ(calendar->maximumDate(), today);
    // A click sets the date and closes the popup.
    Q_EMIT calendar->clicked(QDate(1959, 1, 31));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit->text(), "31.01.1959");

    // By keyboard: the arrow keys move the day, Return takes it; month and
    // day names are German.
    open->trigger();
    ASSERT_TRUE(calendar->isVisible());
    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), "Januar");
    EXPECT_EQ(calendar->locale().dayName(1), "Montag");
    auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(days, nullptr);
    // Right moves from 31 January to 1 February, and Return takes it.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit->text(), "01.02.1959");

    // A day that the month does not have is named as such.
    t6test::MessageRecorder messages;
    // Each refused text names its fault: a day the month lacks, month 13, or a letter o among the
    // digits.
    const std::pair<const char*, const char*> noSuchDay[] = {
        { "29.02.2023", "Den 29.02.2023 gibt es nicht: der Februar 2023 hat 28 Tage." },
        { "31.04.2020", "Den 31.04.2020 gibt es nicht: der April 2020 hat 30 Tage." },
        { "12.13.2020", "einen Monat 13 gibt es nicht" },
        { "29.02.2o23", "kein gültiges Datum. Bitte geben Sie das Datum als TT.MM.JJJJ ein" },
    };
    for (const auto& [typed, says] : noSuchDay) {
        messages.messages.clear();
        edit->setText(typed);
        // takeText returns false when it refuses the text.
        EXPECT_FALSE(edit->takeText()) << typed;
        // The text stays, selected, for one digit to be corrected; the field
        // still holds its date.
        EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(typed));
        EXPECT_EQ(edit->date(), QDate(1959, 2, 1)) << typed;
        ASSERT_EQ(messages.messages.size(), 1u) << typed;
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning) << typed;
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(says))) << messages.messages[0].text.toStdString();
    }
    edit->setText("29.02.2024");
    // 29 February of a leap year is taken.
    EXPECT_TRUE(edit->takeText());
}

// Every patient key given: "Neuen Patient anlegen" says so in one German box
// and opens no window; the counter and the patients stay as they were.
TEST_F(PatientWindowsTest, NewPatientPastTheLastKeyIsRefusedInGerman)
{
    AddPatient("Erste", "Patientin");
    // The generator is at the largest key, so no further patient key can be given.
    db().setGenerator("PATIENT_COUNTER", kLargestKey);
    dm.CommitRetaining();
    const int before = Count("select count(*) from PATIENTEN");
    EXPECT_EQ(windows->NewPatient(), TForm2::kCancelled);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.messages[0].text, KeysExhaustedText(QLatin1String(kPatientCounter)));
    EXPECT_FALSE(windows->PatientWindow().isVisible());
    EXPECT_EQ(Count("select count(*) from PATIENTEN"), before);
    // Refusing does not advance the generator.
    EXPECT_EQ(db().generatorValue("PATIENT_COUNTER"), kLargestKey);
}
