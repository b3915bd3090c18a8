#include "measure/seat/two_sensor_logic.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/records/type_codes.h"

namespace t6 {
namespace {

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
    const auto z = static_cast<std::size_t>(std::clamp(zoom, 1, 10));
    return plot == 1 ? ZoomScaleBoard[z] / 3 : ZoomScalePlatform[z] / 3 * 4;
}

QPoint TwoSensorPoint(int x, int y, int lastX, int lastY, int plot, int zoom)
{
    const QPoint o = SeatOffsets(x, y, lastX, lastY, TwoSensorDivisor(plot, zoom));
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
    for (std::size_t k = 1; k <= batteryBytes.size() && k <= states.size(); ++k) {
        const std::int32_t want = batteryBytes[k - 1] < lowBelow ? 3 : 2;
        if (states[k - 1] == want)
            continue;
        states[k - 1] = want;
        if (k < states.size())
            states[k] = want;
        icon = want == 3 ? kSeatIconBatteryLow : kSeatIconBatteryGood;
    }
    return icon;
}

} // namespace t6
