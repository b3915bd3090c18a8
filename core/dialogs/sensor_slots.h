#pragma once
// What the sensor settings dialog shows in its four sensor slots, the axis
// set-up it writes back into SensorConfig, and the switch-off of a radio
// sensor. No widgets: the dialog renders these results.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/records/acquisition_state.h"

namespace t6 {

class Sendrix;

enum class SensorSlotKind {
    Empty,   // no sensor in this place
    Wired,   // wired sensor of the USB base station
    Radio,   // radio sensor paired with the USB base station
    Module,  // (one sensor of) a radio module of the window's system
};

struct SensorSlotView {
    SensorSlotKind kind = SensorSlotKind::Empty;
    bool selected = false;  // bit of ActiveChannels set
    QString serial;         // the text shown after "SN: " (empty for an empty place)
    int icon = 47;          // picture list index: 47 none, 48 wired, 49/50 battery good/low
    bool switchOff = false; // the "Ausschalten" button is offered
    int radioSensor = -1;   // Radio: radio sensor number of the base station (0..3)
    int module = -1;        // Module: index into RadioDevices
    int moduleSensor = 0;   // Module: sensor of that module (1 for the second slot of a trainer in kind 122)
};

// A battery byte above 84 counts as good.
constexpr std::uint8_t kBatteryLowLimit = 84;
inline bool BatteryGood(std::uint8_t level) { return level > kBatteryLowLimit; }

// The four slots for the open window's kind (MeasurementType): platform
// kinds 100..105 from the base station's wired and radio sensor counts,
// trainer (120..122) and seat (150..154) kinds from the online radio modules
// of that system, every other kind empty.
std::array<SensorSlotView, 4> DescribeSensorSlots(const AcquisitionState& state);

// The eight characters of a device text as a label shows them: up to the
// first character with code 0.
QString DeviceTextForDisplay(const QString& text);

// The choices of one slot's controls. Indexes are those of the lists (-1 =
// no item selected); placeCount is the number of items in the "Ort" list.
struct AxisChoice {
    int xIndex = -1;
    int yIndex = -1;
    bool invertX = false;
    bool invertY = false;
    int placeIndex = -1;
    int placeCount = 0;
};

// The highest Slot the dialog stores when its "Ort" list is empty.
constexpr int kMaxPlotSlot = 3;

// The "Ort" list item that shows a stored Slot: Slot itself when the list
// holds it, otherwise the last item (-1 for an empty list).
int PlaceIndexForSlot(std::uint8_t slot, int placeCount);

// Writes one slot's choices into its entry: XSource/YSource take the list
// index (255 for a list without selection, which maps nothing), the invert
// flags 1 or 0, Slot the "Ort" index held to the list's range (an empty list
// keeps the stored Slot held to 0..kMaxPlotSlot). ZSource and Spare keep
// their values.
void ApplyAxisChoice(AxisEntry& entry, const AxisChoice& choice);

// Which radio-module call switches off the sensor a slot shows: the base
// station's radio sensor k as (module 0, sensor k); a radio module's sensor
// as (its index, its sensor). nullopt for a slot that shows no radio sensor.
struct SwitchOffTarget {
    int module = 0;
    int sensor = 0;
};
std::optional<SwitchOffTarget> SwitchOffTargetFor(const SensorSlotView& view);

// Calls SlaveGotoSleep for the slot's target; false (and no call) when the
// slot shows no radio sensor.
bool SwitchOffSensor(Sendrix& sendrix, const SensorSlotView& view);

}  // namespace t6
