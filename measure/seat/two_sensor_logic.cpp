/*
 * Computes the two-sensor window's values without widgets: its member record, default axes, plot
 * scales and points, dialog places, when a trial can be saved, and the sensor panel's tick.
 * TwoSensorPanel drives the tick. It calls TwoSensorActivate for the radio options, clears places
 * beyond the modules' sensors and passes each module's battery byte to TwoSensorBattery. The
 * activation and panel steps change the AcquisitionState they are given, and the panel also writes
 * into the caller's views.
 */
#include "measure/seat/two_sensor_logic.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/records/type_codes.h"

namespace t6 {
namespace {

// Built once by an immediately invoked lambda as a copy of the XY member with these fields
// overridden. Kind, BatteryDivisor and LowIconBelow, which the functions below use, come unchanged
// from DovranaXYMember.
const SeatWindowMember kDovrana2fach = [] {
    SeatWindowMember m = DovranaXYMember();
    m.Type = 122;
    m.ClassName = "TDovra2fachForm";
    m.Caption = QT_TRANSLATE_NOOP("SeatWindow", "Dovrana/Velomir 2-fach");
    m.AxisValue = "Dovrana2fachSettings";
    m.DebounceId = 12;
    m.ScaleLabel = false;
    m.ReadsRateByte = true;
    m.SensorLocation = "DOVRANA";
    return m;
}();

} // namespace

const SeatWindowMember& Dovrana2fachMember()
{
    return kDovrana2fach;
}

AxisConfig TwoSensorDefaultAxes()
{
    AxisConfig c {};
    // Even indices (sensors 1 and 3) get Slot 1 and odd ones Slot 0. Each entry is reset first, so
    // no earlier field survives.
    for (int s = 0; s < 4; ++s) {
        AxisEntry& e = c[static_cast<std::size_t>(s)];
        e = AxisEntry {};
        e.XSource = 0;
        e.YSource = 1;
        e.ZSource = 2;
        e.Slot = (s % 2 == 0) ? 1 : 0;
    }
    return c;
}

double TwoSensorDivisor(int plot, int zoom)
{
    // Zoom is held to 1..10 before indexing, so 0 reads level 1 and 15 reads level 10. Any plot
    // other than 1 takes the platform scale.
    const auto z = static_cast<std::size_t>(std::clamp(zoom, 1, 10));
    return plot == 1 ? ZoomScaleBoard[z] / 3 : ZoomScalePlatform[z] / 3 * 4;
}

QPoint TwoSensorPoint(int x, int y, int lastX, int lastY, int plot, int zoom)
{
    const QPoint o = SeatOffsets(x, y, lastX, lastY, TwoSensorDivisor(plot, zoom));
    // The centre uses integer halves: lastX 399 gives 199, and the signed offset is added to it.
    return { lastX / 2 + o.x(), lastY / 2 + o.y() };
}

QStringList TwoSensorPlaces()
{
    return { QStringLiteral("DOVRANA"), QCoreApplication::translate("SeatWindow", "Hand") };
}

bool TwoSensorSaveable(const AcquisitionState& st)
{
    for (int s = 0; s < 4; ++s)
        if (st.DataStreams[static_cast<std::size_t>(s)].size() > 0)
            return true;
    return false;
}

int TwoSensorBattery(std::array<std::int32_t, 4>& states, const std::vector<std::uint8_t>& batteryBytes, int lowBelow)
{
    int icon = 0;
    // Module k (counting from 1) writes places k-1 and k, so a second module overwrites the first
    // module's second place. With bytes {50, 10}, lowBelow 20 and all states 0, this gives {2, 3,
    // 3, 0} and returns the low icon.
    for (std::size_t k = 1; k <= batteryBytes.size() && k <= states.size(); ++k) {
        const std::int32_t want = batteryBytes[k - 1] < lowBelow ? 3 : 2;
        // Only the first place decides whether anything changes. The returned icon is that of the
        // last module that changed.
        if (states[k - 1] == want)
            continue;
        states[k - 1] = want;
        if (k < states.size())
            states[k] = want;
        icon = want == 3 ? kSeatIconBatteryLow : kSeatIconBatteryGood;
    }
    return icon;
}

std::vector<TwoSensorOption> TwoSensorActivate(AcquisitionState& st, bool atShow)
{
    std::vector<TwoSensorOption> options;
    const int modules = std::min<int>(st.RadioDeviceCount, 4);
    for (int m = 0; m < 4; ++m) {
        TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(m)];
        if (m >= modules || !d.Online || d.Typ != kDovrana2fach.Kind) {
            d.Active = false;
            continue;
        }
        // A module counts as fresh only when it was inactive before this call, which limits the
        // tick to newly appearing modules.
        const bool fresh = !d.Active;
        d.Active = true;
        if (!atShow && !fresh)
            continue;
        options.push_back({ m, 0 });
        if (atShow || d.Ch_Count > 1)
            options.push_back({ m, 1 });
    }
    return options;
}

TwoSensorPanelStep TwoSensorPanel(
    AcquisitionState& st, std::array<SeatSlotView, 4>& views, bool durationValid, const QLocale& locale)
{
    TwoSensorPanelStep out;
    out.Options = TwoSensorActivate(st, false);
    const std::vector<int> kind = ModulesOfKind(st, kDovrana2fach.Kind);
    const int n = static_cast<int>(kind.size());
    out.StartEnabled = n > 0 && durationValid;
    // Bits 0 and 1 select sensors 1 and 2. An existing non-zero selection is kept.
    if (n == 0)
        st.ActiveChannels = 0;
    else if (st.ActiveChannels == 0)
        st.ActiveChannels = 3;
    // Both sensors of the first module: its hint, enabled.
    if (n > 0) {
        const TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(kind.front())];
        for (std::size_t s = 0; s < 2; ++s) {
            views[s].Hint = ModuleHint(d, kDovrana2fach.BatteryDivisor, locale);
            views[s].Enabled = true;
        }
    }
    // Places without a sensor.
    for (int s = std::min(2 * n, 4); s < 4; ++s) {
        std::int32_t& state = st.BatteryIconState[static_cast<std::size_t>(s)];
        if (state == 0)
            continue;
        SeatSlotView& v = views[static_cast<std::size_t>(s)];
        v.Icon = kSeatIconNoSensor;
        v.Enabled = false;
        v.Hint.clear();
        state = 0;
    }
    // Battery of each module in module order, shown on sensors 1 and 2.
    std::vector<std::uint8_t> bytes;
    for (int m : kind)
        bytes.push_back(st.RadioDevices[static_cast<std::size_t>(m)].Battery);
    const int icon = TwoSensorBattery(st.BatteryIconState, bytes, kDovrana2fach.LowIconBelow);
    // Zero means no module changed state, so the icons already shown stay.
    if (icon != 0) {
        views[0].Icon = icon;
        views[1].Icon = icon;
    }
    for (std::size_t s = 0; s < 4; ++s) {
        views[s].IconState = st.BatteryIconState[s];
        views[s].Selected = (st.ActiveChannels >> s) & 1;
    }
    return out;
}

} // namespace t6
