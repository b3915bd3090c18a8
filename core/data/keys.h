#pragma once
// The keys (COUNTER) that the program hands out to new rows, taken from the
// counters (generators) of the schema. A key is an INTEGER and the
// program's connection reads a counter in SQL dialect 1, which sees only
// its low 32 bits: no key passes kLargestKey, and a new row that would need
// one past it is refused, never given a key that wraps round.
#include <QString>

#include <cstdint>
#include <limits>

#include "platform/firebird/database.h"

namespace t6 {

// The largest key the program hands out. A counter may stand one above it
// (kLargestCounter) when every key has been given.
constexpr qint64 kLargestKey = std::numeric_limits<std::int32_t>::max() - 1;
constexpr qint64 kLargestCounter = kLargestKey + 1;

// Why no new row of a counter's kind can be made: all its keys are given.
// The text is the whole message for one new row: what happened, that
// nothing was stored, what to do; reason() and advice() are its parts for
// callers that say the state themselves.
class KeysExhausted : public fb::DatabaseError {
public:
    KeysExhausted(const QString& reason, const QString& advice);
    const QString& reason() const { return reason_; }
    const QString& advice() const { return advice_; }

private:
    QString reason_;
    QString advice_;
};

// The generators of the schema, by what their keys name.
inline constexpr char kPatientCounter[] = "PATIENT_COUNTER";
inline constexpr char kMeasurementCounter[] = "MESSUNG_COUNTER";
inline constexpr char kGroupCounter[] = "GEN_GRUPPEN_ID";
inline constexpr char kDeviceCounter[] = "GEN_GERAETE_ID";

// The next key of `generator` for a new row. Throws KeysExhausted when the
// counter stands at kLargestKey or beyond (the counter then stays as it
// was), fb::DatabaseError when it cannot be read.
std::int32_t NextKey(fb::Database& db, const QString& generator);

// NextKey's second half, once the counter was found below kLargestKey:
// takes the next key. When another workstation took the last key in
// between, the step is taken back (the counter stands as that workstation
// left it) and KeysExhausted thrown.
std::int32_t TakeNextKey(fb::Database& db, const QString& generator);

// How many keys `generator` still gives (0 when it stands at kLargestKey
// or beyond).
qint64 KeysLeft(fb::Database& db, const QString& generator);

// German: why `needed` new rows of the counter's kind cannot be made when
// only `left` keys are free; and what the user can do. KeysExhausted
// carries the same texts.
QString KeysExhaustedReason(const QString& generator, qint64 needed, qint64 left);
QString KeysExhaustedAdvice();
// The whole message for one new row (as KeysExhausted::text()).
QString KeysExhaustedText(const QString& generator);

} // namespace t6
