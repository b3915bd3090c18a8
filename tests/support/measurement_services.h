#pragma once
// The services of a measurement window under test: the fixture's state,
// timers, settings store, database and pictures; the patient "Erika Muster"
// and pauses that return at once. Station, sounds and the callbacks a test
// watches are set by the test.
#include <QString>

#include "core/acquisition/device_timers.h"
#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "measure/platform/measurement_window.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"

namespace t6test {

inline void WireTestServices(t6::MeasurementServices& s, t6::AcquisitionState& st, t6::DeviceTimers& timers,
    t6::RegistryStore& store, t6::TDM1& dm, t6::PictureList& pictures)
{
    s.State = &st;
    s.Timer1 = &timers.Timer1;
    s.Timer2 = &timers.Timer2;
    s.EntprellTimer = &timers.Entprell_Timer;
    s.Registry = &store;
    s.Data = &dm;
    s.Pictures = &pictures;
    s.Patientname = [] { return QStringLiteral("Erika Muster"); };
    s.Pause = [](int) {};
}

} // namespace t6test
