/*
 * Builds the sensor settings dialog's four slot views from the acquisition state, writes one
 * slot's axis choices back into its AxisEntry, and turns a slot view into a switch-off call on the
 * radio hardware. The dialog keeps the views that DescribeSensorSlots returns. SwitchOffSensor
 * later reads one of them through SwitchOffTargetFor, so the switch-off reaches the sensor that
 * the view recorded, not whatever the state holds by then.
 */
#include "core/dialogs/sensor_slots.h"

#include <algorithm>

#include "platform/devices/sendrix.h"
#include "platform/media/picture_index.h"

namespace t6 {

namespace {

bool IsPlatformKind(int type) { return type >= 100 && type <= 105; }
bool IsTrainerKind(int type) { return type >= 120 && type <= 122; }
bool IsSeatKind(int type) { return type >= 150 && type <= 154; }

// A battery byte of 85 or more shows the good icon; 84 or less shows the low one.
int BatteryIcon(std::uint8_t level) { return BatteryGood(level) ? pic::BatteryGood : pic::BatteryLow; }

}  // namespace

QString DeviceTextForDisplay(const QString& text)
{
    // A character with code 0 ends the visible part of a device text; a text without one is shown
    // whole.
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

std::array<SensorSlotView, 4> DescribeSensorSlots(const AcquisitionState& state)
{
    // Every place starts empty with the none icon. Bit i of ActiveChannels marks place i selected
    // whatever the kind: ActiveChannels 0b0101 selects places 0 and 2.
    std::array<SensorSlotView, 4> places{};
    for (int i = 0; i < 4; ++i) {
        places[i].selected = (state.ActiveChannels >> i) & 1;
        places[i].icon = pic::SensorNone;
    }

    const int type = state.MeasurementType;
    if (IsPlatformKind(type)) {
        const int wired = state.WiredSensorCount;
        const int radio = state.RadioSensorCount;
        for (int i = 0; i < 4; ++i) {
            SensorSlotView& v = places[i];
            // Wired sensors fill the first places and radio sensors follow. With 1 wired and 2
            // radio, place 0 is wired, places 1 and 2 are radio sensors 0 and 1 (k = i - wired),
            // and place 3 stays empty; the loop drops anything past four places.
            if (i < wired) {
                v.kind = SensorSlotKind::Wired;
                v.serial = DeviceTextForDisplay(state.SensorSerialText[i]);
                v.icon = pic::SensorWired;
            } else if (i < wired + radio) {
                const int k = i - wired;
                v.kind = SensorSlotKind::Radio;
                v.radioSensor = k;
                v.serial = DeviceTextForDisplay(state.SensorHintText[k]);
                v.icon = BatteryIcon(state.SensorBattery[k]);
                v.switchOff = true;
            }
        }
    } else if (IsTrainerKind(type) || IsSeatKind(type)) {
        // Seat kinds take modules of type 'A' and trainer kinds type 'B'. Kind 122 gives each
        // module two slots, so two online 'B' modules fill all four places.
        const char kind = IsSeatKind(type) ? 'A' : 'B';
        const int perModule = type == 122 ? 2 : 1;
        const int modules = std::min<int>(state.RadioDeviceCount, 4);
        int slot = 0;
        for (int m = 0; m < modules && slot < 4; ++m) {
            const TSendrixDEV& dev = state.RadioDevices[m];
            // Skipped modules leave no gap in the places, but v.module keeps the device index m,
            // not the slot number.
            if (!dev.Online || dev.Typ != kind)
                continue;
            for (int s = 0; s < perModule && slot < 4; ++s, ++slot) {
                SensorSlotView& v = places[slot];
                v.kind = SensorSlotKind::Module;
                v.module = m;
                v.moduleSensor = s;
                v.serial = DeviceTextForDisplay(dev.SN_FUNK);
                v.icon = BatteryIcon(dev.Battery);
                v.switchOff = true;
            }
        }
    }
    return places;
}

int PlaceIndexForSlot(std::uint8_t slot, int placeCount)
{
    if (placeCount <= 0)
        return -1;
    // A stored Slot beyond the list shows the last item: Slot 5 with 3 items gives index 2.
    return std::min<int>(slot, placeCount - 1);
}

void ApplyAxisChoice(AxisEntry& entry, const AxisChoice& choice)
{
    // -1 (no selection) and any index above 254 store 255, which keeps 255 apart from every list
    // index a byte can hold.
    auto listByte = [](int index) { return index < 0 || index > 254 ? std::uint8_t(255) : std::uint8_t(index); };
    entry.XSource = listByte(choice.xIndex);
    entry.YSource = listByte(choice.yIndex);
    entry.InvertX = choice.invertX ? 1 : 0;
    entry.InvertY = choice.invertY ? 1 : 0;
    if (choice.placeCount > 0) {
        // Slot is a byte, so the index is held to 254 as well as to the list's last item. With no
        // selection the stored Slot is held the same way: stored Slot 7 with 4 items gives 3.
        const int last = std::min(choice.placeCount - 1, 254);
        entry.Slot = static_cast<std::uint8_t>(choice.placeIndex < 0 ? std::min<int>(entry.Slot, last)
                                                                     : std::min(choice.placeIndex, last));
    } else {
        entry.Slot = static_cast<std::uint8_t>(std::min<int>(entry.Slot, kMaxPlotSlot));
    }
}

std::optional<SwitchOffTarget> SwitchOffTargetFor(const SensorSlotView& view)
{
    switch (view.kind) {
    case SensorSlotKind::Radio:
        // The base station's radio sensors are addressed as module 0. A view that no radio sensor
        // filled keeps index -1 and gives no target.
        if (view.radioSensor >= 0 && view.radioSensor < 4)
            return SwitchOffTarget{0, view.radioSensor};
        return std::nullopt;
    case SensorSlotKind::Module:
        if (view.module >= 0 && view.module < 4)
            return SwitchOffTarget{view.module, view.moduleSensor};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool SwitchOffSensor(Sendrix& sendrix, const SensorSlotView& view)
{
    const auto target = SwitchOffTargetFor(view);
    if (!target)
        return false;
    sendrix.SlaveGotoSleep(target->module, target->sensor);
    return true;
}

}  // namespace t6
