/*
 * Wires two line edits so that a change in either one clears the other and then calls one shared
 * search.
 */
#include "platform/ui/search_edits.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace t6 {

void ConnectExclusiveSearchEdits(QLineEdit* first, QLineEdit* second, const std::function<void()>& search)
{
    const auto connectOne = [&search](QLineEdit* typed, QLineEdit* other) {
        // The handler copies search, because the reference parameter is gone once the connections
        // are made. The blocker keeps the clear from firing the other field's handler.
        QObject::connect(typed, &QLineEdit::textChanged, typed, [other, search] {
            if (!other->text().isEmpty()) {
                const QSignalBlocker block(other);
                other->clear();
            }
            search();
        });
    };
    connectOne(first, second);
    connectOne(second, first);
}

}  // namespace t6
