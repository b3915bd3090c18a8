/*
 * Picks one measurement of the current patient: LadeMessDaten fills the list from LoadPickerRows
 * on every change of the search text, showing date and type with last access and counter in hidden
 * columns. OK or a double-click stores the selected row's counter in state_.SelectedMeasurement
 * and closes; Cancel closes with the 0 that FormShow set. Two links run the edit and print
 * callbacks for the patient. FormResize lays out all panels by hand after each resize. Pictures
 * are optional and set through setPictures.
 */
#include "core/picker/tform6.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QShowEvent>

#include "core/data/tdm1.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "ui_tform6.h"

namespace t6 {

namespace {

// Columns of ListView1: the two shown ones, then the hidden sub-items.
constexpr int kColDatum = 0;
constexpr int kColMessung = 1;
constexpr int kColZugriff = 2;
// The counter is kept as hidden text; LMDButton1Click parses it back.
constexpr int kColCounter = 3;

}  // namespace

TForm6::TForm6(TDM1& dm, AcquisitionState& state, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm6>()), dm_(dm), state_(state)
{
    ui_->setupUi(this);
    ui_->ListView1->setColumnHidden(kColZugriff, true);
    ui_->ListView1->setColumnHidden(kColCounter, true);
    ui_->ListView1->header()->setStretchLastSection(false);
    // Mouse events reach the list's viewport rather than the list itself, so the double-click
    // filter sits there.
    ui_->ListView1->viewport()->installEventFilter(this);
    for (QLabel* link : {ui_->LMDLabel3, ui_->LMDLabel4}) {
        link->installEventFilter(this);
        setLinkColor(link, false);
    }
    connect(ui_->LMDEdit1, &QLineEdit::textChanged, this, [this] { LMDEdit1Change(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    FormCreate();
}

TForm6::~TForm6() = default;

// A null list is allowed: the list then has no row icon, and Image2 keeps its picture. Earlier
// actions are removed first, so repeated calls leave a single search glyph.
void TForm6::setPictures(const PictureList* pictures)
{
    pictures_ = pictures;
    if (!pictures_)
        return;
    ui_->Image2->setPixmap(pictures_->pixmap(pic::PatientIcon));
    const QList<QAction*> actions = ui_->LMDEdit1->actions();
    for (QAction* a : actions)
        ui_->LMDEdit1->removeAction(a);
    ui_->LMDEdit1->addAction(QIcon(pictures_->pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
}

void TForm6::FormCreate()
{
    setMinimumSize(850, 310);
    // With the 850 × 310 minimum, the window actually becomes 850 × 310.
    resize(100, 100);  // raised by the minimums
}

void TForm6::FormShow()
{
    {
        // Blocked so clearing does not run LMDEdit1Change; the LadeMessDaten call below loads the
        // list once.
        const QSignalBlocker block(ui_->LMDEdit1);
        ui_->LMDEdit1->clear();
    }
    LadeMessDaten();
    // Reset on each show, so closing without a pick reports 0.
    state_.SelectedMeasurement = 0;
    ui_->Patientname->setText(CurrentPatientName(dm_));
    ui_->LMDLabel3->setEnabled(true);
    // Printing needs both callbacks set and printAvailable returning true.
    ui_->LMDLabel4->setEnabled(printPatient && printAvailable && printAvailable());
    FormResize();
}

void TForm6::LadeMessDaten()
{
    std::vector<PickerRow> rows;
    try {
        // An unset filterOn_ counts as filter off.
        rows = LoadPickerRows(dm_, state_, filterOn_ && filterOn_(), tag_, ui_->LMDEdit1->text());
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());  // the list stays as it was
        return;
    }
    rows_ = std::move(rows);
    QTreeWidget* list = ui_->ListView1;
    list->clear();
    // Without pictures the rows get no icon.
    const QIcon icon = pictures_ ? QIcon(pictures_->pixmap(pic::MeasurementRow)) : QIcon();
    for (const PickerRow& r : rows_) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(kColDatum, r.dateText);
        item->setText(kColMessung, r.typeName);
        item->setText(kColZugriff, r.lastAccess);
        item->setText(kColCounter, QString::number(r.counter));
        if (!icon.isNull())
            item->setIcon(kColDatum, icon);
    }
}

void TForm6::LMDEdit1Change() { LadeMessDaten(); }

void TForm6::LMDButton1Click()
{
    const QList<QTreeWidgetItem*> selected = ui_->ListView1->selectedItems();
    if (selected.size() == 1) {
        bool ok = false;
        // If the hidden text does not parse, SelectedMeasurement keeps its 0.
        const int counter = selected.first()->text(kColCounter).toInt(&ok);
        if (ok)
            state_.SelectedMeasurement = counter;
    }
    close();
}

void TForm6::ListView1DblClick()
{
    // Any double-click on the viewport, even on empty space, picks the row selected at that
    // moment.
    if (!ui_->ListView1->selectedItems().isEmpty())
        LMDButton1Click();
}

void TForm6::LMDButton2Click() { close(); }

void TForm6::LMDLabel3Click()
{
    if (editPatient)
        editPatient();
    if (state_.CurrentPatient == 0)
        close();  // the patient was deleted; SelectedMeasurement stays 0
}

void TForm6::LMDLabel4Click()
{
    if (ui_->LMDLabel4->isEnabled() && printPatient)
        printPatient();
}

void TForm6::FormResize()
{
    const int cw = width();
    const int ch = height();
    Q_UNUSED(ch);
    // Right panel with the patient and the buttons.
    QFrame* right = ui_->LMDSimplePanel3;
    // The right panel is 350 × 300, pinned 5 px from the right edge: at the minimum width of 850
    // it sits at x = 495.
    right->setGeometry(cw - 5 - 350, 5, 350, 300);
    const int left = right->x();
    // Search panel and list panel to the left of it.
    ui_->LMDSimplePanel1->setGeometry(5, 5, left - 10, 60);
    const int searchHeight = ui_->LMDSimplePanel1->height();
    // With left = 495, the search and list panels are 485 wide; the list panel starts at y = 70,
    // below the 60 px search panel.
    ui_->LMDSimplePanel2->setGeometry(5, searchHeight + 10, left - 10, 235);
    ui_->ListView1->setGeometry(0, 0, ui_->LMDSimplePanel2->width(), ui_->LMDSimplePanel2->height());
    const int listWidth = ui_->ListView1->width();
    // Each division runs before its multiplication: a 485 px list gives 97·2 = 194 for the date
    // column and 48·5 = 240 for the type column.
    ui_->ListView1->setColumnWidth(kColDatum, (listWidth / 5) * 2);
    ui_->ListView1->setColumnWidth(kColMessung, (listWidth / 10) * 5);
    QLineEdit* edit = ui_->LMDEdit1;
    // The edit sits 30 px above the search panel's bottom (y = 30), 20 px narrower than the date
    // column, with a floor of 20 px.
    edit->setGeometry(10, searchHeight - 30, qMax(20, ui_->ListView1->columnWidth(kColDatum) - 20), 25);
    QLabel* caption = ui_->LMDLabel2;
    caption->adjustSize();
    caption->move(edit->x(), edit->y() - 5 - caption->height());
    // Patient panel above the button bar.
    QFrame* bottom = ui_->LMDSimplePanel8;
    // A 50 px button bar at the bottom of the right panel (y = 250); the patient panel fills the
    // space above it.
    bottom->setGeometry(0, right->height() - 50, right->width(), 50);
    ui_->LMDSimplePanel7->setGeometry(0, 0, right->width(), bottom->y());
    // Two buttons share the width minus 50 px of margins: (350 − 50) / 2 = 150, at x = 20 and x =
    // 180, with top = 10 centring them vertically.
    const int buttonWidth = (bottom->width() - 50) / 2;
    const int top = (bottom->height() - 30) / 2;
    ui_->rkGlassButton1->setGeometry(20, top, buttonWidth, 30);
    ui_->rkGlassButton2->setGeometry(buttonWidth + 30, top, buttonWidth, 30);
}

void TForm6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows from the window system, such as restoring a minimised window, neither reload nor reset
    // the selection.
    if (!event->spontaneous())
        FormShow();
}

void TForm6::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TForm6::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick();
        return true;
    }
    if (watched == ui_->LMDLabel3 || watched == ui_->LMDLabel4) {
        auto* link = static_cast<QLabel*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            setLinkColor(link, true);
            break;
        case QEvent::Leave:
            setLinkColor(link, false);
            break;
        case QEvent::MouseButtonRelease:
            // Only a left release on an enabled link runs its handler; other releases pass to the
            // base filter.
            if (link->isEnabled() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (link == ui_->LMDLabel3)
                    LMDLabel3Click();
                else
                    LMDLabel4Click();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm6::setLinkColor(QWidget* link, bool hover)
{
    // A disabled link must not look like one that can be clicked.
    link->setStyleSheet(hover ? QStringLiteral("QLabel { color: red; text-decoration: underline; }"
                                               " QLabel:disabled { color: gray; text-decoration: none; }")
                              : QStringLiteral("QLabel { color: blue; text-decoration: underline; }"
                                               " QLabel:disabled { color: gray; text-decoration: none; }"));
}

}  // namespace t6
