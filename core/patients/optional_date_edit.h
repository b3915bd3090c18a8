#pragma once
// A date edit that may hold no date: the patient window's birth date. While
// empty it shows nothing; a step (arrow keys, wheel) or the calendar starts
// from today's date instead of the edit's lowest day, and erasing the text
// empties it again when the edit is left.
//
// A date typed into the empty edit, or over its whole selected text, is
// taken as typed: the characters are collected as they come ("02.11.1968",
// "2.11.1968", "02111968") and read when the edit is left or Enter is
// pressed. A text that is no possible date is refused with a message and
// the date shown before stays. Typing into one part of a shown date edits
// that part, as in any date edit.
#include <QDate>
#include <QDateEdit>

#include <optional>

namespace t6 {

class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);

    // The date shown, or nothing while the edit is empty (also while the
    // user has erased its text and not yet left it). While a date is being
    // typed: that date once the text is a whole date, nothing before.
    std::optional<QDate> optionalDate() const;
    void setOptionalDate(const std::optional<QDate>& date);
    void clearDate() { setOptionalDate(std::nullopt); }
    bool isEmpty() const { return !optionalDate(); }

    void stepBy(int steps) override;

Q_SIGNALS:
    // The edit was left, after a typed date was taken or refused: what it
    // shows now is what it holds.
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool TextIsBlank() const;
    bool WholeTextSelected() const;
    void StartFromToday();
    // Takes the collected text as the date; false (after the message) when
    // it is no possible date.
    bool FinishTyping();

    bool typing_ = false; // collecting a typed date
    QString typed_;
    std::optional<QDate> beforeTyping_;
    bool sectionAdvanced_ = false; // the last digit moved on to the next part
};

} // namespace t6
