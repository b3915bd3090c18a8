#pragma once
// A switch for checks that start a program without anyone at the keyboard:
// when the environment variable names a whole number of milliseconds, the
// window, once shown, prints "window-open" on standard output and closes
// itself after that time. Without the variable nothing happens.
class QWidget;

namespace t6 {

void ArmAutoClose(QWidget& window, const char* environmentVariable);

} // namespace t6
