/*
 * The patient picker: the constructor wires the two search edits, the list's selection and
 * double-click, both buttons and three hover links, with the new-patient icon standing in for its
 * label. LadePatientenDaten rebuilds the list from OpenPatientList using the filter criteria, the
 * host's filter switch and both edit texts. SelectionChanged shows a single selected patient
 * through the host at once, so the main window previews each selection. showEvent keeps the
 * patient loaded before opening in patientBefore_ and clears PickedPatient. "Patient Laden" then
 * sets PickedPatient, "Abbrechen" restores patientBefore_ if that row still exists, and the title
 * bar keeps the last previewed patient.
 */
#include "core/patients/tform3.h"

#include "ui_tform3.h"

#include <QEvent>
#include <QHeaderView>
#include <QSignalBlocker>

#include "core/data/tdm1.h"
#include "core/patients/patient_search.h"
#include "core/patients/patient_windows.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_list.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/search_edits.h"

namespace t6 {

TForm3::TForm3(
    TDM1& dm, AcquisitionState& state, const PictureList& pictures, PatientWindowsHost& host, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TForm3>())
    , dm_(dm)
    , state_(state)
    , pictures_(pictures)
    , host_(host)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(850, 310);
    ui_->PatientIcon->setPixmap(pictures_.pixmap(pic::PatientIcon));
    ui_->NewIcon->setPixmap(pictures_.pixmap(pic::NewPatient));
    ui_->LMDEdit1->addAction(QIcon(pictures_.pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
    ui_->LMDEdit2->addAction(QIcon(pictures_.pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);

    // Only one search at a time: typing in one empties the other.
    ConnectExclusiveSearchEdits(ui_->LMDEdit1, ui_->LMDEdit2, [this] { LadePatientenDaten(); });
    ui_->ListView1->listModel().setIcon(QIcon(pictures_.pixmap(pic::PatientIcon)));
    // A name cut to its column shows whole as the cell's tool tip.
    ShowCutTextsAsToolTips(*ui_->ListView1);
    connect(
        ui_->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(ui_->ListView1, &QAbstractItemView::doubleClicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    // The new-patient icon gets the filter too; eventFilter maps its events onto LMDLabel1, so
    // hovering or clicking the icon acts like the label.
    for (QWidget* l : { static_cast<QWidget*>(ui_->LMDLabel1), static_cast<QWidget*>(ui_->NewIcon),
             static_cast<QWidget*>(ui_->LMDLabel3), static_cast<QWidget*>(ui_->LMDLabel4) }) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
    SetLinkColor(ui_->LMDLabel1, false);
    SetLinkColor(ui_->LMDLabel3, false);
    SetLinkColor(ui_->LMDLabel4, false);
    // The edit and print links start disabled; SelectionChanged enables them only while exactly
    // one row is selected.
    ui_->LMDLabel3->setEnabled(false);
    ui_->LMDLabel4->setEnabled(false);
}

TForm3::~TForm3() = default;

void TForm3::LadePatientenDaten()
{
    // The list reads its rows as they are shown.
    std::unique_ptr<PatientListSource> source;
    // On a database error the message is shown and source stays empty, but it is still handed to
    // the list below.
    try {
        source = OpenPatientList(
            dm_, state_.FilterCriteria, host_.FilterOn(), ui_->LMDEdit1->text(), ui_->LMDEdit2->text());
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    // filling_ makes SelectionChanged return early while the model is replaced, so selection
    // signals fired mid-fill neither clear nor load a patient; the explicit call afterwards reacts
    // once to the final selection.
    filling_ = true;
    ui_->ListView1->listModel().setSource(std::move(source));
    filling_ = false;
    SelectionChanged();
}

void TForm3::ShowPatient(std::int32_t counter)
{
    // ShowCurrentPatient takes no argument, so the counter travels through state_.CurrentPatient;
    // on a database error only the message is shown and CurrentPatient keeps the new value.
    state_.CurrentPatient = counter;
    try {
        host_.ShowCurrentPatient();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

void TForm3::SelectionChanged()
{
    if (filling_)
        return;
    const auto items = ui_->ListView1->selectedItems();
    if (items.size() != 1) {
        ui_->Patientname->clear();
        ui_->LMDLabel3->setEnabled(false);
        ui_->LMDLabel4->setEnabled(false);
        return; // CurrentPatient keeps the last selected patient
    }
    ui_->Patientname->setText(items[0]->row().caption);
    ui_->LMDLabel3->setEnabled(true);
    // An unset printAvailable callback counts as "no printing", so the link stays disabled.
    ui_->LMDLabel4->setEnabled(printAvailable && printAvailable());
    // The main window follows the selection with name and tiles together.
    ShowPatient(items[0]->row().counter);
}

void TForm3::rkGlassButton1Click()
{
    const auto items = ui_->ListView1->selectedItems();
    // Without exactly one selected row the dialog still closes as accepted, with PickedPatient
    // left at the 0 that showEvent set.
    if (items.size() == 1) {
        const int counter = items[0]->row().counter;
        state_.PickedPatient = counter;
        ShowPatient(counter);
    }
    accept();
}

void TForm3::rkGlassButton2Click()
{
    // patientBefore_ is the patient that was loaded when the picker opened; restoring it undoes
    // the preview that selecting rows caused.
    std::int32_t before = patientBefore_;
    // A patient deleted meanwhile (from this picker's patient window) cannot
    // come back: then no patient is loaded.
    if (before > 0) {
        try {
            // Example: opened on patient 17, the user deletes 17 through the edit link; the count
            // is 0, before becomes 0, and ShowPatient(0) leaves no patient loaded. A database
            // error is handled the same way.
            if (dm_.IBDatabase1
                    .queryValue(QStringLiteral("select count(*) from PATIENTEN where COUNTER = ?"), { int(before) })
                    .toInt()
                == 0)
                before = 0;
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
            before = 0;
        }
    }
    state_.PickedPatient = 0;
    ShowPatient(before);
    done(QDialog::Rejected);
}

void TForm3::reject()
{
    // Title bar or Escape: the last selected patient stays loaded (its name
    // and tiles are shown already).
    QDialog::reject();
}

void TForm3::LMDLabel3Click()
{
    if (!ui_->LMDLabel3->isEnabled())
        return;
    if (editPatient)
        editPatient();
    // The list is reloaded after the patient window returns, so it shows whatever was changed
    // there.
    LadePatientenDaten();
}

void TForm3::LMDLabel4Click()
{
    if (ui_->LMDLabel4->isEnabled() && printPatient)
        printPatient();
}

void TForm3::LMDLabel1Click()
{
    // Reloaded so a newly created patient can appear in the list.
    if (newPatient)
        newPatient();
    LadePatientenDaten();
}

void TForm3::showEvent(QShowEvent* event)
{
    {
        // Signals are blocked while clearing, so the exclusive-search callback does not reload
        // here; the single LadePatientenDaten below loads the list once.
        const QSignalBlocker b1(ui_->LMDEdit1);
        const QSignalBlocker b2(ui_->LMDEdit2);
        ui_->LMDEdit1->clear();
        ui_->LMDEdit2->clear();
    }
    // Taken before the reload, because a reload that ends with one selected row runs ShowPatient
    // and changes CurrentPatient.
    patientBefore_ = state_.CurrentPatient;
    state_.PickedPatient = 0;
    LadePatientenDaten();
    QDialog::showEvent(event);
    // Widths come from the viewport after the base show; with 800 px, column 0 gets 320 and column
    // 1 gets 240.
    const int w = ui_->ListView1->viewport()->width();
    ui_->ListView1->setColumnWidth(0, w * 2 / 5);
    ui_->ListView1->setColumnWidth(1, w * 3 / 10);
    ui_->LMDEdit1->setFocus();
}

void TForm3::SetLinkColor(QWidget* link, bool hover)
{
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, hover ? Qt::red : Qt::blue);
    link->setPalette(pal);
    // The new-patient icon swaps its picture with its label's colour, so both highlight together.
    if (link == ui_->LMDLabel1)
        ui_->NewIcon->setPixmap(pictures_.pixmap(hover ? pic::NewPatientHover : pic::NewPatient));
}

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    // The icon is redirected to LMDLabel1; link is null when the watched object is not a widget.
    QWidget* link = watched == ui_->NewIcon ? ui_->LMDLabel1 : qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        // Disabled links keep their colour on hover, so greyed-out edit and print links do not
        // light up.
        if (link && link->isEnabled())
            SetLinkColor(link, event->type() == QEvent::Enter);
        break;
    case QEvent::MouseButtonRelease:
        if (link == ui_->LMDLabel1)
            LMDLabel1Click();
        else if (link == ui_->LMDLabel3)
            LMDLabel3Click();
        else if (link == ui_->LMDLabel4)
            LMDLabel4Click();
        // Every release on a watched widget is consumed; the edit and print handlers check
        // isEnabled themselves.
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // The list model holds its own translatable texts, which retranslateUi does not reach.
        ui_->ListView1->listModel().retranslate();
    }
    QDialog::changeEvent(event);
}

} // namespace t6
