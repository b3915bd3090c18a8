#pragma once
// How the main window's device link and timers reach the measurement
// windows and the main window's own actions, without depending on either:
// the program registers each window and the action switcher at start.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QObject;

namespace t6 {

// The part of a live measurement window that the main window calls.
class MeasurementWindowLink {
public:
    virtual ~MeasurementWindowLink() = default;
    // One new sample; CurrentBlock.Channel is its sensor.
    virtual void PaintValues() = 0;
    // After the reads of every acquisition tick that did not time out.
    virtual void TimerProc(QObject* sender) = 0;
    // Once per supervision tick, after the device status is refreshed.
    virtual void Timer2Proc(QObject* sender) = 0;
    // The window's Start/Stop handler (LMDButton1Click or LMDButton3Click);
    // the acquisition calls it on a data time-out.
    virtual void StartStop(QObject* sender) = 0;
    // Enables the window's Start button GlassButton1 (end of the debounce).
    virtual void EnableStartButton() = 0;
    // The trial that is ending now is not kept but measured again (a test
    // of fixed-length trials whose trial fell short of its time); read when
    // a trial in which the device's software failed ends, so that its box
    // says so.
    virtual bool MeasuresEndingTrialAgain() const { return false; }
    // A window that stores its trials only together, once every trial of
    // its series is measured (the cybernetics test), says where that series
    // stands when a trial ends: still running (the trial waits for the
    // others), complete with this trial (it can be stored now), or stopped
    // (nothing of it is stored).
    enum class Series { None, Running, Complete, Stopped };
    virtual Series SeriesOfEndingTrial() const { return Series::None; }
};

// Debounce id of each window's Start button (0: the kind has none).
int DebounceIdForType(std::int32_t typeCode);
// Kind whose window a debounce id re-enables; 0 for ids that enable nothing
// (3, the two-plot window's id, included).
std::int32_t TypeForDebounceId(int id);

// The measurement windows by kind. Kinds without a window (0, 200, any
// other value) give no window, so nothing is called for them.
class MeasurementWindows {
public:
    void Register(std::int32_t typeCode, MeasurementWindowLink* window);
    MeasurementWindowLink* ForType(std::int32_t typeCode) const;
    MeasurementWindowLink* ForDebounceId(int id) const;

private:
    static int Index(std::int32_t typeCode);
    std::array<MeasurementWindowLink*, 15> windows_{};
};

// Main-window actions and group boxes that the device link switches by the
// kinds of radio module present (names as designed).
namespace actions {
inline const QStringList& SeatActions()
{
    static const QStringList l{QStringLiteral("Sitzsystem_XY"),      QStringLiteral("Sitzsystem_XtYt"),
                               QStringLiteral("Sitzsystem_seitlich"), QStringLiteral("Sitzsystem_Kreise"),
                               QStringLiteral("Sitztacho"),           QStringLiteral("Koord_check")};
    return l;
}
inline const QStringList& TrainerActions()
{
    static const QStringList l{QStringLiteral("Dovrana_XY"), QStringLiteral("Dovrana_XtYt"),
                               QStringLiteral("Dovrana_LinksRechts"), QStringLiteral("Dovrana_2fach"),
                               QStringLiteral("Dovrana_4fach")};
    return l;
}
inline QString CyberTestAction() { return QStringLiteral("Stavolin_StavoKybernetikTest"); }
inline QString CoordinationAction() { return QStringLiteral("Koord_check"); }
inline QString SeatGroupBox() { return QStringLiteral("LMDGroupBox3"); }
inline QString TrainerGroupBox() { return QStringLiteral("LMDGroupBox2"); }
}  // namespace actions

// What the device link needs of the main window and the splash window.
class MainWindowDeviceUi {
public:
    virtual ~MainWindowDeviceUi() = default;
    // Enables or disables a main-window action or group box by its name.
    virtual void SetActionEnabled(const QString& name, bool enabled) = 0;
    virtual void SetGroupBoxEnabled(const QString& name, bool enabled) = 0;
    // After every attempt to open the base station: the splash window (while
    // it is still the splash) shows the hardware text and starts its timer.
    virtual void StationOpenAttempted(const QString& hardwareText) = 0;
    virtual void RepaintMainWindow() = 0;
};

}  // namespace t6
