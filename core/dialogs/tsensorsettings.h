#pragma once
// "Sensoreigenschaften": the four sensor places of the open measurement
// window with their selection, connection state (serial number, battery) and
// axis set-up. "Einstellungen speichern" writes the axis set-up into
// SensorConfig; "Ausschalten" switches a radio sensor off. The calling
// window fills the four "Ort" lists (SetPlaceItems) before it shows the
// dialog modally.
#include <QDialog>
#include <QStringList>
#include <array>
#include <memory>

#include "core/dialogs/sensor_slots.h"
#include "core/records/acquisition_state.h"

namespace Ui {
class TSensorSettings;
}
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace t6 {

class PictureList;
class Sendrix;

class TSensorSettings : public QDialog {
    Q_OBJECT
public:
    // pictures: the main window's picture list (icons 47..50); may be null.
    TSensorSettings(AcquisitionState& state, Sendrix& sendrix, const PictureList* pictures = nullptr,
                    QWidget* parent = nullptr);
    ~TSensorSettings() override;

    Ui::TSensorSettings& ui() { return *ui_; }

    // Clears LMDComboBox9 .. LMDComboBox12 and gives each the same items.
    void SetPlaceItems(const QStringList& items);

    // Handlers of the form.
    void FormShow();
    void GlassButton9Click();
    void GlassButton10Click();
    // Shared by the four "Ausschalten" buttons; the button's Tag (1, 2, 4, 8)
    // names its slot.
    void GlassButton5Click(QObject* sender);

    // What the last FormShow showed per slot.
    const std::array<SensorSlotView, 4>& SlotViews() const { return views_; }

    // The controls of slot i (0..3).
    struct SlotControls {
        QLabel* name;          // Sensor(i+1)
        QLabel* status;        // Sensor(i+5)
        QFrame* panel;         // VistaPanel(i+1)
        QComboBox* xList;      // LMDComboBox(2i+1)
        QComboBox* yList;      // LMDComboBox(2i+2)
        QCheckBox* invertX;    // CheckBox(2i+1)
        QCheckBox* invertY;    // CheckBox(2i+2)
        QComboBox* place;      // LMDComboBox(i+9)
        QLabel* serialCaption; // SN(i+5)
        QLabel* serial;        // SN(i+1)
        QLabel* icon;          // Image(i+1)
        QFrame* offPanel;      // VistaPanel(i+5)
        QPushButton* off;      // GlassButton(i+5)
    };
    SlotControls Slot(int i) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowSlot(int i);

    std::unique_ptr<Ui::TSensorSettings> ui_;
    AcquisitionState& state_;
    Sendrix& sendrix_;
    const PictureList* pictures_;
    std::array<SensorSlotView, 4> views_{};
};

}  // namespace t6
