#include "platform/hid/backend_choice.h"

#include <QtGlobal>

#include "platform/hid/hidapi_backend.h"
#include "platform/hid/radio_simulator.h"

namespace t6::hid {

bool SimulatorChosen() { return qgetenv("TREMORA_DEVICES").trimmed().toLower() == "sim"; }

std::unique_ptr<HidBackend> CreateHidBackend()
{
    if (SimulatorChosen()) {
        auto backend = std::make_unique<SimulatedHidBackend>();
        backend->plug(MakeDemoRadio());
        return backend;
    }
    return std::make_unique<HidapiBackend>();
}

}  // namespace t6::hid
