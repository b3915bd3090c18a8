#pragma once
// The main program's devices: the chosen backend (the maker's libraries,
// the simulator or none), the
// device link that supervises them, the acquisition tick and the three
// timers of the main window, wired together. The main window passes itself
// as the MainWindowDeviceUi; measurement windows register in windows().
#include <QString>
#include <QStringList>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/device_timers.h"
#include "core/acquisition/window_protocol.h"
#include "core/records/acquisition_state.h"
#include "platform/devices/device_backend.h"

namespace t6 {

class DeviceStation {
public:
    // Takes the backend's libraries; both must be set.
    DeviceStation(AcquisitionState& state, DeviceBackend backend, MainWindowDeviceUi& ui);
    ~DeviceStation();
    DeviceStation(const DeviceStation&) = delete;
    DeviceStation& operator=(const DeviceStation&) = delete;

    // The backend of TREMORA_DEVICES, else of the setting text (default: the
    // maker's libraries beside the program, else the live simulator) for the
    // program folder and the rate setting. Libraries that cannot be used
    // have been named in a message.
    static DeviceBackend CreateBackend(const QString& programDir, int sampleRateIndex, const QString& settingText);

    // Starts the supervision timer (Timer2); its ticks run once the message
    // loop runs.
    void StartSupervision() { timers_.StartSupervision(); }
    // Exit: every timer stopped; the base station back to baud-rate index 0
    // and closed when it is open. Radio modules stay as they are.
    void Shutdown();

    // The live simulator stands in for the devices.
    bool Simulated() const { return backend_.simulated; }
    // No device can ever be found: chosen so, or the libraries are unusable.
    bool WithoutDevices() const { return backend_.withoutDevices; }
    Kabrix& kabrix() { return *backend_.kabrix; }
    Sendrix& sendrix() { return *backend_.sendrix; }
    DeviceLink& link() { return link_; }
    AcquisitionTick& tick() { return tick_; }
    DeviceTimers& timers() { return timers_; }
    MeasurementWindows& windows() { return windows_; }

private:
    DeviceBackend backend_;
    MeasurementWindows windows_;
    DeviceTimers timers_;
    DeviceLink link_;
    AcquisitionTick tick_;
};

}  // namespace t6
