#pragma once
// What the seat and trainer measurement windows compute without widgets:
// the members of each window (kind, settings, axis value, debounce id,
// battery rules), the duration check, the pixel mapping of the XY family,
// the sensor panel of the radio modules with the low-battery switch-off,
// the axis value reader, the trial header and row of a saved trial, and the
// check of a comparison row.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/acquisition_state.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"
#include "platform/common/numbers.h"

namespace t6 {

class RegistryStore;

// Where the template picture of an XY window is drawn.
enum class TemplateArea {
    Square, // (W div 8, H div 8) - (7 x W div 8, 7 x H div 8)
    LateralBand // (W div 8, 4 x H div 10) - (7 x W div 8, 6 x H div 10)
};

// One window of the seat system or of the trainer.
struct SeatWindowMember {
    std::int32_t Type = 0;
    char Kind = 'A'; // radio-module kind letter of its sensors
    const char* ClassName = ""; // object name and kind in the window registry
    const char* Caption = "";
    const char* AxisValue = ""; // binary registry value of its axes
    int DebounceId = 0;
    int BatteryDivisor = 40; // volts = battery byte / divisor
    int LowIconBelow = 165; // battery icon "low" below this byte
    bool SendsOptions = false; // SetOptions(module, 0, 16, 3) in the sensor panel
    bool LowBatterySwitchOff = false;
    bool Countdown = false; // coordination countdown and self-close
    bool PlatformScale = false; // ZoomScalePlatform instead of ZoomScaleSeat
    bool LineFromOwnPoint = false; // a new live line starts at the sample, not the centre
    bool ScaleLabel = false; // LMDLabel15 shows the scale of the zoom level
    bool ReadsRateByte = false; // the comparison load reads the rate byte
    int TemplatePicture = 36;
    TemplateArea Template = TemplateArea::Square;
    const char* SensorLocation = "SITZSYSTEM"; // items of the sensor dialog's location lists
    bool ZoomSetting = true; // its settings record has a zoom level (the tachometer's has none)
    // The time-course windows: a plot as wide as the room left of the
    // groups, a repaint when the duration changes (ticks and scale bar
    // follow it), the quadrant counters kept at Start.
    bool TimeCourse = false;
    bool ResetLowBatteryAtShow = false; // LowBatteryTicks := 0 at show
};

// The member of a window type (120, 121, 150 to 153); nullptr for others.
const SeatWindowMember* FindSeatMember(std::int32_t type);
const SeatWindowMember& SeatXYMember();
const SeatWindowMember& SeatLateralMember();
const SeatWindowMember& SeatCirclesMember();
const SeatWindowMember& DovranaXYMember();
const SeatWindowMember& SeatXtYtMember();
const SeatWindowMember& DovranaXtYtMember();

// The settings record of the window: measuring time and zoom level.
std::int32_t& SeatDuration(TSettings& settings, std::int32_t type);
std::int32_t& SeatZoom(TSettings& settings, std::int32_t type);

// The duration edit: a text the window accepts (whole seconds above 0).
// Empty, "0", "00" and every text that is no positive integer are refused,
// so no trial ever runs with a measuring time of 0.
std::optional<std::int32_t> ParseDuration(const QString& text);
// Keys that pass the edit: backspace, Delete and the digits.
bool DurationKeyPasses(QChar c);

// The scale value v of a zoom level for the window and the divisor
// S = v / 3 x 4 that the pixel mapping uses.
double SeatScaleValue(const SeatWindowMember& member, int zoom);
double SeatScaleDivisor(const SeatWindowMember& member, int zoom);
// Pixel offsets from the plot centre, round(raw / 16384 x (last / 2) / S),
// held to the 16-bit range as the live drawing keeps them.
QPoint SeatOffsets(int x, int y, int lastX, int lastY, double divisor);
// The autostart circle: true when an offset leaves 3/4 of the threshold
// share of the half side.
bool LeavesAutostartCircle(QPoint offsets, int lastX, int lastY, int thresholdPercent);

// Index of the lowest set bit of a sensor mask (0 for 0 or masks above 15).
int LowestChannel(std::uint8_t mask);
// log2 of the selected sensor's bit (0 for 0).
int SelectedSensor(std::uint8_t activeChannels);

// --- Sensor panel (Timer2Proc) -------------------------------------------------

// Modules of the window's kind in module order: online and of that kind.
std::vector<int> ModulesOfKind(const AcquisitionState& state, char kind);

// What the window keeps between supervision ticks beyond the shared state:
// which modules were already switched off for a critical battery. A module
// is switched off and reported once until it goes offline.
struct LowBatteryGuard {
    std::array<bool, 4> SwitchedOff {};
};

// Icons of the main window's picture list.
constexpr int kSeatIconNoSensor = 47;
constexpr int kSeatIconBatteryGood = 49;
constexpr int kSeatIconBatteryLow = 50;

// What one sensor place of the panel shows.
struct SeatSlotView {
    int Icon = kSeatIconNoSensor;
    int IconState = 0; // BatteryIconState: 0 no sensor, 2 battery good, 3 low
    bool Enabled = false;
    QString Hint;
    bool Selected = false;
};

struct SensorPanelStep {
    std::array<SeatSlotView, 4> Views;
    bool StartEnabled = false; // GlassButton1 and GlassButton2
    std::vector<int> OptionModules; // SetOptions(module, 0, 16, 3) before they become active
    std::vector<int> SleepModules; // SlaveGotoSleep(module, 0)
    bool ShowCriticalBattery = false; // the error box once for this tick
};

// One supervision tick of the sensor panel: Active flags, selection clamp,
// icons and hints, battery state and the low-battery count.
SensorPanelStep SeatSensorPanel(AcquisitionState& state, const SeatWindowMember& member, LowBatteryGuard& guard,
    bool durationValid, const QLocale& locale = TextLocale());
// "Batterie: %.1f V\n\r<SN_FUNK>\n\rRFKanal: <rssi>" of a module.
QString ModuleHint(const TSendrixDEV& module, int divisor, const QLocale& locale);
// A left click on sensor bit tag: the modules of the kind get Active :=
// (their number = the selected sensor); other kinds keep theirs.
void SelectSeatSensor(AcquisitionState& state, const SeatWindowMember& member, std::uint8_t tag);

// --- Axis value -------------------------------------------------------------

// The window's axes at show: a missing (or empty) value gives the defaults;
// a stored value overlays its bytes on the previous configuration, so a
// value shorter than 28 bytes keeps the rest of `previous`.
AxisConfig ReadSeatAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& previous);

// --- Saved row ----------------------------------------------------------------

// The row of a saved trial: DATUM, PATIENT, TYP, DATEN (one trial), HEADER
// (one entry); every other column stays NULL.
MeasurementRow SeatMeasurementRow(std::int32_t patient, std::int32_t type, const QByteArray& trialBlocks,
    const QByteArray& trialHeader, const QDateTime& now);

// --- Comparison -------------------------------------------------------------

struct Comparison {
    QByteArray Blocks; // for DataStreams[1]
    QByteArray HeaderBytes; // for HeaderStreams[1]
    std::optional<TrialHeader> Header;
    bool HasRateByte = false;
};

// Checks a stored row for the comparison: one trial at least, lengths that
// fit, whole blocks of sensors 0..3, a header (when there is one) of 34 or
// 35 bytes with a zoom level 1..10. nullopt with a German reason otherwise.
std::optional<Comparison> ReadComparison(
    std::int32_t typ, QByteArrayView daten, QByteArrayView header, QString* error = nullptr);
// The same from a row already read by the record reader.
std::optional<Comparison> ComparisonFromStored(const StoredMeasurementResult& stored, QString* error = nullptr);
// Puts a checked comparison into the state: slot 1 of both tables, its mask,
// axes and zoom (and the rate when the window reads the rate byte).
void ApplyComparison(AcquisitionState& state, const SeatWindowMember& member, const Comparison& comparison);

} // namespace t6
