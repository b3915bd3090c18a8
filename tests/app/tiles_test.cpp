// The measurement tiles on a database seeded in the test: titles, dates,
// stripes, the scroll rule, what a click does and the delete with its
// question; and a screenshot of the main window when T6_SCREENSHOT names a
// file.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include "core/queries/patient_view.h"
#include "app/tform1.h"
#include "main_fixture.h"
#include "ui_tform1.h"

using namespace t6;

namespace {

// Keeps every patient name passed to ShowMeasurement, in call order, so a test can check whether a
// click reached the evaluation window and with which name.
struct RecordingEvaluation : EvaluationWindowLink {
    QStringList shown;
    void ShowMeasurement(const QString& patientName) override { shown << patientName; }
};

// The database, patients, measurements and external program must all exist before Start, because
// the started program reads them. The tests expect the six measurements of the first patient to
// get counters 1 to 6 in insertion order; for example, the 102 row is counter 4 in the click and
// delete tests.
class TilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.CreateDatabase();
        patient = f.AddPatient("Jürgen", "Größer");
        // Oldest first; the list shows the newest first.
        const QDateTime day(QDate(2026, 3, 1), QTime(9, 5, 7));
        f.AddMeasurement(patient, day, 100);              // 1
        f.AddMeasurement(patient, day.addDays(1), 150);    // 2
        f.AddMeasurement(patient, day.addDays(2), 200);    // 3
        f.AddMeasurement(patient, day.addDays(3), 102);    // 4
        f.AddMeasurement(patient, day.addDays(4), 121);    // 5
        // An empty QVariant as the device argument; the first tile's title checks depend on this
        // newest row.
        f.AddMeasurement(patient, day.addDays(5), 103, QVariant());  // 6: no device
        other = f.AddPatient("Anna", "Andere");
        f.AddMeasurement(other, day, 100);
        // The external evaluation lies beside the program.
        QFile program(f.programDir + "DSVG_Auswertung");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Form1 is only used after a Running start.
        ASSERT_EQ(f.Start(), StartResult::Running);
        // This is linked before the first Load, so every tile click in the tests reaches the
        // recorder and not a real window.
        f.Form1().SetEvaluationWindow(&evaluation);
        Load(patient);
    }

    // The headers are refilled before Ladepatient because the tiles are drawn from
    // f.state->MessHeaders. Calling Ladepatient alone would show the previous patient's rows.
    void Load(int counter)
    {
        f.state->CurrentPatient = counter;
        FillMessHeader(*f.program->DM1, *f.state, false);
        f.Form1().Ladepatient();
    }

    // Maps tile number k, from 1 at the top to 4, to its title label; the same order is used by
    // Delete and TileBackground.
    QLabel* Title(int k)
    {
        Ui::TForm1& u = f.Form1().ui();
        return std::array<QLabel*, 4>{u.LMDLabel17, u.LMDLabel14, u.LMDLabel9, u.LMDLabel8}[std::size_t(k - 1)];
    }
    QPushButton* Delete(int k)
    {
        Ui::TForm1& u = f.Form1().ui();
        return std::array<QPushButton*, 4>{u.rkGlassButton17, u.rkGlassButton16, u.rkGlassButton18,
                                           u.rkGlassButton19}[std::size_t(k - 1)];
    }
    // Counts the patient's rows straight in the table, apart from MessHeaders, so a delete is
    // checked in the database as well as in the list. The shared query is closed before and after
    // use.
    int Rows(int patientCounter)
    {
        Dataset& q = f.program->DM1->IBQuery1;
        q.close();
        q.setSql("Select count(*) from Messungen where Patient = :P");
        q.setParam("P", patientCounter);
        q.open();
        const int n = q.field("Count").toInt();
        q.close();
        return n;
    }

    t6test::ProgramFixture f;
    RecordingEvaluation evaluation;
    int patient = 0;
    int other = 0;
};

// The two stripe colours; the tiles alternate between them, starting with white for the entry at
// the scroll position.
const QColor kWhite(255, 255, 255);
const QColor kGrey(0xEE, 0xEE, 0xEE);

}  // namespace

TEST_F(TilesTest, LoadedPatientShowsFourTilesAndTheScrollBar)
{
    TForm1& w = f.Form1();
    Ui::TForm1& u = w.ui();
    EXPECT_EQ(u.Patientname->text(), "Jürgen Größer");
    EXPECT_TRUE(u.LMDLabel5->isEnabled());
    EXPECT_TRUE(f.Form1().ActionByName("ClosePatient")->isEnabled());
    EXPECT_EQ(u.LMDLabel7->text(), "Anderen Patient laden");
    EXPECT_EQ(u.LMDLabel12->text(), "Gespeicherte Messungen von Jürgen Größer");
    // Six headers with four visible tiles give a scroll range of 0 to 6. Only positions up to
    // count minus 4, here 2, are kept, as the scroll test below shows.
    ASSERT_EQ(f.state->MessHeaders.size(), 6u);
    for (QFrame* tile : {u.LMDSimplePanel15, u.LMDSimplePanel14, u.LMDSimplePanel32, u.LMDSimplePanel33})
        EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(u.LMDSimplePanel13->isVisible());
    EXPECT_EQ(u.LMDScrollBar1->minimum(), 0);
    EXPECT_EQ(u.LMDScrollBar1->maximum(), 6);
    EXPECT_EQ(w.ScrollPosition(), 0);

    // Newest first: 103 without device (device row 10000), 121, 102, 200.
    EXPECT_TRUE(Title(1)->text().startsWith("StavoKybernetikTest ["));
    EXPECT_FALSE(Title(1)->text().endsWith("[]"));
    EXPECT_EQ(Title(2)->text(), "Dovrana XtYt");
    EXPECT_TRUE(Title(3)->text().startsWith("DSVG ["));
    EXPECT_EQ(Title(4)->text(), "Koordinations-Check");
    EXPECT_EQ(u.LMDLabel19->text(), "Datum: 06.03.2026 09:05:07");
    EXPECT_EQ(w.TileBackground(1), kWhite);
    EXPECT_EQ(w.TileBackground(2), kGrey);
    EXPECT_EQ(w.TileBackground(3), kWhite);
    EXPECT_EQ(w.TileBackground(4), kGrey);

    // Position 1: the stripes stay with the entries.
    u.LMDScrollBar1->setValue(1);
    EXPECT_EQ(Title(1)->text(), "Dovrana XtYt");
    EXPECT_EQ(w.TileBackground(1), kGrey);
    EXPECT_EQ(w.TileBackground(2), kWhite);
    // Positions beyond count - 4 stop at 2: four existing entries.
    u.LMDScrollBar1->setValue(6);
    EXPECT_EQ(u.LMDScrollBar1->value(), 2);
    EXPECT_EQ(Title(3)->text(), "Sitzsystem XY");
    EXPECT_TRUE(Title(4)->text().startsWith("2D-Messung ["));
    EXPECT_EQ(u.LMDLabel11->text(), "Datum: 01.03.2026 09:05:07");

    // A patient with one measurement: one tile, no scroll bar.
    Load(other);
    EXPECT_TRUE(u.LMDSimplePanel15->isVisible());
    EXPECT_FALSE(u.LMDSimplePanel14->isVisible());
    EXPECT_FALSE(u.LMDSimplePanel13->isVisible());

    // Closing the patient empties the box.
    w.ClosePatientExecute();
    EXPECT_EQ(f.state->CurrentPatient, 0);
    EXPECT_EQ(u.Patientname->text(), "");
    EXPECT_FALSE(u.LMDLabel5->isEnabled());
    EXPECT_FALSE(f.Form1().ActionByName("ClosePatient")->isEnabled());
    EXPECT_EQ(u.LMDLabel12->text(), "Gespeicherte Messungen");
    EXPECT_FALSE(u.LMDSimplePanel15->isVisible());
}

// Each tile click sets SelectedMeasurement and MeasurementType before it decides what to open; the
// coordination check is the one exception and changes nothing.
TEST_F(TilesTest, ClicksOpenTheEvaluationOrTheExternalProgram)
{
    TForm1& w = f.Form1();
    // The stored stance/step measurement and the program make the action visible.
    EXPECT_TRUE(w.ActionByName("DSVG_Auswertung")->isVisible());

    // Tile 4: the coordination check reacts to no click.
    f.state->SelectedMeasurement = 0;
    w.LMDLabel17Click(4);
    EXPECT_EQ(f.state->SelectedMeasurement, 0);
    EXPECT_TRUE(evaluation.shown.isEmpty());
    EXPECT_TRUE(f.started.isEmpty());

    // Tile 3: stance/step starts the external program with an argument list.
    w.LMDLabel17Click(3);
    EXPECT_EQ(f.state->SelectedMeasurement, 4);
    EXPECT_EQ(f.state->MeasurementType, 102);
    ASSERT_EQ(f.started.size(), 1);
    EXPECT_EQ(f.started[0], QStringList({f.programDir + "DSVG_Auswertung", f.programDir, "-exercise", "4"}));
    EXPECT_TRUE(f.state->ExternalEvalParams.isEmpty());
    EXPECT_TRUE(evaluation.shown.isEmpty());

    // Tile 2 (by a real click on its title): the evaluation window.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Title(2), &press);
    EXPECT_EQ(f.state->SelectedMeasurement, 5);
    EXPECT_EQ(f.state->MeasurementType, 121);
    EXPECT_EQ(evaluation.shown, QStringList({"Jürgen Größer"}));
    // The count stays at 1: the evaluation-window path starts no external program.
    EXPECT_EQ(f.started.size(), 1);
}

TEST_F(TilesTest, DeleteAsksAndRemovesOnlyOnYes)
{
    TForm1& w = f.Form1();
    EXPECT_FALSE(w.ActionByName("reorg")->isVisible());
    // At position 1, tile 2 shows the third-newest entry, which is the 102 row with counter 4.
    w.ui().LMDScrollBar1->setValue(1);

    // No: nothing changes.
    f.messages.queueAnswer(MessageAnswer::No);
    // A No answer leaves the table, the headers and the scroll position untouched.
    Delete(2)->click();  // entry 2: the stance/step measurement, counter 4
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.messages.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(f.messages.messages[0].text, "Messung wirklich löschen?");
    // "Nein" is the default: Enter, Escape and closing the box keep the row.
    EXPECT_EQ(f.messages.messages[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(Rows(patient), 6);
    EXPECT_EQ(f.state->MessHeaders.size(), 6u);
    EXPECT_EQ(w.ScrollPosition(), 1);

    // Yes: the row goes to the recycler, the list is rebuilt from position 0.
    f.messages.queueAnswer(MessageAnswer::Yes);
    // A Yes answer removes the row, resets the scroll position to 0 and shrinks the range to 5. It
    // makes the reorg action visible and leaves the other patient's row in place.
    Delete(2)->click();
    EXPECT_EQ(f.messages.messages.size(), 2u);
    EXPECT_EQ(Rows(patient), 5);
    ASSERT_EQ(f.state->MessHeaders.size(), 5u);
    for (const TMessHeader& h : f.state->MessHeaders)
        EXPECT_NE(h.Counter, 4);
    EXPECT_EQ(w.ScrollPosition(), 0);
    EXPECT_EQ(w.ui().LMDScrollBar1->maximum(), 5);
    EXPECT_TRUE(w.ActionByName("reorg")->isVisible());
    EXPECT_EQ(Rows(other), 1);

    // A row deleted elsewhere meanwhile: no question, nothing happens.
    f.program->DM1->IBDatabase1.execute("delete from Messungen where Counter = ?", {f.state->MessHeaders[0].Counter});
    f.program->DM1->CommitRetaining();
    Delete(1)->click();
    EXPECT_EQ(f.messages.messages.size(), 2u);
    EXPECT_EQ(f.state->MessHeaders.size(), 5u);
}

// A language switch clears CurrentPatient and the tiles. After reloading, the heading still
// contains the name but with the English text. Switching back to 0 keeps later tests in German.
TEST_F(TilesTest, LanguageSwitchClosesThePatient)
{
    TForm1& w = f.Form1();
    w.SpracheExecute(1);
    EXPECT_EQ(f.state->CurrentPatient, 0);
    EXPECT_EQ(w.ui().Patientname->text(), "");
    EXPECT_FALSE(w.ui().LMDSimplePanel15->isVisible());
    Load(patient);
    EXPECT_EQ(Title(2)->text(), "Dovrana XtYt");
    EXPECT_EQ(w.ui().LMDLabel12->text().contains("Jürgen Größer"), true);
    EXPECT_NE(w.ui().LMDLabel12->text(), "Gespeicherte Messungen von Jürgen Größer");
    w.SpracheExecute(0);
}

TEST_F(TilesTest, LaunchButtonsShowTheirWholeTextAtTheSmallestWindow)
{
    TForm1& w = f.Form1();
    f.program->StartForm->hide();
    w.showNormal();
    for (const int language : {0, 1})
    for (const QSize size : {w.minimumSize().expandedTo(QSize(1000, 700)), QSize(1024, 768), QSize(1280, 860)}) {
        w.SpracheExecute(language);
        w.resize(size);
        QCoreApplication::processEvents();
        Ui::TForm1& u = w.ui();
        int checked = 0;
        for (QGroupBox* box : {u.LMDGroupBox1, u.LMDGroupBox2, u.LMDGroupBox3})
            for (QPushButton* b : box->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!b->isVisibleTo(&w))
                    continue;
                ++checked;
                EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString() << " at " << w.width();
                EXPECT_GE(QFontInfo(b->font()).pixelSize(), 10) << b->text().toStdString();
            }
        // Eleven visible direct-child buttons across the three group boxes; a different count
        // means a button was hidden or added.
        EXPECT_EQ(checked, 11);
        EXPECT_EQ(u.rkGlassButton3->text(), language == 0
                                                 ? QStringLiteral("StavoKybernetikTest (SKT) für Stavolin und Quilmar")
                                                 : QStringLiteral("Stavo cybernetics test (SKT) for Stavolin and Quilmar"));
    }
    w.SpracheExecute(0);
}

// Under xvfb-run with T6_SCREENSHOT=<file.png> (and QT_QPA_PLATFORM=xcb):
// the main window with the loaded patient, as a picture for the manual.
TEST_F(TilesTest, Screenshot)
{
    const QString file = qEnvironmentVariable("T6_SCREENSHOT");
    // Without the variable the test is skipped, so normal runs write no file.
    if (file.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT not set";
    TForm1& w = f.Form1();
    f.program->StartForm->hide();
    w.showNormal();
    w.resize(1280, 860);
    // Several rounds of event processing let the resize, layout and painting settle before the
    // window is grabbed.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w.grab().save(file));
}
