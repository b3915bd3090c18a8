#include "core/patients/optional_date_edit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace t6 {

namespace {

// The lowest day of the edit stands for "no date" and shows as a blank.
const QDate kNoDate(1899, 12, 30);

} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kNoDate);
}

bool OptionalDateEdit::TextIsBlank() const
{
    const QString shown = lineEdit()->text();
    return std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
}

std::optional<QDate> OptionalDateEdit::optionalDate() const
{
    if (TextIsBlank() || date() <= kNoDate)
        return std::nullopt;
    return date();
}

void OptionalDateEdit::setOptionalDate(const std::optional<QDate>& value)
{
    setDate(value && value->isValid() && *value > kNoDate ? *value : kNoDate);
}

void OptionalDateEdit::StartFromToday()
{
    setDate(QDate::currentDate());
    setCurrentSection(QDateTimeEdit::DaySection);
    setSelectedSection(QDateTimeEdit::DaySection);
}

void OptionalDateEdit::stepBy(int steps)
{
    if (isEmpty()) {
        StartFromToday();
        return;
    }
    QDateEdit::stepBy(steps);
}

void OptionalDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Typing into the blank would edit sections that are not shown.
    if (isEmpty() && !event->text().isEmpty() && event->text().at(0).isDigit())
        StartFromToday();
    QDateEdit::keyPressEvent(event);
}

void OptionalDateEdit::focusOutEvent(QFocusEvent* event)
{
    const bool blank = TextIsBlank();
    QDateEdit::focusOutEvent(event); // puts the last valid date back
    if (blank)
        setDate(kNoDate);
}

void OptionalDateEdit::mousePressEvent(QMouseEvent* event)
{
    const bool empty = isEmpty();
    QDateEdit::mousePressEvent(event);
    // The calendar opens on the current month rather than on the blank's day.
    if (empty && calendarPopup() && calendarWidget()->isVisible()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

} // namespace t6
