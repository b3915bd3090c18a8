#include "platform/firebird/engine.h"

#include <ibase.h>

#include <atomic>

namespace t6::fb {
namespace {

// The engine's own success and failure codes of its shutdown functions.
constexpr int kShutdownOk = 0;
constexpr int kShutdownRefused = 1;

std::atomic<void (*)()> g_onSignal { nullptr };

int RefuseSignalShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return kShutdownOk;
    if (void (*onSignal)() = g_onSignal.load())
        onSignal();
    return kShutdownRefused;
}

} // namespace

void KeepEngineFromSignals(void (*onSignal)())
{
    void (*none)() = nullptr;
    if (!g_onSignal.compare_exchange_strong(none, onSignal))
        return;
    ISC_STATUS_ARRAY status {};
    fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
}

bool ShutdownEngine(int timeoutMs)
{
    return fb_shutdown(timeoutMs > 0 ? unsigned(timeoutMs) : 0u, fb_shutrsn_app_stopped) == kShutdownOk;
}

} // namespace t6::fb
