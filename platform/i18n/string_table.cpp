/*
 * Keeps the German texts that Str translates and checks against. kTexts marks every entry with
 * QT_TRANSLATE_NOOP so that lupdate collects it, and at run time the same literals fill a set that
 * IsStringTableText and Str consult. Str translates through QCoreApplication in the StringTable
 * context and warns once for each text that is not listed. LoadLabelTexts builds the label lists
 * from these texts in a fixed order, in the current language, so calling it again after a switch
 * gives the new texts.
 */
#include "string_table.h"

#include <QCoreApplication>
#include <QSet>
#include <cstring>

namespace t6 {
namespace {

// Must match the context written in every QT_TRANSLATE_NOOP of kTexts, or the translations lupdate
// collected would not be found at run time.
constexpr char kContext[] = "StringTable";

// Every text of the string table, German as shown in the German program.
// Add new texts here; run the update_translations target to carry them into
// the translation files.
const char* const kTexts[] = {
    // Label tables
    QT_TRANSLATE_NOOP("StringTable", "2D-Messung"),
    QT_TRANSLATE_NOOP("StringTable", "DSVG"),
    QT_TRANSLATE_NOOP("StringTable", "StavoKybernetikTest"),
    QT_TRANSLATE_NOOP("StringTable", "Stavolin 2-fach"),
    QT_TRANSLATE_NOOP("StringTable", "Stavolin 4-fach"),
    QT_TRANSLATE_NOOP("StringTable", "Dovrana XY"),
    QT_TRANSLATE_NOOP("StringTable", "Dovrana XtYt"),
    QT_TRANSLATE_NOOP("StringTable", "Dovrana 2fach"),
    QT_TRANSLATE_NOOP("StringTable", "Sitzsystem XY"),
    QT_TRANSLATE_NOOP("StringTable", "Sitzsystem XtYt"),
    QT_TRANSLATE_NOOP("StringTable", "Sitzsystem seitlich"),
    QT_TRANSLATE_NOOP("StringTable", "Sitzsystem Kreise"),
    QT_TRANSLATE_NOOP("StringTable", "Sitztachometer"),
    QT_TRANSLATE_NOOP("StringTable", "sehr gut"),
    QT_TRANSLATE_NOOP("StringTable", "gut"),
    QT_TRANSLATE_NOOP("StringTable", "befriedigend"),
    QT_TRANSLATE_NOOP("StringTable", "ausreichend"),
    QT_TRANSLATE_NOOP("StringTable", "mangelhaft"),
    QT_TRANSLATE_NOOP("StringTable", "ungenügend"),
    QT_TRANSLATE_NOOP("StringTable", "STAVOLIN"),
    QT_TRANSLATE_NOOP("StringTable", "Sensor2"),
    QT_TRANSLATE_NOOP("StringTable", "Sensor3"),
    QT_TRANSLATE_NOOP("StringTable", "Sensor4"),
    QT_TRANSLATE_NOOP("StringTable", "Rechts 1"),
    QT_TRANSLATE_NOOP("StringTable", "Links 1"),
    QT_TRANSLATE_NOOP("StringTable", "Rechts 2"),
    QT_TRANSLATE_NOOP("StringTable", "Links 2"),
    QT_TRANSLATE_NOOP("StringTable", "Rechts 3"),
    QT_TRANSLATE_NOOP("StringTable", "Links 3"),
    QT_TRANSLATE_NOOP("StringTable", "Dovrana"),
    QT_TRANSLATE_NOOP("StringTable", "Hand"),
    QT_TRANSLATE_NOOP("StringTable", "niedrig"),
    QT_TRANSLATE_NOOP("StringTable", "mittel"),
    QT_TRANSLATE_NOOP("StringTable", "hoch"),
    QT_TRANSLATE_NOOP("StringTable", "Beide Riegel offen"),
    QT_TRANSLATE_NOOP("StringTable", "Ein Riegel Geschlossen"),
    QT_TRANSLATE_NOOP("StringTable", "Beide Riegel geschlossen"),
    QT_TRANSLATE_NOOP("StringTable", "HWS"),
    QT_TRANSLATE_NOOP("StringTable", "SR"),
    QT_TRANSLATE_NOOP("StringTable", "SL"),
    QT_TRANSLATE_NOOP("StringTable", "BWS"),
    QT_TRANSLATE_NOOP("StringTable", "ER"),
    QT_TRANSLATE_NOOP("StringTable", "EL"),
    QT_TRANSLATE_NOOP("StringTable", "LWS"),
    QT_TRANSLATE_NOOP("StringTable", "HR"),
    QT_TRANSLATE_NOOP("StringTable", "HL"),
    QT_TRANSLATE_NOOP("StringTable", "HAR"),
    QT_TRANSLATE_NOOP("StringTable", "HAL"),
    QT_TRANSLATE_NOOP("StringTable", "KR"),
    QT_TRANSLATE_NOOP("StringTable", "KL"),
    QT_TRANSLATE_NOOP("StringTable", "SGR"),
    QT_TRANSLATE_NOOP("StringTable", "SGL"),
    QT_TRANSLATE_NOOP("StringTable", "Kopf"),
    QT_TRANSLATE_NOOP("StringTable", "Becken"),
    QT_TRANSLATE_NOOP("StringTable", "FR"),
    QT_TRANSLATE_NOOP("StringTable", "FL"),
    QT_TRANSLATE_NOOP("StringTable", "morgens"),
    QT_TRANSLATE_NOOP("StringTable", "mittags"),
    QT_TRANSLATE_NOOP("StringTable", "nachmittags"),
    QT_TRANSLATE_NOOP("StringTable", "abends"),
    QT_TRANSLATE_NOOP("StringTable", "nachts"),
    QT_TRANSLATE_NOOP("StringTable", "bei Bedarf"),
    // Texts of windows and messages
    QT_TRANSLATE_NOOP("StringTable", "Benutzerhandbuch"),
    QT_TRANSLATE_NOOP("StringTable", "Koordinations-Check"),
    QT_TRANSLATE_NOOP("StringTable", "Seite %d/%d"),
    QT_TRANSLATE_NOOP("StringTable", "Schmerzintensität"),
    QT_TRANSLATE_NOOP("StringTable", "Patientendaten"),
    QT_TRANSLATE_NOOP("StringTable", "Neuen Patient anlegen"),
    QT_TRANSLATE_NOOP("StringTable", "Angelegten Patient laden"),
    QT_TRANSLATE_NOOP("StringTable", "Anderen Patient laden"),
    QT_TRANSLATE_NOOP("StringTable", "Gespeicherte Messungen"),
    QT_TRANSLATE_NOOP("StringTable", "Gespeicherte Messungen von %s %s"),
    QT_TRANSLATE_NOOP("StringTable", "Patient"),
    QT_TRANSLATE_NOOP("StringTable", "Patienten"),
    QT_TRANSLATE_NOOP("StringTable", "Messung"),
    QT_TRANSLATE_NOOP("StringTable", "Messungen"),
    QT_TRANSLATE_NOOP("StringTable", "Messungen von %s"),
    QT_TRANSLATE_NOOP("StringTable", "Messungen von %s %s"),
    QT_TRANSLATE_NOOP("StringTable", "Datum"),
    QT_TRANSLATE_NOOP("StringTable", "Zoom"),
    QT_TRANSLATE_NOOP("StringTable", "Stop"),
    QT_TRANSLATE_NOOP("StringTable", "Warten..."),
    QT_TRANSLATE_NOOP("StringTable", "Messung wirklich löschen?"),
    QT_TRANSLATE_NOOP("StringTable", "Display-Auflösung wird nicht unterstützt"),
    QT_TRANSLATE_NOOP("StringTable",
                      "Alle gelöschten Datensätze (%d %s, %d %s) werden endgültig aus der Datenbank entfernt. "
                      "Möchten Sie fortfahren?"),
    QT_TRANSLATE_NOOP("StringTable", "Patient-Nr existiert bereits. Eintrag wurde angepasst."),
    QT_TRANSLATE_NOOP("StringTable", "Möchten Sie die Verknüpfung wirklich löschen?"),
    QT_TRANSLATE_NOOP("StringTable",
                      "Den Patienten wirklich löschen? Alle Messungen zum Patienten werden gelöscht"),
    QT_TRANSLATE_NOOP("StringTable",
                      "Eine neue Programmversion (%s) von Tremora6 ist verfügbar. Möchten Sie diese herunterladen?"),
    QT_TRANSLATE_NOOP("StringTable", "%d Messungen mit insgesamt %d Messdurchgängen ausgewählt"),
};

// Built once, on the first call, and kept for the rest of the program. Entries are compared by
// content, so a caller's own copy of a listed text counts as listed.
const QSet<QByteArray>& TextSet()
{
    static const QSet<QByteArray> set = [] {
        QSet<QByteArray> s;
        for (const char* t : kTexts)
            s.insert(QByteArray(t));
        return s;
    }();
    return set;
}

// Goes through Str, so a label missing from kTexts is reported like any other text.
QStringList Translate(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << Str(t);
    return out;
}

}  // namespace

// Copies the pointers in table order; the texts themselves are static literals.
std::vector<const char*> StringTableTexts() { return {std::begin(kTexts), std::end(kTexts)}; }

// A null pointer never counts as a table text.
bool IsStringTableText(const char* germanText) { return germanText && TextSet().contains(QByteArray(germanText)); }

QString Str(const char* germanText)
{
    // A null text gives an empty string and no warning.
    if (!germanText)
        return QString();
    // Warns once for each distinct unlisted text, which is kept in a set for the life of the
    // program. The text is still translated, and where no translator holds it Qt returns the
    // German text unchanged.
    if (!IsStringTableText(germanText)) {
        static QSet<QByteArray> reported;
        if (!reported.contains(germanText)) {
            reported.insert(germanText);
            qWarning("Text missing from the string table: %s", germanText);
        }
    }
    return QCoreApplication::translate(kContext, germanText);
}

LabelTexts LoadLabelTexts()
{
    LabelTexts t;
    // The lists are looked up by position, so the order here matches the order of the types or
    // codes. typeNames100 has six entries for types 100..105 with 2D-Messung twice, so type 101
    // also shows as 2D-Messung and DSVG is type 102.
    t.typeNames100 = Translate(
        {"2D-Messung", "2D-Messung", "DSVG", "StavoKybernetikTest", "Stavolin 2-fach", "Stavolin 4-fach"});
    t.typeNames120 = Translate({"Dovrana XY", "Dovrana XtYt", "Dovrana 2fach"});
    t.typeNames150 = Translate(
        {"Sitzsystem XY", "Sitzsystem XtYt", "Sitzsystem seitlich", "Sitzsystem Kreise", "Sitztachometer"});
    t.ratingTexts = Translate({"sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungenügend"});
    // Twelve sensor names, in the order the caller indexes them by.
    t.sensorNames = Translate({"STAVOLIN", "Sensor2", "Sensor3", "Sensor4", "Rechts 1", "Links 1", "Rechts 2",
                               "Links 2", "Rechts 3", "Links 3", "Dovrana", "Hand"});
    t.zoomNames = Translate({"niedrig", "mittel", "hoch"});
    t.latchNames = Translate({"Beide Riegel offen", "Ein Riegel Geschlossen", "Beide Riegel geschlossen"});
    // Nineteen labels for body-map points 1..19, so point n is entry n-1, from HWS at 1 to FL at
    // 19.
    t.bodySiteNames = Translate({"HWS", "SR", "SL", "BWS", "ER", "EL", "LWS", "HR", "HL", "HAR", "HAL", "KR", "KL",
                                 "SGR", "SGL", "Kopf", "Becken", "FR", "FL"});
    t.intakeTimeNames = Translate({"morgens", "mittags", "nachmittags", "abends", "nachts", "bei Bedarf"});
    // Each call translates anew, so calling this again after a switch gives the texts of the new
    // language.
    return t;
}

}  // namespace t6
