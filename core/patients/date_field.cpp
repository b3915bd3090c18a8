#include "core/patients/date_field.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>

#include "platform/common/messages.h"
#include "platform/common/numbers.h"

namespace t6 {

namespace {

// Positions in "dd.MM.yyyy" up to which the cursor stands in the day and in
// the month.
constexpr int kDayEnd = 2;
constexpr int kMonthEnd = 5;

QString Tr(const char* text)
{
    return QCoreApplication::translate("DateField", text);
}

// The language the calendar names months and days in: the program's.
QLocale CalendarLocale()
{
    return QLocale(Tr("de_DE"));
}

// A text written as a date whose day or month does not exist ("29.02.2023",
// "31.04.2024", "12.13.2020"): the message that says so; empty for any other
// text.
QString NoSuchDay(const QString& text)
{
    const std::optional<DateParts> parts = ParseDateParts(text);
    if (!parts)
        return {};
    const int day = parts->day;
    const int month = parts->month;
    const int year = parts->year;
    if (year < 1)
        return {};
    if (month < 1 || month > 12)
        return Tr("„%1“ ist kein gültiges Datum: einen Monat %2 gibt es nicht. Bitte geben Sie einen Monat von 01 "
                  "bis 12 ein.")
            .arg(text)
            .arg(month);
    const int days = QDate(year, month, 1).daysInMonth();
    if (day < 1 || day > days)
        return Tr("Den %1 gibt es nicht: der %2 %3 hat %4 Tage. Bitte geben Sie einen Tag dieses Monats ein.")
            .arg(text, CalendarLocale().monthName(month, QLocale::LongFormat))
            .arg(year)
            .arg(days);
    return {};
}

} // namespace

DateField::DateField(QWidget* parent)
    : QLineEdit(parent)
{
    // Room for a pasted date with blanks around it; longer texts are no date.
    setMaxLength(32);
    QAction* open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("CalendarAction"));
    open->setToolTip(Tr("Kalender"));
    connect(open, &QAction::triggered, this, [this] { ShowCalendar(); });
}

void DateField::setOptionalDate(const std::optional<QDate>& date)
{
    date_ = date && date->isValid() ? date : std::nullopt;
    ShowHeldDate();
}

void DateField::setDate(const QDate& date)
{
    setOptionalDate(date.isValid() ? std::optional<QDate>(date) : std::nullopt);
}

bool DateField::showsHeldDate() const
{
    return text().trimmed() == (date_ ? FormatDate(*date_) : QString());
}

void DateField::ShowHeldDate()
{
    setText(date_ ? FormatDate(*date_) : QString());
}

bool DateField::takeText()
{
    const QString shown = text().trimmed();
    if (shown == (date_ ? FormatDate(*date_) : QString())) {
        if (shown != text())
            ShowHeldDate();
        return true;
    }
    QString problem;
    if (shown.isEmpty()) {
        if (emptyAllowed_) {
            setOptionalDate(std::nullopt);
            return true;
        }
        problem = Tr("Bitte geben Sie ein Datum als TT.MM.JJJJ ein, zum Beispiel 02.11.1968.");
    } else if (const std::optional<QDate> typed = ParseDate(shown); !typed) {
        problem = NoSuchDay(shown);
        if (problem.isEmpty())
            problem = Tr("„%1“ ist kein gültiges Datum. Bitte geben Sie das Datum als TT.MM.JJJJ ein, zum Beispiel "
                         "02.11.1968.")
                          .arg(shown);
    } else if (typed->year() < kFirstYear) {
        problem = Tr("Das Jahr %1 liegt außerhalb des gültigen Bereichs. Bitte geben Sie ein Jahr ab %2 ein.")
                      .arg(typed->year())
                      .arg(kFirstYear);
    } else if (!futureAllowed_ && *typed > QDate::currentDate()) {
        problem = Tr("Das Datum %1 liegt in der Zukunft. Bitte geben Sie ein Datum bis heute ein.")
                      .arg(FormatDate(*typed));
    } else {
        setOptionalDate(typed);
        return true;
    }
    // A typing slip: a hint what to type, not an error.
    ShowMessage(MessageKind::Warning, problem);
    KeepRefusedText();
    return false;
}

void DateField::KeepRefusedText()
{
    // The typed text stays, selected, with the focus back in the field, so
    // that one wrong digit is corrected without typing the whole date again.
    // The field still holds the date it held; Escape shows it again.
    selectAll();
    if (isVisible() && window()->isActiveWindow())
        setFocus(Qt::OtherFocusReason);
}

void DateField::Step(int steps)
{
    const int at = cursorPosition();
    if (!takeText())
        return;
    if (!date_) {
        setOptionalDate(QDate::currentDate());
        setCursorPosition(0);
        return;
    }
    QDate next = at <= kDayEnd ? date_->addDays(steps)
        : at <= kMonthEnd      ? date_->addMonths(steps)
                               : date_->addYears(steps);
    const QDate first(kFirstYear, 1, 1);
    if (next < first)
        next = first;
    if (!futureAllowed_ && next > QDate::currentDate())
        next = QDate::currentDate();
    setOptionalDate(next);
    setCursorPosition(at);
}

void DateField::ShowCalendar()
{
    if (!takeText())
        return;
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setObjectName(QStringLiteral("CalendarPopup"));
        // A click or, from the keyboard, Return or Enter on the chosen day.
        const auto take = [this](const QDate& picked) {
            calendar_->hide();
            setOptionalDate(picked);
            setFocus(Qt::PopupFocusReason);
        };
        connect(calendar_, &QCalendarWidget::clicked, this, take);
        connect(calendar_, &QCalendarWidget::activated, this, take);
    }
    calendar_->setLocale(CalendarLocale());
    calendar_->setFirstDayOfWeek(CalendarLocale().firstDayOfWeek());
    calendar_->setMinimumDate(QDate(kFirstYear, 1, 1));
    calendar_->setMaximumDate(futureAllowed_ ? QDate(9999, 12, 31) : QDate::currentDate());
    calendar_->setSelectedDate(date_.value_or(QDate::currentDate()));
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeText();
        Q_EMIT left();
        break;
    case Qt::Key_Escape:
        if (!showsHeldDate()) {
            ShowHeldDate();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    // A context menu or the calendar takes the focus for a moment: the text
    // is read when the field itself is left.
    // The text is read after the line edit's own handling, which clears the
    // selection that a refused text keeps.
    const bool leaving = event->reason() != Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
    if (leaving) {
        takeText();
        Q_EMIT left();
    }
}

} // namespace t6
