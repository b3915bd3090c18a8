#include "measure/seat/tacho_logic.h"

#include <cmath>

#include <QCoreApplication>

#include "core/settings/settings_record.h"
#include "measure/seat/seat_logic.h"
#include "platform/common/numbers.h"

namespace t6 {

const SeatWindowMember& SeatTachoMember()
{
    static const SeatWindowMember member = [] {
        SeatWindowMember m;
        m.Type = 154;
        m.Kind = 'A';
        m.ClassName = "TSitztachometerForm";
        m.Caption = QT_TRANSLATE_NOOP("SeatWindow", "Sitztachometer");
        m.AxisValue = "SitzXYAxisConfig";
        m.DebounceId = 13;
        m.BatteryDivisor = 40;
        m.LowIconBelow = 165;
        m.LowBatterySwitchOff = true;
        m.Countdown = false;
        m.ZoomSetting = false;
        return m;
    }();
    return member;
}

TachoFactors TachoFactorsOf(const TSitzTachometerSettings& settings)
{
    return { settings.distancecorrection, settings.pulsedistancecorrection, settings.controlpulsecorrection };
}

namespace {

void CountReversal(TachoCounter& c, const TachoFactors& f, double x, double y)
{
    c.TachoPulses += f.controlpulsecorrection;
    c.TachoPulsePath += std::sqrt((c.TachoTurnX - x) * (c.TachoTurnX - x) + (c.TachoTurnY - y) * (c.TachoTurnY - y))
        * f.pulsedistancecorrection;
}

// One axis: a change of direction always moves the turning point; it counts
// only when the point lies more than the threshold from the turning point on
// this axis.
void Axis(
    TachoCounter& c, const TachoFactors& f, double x, double y, double v, double prev, int& dir, const double& turn)
{
    const int now = v > prev ? 2 : 1;
    if (dir == now)
        return;
    if (std::fabs(turn - v) > kTachoThreshold)
        CountReversal(c, f, x, y);
    dir = now;
    c.TachoTurnX = x;
    c.TachoTurnY = y;
}

} // namespace

void UpdateTachoDistance(TachoCounter& c, const TachoFactors& f, double rawX, double rawY)
{
    const double x = rawX / kTachoRawPerUnit;
    const double y = rawY / kTachoRawPerUnit;
    const double dx = c.TachoPrevX - x;
    const double dy = c.TachoPrevY - y;
    c.TachoPath += std::sqrt(dx * dx + dy * dy) * f.distancecorrection;
    // x before y: an x reversal moves the turning point that the y test sees.
    Axis(c, f, x, y, x, c.TachoPrevX, c.TachoDirX, c.TachoTurnX);
    Axis(c, f, x, y, y, c.TachoPrevY, c.TachoDirY, c.TachoTurnY);
    c.TachoPrevX = x;
    c.TachoPrevY = y;
}

void ResetTachoDistance(TachoCounter& c)
{
    c = TachoCounter();
}

void WrapTachoDistance(TachoCounter& c)
{
    c.TachoPath = 0;
    c.TachoPulses = 0;
    c.TachoPulsePath = 0;
}

TachoCounter& TachoState()
{
    static TachoCounter state;
    return state;
}

TachoFigures ComputeTachoFigures(const TachoCounter& c, std::int64_t seconds)
{
    TachoFigures r;
    if (seconds >= 1) {
        const double s = static_cast<double>(seconds);
        r.PathPerHour = c.TachoPath / 1000.0 / s * 3600.0;
        r.PathPer8Hours = r.PathPerHour * 8.0;
        r.PathPerYear = c.TachoPath / 1000000.0 / s * 3600.0 * 8.0 * 365.0;
        r.PulsesPerHour = c.TachoPulses / s * 3600.0;
    }
    r.MeanPulsePath = c.TachoPulsePath / (c.TachoPulses > 1.0 ? c.TachoPulses : 1.0);
    return r;
}

TachoTexts FormatTachoFigures(const TachoFigures& f)
{
    // Decimals of the texts, without digit grouping (a yearly figure in
    // kilometres easily has more than three digits).
    return { FormatDecimal(f.PathPerHour, 1), FormatDecimal(f.PathPer8Hours, 1), FormatDecimal(f.PathPerYear, 1),
        FormatDecimal(f.PulsesPerHour, 0), FormatDecimal(f.MeanPulsePath, 1) };
}

} // namespace t6
