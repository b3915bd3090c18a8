#pragma once
// Live measurement windows take no Return or Enter as a button press.
#include <QWidget>

namespace t6 {

// Makes no push button of `window` a default or auto-default button. A
// QDialog makes its push buttons auto-default, so Return or Enter would
// click the button that has the focus, which during a trial is the one
// clicked last ("Stop", "Neu", "Verwerfen"), and the dialog would click the
// first one on its own when nothing has the focus. Call it once the
// window's buttons exist and before the window is shown.
void ClearDefaultButtons(QWidget& window);

}  // namespace t6
