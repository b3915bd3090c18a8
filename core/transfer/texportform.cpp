/*
 * Lets the user pick a patient from a searchable list, tick that patient's measurements and export
 * the ticked ones with RunRawExport into the folder kept in export_path. Selecting a row sets
 * state_.CurrentPatient, loads headers_ for it, then refills the tick list and checkbox from
 * headers_. UpdateExportButton reads the Checked flags in headers_ after each tick. showEvent
 * resets searches, selection and lists on every showing and remembers the patient from before the
 * first showing; done puts that patient back however the dialog ends.
 */
#include "core/transfer/texportform.h"

#include "ui_texportform.h"

#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalBlocker>

#include "core/data/tdm1.h"
#include "core/patients/patient_pick_rows.h"
#include "core/patients/patient_search.h"
#include "core/patients/patient_windows.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/search_edits.h"

namespace t6 {

TExportForm::TExportForm(
    TDM1& dm, AcquisitionState& state, const PictureList& pictures, PatientWindowsHost& host, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TExportForm>())
    , dm_(dm)
    , state_(state)
    , pictures_(pictures)
    , host_(host)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->ListView1->setModel(&patients_);
    ShowCutTextsAsToolTips(*ui_->ListView1);
    // The tick list is built over headers_. Each tick re-evaluates the export button from the
    // Checked flags in headers_.
    list_ = std::make_unique<MeasurementTickList>(*ui_->MessungenListe, headers_);
    list_->ticked = [this] { UpdateExportButton(); };
    // Must follow the creation of list_, since SetHeaders also sets the tick list's headers.
    SetHeaders();
    ui_->Image7->setPixmap(pictures_.pixmap(pic::ListIcon));
    ui_->LMDEdit1->addAction(QIcon(pictures_.pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
    ui_->LMDEdit2->addAction(QIcon(pictures_.pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
    QAction* browse = ui_->LMDEdit3->addAction(QIcon(pictures_.pixmap(pic::FolderGlyph)), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("LMDEdit3Browse"));
    ui_->LMDEdit3->setText(state_.ProgramSettings.export_path);
    ui_->LMDEdit3->setToolTip(state_.ProgramSettings.export_path);

    // One search at a time: typing in one empties the other.
    ConnectExclusiveSearchEdits(ui_->LMDEdit1, ui_->LMDEdit2, [this] { LadePatientenDaten(); });
    // Every selection change runs the whole chain: caption, CurrentPatient, headers_, tick list
    // and export button.
    connect(ui_->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { ListView1SelectItem(); });
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(browse, &QAction::triggered, this, [this] { LMDEdit3CustomButtons0Click(); });
    connect(ui_->LMDEdit3, &QLineEdit::editingFinished, this, [this] { LMDEdit3Exit(); });
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->rkGlassButton4, &QPushButton::clicked, this, [this] { LMDButton2Click(); });

    ResizeAtScreenScale(*this, 1000, 540);
}

TExportForm::~TExportForm() = default;

void TExportForm::SetHeaders()
{
    patients_.setHorizontalHeaderLabels({ tr("Name"), tr("Patient Nr.") });
    list_->SetHeaders();
}

void TExportForm::LadePatientenDaten()
{
    // Read before FillPatientRows, which leaves no row selected. Without it, the caption and
    // measurements of a patient no longer in the list would stay.
    const bool hadSelection = ui_->ListView1->selectionModel()->hasSelection();
    std::vector<PatientListRow> rows;
    // On a database error rows stays empty, so the list is emptied after the message.
    try {
        rows = LoadPatientList(
            dm_, state_.FilterCriteria, host_.FilterOn(), ui_->LMDEdit1->text(), ui_->LMDEdit2->text());
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    FillPatientRows(patients_, *ui_->ListView1->selectionModel(), rows, QIcon(pictures_.pixmap(pic::PatientIcon)));
    // A selected patient is no longer selected.
    if (hadSelection)
        ListView1SelectItem();
}

void TExportForm::SelectPatientRow(int row)
{
    t6::SelectPatientRow(*ui_->ListView1->selectionModel(), patients_, row);
}

void TExportForm::ListView1SelectItem()
{
    const QModelIndexList rows = ui_->ListView1->selectionModel()->selectedRows(0);
    // Only a single selected row counts as a chosen patient. With none selected, CurrentPatient
    // becomes 0 and the caption is cleared.
    if (rows.size() == 1) {
        patientCaption_ = rows.front().data(Qt::DisplayRole).toString();
        ui_->LMDLabel7->setText(tr("Messungen von %1").arg(patientCaption_));
        state_.CurrentPatient = rows.front().data(kPatientCounterRole).toInt();
    } else {
        patientCaption_.clear();
        ui_->LMDLabel7->clear();
        state_.CurrentPatient = 0;
    }
    // Order matters: Ladepatient enables CheckBox1 from headers_, so the headers must be loaded
    // first.
    FillMessHeader();
    Ladepatient();
    UpdateExportButton();
}

void TExportForm::FillMessHeader()
{
    // Cleared first, so a patient number of 0 or a failed load leaves no measurements to export.
    headers_.clear();
    if (state_.CurrentPatient <= 0)
        return;
    try {
        headers_ = LoadExportMessHeaders(dm_, state_.FilterCriteria, host_.FilterOn(), state_.CurrentPatient);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

void TExportForm::Ladepatient()
{
    list_->Clear();
    ui_->CheckBox1->setChecked(false);
    names_ = PatientNames {};
    // After showEvent, CurrentPatient still holds the patient from before while the caption is
    // empty. This check keeps that patient's measurements out of the list until a row is picked
    // here.
    if (state_.CurrentPatient <= 0 || patientCaption_.isEmpty()) { // no patient chosen here
        ui_->CheckBox1->setEnabled(false);
        return;
    }
    try {
        names_ = LoadPatientNames(dm_, state_.CurrentPatient);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    // The select-all box is only usable when the patient has measurements. A failed name load
    // still fills the list, with empty names.
    ui_->CheckBox1->setEnabled(!headers_.empty());
    list_->Fill(state_.Labels);
}

void TExportForm::SetTicked(int entry, bool ticked)
{
    list_->SetTicked(entry, ticked);
}

void TExportForm::CheckBox1Click()
{
    list_->SetAll(ui_->CheckBox1->isChecked());
}

void TExportForm::UpdateExportButton()
{
    // The export button is enabled as soon as any one header is ticked. With no headers it stays
    // disabled.
    bool any = false;
    for (const TMessHeader& h : headers_)
        any = any || h.Checked;
    ui_->rkGlassButton3->setEnabled(any);
}

void TExportForm::LMDEdit3CustomButtons0Click()
{
    const QString start = state_.ProgramSettings.export_path;
    // The chooseFolder hook replaces the system folder dialog when it is set.
    const QString chosen = chooseFolder ? chooseFolder(start)
                                        : QFileDialog::getExistingDirectory(this, tr("Exportieren nach..."), start);
    // An empty result means the user cancelled, so the folder stays as it was.
    if (chosen.isEmpty())
        return;
    ui_->LMDEdit3->setText(chosen);
    LMDEdit3Exit();
}

void TExportForm::LMDEdit3Exit()
{
    // Compared before the assignment, so exportPathChanged fires only for a real change and not on
    // every loss of focus.
    const bool changed = state_.ProgramSettings.export_path != ui_->LMDEdit3->text();
    state_.ProgramSettings.export_path = ui_->LMDEdit3->text();
    ui_->LMDEdit3->setToolTip(ui_->LMDEdit3->text());
    if (changed && exportPathChanged)
        exportPathChanged();
}

void TExportForm::LMDButton1Click()
{
    // Commits the edit's text first, so a folder typed but not yet committed is the one exported
    // to.
    LMDEdit3Exit();
    RawExportRequest request;
    request.Folder = state_.ProgramSettings.export_path;
    request.PatientPart = RawExportPatientPart(names_.Vorname, names_.Name);
    request.SmoothingCount = state_.ProgramSettings.smoothing_count;
    request.FilterCriteria = state_.FilterCriteria;
    request.FilterOn = host_.FilterOn();
    request.DefaultFolder = state_.ExportDir;
    // RunRawExport blocks the UI until it returns, so a wait cursor is shown for its duration.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const RawExportReport report = RunRawExport(dm_, request, headers_);
    QGuiApplication::restoreOverrideCursor();
    ShowRawExportReport(report);
}

void TExportForm::LMDButton2Click()
{
    reject();
}

void TExportForm::showEvent(QShowEvent* event)
{
    {
        // The blockers keep the clearing from running the search callback. The patient list is
        // loaded once, below.
        const QSignalBlocker b1(ui_->LMDEdit1);
        const QSignalBlocker b2(ui_->LMDEdit2);
        ui_->LMDEdit1->clear();
        ui_->LMDEdit2->clear();
    }
    ui_->LMDEdit3->setText(state_.ProgramSettings.export_path);
    ui_->LMDEdit3->setToolTip(state_.ProgramSettings.export_path);
    ui_->LMDLabel7->setText(tr("Messungen"));
    // Only the first showing of an open dialog records the patient. A repeated showEvent would
    // otherwise save a patient chosen in this dialog.
    if (!open_) {
        patientBefore_ = state_.CurrentPatient;
        open_ = true;
    }
    state_.PickedPatient = 0;
    {
        // Cleared without signals so ListView1SelectItem does not run. CurrentPatient therefore
        // keeps its earlier value until the user selects a row.
        const QSignalBlocker block(ui_->ListView1->selectionModel());
        ui_->ListView1->selectionModel()->clear();
    }
    LadePatientenDaten();
    headers_.clear();
    patientCaption_.clear();
    Ladepatient();
    UpdateExportButton();
    QDialog::showEvent(event);
    // Widths are set after QDialog::showEvent so the viewports have their shown size. For example,
    // a 500-pixel viewport gives the name column 300 pixels.
    const int w = ui_->ListView1->viewport()->width();
    ui_->ListView1->setColumnWidth(0, w * 3 / 5);
    ui_->MessungenListe->setColumnWidth(0, ui_->MessungenListe->viewport()->width() / 2);
    ui_->LMDEdit1->setFocus();
}

void TExportForm::done(int result)
{
    // However the window closes, the patient from before comes back and the
    // main window shows it again.
    if (open_) {
        // Reset first, so a second call to done does not restore or redisplay the patient again.
        open_ = false;
        state_.CurrentPatient = patientBefore_;
        host_.ShowCurrentPatient();
    }
    QDialog::done(result);
}

void TExportForm::changeEvent(QEvent* event)
{
    // On a language change the UI texts, list headers and caption label are rebuilt. Ladepatient
    // then refills the measurement list and unchecks CheckBox1.
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        SetHeaders();
        ui_->LMDLabel7->setText(
            patientCaption_.isEmpty() ? tr("Messungen") : tr("Messungen von %1").arg(patientCaption_));
        Ladepatient();
    }
    QDialog::changeEvent(event);
}

} // namespace t6
