#pragma once
// Whether a message box or another window is open above a window. The
// message loop of a box or a modal dialog runs the program's timers on;
// what a timer would start behind it (the next stance of a test) waits
// while it is open.

class QWindow;

namespace t6 {

// A ShowMessage has not returned yet.
bool MessageOpen();

// A ShowMessage has not returned yet, or a modal window other than `own`
// is shown: a dialog that `own` opened (the patient picker, the sensor
// settings) or any other window that holds the program's input (the wait
// for the database server).
bool WindowOpenAbove(const QWindow* own);

} // namespace t6
