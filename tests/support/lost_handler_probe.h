#pragma once
// A connection-lost handler of the test's own, installed for the probe's
// lifetime, that tells whether it is the one installed now: a window that
// put a handler of its own in place for a run must have put it back.
#include "platform/firebird/database.h"

namespace t6test {

class LostHandlerProbe {
public:
    LostHandlerProbe()
        : scope_([this](bool) { ++calls_; })
    {
    }
    // True when the handler installed now is this probe's (it is called
    // once to find out, with no change pending).
    bool installed()
    {
        const t6::fb::ConnectionLostHandler now = t6::fb::SetConnectionLostHandler({});
        t6::fb::SetConnectionLostHandler(now);
        const int before = calls_;
        if (now)
            now(false);
        return calls_ == before + 1;
    }

private:
    int calls_ = 0;
    t6::fb::ConnectionLostHandlerScope scope_;
};

} // namespace t6test
