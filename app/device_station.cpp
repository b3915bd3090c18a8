#include "app/device_station.h"

#include "core/records/recorded_length.h"
#include "platform/devices/library_watch.h"

namespace t6 {

DeviceStation::DeviceStation(AcquisitionState& state, DeviceBackend backend, MainWindowDeviceUi& ui)
    : backend_(std::move(backend)),
      link_(state, *backend_.kabrix, *backend_.sendrix, windows_, ui),
      tick_(state, *backend_.kabrix, *backend_.sendrix, windows_, timers_.Timer1, timers_.Entprell_Timer)
{
    timers_.Connect(link_, tick_);
    // The box of a trial in which the device's software failed says what
    // becomes of the trial: measured again, kept with what the live slot
    // holds, or kept for a series that is stored only as a whole.
    SetStalledTrialSource([this, &state] {
        StalledTrialFate fate;
        const MeasurementWindowLink* window = windows_.ForType(state.MeasurementType);
        fate.measuredAgain = window && window->MeasuresEndingTrialAgain();
        const auto series = window ? window->SeriesOfEndingTrial() : MeasurementWindowLink::Series::None;
        fate.inSeries = series == MeasurementWindowLink::Series::Running;
        fate.seriesComplete = series == MeasurementWindowLink::Series::Complete;
        fate.seriesStopped = series == MeasurementWindowLink::Series::Stopped;
        const double seconds = LiveRecordedSeconds(state);
        if (!fate.measuredAgain && seconds > 0)
            fate.keptSeconds = RecordedSecondsText(seconds);
        return fate;
    });
}

DeviceStation::~DeviceStation()
{
    SetStalledTrialSource({});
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
