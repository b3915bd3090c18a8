/*
 * The progress picker: the therapist chooses a device and one of its procedures, then ticks stored
 * entries of the current patient for that pair in a fixed block of kProgressRows row panels that
 * scroll over a longer list. The steps run as a chain: showing fills the device box, a device
 * change reads the device and its procedures, and a procedure change reads the entries
 * (FillMessHeader) and lays out the rows (Ladepatient). filling_ mutes the boxes' change signals
 * while they are filled, so each step runs once, from its explicit call. Row widgets are found by
 * name plus row number, and each row's box and label carry that number so clicks and hovers map
 * back to their row.
 */
#include "evaluation/tentwicklung_auswahl_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QScreen>

#include "core/acquisition/acquisition_tick.h"
#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "evaluation/progress_data.h"
#include "platform/common/colors.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "ui_tentwicklung_auswahl_form.h"

namespace t6 {

namespace {
// Row labels without this property read as 0, which the event filter ignores.
const char* const kRowProperty = "row";

void SetLinkColour(QLabel* label, const char* colour)
{
    // Row labels look like links: blue at rest, red while hovered.
    label->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(QLatin1String(colour)));
}
} // namespace

TEntwicklung_Auswahl_Form::TEntwicklung_Auswahl_Form(ProgressServices services, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TEntwicklung_Auswahl_Form>())
    , svc_(std::move(services))
{
    ui_->setupUi(this);
    resize(100, 100); // until the first layout
    if (svc_.Pictures) {
        ui_->Image2->setPixmap(svc_.Pictures->pixmap(pic::PatientIcon));
        ui_->Image7->setPixmap(svc_.Pictures->pixmap(pic::ListIcon));
    }
    QFont bold = ui_->Patientname->font();
    bold.setBold(true);
    ui_->Patientname->setFont(bold);
    ui_->LMDLabel9->setFont(bold);
    for (int row = 1; row <= kProgressRows; ++row) {
        QCheckBox* box = RowBox(row);
        QLabel* label = RowLabel(row);
        box->setProperty(kRowProperty, row);
        label->setProperty(kRowProperty, row);
        SetLinkColour(label, "blue");
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, row] { CheckBox31Click(row); });
        // The row panels stay hidden until ShowRows shows the rows that hold entries.
        RowPanel(row)->hide();
    }
    ui_->LMDLabel8->installEventFilter(this);
    // The device and procedure boxes only react to user changes; while filling_ is set, the code
    // that fills them calls the next step itself.
    connect(ui_->LMDComboBoxExt1, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            LMDComboBoxExt1Change();
    });
    connect(ui_->LMDComboBoxExt2, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            LMDComboBoxExt2Change();
    });
    connect(ui_->CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(ui_->LMDScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { LMDScrollBar1Scroll(v); });
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    ui_->rkGlassButton3->setEnabled(false);
    ui_->LMDSimplePanel19->hide();
}

TEntwicklung_Auswahl_Form::~TEntwicklung_Auswahl_Form() = default;

QCheckBox* TEntwicklung_Auswahl_Form::RowBox(int row) const
{
    // Row 2 gives "CheckBox32"; the label and panel names are built the same way.
    return findChild<QCheckBox*>(QStringLiteral("CheckBox3%1").arg(row));
}

QLabel* TEntwicklung_Auswahl_Form::RowLabel(int row) const
{
    return findChild<QLabel*>(QStringLiteral("LMDLabel2%1").arg(row));
}

QFrame* TEntwicklung_Auswahl_Form::RowPanel(int row) const
{
    return findChild<QFrame*>(QStringLiteral("LMDSimplePanel3%1").arg(row));
}

void TEntwicklung_Auswahl_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TEntwicklung_Auswahl_Form::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The bottom panel and the row block follow the window's size.
    const int bottom = ui_->LMDSimplePanel3->height();
    ui_->LMDSimplePanel3->setGeometry(0, height() - bottom, width(), bottom);
    ui_->LMDSimplePanel1->setGeometry(0, 0, width(), ui_->LMDSimplePanel1->height());
    ui_->LMDSimplePanel2->setGeometry(
        0, ui_->LMDSimplePanel1->height(), width(), height() - bottom - ui_->LMDSimplePanel1->height());
}

void TEntwicklung_Auswahl_Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString name = ui_->Patientname->text();
        ui_->retranslateUi(this);
        ui_->Patientname->setText(name);
    }
    QDialog::changeEvent(event);
}

void TEntwicklung_Auswahl_Form::FormResize()
{
    // Sizes are given at 96 dpi and scaled by the logical dpi: at 144 dpi, 640 by 700 becomes 960
    // by 1050 and the bottom panel is 120 high.
    const double ppi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    const auto px = [ppi](int v) { return int(v * ppi / 96.0); };
    resize(px(640), px(700));
    ui_->LMDSimplePanel3->setGeometry(0, height() - px(80), width(), px(80));
    ui_->LMDSimplePanel4->setGeometry(20, 20, 150, 40);
}

void TEntwicklung_Auswahl_Form::FormShow()
{
    AcquisitionState& st = *svc_.State;
    FormResize();
    try {
        filling_ = true;
        ui_->LMDComboBoxExt1->clear();
        int chosen = -1;
        for (const ProgressDeviceRow& d : ReadProgressDevices(*svc_.Data)) {
            // The first device whose name matches the last progress device is preselected; with no
            // match the index stays -1 and no device is chosen.
            if (d.Name == st.ProgressDeviceName && chosen < 0)
                chosen = ui_->LMDComboBoxExt1->count();
            ui_->LMDComboBoxExt1->addItem(d.Name);
        }
        ui_->LMDComboBoxExt1->setCurrentIndex(chosen);
        filling_ = false;
    } catch (const fb::DatabaseError& e) {
        // Reset on the error path too, so that later changes of the boxes are not muted.
        filling_ = false;
        ShowError(e.text());
        return;
    }
    // Called directly because the signal was muted while the box was filled.
    LMDComboBoxExt1Change();
}

void TEntwicklung_Auswahl_Form::LMDComboBoxExt1Change()
{
    AcquisitionState& st = *svc_.State;
    filling_ = true;
    ui_->LMDComboBoxExt2->clear();
    // Cleared before the read, so a failed read or an unknown device leaves no procedures from the
    // device before.
    procedures_.clear();
    device_.reset();
    try {
        // A device that is not in the list (the evaluated one was deleted or
        // renamed) chooses nothing: the list stays empty.
        if (ui_->LMDComboBoxExt1->currentIndex() >= 0)
            device_ = ReadProgressDevice(*svc_.Data, ui_->LMDComboBoxExt1->currentText());
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    if (device_) {
        procedures_ = DeviceProcedures(*device_);
        // Kept in the shared state, so the next show preselects this device by name.
        st.ProgressDevice = device_->Counter;
        st.ProgressDeviceName = device_->Name;
        for (ProgressProcedure p : procedures_)
            ui_->LMDComboBoxExt2->addItem(ProcedureText(p));
        // The procedure chosen is the one that matches the last progress type.
        ui_->LMDComboBoxExt2->setCurrentIndex(ProcedureIndexForType(procedures_, st.ProgressType));
    }
    filling_ = false;
    LMDComboBoxExt2Change();
}

void TEntwicklung_Auswahl_Form::LMDComboBoxExt2Change()
{
    FillMessHeader();
    Ladepatient();
}

std::optional<ProgressProcedure> TEntwicklung_Auswahl_Form::CurrentProcedure() const
{
    const int i = ui_->LMDComboBoxExt2->currentIndex();
    // No procedure while the box is empty or its index lies past the procedures read.
    if (i < 0 || i >= int(procedures_.size()))
        return std::nullopt;
    return procedures_[std::size_t(i)];
}

void TEntwicklung_Auswahl_Form::FillMessHeader()
{
    AcquisitionState& st = *svc_.State;
    const std::int32_t old = st.ProgressType;
    std::vector<TMessHeader> entries;
    if (device_ && st.CurrentPatient > 0) {
        const std::optional<ProgressProcedure> procedure = CurrentProcedure();
        // The type follows the chosen procedure; ProgressTypeFor also gets the old type for the
        // case where none is chosen.
        st.ProgressType = ProgressTypeFor(procedure, old);
        try {
            const bool filterOn = svc_.FilterOn && svc_.FilterOn();
            entries = ReadProgressEntries(*svc_.Data, st.FilterCriteria, filterOn,
                ProgressConditions(st.CurrentPatient, device_->Counter, procedure), LivePipelineConfig(st));
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
            entries.clear();
        }
    }
    // The list is rebuilt anew when the type changed or tag_ is 1; tag_ is then reset, so tag 1
    // holds for one rebuild only.
    list_.Rebuild(std::move(entries), st.ProgressType != old || tag_ == 1);
    ui_->rkGlassButton3->setEnabled(list_.SelectionValid());
    tag_ = 0;
}

void TEntwicklung_Auswahl_Form::Ladepatient()
{
    AcquisitionState& st = *svc_.State;
    // Without a patient every row, the scroll panel and "all" are hidden or disabled.
    if (st.CurrentPatient < 1) {
        for (int row = 1; row <= kProgressRows; ++row)
            RowPanel(row)->hide();
        ui_->LMDSimplePanel19->hide();
        ui_->CheckBox1->setChecked(false);
        ui_->CheckBox1->setEnabled(false);
        UpdateSelectionState();
        return;
    }
    ui_->Patientname->setText(patientLine_);
    const int count = list_.Count();
    // The scroll panel is shown only when there are more entries than rows.
    ui_->LMDSimplePanel19->setVisible(count > kProgressRows);
    // "All" shows ticked only when every entry is ticked.
    ui_->CheckBox1->setChecked(count > 0 && list_.Selected == count);
    ui_->CheckBox1->setEnabled(count > 0);
    {
        // Reset without a signal, so ShowRows(false) below is the only redraw.
        const QSignalBlocker block(ui_->LMDScrollBar1);
        ui_->LMDScrollBar1->setRange(0, ProgressScrollMax(count));
        ui_->LMDScrollBar1->setValue(0);
    }
    ShowRows(false);
    UpdateSelectionState();
}

void TEntwicklung_Auswahl_Form::ShowRows(bool scrolled)
{
    const auto rows = ProgressRows(list_, svc_.State->Labels, ui_->LMDScrollBar1->value(), scrolled);
    for (int row = 1; row <= kProgressRows; ++row) {
        const ProgressRowView& v = rows[std::size_t(row - 1)];
        QFrame* panel = RowPanel(row);
        panel->setVisible(v.Visible);
        if (!v.Visible)
            continue;
        RowLabel(row)->setText(v.Type);
        findChild<QLabel*>(QStringLiteral("LMDLabel3%1").arg(row))->setText(v.Date);
        QPalette pal = panel->palette();
        // The stored row colour is in blue-green-red order and is turned into a QColor here.
        pal.setColor(QPalette::Window, ColorFromBgr(v.Color));
        panel->setPalette(pal);
        RowBox(row)->setChecked(v.Checked);
    }
}

void TEntwicklung_Auswahl_Form::UpdateSelectionState()
{
    // Selected is counted again from the flags each time, and the button, hint and "all" read that
    // count.
    list_.Selected = list_.CountFlagged();
    ui_->rkGlassButton3->setEnabled(list_.SelectionValid());
    ui_->LMDLabel4->setText(SelectionHint(list_.Selected));
}

void TEntwicklung_Auswahl_Form::CheckBox31Click(int row)
{
    if (row < 1 || row > kProgressRows)
        return;
    // With more entries than rows the scroll position shifts the row onto the list: row 3 at
    // position 5 is entry 3 - 1 + 5 = 7; otherwise row 3 is entry 2.
    const int entry = list_.Count() > kProgressRows ? row - 1 + ui_->LMDScrollBar1->value() : row - 1;
    list_.SetFlag(entry, RowBox(row)->isChecked());
    UpdateSelectionState();
}

void TEntwicklung_Auswahl_Form::LMDLabel21Click(int row)
{
    if (row < 1 || row > kProgressRows || !RowPanel(row)->isVisibleTo(this))
        return;
    QCheckBox* box = RowBox(row);
    // setChecked does not send clicked, so the same path as a click is called by hand.
    box->setChecked(!box->isChecked());
    CheckBox31Click(row);
}

void TEntwicklung_Auswahl_Form::CheckBox1Click()
{
    list_.SetAll(ui_->CheckBox1->isChecked());
    // Rows are read through the scroll position only while the scroll panel is shown.
    ShowRows(ui_->LMDSimplePanel19->isVisibleTo(this));
    UpdateSelectionState();
}

void TEntwicklung_Auswahl_Form::LMDScrollBar1Scroll(int /*position*/)
{
    ShowRows(true);
}

void TEntwicklung_Auswahl_Form::LMDButton1Click()
{
    accept();
}

bool TEntwicklung_Auswahl_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->LMDLabel8) {
        // The "all" text toggles the box like a click, but only while the box is enabled; the
        // release is used up.
        if (event->type() == QEvent::MouseButtonRelease && ui_->CheckBox1->isEnabled()) {
            ui_->CheckBox1->setChecked(!ui_->CheckBox1->isChecked());
            CheckBox1Click();
            return true;
        }
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    const int row = label ? label->property(kRowProperty).toInt() : 0;
    if (row >= 1) {
        switch (event->type()) {
        case QEvent::Enter:
            SetLinkColour(label, "red");
            break;
        case QEvent::Leave:
            SetLinkColour(label, "blue");
            break;
        // A release on a row label toggles that row and is used up; hover only changes the label's
        // colour.
        case QEvent::MouseButtonRelease:
            LMDLabel21Click(row);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace t6
