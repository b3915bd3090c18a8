#pragma once
// A label for a text that may be longer than the room it gets (a patient's
// name): it shows as much as fits with "…" at the end and the whole text as
// its tool tip, and never widens its window. text() stays the whole text.
#include <QLabel>

namespace t6 {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace t6
