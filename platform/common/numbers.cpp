/*
 * Formats and parses numbers and dates as text. Settings text uses NumberLocale, which is the
 * system locale unless SetNumberLocale replaced it. Shown decimals use TextLocale, which is German
 * until SetTextLanguage picks English. Both locales live in function-local statics, so a setter
 * affects every later call. Delphi day numbers count whole days from kDelphiEpoch, with the time
 * of day as the fraction.
 */
#include "numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace t6 {
namespace {
// Empty until SetNumberLocale is called. It is a function-local static, so it exists before any
// caller reads it.
std::optional<QLocale>& OverrideLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}
const QDate kDelphiEpoch(1899, 12, 30);
}  // namespace

QLocale NumberLocale() { return OverrideLocale() ? *OverrideLocale() : QLocale::system(); }

void SetNumberLocale(const QLocale& locale) { OverrideLocale() = locale; }

QString FormatReal(double value, int decimals) { return NumberLocale().toString(value, 'f', decimals); }

namespace {
QLocale& CurrentTextLocale()
{
    static QLocale locale = [] {
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}
}  // namespace

QLocale TextLocale() { return CurrentTextLocale(); }

void SetTextLanguage(const QString& code)
{
    // Any code starting with en in either case, such as "en-US" or "EN", gives British English;
    // every other code gives German.
    QLocale locale = code.startsWith(QLatin1String("en"), Qt::CaseInsensitive)
        ? QLocale(QLocale::English, QLocale::UnitedKingdom)
        : QLocale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    CurrentTextLocale() = locale;
}

QString FormatDecimal(double value, int decimals) { return TextLocale().toString(value, 'f', decimals); }

QString FormatRealExact(double value)
{
    QLocale loc = NumberLocale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // FloatingPointShortest writes the fewest digits that read back as the same double: 0.1
    // becomes "0,1" under a German locale.
    return loc.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ParseReal(const QString& text)
{
    QLocale loc = NumberLocale();
    bool ok = false;
    // Goes through the locale, so under German "1,5" gives 1.5; infinities and NaN are refused
    // like unreadable text.
    const double v = loc.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> ParseInteger(const QString& text)
{
    bool ok = false;
    // Base 10 without the locale, so a grouped text such as "12.000" is refused.
    const long long v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QString FormatDate(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QString FormatDateTime(const QDateTime& value) { return value.toString(QStringLiteral("dd.MM.yyyy hh:mm")); }

std::optional<DateParts> ParseDateParts(const QString& text)
{
    const QString t = text.trimmed();
    // The two separators need not match, so "2.11-1968" also gives 2, 11, 1968; ranges are not
    // checked here.
    static const QRegularExpression withSeparators(
        QStringLiteral("^([0-9]{1,2})[./,-]([0-9]{1,2})[./,-]([0-9]{4})$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    QRegularExpressionMatch m = withSeparators.match(t);
    if (!m.hasMatch())
        m = digitsOnly.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    return DateParts { m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt() };
}

std::optional<QDate> ParseDate(const QString& text)
{
    const std::optional<DateParts> parts = ParseDateParts(text);
    if (!parts)
        return std::nullopt;
    // QDate rejects a day the month lacks, such as day 31 of month 4, so that text ends as
    // nullopt.
    const QDate date(parts->year, parts->month, parts->day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

double ToDelphiDateTime(const QDateTime& value)
{
    const double days = double(kDelphiEpoch.daysTo(value.date()));
    // Milliseconds of the day over the 86400000 of a whole day: 06:00 adds 0.25 to the whole days
    // since kDelphiEpoch.
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days + frac;
}

QDateTime FromDelphiDateTime(double value)
{
    if (!std::isfinite(value))
        return {};
    // Whole days come from floor and the rest is the time: 1.25 gives the day after kDelphiEpoch
    // at 06:00 (0.25 × 86400000 = 21600000 ms).
    const double days = std::floor(value);
    const double frac = value - days;
    const QDate date = kDelphiEpoch.addDays(static_cast<qint64>(days));
    const int ms = static_cast<int>(std::llround(frac * 86400000.0));
    return QDateTime(date, QTime(0, 0).addMSecs(ms));
}

}  // namespace t6
