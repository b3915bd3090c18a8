#pragma once
#include "platform/hid/hid_device.h"

namespace t6::hid {

// The real backend: hidapi on Linux hidraw. The user needs access to the
// hidraw nodes (see rftool/udev for the rule that grants it).
class HidapiBackend : public HidBackend {
public:
    HidapiBackend();
    ~HidapiBackend() override;
    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const QByteArray& path) override;
};

}  // namespace t6::hid
