#include "app/device_station.h"

namespace t6 {

DeviceStation::DeviceStation(AcquisitionState& state, DeviceBackend backend, MainWindowDeviceUi& ui)
    : backend_(std::move(backend)),
      link_(state, *backend_.kabrix, *backend_.sendrix, windows_, ui),
      tick_(state, *backend_.kabrix, *backend_.sendrix, windows_, timers_.Timer1, timers_.Entprell_Timer)
{
    timers_.Connect(link_, tick_);
}

DeviceStation::~DeviceStation()
{
    timers_.Timer1.stop();
    timers_.Timer2.stop();
    timers_.Entprell_Timer.stop();
}

DeviceBackend DeviceStation::CreateBackend(const QString& programDir, int sampleRateIndex, const QString& settingText)
{
    return OpenProgramDeviceBackend(settingText, programDir, sampleRateIndex);
}

void DeviceStation::Shutdown()
{
    timers_.Timer1.stop();
    timers_.Timer2.stop();
    timers_.Entprell_Timer.stop();
    link_.CloseAtExit();
}

}  // namespace t6
