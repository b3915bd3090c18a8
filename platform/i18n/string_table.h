#pragma once
// The string table: German texts that logic code and windows share, translated
// through the language pack in the context "StringTable". Every text used with
// Str() is listed once in string_table.cpp, so that lupdate finds it and the
// English translation covers it.
#include <QString>
#include <QStringList>
#include <vector>

namespace t6 {

// The current language's version of a string-table text (given in German, as
// listed in string_table.cpp). A text missing from the table is returned
// translated all the same, and reported once on standard error.
QString Str(const char* germanText);

// All texts of the string table, German.
std::vector<const char*> StringTableTexts();

// True when the German text is one of the string table's entries.
bool IsStringTableText(const char* germanText);

// The label tables the main window fills from the string table at start and
// after every language switch.
struct LabelTexts {
    QStringList typeNames100;     // types 100..105
    QStringList typeNames120;     // types 120..122
    QStringList typeNames150;     // types 150..154
    QStringList ratingTexts;      // grade words, "sehr gut" .. "ungenügend"
    QStringList sensorNames;      // 12 names
    QStringList zoomNames;        // "niedrig", "mittel", "hoch"
    QStringList latchNames;       // 3 latch settings
    QStringList bodySiteNames;    // 19 body-map labels, points 1..19
    QStringList intakeTimeNames;  // 6 intake times
};

LabelTexts LoadLabelTexts();

}  // namespace t6
