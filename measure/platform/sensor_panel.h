#pragma once
// The sensor panel "Sensoren" of the measurement windows: which of the four
// places of the USB base station hold a sensor (wired or radio), battery and
// signal of the radio sensors, and the sensor selected for the measurement.
// The refresh rule is logic without widgets; SensorPanel shows it.
#include <QGroupBox>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "core/records/acquisition_state.h"
#include "platform/common/numbers.h"

class QFrame;
class QLabel;

namespace t6 {

class PictureList;

// Icons of the main window's picture list.
constexpr int kIconEmptyPlace = 47;
constexpr int kIconWiredSensor = 48;
constexpr int kIconRadioGood = 49;
constexpr int kIconRadioLow = 50;
// Battery level byte b stands for b / 40 V; below 85 (2.125 V) is low.
constexpr int kLowBatteryLevel = 85;

struct SensorPanelSlotView {
    int Icon = kIconEmptyPlace;
    int IconState = 0;  // BatteryIconState: 0 empty, 1 wired, 2 radio good, 3 radio low
    bool Enabled = false;
    QString Hint;       // empty for an empty place
    bool Selected = false;
};

// The refresh of one supervision second (slot i = sensor i + 1): adjusts
// ActiveChannels to the sensors present, records the icon per slot in
// BatteryIconState and returns what each slot shows.
std::array<SensorPanelSlotView, 4> RefreshSensorPanel(AcquisitionState& state, const QLocale& locale = TextLocale());

// "Batterie: %.1f V\n\r<hint>\n\rSignalstärke: <dB> db" of a radio sensor.
QString RadioSensorHint(std::uint8_t battery, const QString& hintText, std::uint8_t rssi, const QLocale& locale);

// A left click on the slot with bit `tag` (1, 2, 4, 8): the new selection.
inline std::uint8_t SelectSensor(std::uint8_t tag) { return tag; }

class SensorPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit SensorPanel(QWidget* parent = nullptr);

    void SetPictures(const PictureList* pictures) { pictures_ = pictures; }
    // Shows a refresh.
    void Show(const std::array<SensorPanelSlotView, 4>& views);
    // Marks the selection of the mask (lime frame and bar for selected sensors).
    void ShowSelection(std::uint8_t activeChannels);
    void Retranslate();

    // Left click on an enabled slot: the sensor's bit. Right click and the
    // link "Einstellungen": the sensor settings.
    std::function<void(std::uint8_t tag)> onSelect;
    std::function<void()> onSettings;
    // When set, a right click on a sensor calls it instead of onSettings
    // (the four-plot window starts a measurement with it).
    std::function<void()> onRightClick;

    QLabel* Icon(int sensor) const { return icons_[static_cast<std::size_t>(sensor - 1)]; }
    QFrame* Frame(int sensor) const { return frames_[static_cast<std::size_t>(sensor - 1)]; }
    QFrame* Bar(int sensor) const { return bars_[static_cast<std::size_t>(sensor - 1)]; }
    QLabel* LMDLabel3 = nullptr;  // "Einstellungen"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, 4> icons_{};
    std::array<QFrame*, 4> frames_{};
    std::array<QFrame*, 4> bars_{};
    std::array<QLabel*, 4> numbers_{};
    std::array<int, 4> shownIcon_{-1, -1, -1, -1};
    int shownSelection_ = -1;
    QLabel* available_ = nullptr;
    QLabel* selection_ = nullptr;
    const PictureList* pictures_ = nullptr;
};

}  // namespace t6
