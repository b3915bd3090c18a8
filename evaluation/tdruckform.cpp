/*
 * The print dialog's flow: showing it clears the searches, sets all three page boxes, remembers
 * the current patient once and reloads the patient list. Choosing exactly one patient row makes
 * that patient CurrentPatient, loads the patient's print headers and refills the measurement tick
 * list. Every tick and page box reruns the "Drucken" rule. "Drucken" builds one report from
 * Sources(), the page choice and headers_, writes it as a PDF into the temp directory and accepts
 * on success. done() puts the saved patient back and calls AfterClose however the dialog ends.
 */
#include "evaluation/tdruckform.h"

#include "ui_tdruckform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSignalBlocker>

#include "core/acquisition/acquisition_tick.h"
#include "core/data/tdm1.h"
#include "core/patients/patient_pick_rows.h"
#include "core/patients/patient_search.h"
#include "core/queries/query_builder.h"
#include "core/records/acquisition_state.h"
#include "evaluation/evaluation_charts.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/search_edits.h"
#include "reports/print_to_pdf.h"
#include "reports/report_windows.h"

namespace t6 {

namespace {

// The filter counts as off when the main window gave no switch.
bool FilterOf(const PrintDialogServices& s)
{
    return s.FilterOn && s.FilterOn();
}

} // namespace

TDruckForm::TDruckForm(PrintDialogServices services, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TDruckForm>())
    , svc_(std::move(services))
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->ListView1->setModel(&patients_);
    ShowCutTextsAsToolTips(*ui_->ListView1);
    // The tick list is built on headers_, which FillMessHeader refills before each Ladepatient.
    list_ = std::make_unique<MeasurementTickList>(*ui_->MessungenListe, headers_);
    // A tick or untick reruns the print rule.
    list_->ticked = [this] { UpdatePrintButton(); };
    SetHeaders();
    if (svc_.Pictures) {
        ui_->Image7->setPixmap(svc_.Pictures->pixmap(pic::ListIcon));
        ui_->LMDEdit1->addAction(QIcon(svc_.Pictures->pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
        ui_->LMDEdit2->addAction(QIcon(svc_.Pictures->pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
    }
    // One search at a time: typing in one empties the other.
    ConnectExclusiveSearchEdits(ui_->LMDEdit1, ui_->LMDEdit2, [this] { LadePatientenDaten(); });
    // Any change of the patient selection, whether by click, by SelectPatientRow or by the list
    // refill, goes through ListView1SelectItem.
    connect(ui_->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { ListView1SelectItem(); });
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    for (QCheckBox* box : { ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4 })
        connect(box, &QCheckBox::toggled, this, [this] { UpdatePrintButton(); });
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->rkGlassButton4, &QPushButton::clicked, this, [this] { LMDButton2Click(); });

    ResizeAtScreenScale(*this, 1000, 540);
}

TDruckForm::~TDruckForm() = default;

void TDruckForm::SetHeaders()
{
    patients_.setHorizontalHeaderLabels({ tr("Name"), tr("Patient Nr.") });
    list_->SetHeaders();
}

void TDruckForm::LadePatientenDaten()
{
    AcquisitionState& st = *svc_.State;
    // Taken before the refill, so that a patient chosen in the old list is dropped from caption,
    // CurrentPatient and the tick list once the rows are new.
    const bool hadSelection = ui_->ListView1->selectionModel()->hasSelection();
    std::vector<PatientListRow> rows;
    try {
        rows = LoadPatientList(
            *svc_.Data, st.FilterCriteria, FilterOf(svc_), ui_->LMDEdit1->text(), ui_->LMDEdit2->text());
    } catch (const fb::DatabaseError& e) {
        // The rows stay empty after the message, so the patient list is emptied.
        ShowError(e.text());
    }
    FillPatientRows(patients_, *ui_->ListView1->selectionModel(), rows,
        QIcon(svc_.Pictures ? svc_.Pictures->pixmap(pic::PatientIcon) : QPixmap()));
    // A chosen patient is no longer chosen once the list is new.
    if (hadSelection)
        ListView1SelectItem();
}

void TDruckForm::SelectPatientRow(int row)
{
    t6::SelectPatientRow(*ui_->ListView1->selectionModel(), patients_, row);
}

void TDruckForm::ListView1SelectItem()
{
    AcquisitionState& st = *svc_.State;
    const QModelIndexList rows = ui_->ListView1->selectionModel()->selectedRows(0);
    // Only a single selected row chooses a patient; none or several clear the caption and set
    // CurrentPatient to 0.
    if (rows.size() == 1) {
        patientCaption_ = rows.front().data(Qt::DisplayRole).toString();
        ui_->LMDLabel7->setText(Str("Messungen von %s").replace(QLatin1String("%s"), patientCaption_));
        st.CurrentPatient = rows.front().data(kPatientCounterRole).toInt();
    } else {
        patientCaption_.clear();
        ui_->LMDLabel7->clear();
        st.CurrentPatient = 0;
    }
    // Headers first: Ladepatient enables "all" from headers_, and the tick list is filled from it.
    FillMessHeader();
    Ladepatient();
    UpdatePrintButton();
}

void TDruckForm::FillMessHeader()
{
    AcquisitionState& st = *svc_.State;
    // Cleared first, so no patient or a database error leaves no headers, and the print rule then
    // finds nothing ticked.
    headers_.clear();
    if (st.CurrentPatient <= 0 || patientCaption_.isEmpty())
        return;
    try {
        headers_ = LoadPrintHeaders(*svc_.Data, st.FilterCriteria, FilterOf(svc_), st.CurrentPatient);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

void TDruckForm::Ladepatient()
{
    AcquisitionState& st = *svc_.State;
    list_->Clear();
    ui_->CheckBox1->setChecked(false);
    // Without a chosen patient the list stays empty and "all" cannot be ticked.
    if (st.CurrentPatient <= 0 || patientCaption_.isEmpty()) {
        ui_->CheckBox1->setEnabled(false);
        return;
    }
    try {
        ConditionList lines;
        lines.add(QStringLiteral("Counter = ?"), { int(st.CurrentPatient) });
        // Moves the patient dataset onto the patient being printed; AfterClose moves it back once
        // CurrentPatient is restored.
        ApplyQuery(svc_.Data->Patienten, FillSQLForPatienten(st.FilterCriteria, FilterOf(svc_), lines));
        svc_.Data->Patienten.open();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    ui_->CheckBox1->setEnabled(!headers_.empty());
    list_->Fill(st.Labels);
}

void TDruckForm::SetTicked(int entry, bool ticked)
{
    list_->SetTicked(entry, ticked);
}

void TDruckForm::CheckBox1Click()
{
    list_->SetAll(ui_->CheckBox1->isChecked());
}

PrintPageChoice TDruckForm::Pages() const
{
    return PrintPageChoice { ui_->CheckBox2->isChecked(), ui_->CheckBox3->isChecked(), ui_->CheckBox4->isChecked() };
}

void TDruckForm::UpdatePrintButton()
{
    // A patient counts as chosen only with a counter above 0 and a caption; PrintEnabled weighs
    // this with the page boxes and the number of ticked headers.
    const bool chosen = svc_.State->CurrentPatient > 0 && !patientCaption_.isEmpty();
    ui_->rkGlassButton3->setEnabled(PrintEnabled(chosen, Pages(), CheckedCount(headers_)));
}

PrintSources TDruckForm::Sources()
{
    AcquisitionState& st = *svc_.State;
    PrintSources s;
    s.Data = svc_.Data;
    s.Environment = svc_.Reports->Environment();
    s.Drucken = &svc_.Reports->Drucken();
    s.ResultForm = &resultForm_;
    s.Canvases = canvases_;
    // The pipeline settings and measurement lengths come from the live program settings: type 101
    // from the Stavlin, 121 from the Dovrana and 151 from the Sitz xt/yt settings.
    s.Base = LivePipelineConfig(st);
    s.Bezier = st.ProgramSettings.Bezier;
    s.Tacho = TachoFactorsOf(st.ProgramSettings.SitzTachometerSettings);
    s.TickSeconds101 = st.ProgramSettings.StavlinXtYtSettings.messdauer;
    s.TickSeconds121 = st.ProgramSettings.DovranaXtYtSettings.messdauer;
    s.TickSeconds151 = st.ProgramSettings.SitzXtYtSettings.messdauer;
    if (svc_.Pictures) {
        s.Pictures.Board = svc_.Pictures->image(pic::BoardBackground);
        s.Pictures.TimeBand = svc_.Pictures->image(pic::TimeBand);
        s.Pictures.XYTemplate = svc_.Pictures->image(pic::XYTemplate);
        s.Pictures.ZoneDiagram = svc_.Pictures->image(pic::ZoneDiagram);
    }
    s.Charts = LoadChartPictures(svc_.Pictures);
    s.Coordination = svc_.Coordination;
    return s;
}

QString TDruckForm::LMDButton1Click()
{
    AcquisitionState& st = *svc_.State;
    lastPrint_.clear();
    // A direct call keeps the same rule as the button, so a disabled button prints nothing.
    if (!ui_->rkGlassButton3->isEnabled())
        return lastPrint_;
    ReportDocument doc;
    QStringList problems;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        doc = ComposeReport(Sources(), Pages(), headers_, st.CurrentPatient, &problems);
    } catch (const fb::DatabaseError& e) {
        // The wait cursor is undone on both the error path and the normal path.
        QGuiApplication::restoreOverrideCursor();
        ShowError(e.text());
        return lastPrint_;
    }
    QGuiApplication::restoreOverrideCursor();
    if (doc.pages.empty()) {
        // Every ticked measurement was left out: no empty document, and the
        // message says that nothing was printed.
        QString text = tr("Es wurde nichts gedruckt.");
        if (!problems.isEmpty())
            text += QLatin1Char('\n') + tr("Keine der gewählten Messungen konnte gedruckt werden:") + QLatin1Char('\n')
                + problems.join('\n');
        ShowError(text);
        return lastPrint_;
    }
    // Some measurements left out: the message lists them, and the rest is printed anyway.
    if (!problems.isEmpty())
        ShowError(tr("Nicht jede Messung konnte gedruckt werden:") + QLatin1Char('\n') + problems.join('\n'));
    lastPrint_ = PrintToPdf(doc, st.TempDir);
    // The dialog stays open when no file was written.
    if (!lastPrint_.isEmpty())
        accept();
    return lastPrint_;
}

void TDruckForm::LMDButton2Click()
{
    reject();
}

void TDruckForm::showEvent(QShowEvent* event)
{
    AcquisitionState& st = *svc_.State;
    {
        // Blocked, so clearing the edits starts no search; the one LadePatientenDaten below does
        // it.
        const QSignalBlocker b1(ui_->LMDEdit1);
        const QSignalBlocker b2(ui_->LMDEdit2);
        ui_->LMDEdit1->clear();
        ui_->LMDEdit2->clear();
    }
    // Only the first show while open saves the patient, so a second show does not save the patient
    // being printed.
    if (!open_) {
        savedPatient_ = st.CurrentPatient;
        open_ = true;
    }
    st.PickedPatient = 0;
    ui_->LMDLabel7->setText(tr("Messungen"));
    {
        // Cleared without signals; the caption and headers are reset by hand below, and
        // Ladepatient then empties the list.
        const QSignalBlocker block(ui_->ListView1->selectionModel());
        ui_->ListView1->selectionModel()->clear();
    }
    LadePatientenDaten();
    for (QCheckBox* box : { ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4 }) {
        const QSignalBlocker b(box);
        box->setChecked(true);
    }
    headers_.clear();
    patientCaption_.clear();
    Ladepatient();
    UpdatePrintButton();
    // The column widths are set after the base show, once the viewports have their size.
    QDialog::showEvent(event);
    const int w = ui_->ListView1->viewport()->width();
    // Integer division comes first: a viewport 503 wide gives 503 / 5 = 100, times 2 = 200 for the
    // name column.
    ui_->ListView1->setColumnWidth(0, w / 5 * 2);
    ui_->MessungenListe->setColumnWidth(0, ui_->MessungenListe->viewport()->width() / 2);
    ui_->LMDEdit1->setFocus();
}

void TDruckForm::done(int result)
{
    // However the window closes, the patient from before comes back.
    if (open_) {
        open_ = false;
        svc_.State->CurrentPatient = savedPatient_;
        if (svc_.AfterClose)
            svc_.AfterClose();
    }
    QDialog::done(result);
}

void TDruckForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        SetHeaders();
        // retranslateUi puts back the designer's text, so the patient line is built again from the
        // kept caption.
        ui_->LMDLabel7->setText(patientCaption_.isEmpty()
                ? tr("Messungen")
                : Str("Messungen von %s").replace(QLatin1String("%s"), patientCaption_));
        // The measurement rows and the "all" box are rebuilt, then the print rule is rerun.
        Ladepatient();
        UpdatePrintButton();
    }
    QDialog::changeEvent(event);
}

} // namespace t6
