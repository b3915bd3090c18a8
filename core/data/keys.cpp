/*
 * Turns the schema's counters into keys for new rows, refusing any key past kLargestKey, and
 * builds the German texts of that refusal. NextKey reads the counter through KeysLeft and only
 * then steps it with TakeNextKey, which checks the stepped value again because another workstation
 * may step the same counter in between. Each refusal is a KeysExhausted whose text joins a reason
 * chosen by the counter's kind, the fixed sentence that nothing was stored, and the advice.
 */
#include "core/data/keys.h"

namespace t6 {

namespace {

const QString kNothingStored = QStringLiteral("Es wurde nichts gespeichert; die Datenbank ist unverändert.");

// The texts for one counter; many holds %1 for the number of rows refused.
struct KeyKind {
    const char* generator;
    const char* one; // the refusal of one new row
    const char* many; // of %1 new rows
    const char* keysOf; // whose keys
};

const KeyKind kKinds[] = {
    { kPatientCounter, "Ein neuer Patient kann nicht angelegt werden",
        "%1 neue Patienten können nicht angelegt werden", "Patienten" },
    { kMeasurementCounter, "Eine neue Messung kann nicht gespeichert werden",
        "%1 neue Messungen können nicht gespeichert werden", "Messungen" },
    { kGroupCounter, "Eine neue Patientengruppe kann nicht angelegt werden",
        "%1 neue Patientengruppen können nicht angelegt werden", "Patientengruppen" },
    { kDeviceCounter, "Ein neues Gerät kann nicht angelegt werden", "%1 neue Geräte können nicht angelegt werden",
        "Geräte" },
};

// Matches without regard to case; a name not among kKinds gets the generic texts of other, whose
// generator is empty.
const KeyKind& KindOf(const QString& generator)
{
    static const KeyKind other { "", "Ein neuer Datensatz kann nicht angelegt werden",
        "%1 neue Datensätze können nicht angelegt werden", "Datensätze" };
    for (const KeyKind& k : kKinds)
        if (generator.compare(QLatin1String(k.generator), Qt::CaseInsensitive) == 0)
            return k;
    return other;
}

} // namespace

// The full text is three lines: reason, kNothingStored, advice; reason() and advice() keep the
// first and last apart.
KeysExhausted::KeysExhausted(const QString& reason, const QString& advice)
    : fb::DatabaseError(reason + QLatin1Char('\n') + kNothingStored + QLatin1Char('\n') + advice)
    , reason_(reason)
    , advice_(advice)
{
}

QString KeysExhaustedReason(const QString& generator, qint64 needed, qint64 left)
{
    const KeyKind& kind = KindOf(generator);
    // needed 1 takes the singular text; needed 3 for kMeasurementCounter gives "3 neue Messungen
    // können nicht gespeichert werden".
    const QString subject = needed == 1 ? QString::fromUtf8(kind.one) : QString::fromUtf8(kind.many).arg(needed);
    // left 0 or below picks the text that every key is given; otherwise the number still free is
    // named, e.g. 2 left when 5 are needed.
    if (left <= 0)
        return QStringLiteral("%1: Die Datenbank hat alle Schlüssel für %2 vergeben, die Tremora 6 vergeben kann "
                              "(bis %3; Zähler %4).")
            .arg(subject, QString::fromUtf8(kind.keysOf))
            .arg(kLargestKey)
            .arg(generator);
    return QStringLiteral("%1: Die Datenbank hat nur noch %2 Schlüssel für %3 frei (Tremora 6 vergibt Schlüssel bis "
                          "%4; Zähler %5).")
        .arg(subject)
        .arg(left)
        .arg(QString::fromUtf8(kind.keysOf))
        .arg(kLargestKey)
        .arg(generator);
}

QString KeysExhaustedAdvice()
{
    return QStringLiteral("Die vorhandenen Daten können Sie weiter ansehen, bearbeiten und sichern. Bitte wenden Sie "
                          "sich an den Kundendienst von Tremora 6, damit die Schlüssel der Datenbank geprüft werden.");
}

QString KeysExhaustedText(const QString& generator)
{
    // The reason as for one row with no key left.
    return KeysExhausted(KeysExhaustedReason(generator, 1, 0), KeysExhaustedAdvice()).text();
}

qint64 KeysLeft(fb::Database& db, const QString& generator)
{
    // Read in dialect 1: a counter past 2^31 reads negative; one past 2^32
    // cannot be told, and no restore or import lets one in.
    const qint64 now = db.generatorValue(generator);
    // With kLargestKey 2147483646, a counter at 2147483640 leaves 6 keys; one at 2147483646 or
    // reading negative leaves 0.
    return now < 0 || now >= kLargestKey ? 0 : kLargestKey - now;
}

std::int32_t NextKey(fb::Database& db, const QString& generator)
{
    // Refuses before the counter is stepped, so an exhausted counter is left as it stood.
    if (KeysLeft(db, generator) == 0)
        throw KeysExhausted(KeysExhaustedReason(generator, 1, 0), KeysExhaustedAdvice());
    return TakeNextKey(db, generator);
}

std::int32_t TakeNextKey(fb::Database& db, const QString& generator)
{
    const qint64 key = db.generatorNext(generator);
    // A result above kLargestKey, or 0 and below as a counter past 2^31 reads in dialect 1, is
    // refused.
    if (key < 1 || key > kLargestKey) {
        // Another workstation took the last key since it was read: the step
        // is taken back, so that the counter never stays past the last key.
        try {
            // A failing step back is swallowed so that the caller still gets KeysExhausted, not
            // the step back's error.
            db.generatorNext(generator, -1);
        } catch (const fb::DatabaseError&) {
        }
        throw KeysExhausted(KeysExhaustedReason(generator, 1, 0), KeysExhaustedAdvice());
    }
    return std::int32_t(key);
}

} // namespace t6
