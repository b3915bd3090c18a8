#pragma once
// A date edit that may hold no date: the patient window's birth date. While
// empty it shows nothing; the first digit typed, a step (arrow keys, wheel)
// or the calendar starts from today's date instead of the edit's lowest day,
// and erasing the text empties it again when the edit is left.
#include <QDate>
#include <QDateEdit>

#include <optional>

namespace t6 {

class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);

    // The date shown, or nothing while the edit is empty (also while the
    // user has erased its text and not yet left it).
    std::optional<QDate> optionalDate() const;
    void setOptionalDate(const std::optional<QDate>& date);
    void clearDate() { setOptionalDate(std::nullopt); }
    bool isEmpty() const { return !optionalDate(); }

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool TextIsBlank() const;
    void StartFromToday();
};

} // namespace t6
