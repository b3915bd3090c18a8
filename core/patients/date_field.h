#pragma once
// A date typed as text (dd.MM.yyyy): the patient window's birth date and the
// database filter's dates. The text is edited freely, in any way a text is
// edited (typing over, Backspace, Delete, a selected part, paste), and read
// with the one date parser when the field is left or Enter is pressed: then
// the field holds and shows the date it read, or refuses the text with a
// message and keeps the typed text, selected, while it still holds the date
// it held before (Escape shows that date again). Arrow keys step the day, month
// or year under the cursor (from today's date while the field is empty);
// the button at the right opens a calendar.
#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

namespace t6 {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    // Years before this one are refused as out of range.
    static constexpr int kFirstYear = 1900;

    explicit DateField(QWidget* parent = nullptr);

    // The date the field holds: what it showed when it was last left (or
    // set by the program), nothing while it holds no date.
    std::optional<QDate> optionalDate() const { return date_; }
    QDate date() const { return date_.value_or(QDate()); }
    bool isEmpty() const { return !date_; }
    // False while the field shows a refused text in place of its date.
    bool showsHeldDate() const;
    void setOptionalDate(const std::optional<QDate>& date);
    void setDate(const QDate& date);
    void clearDate() { setOptionalDate(std::nullopt); }

    // Whether an emptied text means no date (else it is refused).
    void setEmptyAllowed(bool allowed) { emptyAllowed_ = allowed; }
    // Whether a date after today is taken (else it is refused).
    void setFutureAllowed(bool allowed) { futureAllowed_ = allowed; }

    // Reads the text as the field's date. False, after the message, when
    // the text is refused; the field then keeps the typed text, selected,
    // and holds the date it held.
    bool takeText();

Q_SIGNALS:
    // The field was left or Enter was pressed, after its text was taken or
    // refused: what it shows now is what it holds.
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Step(int steps);
    void ShowCalendar();
    void ShowHeldDate();
    void KeepRefusedText();

    std::optional<QDate> date_;
    bool emptyAllowed_ = true;
    bool futureAllowed_ = true;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace t6
