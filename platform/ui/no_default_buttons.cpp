/*
 * Clears both flags on every push button under the window, nested ones included, since
 * findChildren searches recursively.
 */
#include "platform/ui/no_default_buttons.h"

#include <QPushButton>

namespace t6 {

void ClearDefaultButtons(QWidget& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

}  // namespace t6
