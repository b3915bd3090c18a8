// The measurement picker on the offscreen platform over a seeded database:
// the list, the date search as typed, choosing, cancelling and the patient
// links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "core/picker/tform6.h"
#include "platform/i18n/language_pack.h"
#include "core/queries/patient_view.h"
#include "tests/core/queries/queries_fixture.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class PickerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok);
        patient = db.AddPatient("Ida", "Iser");
        // xyOld is kept so tests can check the hidden counter column and the modal choice. The 102
        // and 200 measurements are not kept because the tag 100 list never shows them.
        xyOld = db.AddMeasurement(patient, QDateTime(QDate(2025, 3, 9), QTime(9, 5)), 100);
        db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 13), QTime(8, 0)), 102);
        db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 12), QTime(8, 0)), 200);
        xyNew = db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 10), QTime(23, 59)), 100);
        seat = db.AddMeasurement(patient, QDateTime(QDate(2026, 11, 1), QTime(12, 0)), 150);
        // CurrentPatient is set before FillMessHeader and Ladepatient so the headers and the
        // patients query belong to this patient. The form is built after both, which is why its
        // name label reads "Ida Iser".
        db.state.CurrentPatient = patient;
        t6::FillMessHeader(*db.dm, db.state, false);
        t6::Ladepatient(*db.dm, db.state, false);  // leaves the patients query on the patient
        form = std::make_unique<t6::TForm6>(*db.dm, db.state);
    }

    // Destroys the picker while the fixture's database is still open.
    void TearDown() override { form.reset(); }

    // Looks up a child widget by object name. A missing name fails the test with that name in the
    // message.
    template <typename T>
    T* W(const char* name)
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTreeWidget* list() { return W<QTreeWidget>("ListView1"); }

    // Joins columns 0 and 1 of each top-level row, e.g. "10.12.2026 2D-Messung", so tests can
    // compare the visible list in order.
    QStringList Shown()
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0) + " " + list()->topLevelItem(i)->text(1);
        return out;
    }

    // The tag is set before showing because the list is loaded on show. SelectedMeasurement gets a
    // nonzero value first so tests can see that showing resets it to 0.
    void Open(int tag)
    {
        form->setTag(tag);
        db.state.SelectedMeasurement = 12345;  // showing resets it
        form->show();
        QApplication::processEvents();
    }

    t6test::QueryDatabase db;
    std::unique_ptr<t6::TForm6> form;
    int patient = 0, xyOld = 0, xyNew = 0, seat = 0;
};

TEST_F(PickerWindowTest, ShowsTheListWithNamesAndLayout)
{
    Open(100);
    EXPECT_EQ(form->windowTitle(), "Messung laden");
    // Newest first; the 102 and 200 measurements are left out under tag 100.
    EXPECT_EQ(Shown(), (QStringList{"10.12.2026 2D-Messung", "01.11.2026 Sitzsystem XY", "09.03.2025 2D-Messung"}));
    EXPECT_EQ(db.state.SelectedMeasurement, 0);
    EXPECT_EQ(W<QLabel>("Patientname")->text(), "Ida Iser");
    EXPECT_TRUE(W<QLabel>("LMDLabel3")->isEnabled());
    // The hidden column 3 carries the measurement counter used when choosing.
    EXPECT_TRUE(list()->isColumnHidden(3));
    EXPECT_EQ(list()->topLevelItem(2)->text(3), QString::number(xyOld));
    // Minimum size and the right panel 5 from the right edge.
    EXPECT_GE(form->width(), 850);
    EXPECT_EQ(W<QWidget>("LMDSimplePanel3")->geometry().right() + 1, form->width() - 5);
    // Integer division comes first: a list width of 803 gives 160 * 2 = 320.
    EXPECT_EQ(list()->columnWidth(0), (list()->width() / 5) * 2);

    form->close();
    // With tag 0 only the current MeasurementType is listed, here 150.
    db.state.MeasurementType = 150;
    Open(0);
    EXPECT_EQ(Shown(), QStringList{"01.11.2026 Sitzsystem XY"});
}

TEST_F(PickerWindowTest, TypingSearchesTheShownDate)
{
    Open(100);
    // Only 10.12.2026 contains "12.2026"; the other 2026 row shows 01.11.2026.
    QTest::keyClicks(W<QLineEdit>("LMDEdit1"), "12.2026");
    EXPECT_EQ(Shown(), QStringList{"10.12.2026 2D-Messung"});
    QTest::keyClick(W<QLineEdit>("LMDEdit1"), Qt::Key_Backspace);  // "12.202": still the same
    EXPECT_EQ(Shown(), QStringList{"10.12.2026 2D-Messung"});
    // setText runs the search as well, not only typed keys.
    W<QLineEdit>("LMDEdit1")->setText("09.03.25");  // two-digit years are not what the list shows
    EXPECT_TRUE(Shown().isEmpty());
    W<QLineEdit>("LMDEdit1")->clear();
    EXPECT_EQ(Shown().size(), 3);

    // Showing again starts with an empty search.
    W<QLineEdit>("LMDEdit1")->setText("2025");
    // Closing and reopening clears the search edit even though it still held "2025".
    form->close();
    Open(100);
    EXPECT_TRUE(W<QLineEdit>("LMDEdit1")->text().isEmpty());
    EXPECT_EQ(Shown().size(), 3);
}

TEST_F(PickerWindowTest, ChooseAndCancel)
{
    Open(100);
    // Row 1 is the seat measurement.
    list()->setCurrentItem(list()->topLevelItem(1));
    QTest::mouseClick(W<QPushButton>("rkGlassButton1"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, seat);

    Open(100);
    list()->setCurrentItem(list()->topLevelItem(0));
    // rkGlassButton2 cancels, so SelectedMeasurement stays at the 0 that showing set.
    QTest::mouseClick(W<QPushButton>("rkGlassButton2"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, 0);

    // "Messung Laden" without a selected row closes with nothing chosen.
    Open(100);
    list()->clearSelection();
    QTest::mouseClick(W<QPushButton>("rkGlassButton1"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, 0);
}

TEST_F(PickerWindowTest, DoubleClickLoadsOnlyWithASelectedRow)
{
    Open(100);
    list()->clearSelection();
    // The point near the viewport's bottom lies below the three rows and hits no item, so the
    // picker stays open.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, QPoint(5, list()->viewport()->height() - 5));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, 0);

    list()->setCurrentItem(list()->topLevelItem(0));
    const QRect row = list()->visualItemRect(list()->topLevelItem(0));
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, xyNew);
}

TEST_F(PickerWindowTest, ModalRunReturnsTheChoice)
{
    form->setTag(100);
    // exec blocks in its own event loop, so the choice is made from a zero-delay timer that runs
    // inside that loop. Row 2 is xyOld, and LMDButton1Click ends the loop.
    QTimer::singleShot(0, form.get(), [this] {
        list()->setCurrentItem(list()->topLevelItem(2));
        form->LMDButton1Click();
    });
    form->exec();
    EXPECT_EQ(db.state.SelectedMeasurement, xyOld);
}

TEST_F(PickerWindowTest, PatientLinks)
{
    int edits = 0, prints = 0;
    bool sheetPrinter = false;
    // The callbacks stand in for the edit and print actions so calls can be counted.
    // printAvailable decides at show time whether LMDLabel4 is enabled.
    form->editPatient = [&] { ++edits; };
    form->printPatient = [&] { ++prints; };
    form->printAvailable = [&] { return sheetPrinter; };
    // Without a patient sheet to print the link is off and does nothing.
    Open(100);
    EXPECT_FALSE(W<QLabel>("LMDLabel4")->isEnabled());
    QTest::mouseClick(W<QLabel>("LMDLabel4"), Qt::LeftButton);
    // Calling the handler directly also prints nothing while no sheet printer is available.
    form->LMDLabel4Click();
    EXPECT_EQ(prints, 0);
    form->close();

    sheetPrinter = true;
    Open(100);
    ASSERT_TRUE(W<QLabel>("LMDLabel4")->isEnabled());
    QTest::mouseClick(W<QLabel>("LMDLabel4"), Qt::LeftButton);
    EXPECT_EQ(prints, 1);
    QTest::mouseClick(W<QLabel>("LMDLabel3"), Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(form->isVisible());  // the patient is still there

    // Deleting the patient from the edit link closes the picker.
    form->editPatient = [&] { db.state.CurrentPatient = 0; };
    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::mouseClick(W<QLabel>("LMDLabel3"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db.state.SelectedMeasurement, 0);
}

TEST_F(PickerWindowTest, DatabaseErrorKeepsTheList)
{
    Open(100);
    ASSERT_EQ(Shown().size(), 3);
    // With the connection gone the search query fails. The list keeps its previous three rows and
    // an error message is recorded.
    db.dm->IBDatabase1.disconnect();
    W<QLineEdit>("LMDEdit1")->setText("2026");
    EXPECT_EQ(Shown().size(), 3);
    ASSERT_FALSE(db.messages.messages.empty());
    EXPECT_EQ(db.messages.messages.back().kind, t6::MessageKind::Error);
}

TEST_F(PickerWindowTest, TextsFollowTheLanguage)
{
    QMap<QString, QString> values;
    t6::LanguagePack pack;
    // The pack keeps its settings in the values map through the getter and setter lambdas, and
    // reads translations from the build directory.
    pack.init({[&](const QString& n) { return values.value(n); },
               [&](const QString& n, const QString& v) { values[n] = v; }},
              QStringLiteral(T6_BINARY_DIR "/bin/translations"));
    ASSERT_TRUE(pack.switchTo(1)) << pack.lastError().toStdString();
    Open(100);
    EXPECT_EQ(form->windowTitle(), "Load measurement");
    EXPECT_EQ(list()->headerItem()->text(0), "Date");
    EXPECT_EQ(W<QPushButton>("rkGlassButton2")->text(), "Cancel");
    EXPECT_EQ(W<QLabel>("LMDLabel3")->text(), "View / edit patient data");
    // The tile texts built outside the form follow the language too.
    const auto tiles = t6::FillTiles(db.state.MessHeaders, db.state.Labels, 0);
    EXPECT_TRUE(tiles[0].dateText.startsWith("Date: ")) << tiles[0].dateText.toStdString();
    // Switching back retranslates the open picker without reopening it.
    pack.switchTo(0);
    EXPECT_EQ(form->windowTitle(), "Messung laden");
    EXPECT_EQ(list()->headerItem()->text(0), "Datum");
}

}  // namespace
