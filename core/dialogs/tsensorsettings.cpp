/*
 * Runs the sensor settings dialog over the acquisition state's four slots. Each show the program
 * makes takes fresh views from DescribeSensorSlots and keeps them in views_ until the next show.
 * It loads every slot's axis lists, invert boxes and "Ort" list from SensorConfig, then draws the
 * slot with ShowSlot. "OK" writes each slot's controls back through ApplyAxisChoice. A slot's
 * switch-off button acts on the view taken at the show and closes the dialog without saving.
 */
#include "core/dialogs/tsensorsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "platform/common/colors.h"
#include "platform/devices/sendrix.h"
#include "platform/media/picture_list.h"
#include "ui_tsensorsettings.h"

namespace t6 {

namespace {

constexpr std::uint32_t kSelectedBgr = 0x0047C27F;  // green of a selected sensor
constexpr std::uint32_t kIdleBgr = 0x00A4A0A0;      // grey of an idle slot panel
constexpr std::uint32_t kGrayBgr = 0x00808080;      // text of an empty place

QString Tr(const char* text) { return QCoreApplication::translate("TSensorSettings", text); }

void SetTextColor(QWidget* w, std::uint32_t bgr)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, ColorFromBgr(bgr));
    w->setPalette(p);
}

// The slot panel's colour frames the slot, so that the green names of a
// selected sensor stay readable on it.
void SetPanelColor(QFrame* panel, std::uint32_t bgr)
{
    const QColor c = ColorFromBgr(bgr);
    // The colour is also kept as the dynamic property panelColor. The style sheet draws it as a
    // 3-pixel rounded border on this panel only, matched by its object name.
    panel->setProperty("panelColor", c);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { border: 3px solid %2; border-radius: 6px; }")
                             .arg(panel->objectName(), c.name()));
}

// The list item for a stored source byte; no item for a value beyond the list.
int SourceIndex(std::uint8_t source, const QComboBox* list)
{
    // A stored 255 (no selection) or any value at or past the list's count selects no item. This
    // matches the 255 that ApplyAxisChoice stores for no selection.
    return source < list->count() ? int(source) : -1;
}

}  // namespace

TSensorSettings::TSensorSettings(AcquisitionState& state, Sendrix& sendrix, const PictureList* pictures,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TSensorSettings>()), state_(state), sendrix_(sendrix),
      pictures_(pictures)
{
    ui_->setupUi(this);
    setModal(true);
    connect(ui_->GlassButton9, &QPushButton::clicked, this, [this] { GlassButton9Click(); });
    connect(ui_->GlassButton10, &QPushButton::clicked, this, [this] { GlassButton10Click(); });
    for (int i = 0; i < 4; ++i) {
        QPushButton* off = Slot(i).off;
        // Each lambda passes its own button, because GlassButton5Click finds the slot from the
        // button's "Tag" property.
        connect(off, &QPushButton::clicked, this, [this, off] { GlassButton5Click(off); });
    }
}

TSensorSettings::~TSensorSettings() = default;

TSensorSettings::SlotControls TSensorSettings::Slot(int i) const
{
    Ui::TSensorSettings& u = *ui_;
    // Slot i maps to the designer widgets by index: slot 0 is Sensor1, Sensor5, VistaPanel1 ...
    // GlassButton5. Any i other than 0..2 gives slot 3's controls.
    switch (i) {
    case 0:
        return {u.Sensor1, u.Sensor5, u.VistaPanel1, u.LMDComboBox1, u.LMDComboBox2, u.CheckBox1, u.CheckBox2,
                u.LMDComboBox9, u.SN5, u.SN1, u.Image1, u.VistaPanel5, u.GlassButton5};
    case 1:
        return {u.Sensor2, u.Sensor6, u.VistaPanel2, u.LMDComboBox3, u.LMDComboBox4, u.CheckBox3, u.CheckBox4,
                u.LMDComboBox10, u.SN6, u.SN2, u.Image2, u.VistaPanel6, u.GlassButton6};
    case 2:
        return {u.Sensor3, u.Sensor7, u.VistaPanel3, u.LMDComboBox5, u.LMDComboBox6, u.CheckBox5, u.CheckBox6,
                u.LMDComboBox11, u.SN7, u.SN3, u.Image3, u.VistaPanel7, u.GlassButton7};
    default:
        return {u.Sensor4, u.Sensor8, u.VistaPanel4, u.LMDComboBox7, u.LMDComboBox8, u.CheckBox7, u.CheckBox8,
                u.LMDComboBox12, u.SN8, u.SN4, u.Image4, u.VistaPanel8, u.GlassButton8};
    }
}

void TSensorSettings::SetPlaceItems(const QStringList& items)
{
    for (int i = 0; i < 4; ++i) {
        QComboBox* place = Slot(i).place;
        // Clearing also drops the current item. The next FormShow selects the stored Slot again
        // through PlaceIndexForSlot.
        place->clear();
        place->addItems(items);
    }
}

void TSensorSettings::FormShow()
{
    views_ = DescribeSensorSlots(state_);
    for (int i = 0; i < 4; ++i) {
        const SlotControls c = Slot(i);
        const AxisEntry& e = state_.SensorConfig[i];
        c.xList->setCurrentIndex(SourceIndex(e.XSource, c.xList));
        c.yList->setCurrentIndex(SourceIndex(e.YSource, c.yList));
        c.invertX->setChecked(e.InvertX != 0);
        c.invertY->setChecked(e.InvertY != 0);
        // With an empty "Ort" list this selects nothing (-1), and OK then keeps the stored Slot
        // held to 0..kMaxPlotSlot.
        c.place->setCurrentIndex(PlaceIndexForSlot(e.Slot, c.place->count()));
        ShowSlot(i);
    }
}

void TSensorSettings::ShowSlot(int i)
{
    const SlotControls c = Slot(i);
    const SensorSlotView& v = views_[i];

    // Selection colours are set first. The empty case below overrides name and status to grey with
    // its own text, so an empty selected place shows grey text inside a green frame.
    if (v.selected) {
        SetTextColor(c.name, kSelectedBgr);
        SetTextColor(c.status, kSelectedBgr);
        c.status->setText(Tr("für Messung ausgewählt"));
        c.status->setVisible(true);
        SetPanelColor(c.panel, kSelectedBgr);
    } else {
        SetTextColor(c.name, bgr::Black);
        c.status->setVisible(false);
        SetPanelColor(c.panel, kIdleBgr);
    }

    if (v.kind == SensorSlotKind::Empty) {
        c.serial->clear();
        c.serialCaption->setVisible(false);
        c.offPanel->setVisible(false);
        SetTextColor(c.name, kGrayBgr);
        SetTextColor(c.status, kGrayBgr);
        c.status->setText(Tr(QT_TRANSLATE_NOOP("TSensorSettings", "kein Sensor angeschlossen")));
        c.status->setVisible(true);
    } else {
        c.serial->setText(QStringLiteral("SN: %1").arg(v.serial));
        c.serialCaption->setVisible(true);
        c.offPanel->setVisible(v.switchOff);
    }

    // The picture index is stored even when the list lacks that picture. The label is then cleared
    // so it does not keep the previous slot state's icon.
    c.icon->setProperty("pictureIndex", v.icon);
    if (pictures_ && pictures_->has(v.icon))
        c.icon->setPixmap(pictures_->pixmap(v.icon));
    else
        c.icon->clear();
}

void TSensorSettings::GlassButton9Click()
{
    for (int i = 0; i < 4; ++i) {
        const SlotControls c = Slot(i);
        AxisChoice choice;
        choice.xIndex = c.xList->currentIndex();
        choice.yIndex = c.yList->currentIndex();
        choice.invertX = c.invertX->isChecked();
        choice.invertY = c.invertY->isChecked();
        choice.placeIndex = c.place->currentIndex();
        choice.placeCount = c.place->count();
        // Only OK writes SensorConfig; ZSource and Spare keep their values.
        ApplyAxisChoice(state_.SensorConfig[i], choice);
    }
    accept();
}

void TSensorSettings::GlassButton10Click()
{
    reject();
}

void TSensorSettings::GlassButton5Click(QObject* sender)
{
    // The Tag selects the slot as a single bit: 1, 2, 4 or 8 for slots 0..3. Any other value or a
    // null sender matches no slot, so nothing is switched off, though the dialog still closes.
    const int tag = sender ? sender->property("Tag").toInt() : 0;
    int slot = -1;
    for (int i = 0; i < 4; ++i)
        if (tag == (1 << i))
            slot = i;
    // The sensor the slot showed when the dialog opened: the supervision
    // tick may change the counts while the dialog is open.
    if (slot >= 0)
        SwitchOffSensor(sendrix_, views_[slot]);
    // Closing by reject also drops any axis changes made before the switch-off.
    reject();
}

void TSensorSettings::showEvent(QShowEvent* event)
{
    // As in the options dialog, a window-system show (a restore) keeps the controls and the views
    // as they are.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TSensorSettings::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the fixed texts; the slot texts follow the
        // shown state again.
        ui_->retranslateUi(this);
        for (int i = 0; i < 4; ++i)
            ShowSlot(i);
    }
    QDialog::changeEvent(event);
}

}  // namespace t6
