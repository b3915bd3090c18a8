/*
 * Reads a millisecond count from the named environment variable; when it is a non-negative
 * integer, prints "window-open" at once and closes the window after that delay.
 */
#include "platform/ui/auto_close.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace t6 {

void ArmAutoClose(QWidget& window, const char* environmentVariable)
{
    bool ok = false;
    const int closeAfter = qEnvironmentVariableIntValue(environmentVariable, &ok);
    if (!ok || closeAfter < 0)
        return;
    std::printf("window-open\n");
    std::fflush(stdout);
    QTimer::singleShot(closeAfter, &window, [&window] { window.close(); });
}

} // namespace t6
