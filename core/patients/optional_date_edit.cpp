#include "core/patients/optional_date_edit.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

#include "core/patients/patient_record.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"

namespace t6 {

namespace {

// The lowest day of the edit stands for "no date" and shows as a blank.
const QDate kNoDate(1899, 12, 30);

// Longest text worth collecting: "dd.MM.yyyy" with room for blanks.
constexpr int kMaxTyped = 12;

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('-');
}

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

bool OptionalDateEdit::WholeTextSelected() const
{
    const QLineEdit* e = lineEdit();
    return e->hasSelectedText() && e->selectedText() == e->text();
}

std::optional<QDate> OptionalDateEdit::optionalDate() const
{
    if (typing_) {
        const std::optional<QDate> typed = ParseDate(typed_);
        if (typed && *typed > kNoDate && *typed <= maximumDate())
            return typed;
        return std::nullopt;
    }
    if (TextIsBlank() || date() <= kNoDate)
        return std::nullopt;
    return date();
}

void OptionalDateEdit::setOptionalDate(const std::optional<QDate>& value)
{
    typing_ = false;
    typed_.clear();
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
    if (typing_ && !FinishTyping())
        return;
    if (isEmpty()) {
        StartFromToday();
        return;
    }
    QDateEdit::stepBy(steps);
}

bool OptionalDateEdit::FinishTyping()
{
    if (!typing_)
        return true;
    typing_ = false;
    const QString text = typed_.trimmed();
    typed_.clear();
    if (text.isEmpty()) {
        setDate(kNoDate); // typed and erased again
        return true;
    }
    const std::optional<QDate> typed = ParseDate(text);
    if (typed && *typed > kNoDate && *typed <= maximumDate()) {
        setDate(*typed);
        return true;
    }
    setOptionalDate(beforeTyping_);
    ShowError(QCoreApplication::translate("OptionalDateEdit",
        "„%1“ ist kein gültiges Datum. Bitte geben Sie das Datum als TT.MM.JJJJ ein, zum Beispiel 02.11.1968.")
                  .arg(text));
    return false;
}

void OptionalDateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    const bool digit = IsAsciiDigit(c) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool separator = IsSeparator(c);

    // A new date typed into the blank or over the whole text: collected as
    // it is typed. The edit's own parts would take today's month and year
    // for the parts not yet typed and skip a part at a separator typed
    // after a full day or month.
    if (!typing_ && digit && (isEmpty() || WholeTextSelected())) {
        beforeTyping_ = optionalDate();
        typing_ = true;
        typed_.clear();
    }
    if (typing_) {
        if (digit || separator || c == QLatin1Char(' ')) {
            if (typed_.size() < kMaxTyped)
                typed_ += c;
            lineEdit()->setText(typed_);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            typed_.chop(1);
            lineEdit()->setText(typed_);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            setOptionalDate(beforeTyping_);
            event->accept();
            return;
        }
        // Enter, arrows and every other key act on the date as typed.
        if (!FinishTyping()) {
            event->accept();
            return;
        }
    }

    // Editing one part of a shown date: the separator typed after a part
    // that filled itself (and moved on) only confirms that move.
    if (separator && sectionAdvanced_) {
        sectionAdvanced_ = false;
        event->accept();
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    sectionAdvanced_ = digit && currentSection() != before;
}

void OptionalDateEdit::focusOutEvent(QFocusEvent* event)
{
    FinishTyping();
    sectionAdvanced_ = false;
    const bool blank = TextIsBlank();
    QDateEdit::focusOutEvent(event); // puts the last valid date back
    if (blank)
        setDate(kNoDate);
    Q_EMIT left();
}

void OptionalDateEdit::mousePressEvent(QMouseEvent* event)
{
    if (typing_)
        FinishTyping();
    const bool empty = isEmpty();
    QDateEdit::mousePressEvent(event);
    // The calendar opens on the current month rather than on the blank's day.
    if (empty && calendarPopup() && calendarWidget()->isVisible()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

} // namespace t6
