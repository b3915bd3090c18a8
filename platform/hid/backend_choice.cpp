#include "platform/hid/backend_choice.h"

#include <QtGlobal>

#include "platform/hid/hidapi_backend.h"
#include "platform/hid/radio_simulator.h"

namespace t6::hid {

// The same variable chooses the main program's device simulator, so its
// values ("simulator", "simulator:<file>") choose the radio simulator too.
bool SimulatorChosen()
{
    const QByteArray v = qgetenv("TREMORA_DEVICES").trimmed().toLower();
    return v == "sim" || v == "simulator" || v.startsWith("simulator:");
}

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
