#pragma once
// The seat tachometer's counting without widgets: the travelled distance of
// the sensor's XY point, the reversals of its movement (control pulses) and
// the path between consecutive reversals, and the figures the window and the
// report page show from these sums.
#include <QString>

#include <cstdint>

namespace t6 {

struct TSitzTachometerSettings;
struct SeatWindowMember;

// The tachometer window's member of the seat windows: kind 'A', debounce
// id 13, the seat XY window's axis value, no countdown, no zoom setting.
const SeatWindowMember& SeatTachoMember();

// The evaluation choice: "Konzentration" draws and scores at zoom level 9,
// "Bewegungsgewinn" at level 1.
constexpr int kTachoZoomConcentration = 9;
constexpr int kTachoZoomMovement = 1;

// The sums and the direction state of one tachometer count. One state is
// shared by the tachometer window and the replays of the print dialog and the
// progress picker (TachoState()); the windows are modal, so only one of them
// counts at a time.
struct TachoCounter {
    double TachoPrevX = 0, TachoPrevY = 0; // previous sample's point
    double TachoTurnX = 0, TachoTurnY = 0; // last turning point
    double TachoPath = 0; // millimetres, corrected
    int TachoDirX = 0, TachoDirY = 0; // 0 none yet, 1 not rising, 2 rising
    double TachoPulses = 0; // control pulses, corrected
    double TachoPulsePath = 0; // millimetres, corrected
};

// The correction factors of the tachometer settings.
struct TachoFactors {
    double distancecorrection = 4.4;
    double pulsedistancecorrection = 1.0;
    double controlpulsecorrection = 0.26;
};
TachoFactors TachoFactorsOf(const TSitzTachometerSettings& settings);

// Raw units per tachometer point unit and the movement threshold.
constexpr double kTachoRawPerUnit = 1280.0;
constexpr double kTachoThreshold = 0.1;

// One smoothed sample (raw units): path, reversal test, pulses, pulse path.
void UpdateTachoDistance(TachoCounter& c, const TachoFactors& f, double x, double y);
// Sums, previous point, turning point and direction states back to 0.
void ResetTachoDistance(TachoCounter& c);
// Continuous-mode wrap: the three sums restart; previous point, turning
// point and direction states carry over.
void WrapTachoDistance(TachoCounter& c);

// The shared state of the tachometer window and the replays.
TachoCounter& TachoState();

// The figures of a count over `seconds` whole seconds.
struct TachoFigures {
    double PathPerHour = 0; // m
    double PathPer8Hours = 0; // m
    double PathPerYear = 0; // km, 365 days of 8 hours
    double PulsesPerHour = 0;
    double MeanPulsePath = 0; // mm
};
// A count shorter than one whole second has no rate: its per-hour figures
// are 0, never infinite. The mean pulse path divides by the pulse units
// (TachoPulses), and by 1 while these are at most 1.
TachoFigures ComputeTachoFigures(const TachoCounter& c, std::int64_t seconds);

// The texts of the window's value labels (one decimal, pulses without).
struct TachoTexts {
    QString PerHour, Per8Hours, PerYear, Pulses, MeanPulsePath;
};
TachoTexts FormatTachoFigures(const TachoFigures& f);

} // namespace t6
