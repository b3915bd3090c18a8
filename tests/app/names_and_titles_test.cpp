// What the program's windows show of a patient's name that is longer than
// their room, and what their titles say while no devices are in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QHeaderView>
#include <QFileInfo>
#include <QLineEdit>

#include <functional>
#include <vector>

#include "core/patients/patient_list_view.h"
#include "core/patients/tform3.h"
#include "core/picker/tform6.h"
#include "core/transfer/backup_windows.h"
#include "core/transfer/texportform.h"
#include "evaluation/tdruckform.h"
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
#include "ui_texportieren_form.h"
#include "ui_timportieren_form.h"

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

// The tool tip the view gives for a cell; empty when it gives none.
QString TipOfCell(QAbstractItemView& view, const QModelIndex& cell)
{
    QToolTip::hideText();
    const QPoint at = view.visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
}

// The list's cell with the long name shows it whole as tool tip once its
// column cuts it, and none while the column is wide enough; returns the row.
int ExpectCutCellShowsWholeName(const QString& where, QAbstractItemView& view, QHeaderView& header)
{
    SCOPED_TRACE(where.toStdString());
    const QAbstractItemModel& model = *view.model();
    QModelIndex cell;
    for (int r = 0; r < model.rowCount() && !cell.isValid(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.index(r, c).data().toString().contains(kName))
                cell = model.index(r, c);
    EXPECT_TRUE(cell.isValid()) << "the long name is not listed";
    if (!cell.isValid())
        return -1;
    // The width is set by hand here, whatever the list's own sizing rule.
    header.setSectionResizeMode(cell.column(), QHeaderView::Interactive);
    header.resizeSection(cell.column(), 3000);
    EXPECT_EQ(TipOfCell(view, cell), QString());
    header.resizeSection(cell.column(), 120);
    EXPECT_TRUE(TipOfCell(view, cell).contains(kName)) << TipOfCell(view, cell).toStdString();
    return cell.row();
}

// The measurements heading names the chosen patient: cut with "…", whole as
// its tool tip.
void ExpectHeadingCut(QWidget& window)
{
    auto* label = window.findChild<ElidedLabel*>(QStringLiteral("LMDLabel7"));
    ASSERT_NE(label, nullptr) << window.objectName().toStdString();
    window.grab();
    EXPECT_TRUE(label->text().contains(kName)) << label->text().toStdString();
    EXPECT_TRUE(label->shownText().contains(QStringLiteral("…"))) << label->shownText().toStdString();
    EXPECT_TRUE(label->toolTip().contains(kName)) << label->toolTip().toStdString();
}

// The patient lists of "Drucken", "Rohdaten Exportieren", "Daten
// exportieren" and "Daten importieren" cut a long name as the patient
// picker does, with the whole name as tool tip.
TEST_F(NamesAndTitlesTest, PatientListsOfPrintExportAndImportShowCutNamesWholeAsToolTip)
{
    f.CreateDatabaseWithPlatformAndPatient();
    const int patient = f.AddPatient(kVorname, kName);
    f.AddMeasurement(patient, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 100, 20001);
    ASSERT_EQ(f.Start(), StartResult::Running);

    // The two windows whose list is a view over their own patient model.
    struct ViewWindow {
        const char* where;
        QDialog* window;
        std::function<void(int)> select;
    };
    TDruckForm& print = *f.program->DruckForm;
    TExportForm& raw = *f.program->ExportForm;
    const ViewWindow viewWindows[] = {
        { "Drucken", &print, [&print](int row) { print.SelectPatientRow(row); } },
        { "Rohdaten Exportieren", &raw, [&raw](int row) { raw.SelectPatientRow(row); } },
    };
    for (const ViewWindow& v : viewWindows) {
        v.window->resize(640, 480);
        v.window->show();
        auto* list = v.window->findChild<QTreeView*>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr) << v.where;
        const int row = ExpectCutCellShowsWholeName(v.where, *list, *list->header());
        ASSERT_GE(row, 0) << v.where;
        v.select(row);
        ExpectHeadingCut(*v.window);
        v.window->reject();
    }

    // "Daten exportieren" writes the patient to a file that "Daten
    // importieren" then lists.
    TExportieren_Form& exchange = *f.program->Backup->Exportieren;
    exchange.show();
    QTreeWidget* exportList = exchange.ui().ListView1;
    const int exportRow = ExpectCutCellShowsWholeName("Daten exportieren", *exportList, *exportList->header());
    ASSERT_GE(exportRow, 0);
    exportList->topLevelItem(exportRow)->setCheckState(0, Qt::Checked);
    const QString archive = f.tmp.path() + "/lang.exp";
    exchange.ui().LMDFileSaveEdit1->setText(archive);
    exchange.rkGlassButton1Click();
    exchange.hide();
    ASSERT_TRUE(QFileInfo::exists(archive));

    TImportieren_Form& import = *f.program->Backup->Importieren;
    import.show();
    import.ui().LMDFileOpenEdit1->setText(archive);
    ASSERT_TRUE(import.HasArchive());
    QTreeWidget* importList = import.ui().ListView1;
    EXPECT_GE(ExpectCutCellShowsWholeName("Daten importieren", *importList, *importList->header()), 0);
    import.hide();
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
                                        &f.program->Reports->DruckKopfzeile(), f.program->Form4.get(),
                                        f.program->StartForm.get()};
    for (QWidget* w : windows)
        EXPECT_EQ(w->windowTitle().endsWith(NoDevicesTitleNote()), noted) << w->windowTitle().toStdString();
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QDialog*>(w) && !qobject_cast<QMainWindow*>(w))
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
