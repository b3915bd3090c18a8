#pragma once
// Reading a counter (generator) with all of its 64 bits. A connection of
// SQL dialect 1, as the program's own, sees only the low 32 bits of a
// counter, so that one raised by 2^32 reads as a small number.
#include <QString>

#include "platform/firebird/database.h"

namespace t6::fb {

// The value of `generator` (a plain identifier) of the database, read in
// its own attachment (without database triggers) in SQL dialect 3. Throws
// DatabaseError.
qint64 WideGeneratorValue(const ConnectionParams& database, const QString& generator);

} // namespace t6::fb
