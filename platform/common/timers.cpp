/*
 * Sleeps the calling thread; zero or negative durations return at once.
 */
#include "timers.h"

#include <QThread>

namespace t6 {

void BlockingPause(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace t6
