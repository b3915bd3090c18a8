#pragma once
// The device link: opens the USB base station and the radio modules, notices
// when they come and go, reads sensor counts, battery and signal once a
// second (the supervision tick), switches the main window's measurement
// actions by the kinds of radio module present and hands the second on to
// the open measurement window.
#include <functional>

#include "core/records/acquisition_state.h"
#include "core/acquisition/window_protocol.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

class QObject;

namespace t6 {

class DeviceLink {
public:
    DeviceLink(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix, MeasurementWindows& windows,
               MainWindowDeviceUi& ui);

    // Opens the base station; true when it is open (DEVOnline).
    bool OpenDev();
    // Closes and reopens all radio modules and classifies them by serial.
    void OpenSendrixDev();
    // The supervision tick (Timer2, every 1000 ms while enabled).
    void Timer2Timer(QObject* sender = nullptr);
    // At exit: the station back to baud-rate index 0 and closed when open.
    void CloseAtExit();

    // Module count for which the radio modules were last opened; -1 at start.
    int LastRadioCount() const { return lastRadioCount_; }

    // The short blocking pauses (100, 200, 500 ms); tests record them instead.
    void SetPause(std::function<void(int)> pause) { pause_ = std::move(pause); }

    // Radio modules the program uses: the library's count, at most 4.
    static int UsableModules(int reported) { return reported < 0 ? 0 : (reported > 4 ? 4 : reported); }

private:
    void SetRadioActionsEnabled(char kind, bool enabled);

    AcquisitionState& st_;
    Kabrix& kabrix_;
    Sendrix& sendrix_;
    MeasurementWindows& windows_;
    MainWindowDeviceUi& ui_;
    std::function<void(int)> pause_;
    int lastRadioCount_ = -1;
    // Text tables of the last channel report, shared by both libraries.
    DeviceTextTable table1_{}, table2_{}, table3_{};
};

}  // namespace t6
