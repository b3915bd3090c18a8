#pragma once
// A main window that ignores what the device link tells it.
#include <QString>

#include "core/acquisition/window_protocol.h"

namespace t6test {

class NullMainUi : public t6::MainWindowDeviceUi {
public:
    void SetActionEnabled(const QString&, bool) override { }
    void SetGroupBoxEnabled(const QString&, bool) override { }
    void StationOpenAttempted(const QString&) override { }
    void RepaintMainWindow() override { }
};

} // namespace t6test
