#pragma once
// What the trainer's two-sensor window computes without widgets: its
// member, the default axes (sensor 2 on the DOVRANA plot, sensor 1 on the
// hand plot), the scale of each plot, the sensor dialog's places in Slot
// order, when a trial can be saved, and the battery states of the modules.
#include <QPoint>
#include <QStringList>

#include <array>
#include <vector>

#include "core/records/acquisition_state.h"
#include "measure/seat/seat_logic.h"
#include "platform/common/numbers.h"

namespace t6 {

const SeatWindowMember& Dovrana2fachMember();

// The plots of the window: Slot 0 is plot 1 ("DOVRANA", board scale),
// Slot 1 plot 2 ("Hand", platform scale).
constexpr int kTwoSensorPlots = 2;

// Axes without a stored value: X, Y, Z from the sensor's axes 0, 1, 2,
// nothing inverted; Slot 1 for sensors 1 and 3, Slot 0 for sensors 2 and 4.
AxisConfig TwoSensorDefaultAxes();

// Half the plot area stands for S g: plot 1 ZoomScaleBoard / 3, plot 2
// ZoomScalePlatform / 3 x 4 of the zoom level (held to 1..10).
double TwoSensorDivisor(int plot, int zoom);
// The point of a smoothed sample in plot `plot` whose last column and row
// are lastX, lastY: centre plus round(raw / 16384 x last / 2 / S).
QPoint TwoSensorPoint(int x, int y, int lastX, int lastY, int plot, int zoom);

// The items of the sensor dialog's location lists: item i is Slot i and
// carries the caption of the plot it puts the sensor in.
QStringList TwoSensorPlaces();

// A trial can be saved when any live plot stream holds data: a trial in
// which only the hand sensor sent is kept as well.
bool TwoSensorSaveable(const AcquisitionState& st);

// Battery of the modules of kind 'B' in module order (k = 1, 2, ...): the
// module's byte sets the states of sensors k and k + 1 (2 good, 3 low
// below lowBelow) as far as they lie within the four sensor places; a
// module whose first place is already in that state changes nothing.
// Returns the icon that sensors 1 and 2 show afterwards (0: unchanged).
int TwoSensorBattery(std::array<std::int32_t, 4>& states, const std::vector<std::uint8_t>& batteryBytes, int lowBelow);

// A radio option for one sensor of a module: sensor 0 gets
// SetOptions(module, 0, 16, 3), sensor 1 SetOptions(module, 1, 18, 3).
struct TwoSensorOption {
    int Module = 0;
    int Sensor = 0;
    bool operator==(const TwoSensorOption& o) const { return Module == o.Module && Sensor == o.Sensor; }
};

// Every online module of kind 'B' becomes active, every other module
// inactive. At show each such module gets the options of both its sensors;
// in the supervision tick only a module that was inactive gets them, the
// second sensor's only when the module reports more than one channel.
std::vector<TwoSensorOption> TwoSensorActivate(AcquisitionState& st, bool atShow);

struct TwoSensorPanelStep {
    bool StartEnabled = false; // GlassButton1 and GlassButton2
    std::vector<TwoSensorOption> Options;
};

// One supervision tick of the two-sensor window's sensor panel. One module
// carries both sensors, so the first module of kind 'B' serves the places
// of sensors 1 and 2 (hint, enabled) and their battery icon; the places
// 2n + 1 .. 4 of n modules show no sensor. `views` is the panel as shown and
// is changed only where the tick changes it; the selection becomes sensors
// 1 and 2 when a module appears and none when all are gone.
TwoSensorPanelStep TwoSensorPanel(
    AcquisitionState& st, std::array<SeatSlotView, 4>& views, bool durationValid, const QLocale& locale = TextLocale());

} // namespace t6
