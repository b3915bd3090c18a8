#pragma once
// Decimals stored as text (the settings) follow the user's locale; decimals
// shown in the program's texts follow the program's language; dates are
// dd.MM.yyyy. C's strtod must not be used for user or settings text (it
// follows the C locale).
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace t6 {

// The locale of decimals stored as text (the settings): QLocale::system()
// unless a test set another one with SetNumberLocale.
QLocale NumberLocale();
void SetNumberLocale(const QLocale& locale);

QString FormatReal(double value, int decimals);

// The locale of decimals in the program's texts (windows, messages,
// reports): a German text writes "1,5 Sekunden" whatever the system locale
// is, an English one "1.5 seconds"; no digit grouping. German until the
// language pack names another language with SetTextLanguage.
QLocale TextLocale();
// `code`: the language pack's code ("de", "en"); unknown codes give German.
void SetTextLanguage(const QString& code);
// A decimal of a text: FormatDecimal(1.5, 1) is "1,5" in German.
QString FormatDecimal(double value, int decimals);
// A real as the settings store keeps it: shortest text that reads back equal.
QString FormatRealExact(double value);
std::optional<double> ParseReal(const QString& text);
std::optional<long long> ParseInteger(const QString& text);

QString FormatDate(const QDate& date);          // dd.MM.yyyy
QString FormatDateTime(const QDateTime& value);  // dd.MM.yyyy hh:mm
// A date as typed: day, month and four-digit year separated by ".", ",",
// "/" or "-" (one or two digits for day and month: "2.11.1968",
// "02.11.1968"), or eight digits without separators ("02111968"). Blanks
// around it are allowed. Nothing for any other text and for a day that the
// month does not have ("31.02.1970").
std::optional<QDate> ParseDate(const QString& text);

// The numbers of a text written as a date in the forms ParseDate reads,
// whether or not that day exists ("29.02.2023" gives 29, 2, 2023).
struct DateParts {
    int day = 0;
    int month = 0;
    int year = 0;
};
std::optional<DateParts> ParseDateParts(const QString& text);

// Delphi's TDateTime: days since 30.12.1899, the fraction is the time of day.
double ToDelphiDateTime(const QDateTime& value);
QDateTime FromDelphiDateTime(double value);

}  // namespace t6
