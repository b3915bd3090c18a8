// What the program's windows show of a patient's name that is longer than
// their room, and what their titles say while no devices are in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QToolTip>

#include <vector>

#include "core/patients/patient_list_view.h"
#include "core/patients/tform3.h"
#include "core/picker/tform6.h"
#include "evaluation/evaluation_windows.h"
#include "evaluation/progress_windows.h"
#include "evaluation/tauswert_form.h"
#include "evaluation/tentwicklung_auswahl_form.h"
#include "evaluation/tentwicklung_form.h"
#include "main_fixture.h"
#include "reports/report_windows.h"
#include "platform/devices/device_backend.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/simulator_note.h"

using namespace t6;
using t6test::WhileModal;

namespace {

const QString kVorname = QStringLiteral("Maximiliane-Josephine Alexandra Konstanze");
const QString kName = QStringLiteral("von Hohenzollern-Sigmaringen-Wittelsbach-Habsburg");
const QString kWholeName = kVorname + QLatin1Char(' ') + kName;

struct Place {
    QString where;
    QWidget* window;
    const char* label;
};

// The label shows the beginning of its text and "…", and its tool tip holds
// the whole text, the whole name in it.
void ExpectCut(const Place& p)
{
    SCOPED_TRACE(p.where.toStdString());
    auto* label = p.window->findChild<ElidedLabel*>(QLatin1String(p.label));
    ASSERT_NE(label, nullptr) << p.label;
    ASSERT_TRUE(label->text().contains(kWholeName)) << label->text().toStdString();
    p.window->grab();  // paints the label at its laid-out width
    EXPECT_TRUE(label->isVisible());
    for (const QString& line : label->shownText().split('\n'))
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
    EXPECT_TRUE(label->shownText().contains(QStringLiteral("…"))) << label->shownText().toStdString();
    EXPECT_FALSE(label->shownText().contains(kWholeName));
    EXPECT_TRUE(label->toolTip().contains(kWholeName)) << label->toolTip().toStdString();
}

class NamesAndTitlesTest : public ::testing::Test {
protected:
    t6test::ProgramFixture f;
};

}  // namespace

// A long name in every place that shows it: the main window's heading, the
// measurement picker, the evaluation window's name and progress link, the
// progress picker and the progress heading, and the patient picker.
TEST_F(NamesAndTitlesTest, LongNamesEndInAnEllipsisWithTheWholeNameAsToolTip)
{
    f.CreateDatabaseWithPlatformAndPatient();
    const int patient = f.AddPatient(kVorname, kName);
    f.AddMeasurement(patient, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 100, 20001);
    f.AddMeasurement(patient, QDateTime(QDate(2026, 3, 9), QTime(9, 0)), 100, 20001);
    ASSERT_EQ(f.Start(), StartResult::Running);
    f.state->CurrentPatient = patient;
    f.Form1().ShowCurrentPatient();
    f.Form1().resize(1024, 768);
    f.Form1().show();

    ExpectCut({"main window", &f.Form1(), "LMDLabel12"});

    TForm6& measurementPicker = *f.program->Form6;
    WhileModal([&](QWidget*) { ExpectCut({"measurement picker", &measurementPicker, "Patientname"}); });
    measurementPicker.setTag(100);
    measurementPicker.exec();

    TAuswert_Form& evaluation = f.program->Evaluation->Form();
    bool progressShown = false;
    WhileModal([&](QWidget* m) {
        ASSERT_EQ(m, &evaluation);
        ExpectCut({"evaluation window, name", &evaluation, "LMDLabel16"});
        ExpectCut({"evaluation window, progress link", &evaluation, "LMDLabel5"});
        WhileModal([&](QWidget* p) {
            ASSERT_EQ(p, &f.program->Progress->Form());
            progressShown = true;
            ExpectCut({"progress heading", p, "LMDLabel7"});
            TEntwicklung_Auswahl_Form& picker = f.program->Progress->Picker();
            picker.resize(640, 700);
            picker.show();
            ExpectCut({"progress picker", &picker, "Patientname"});
            picker.hide();
        });
        evaluation.LMDLabel5Click();
    });
    f.Form1().LMDLabel17Click(1);
    EXPECT_TRUE(progressShown);

    // The patient picker: the name in its panel, and the list cell that its
    // column cuts shows the whole name as tool tip.
    TForm3& patientPicker = f.Form1().Patients()->Picker();
    bool pickerShown = false;
    WhileModal([&](QWidget* m) {
        ASSERT_EQ(m, &patientPicker);
        pickerShown = true;
        auto* list = patientPicker.findChild<PatientListView*>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->row().counter == patient)
                row = r;
        ASSERT_GE(row, 0);
        list->setCurrentItem(list->topLevelItem(row));
        ExpectCut({"patient picker", &patientPicker, "Patientname"});

        const QModelIndex cell = list->model()->index(row, 0);
        const auto askForTip = [&] {
            const QPoint at = list->visualRect(cell).center();
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
        };
        // In a column wide enough the name needs no tool tip.
        list->setColumnWidth(0, 2000);
        askForTip();
        EXPECT_FALSE(QToolTip::isVisible());
        list->setColumnWidth(0, 120);
        askForTip();
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(kName)) << QToolTip::text().toStdString();
        QToolTip::hideText();
    });
    f.Form1().Actions().Execute(QStringLiteral("OeffnePatient"));
    EXPECT_TRUE(pickerShown);
}

// Without devices every window of the program ends its title with
// " - ohne Geräte", also after its title changes; with devices none does.
void ExpectTitles(t6test::ProgramFixture& f, const char* devices, bool noted)
{
    f.CreateDatabaseWithPlatformAndPatient();
    f.programDevices = devices != nullptr;
    if (devices)
        f.env.set(kDevicesEnvironmentVariable, devices);
    ASSERT_EQ(f.Start(), StartResult::Running);
    f.env.unset(kDevicesEnvironmentVariable);

    const std::vector<QWidget*> windows{&f.Form1(), f.program->Form5.get(), f.program->SSMForm.get(),
                                        f.program->Form11.get(), f.program->Form12.get(), f.program->Form6.get(),
                                        &f.program->Evaluation->Form(), &f.Form1().Patients()->Picker(),
                                        &f.program->Reports->DruckKopfzeile(), f.program->Form4.get()};
    for (QWidget* w : windows)
        EXPECT_EQ(w->windowTitle().endsWith(NoDevicesTitleNote()), noted) << w->windowTitle().toStdString();
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if ((!qobject_cast<QDialog*>(w) && !qobject_cast<QMainWindow*>(w)) || w == f.program->StartForm.get())
            continue;
        ++count;
        EXPECT_EQ(w->windowTitle().endsWith(NoDevicesTitleNote()), noted)
            << w->objectName().toStdString() << ": " << w->windowTitle().toStdString();
    }
    EXPECT_GT(count, int(windows.size()));
    // A window made later (the progress picker, when first used) from its
    // first showing on.
    TEntwicklung_Auswahl_Form& picker = f.program->Progress->Picker();
    picker.show();
    EXPECT_EQ(picker.windowTitle().endsWith(NoDevicesTitleNote()), noted) << picker.windowTitle().toStdString();
    picker.hide();
    // A title set later keeps the note, once.
    f.program->Form5->setWindowTitle(QStringLiteral("2D-Messung"));
    EXPECT_EQ(f.program->Form5->windowTitle(),
              noted ? QStringLiteral("2D-Messung") + NoDevicesTitleNote() : QStringLiteral("2D-Messung"));
}

TEST_F(NamesAndTitlesTest, EveryWindowSaysWhenNoDevicesAreInUse)
{
    ExpectTitles(f, "none", true);
}

TEST_F(NamesAndTitlesTest, NoWindowSaysSoWithDevices)
{
    ExpectTitles(f, nullptr, false);
}
