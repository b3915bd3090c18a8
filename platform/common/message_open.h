#pragma once
// Whether a message box is open. The message loop of a box runs the
// program's timers on; what a timer would start behind the box (the next
// stance of a test) waits while a box is open.

namespace t6 {

// A ShowMessage has not returned yet.
bool MessageOpen();

} // namespace t6
