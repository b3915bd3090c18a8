#pragma once
#include <memory>

#include "platform/hid/hid_device.h"

namespace t6::hid {

// The HID backend of the program: hidapi on hidraw by default, the simulated
// radio device (demo set-up) when the environment variable TREMORA_DEVICES
// is "sim".
std::unique_ptr<HidBackend> CreateHidBackend();
bool SimulatorChosen();

}  // namespace t6::hid
