#pragma once
// The balance test's device link: the USB base station and the radio
// modules of the kinds 'C' and 'E', the supervision once a second (which
// chooses between radio and base-station mode and enables the Start buttons),
// and the 50 ms acquisition tick of a running trial (decoding, smoothing,
// statistics, recording of slot 0). A smaller variant of the main program's
// link: no debounce, no battery display, no action switching.
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

#include "core/records/acquisition_state.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6::balance {

// What the link calls in the test window.
class BalanceWindowLink {
public:
    virtual ~BalanceWindowLink() = default;
    // One accepted sample (CurrentBlock's sensor, CurrentValues of it).
    virtual void PaintValues() = 0;
    // After every tick that did not time out.
    virtual void TimerProc() = 0;
    // The "Fehler" buttons: their enabled state and their handlers.
    virtual bool RightFehlerEnabled() const = 0;
    virtual bool LeftFehlerEnabled() const = 0;
    virtual void RightFehler() = 0;
    virtual void LeftFehler() = 0;
    // Supervision: the Start buttons of both legs.
    virtual void SetStartEnabled(bool right, bool left) = 0;
    virtual bool TestFinished() const = 0;
};

enum class DeviceMode { Radio = 1, Usb = 2 };

// Radio modules the program handles: the library's count, at most the four
// records it keeps.
inline int UsableModules(int reported)
{
    return reported < 0 ? 0 : (reported > 4 ? 4 : reported);
}
// The kinds of radio module the balance test measures with.
inline bool IsBalanceModule(const TSendrixDEV& d)
{
    return d.Typ == 'C' || d.Typ == 'E';
}

class BalanceDevices {
public:
    BalanceDevices(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix);

    void SetWindow(BalanceWindowLink* window) { window_ = window; }
    // The short blocking pauses (100 and 500 ms); tests record them.
    void SetPause(std::function<void(int)> pause) { pause_ = std::move(pause); }
    // After every attempt to open the base station (splash window text and timer).
    void SetStationOpened(std::function<void(const QString& hardware)> f) { stationOpened_ = std::move(f); }

    // Acquisition (50 ms, off) and supervision (1000 ms, off until started).
    QTimer Timer1;
    QTimer Timer2;

    bool OpenDev();
    void OpenSendrixDev();
    void Timer2Timer();
    void Timer2Proc();
    void Timer1Timer();

    // Trial start and end: StartMeasurement / StopMeasurement of the mode's devices.
    void StartDevices();
    void StopDevices();
    // FormShow of the window: the modules' channel set-up, the station's rate.
    void PrepareTest();
    // Exit: the base station closed when it is open.
    void CloseAtExit();

    DeviceMode Mode() const { return mode_; }
    bool DeviceReady() const { return deviceReady_; }
    int KnownRadioDeviceCount() const { return knownRadioDeviceCount_; }
    QString HardwareString() const { return hardwareString_; }

private:
    void Pause(int ms)
    {
        if (pause_)
            pause_(ms);
    }
    // One read of a source; false when the tick must end (data time-out).
    bool ProcessRead(bool station, int dev);
    void TakeBlock(int maxCount);

    AcquisitionState& st_;
    Kabrix& kabrix_;
    Sendrix& sendrix_;
    BalanceWindowLink* window_ = nullptr;
    std::function<void(int)> pause_;
    std::function<void(const QString&)> stationOpened_;
    DeviceMode mode_ = DeviceMode::Usb;
    bool deviceReady_ = false;
    int knownRadioDeviceCount_ = -1;
    QString hardwareString_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace t6::balance
