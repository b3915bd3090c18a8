#pragma once
#include <QTimer>

namespace t6 {

// "Enabled := true" of the Windows timers: starting a timer that already
// runs must not restart its interval, so only a stopped timer is started.
inline void SetTimerEnabled(QTimer& timer, bool enabled)
{
    if (enabled) {
        if (!timer.isActive())
            timer.start();
    } else {
        timer.stop();
    }
}

// Blocks the single GUI thread for a short pause (100, 200, 500 ms) without
// processing events, like the Windows Sleep the windows rely on.
void BlockingPause(int milliseconds);

}  // namespace t6
