#pragma once
// Two search fields of which only one searches at a time (by name or by
// number, say): typing in one empties the other without a second search,
// then runs the search.
#include <functional>

class QLineEdit;

namespace t6 {

void ConnectExclusiveSearchEdits(QLineEdit* first, QLineEdit* second, const std::function<void()>& search);

}  // namespace t6
