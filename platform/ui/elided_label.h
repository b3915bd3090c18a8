#pragma once
// A text that may be longer than the room it gets (a patient's name, a
// heading with the name in it) shows as much as fits with "…" at the end,
// and the whole text as its tool tip; it never widens its window.
//
// ElidedLabel is such a label (each line of a text of several lines is cut
// on its own); text() stays the whole text. ShowCutTextsAsToolTips does the
// same for the cells of a list or table, which the view cuts itself.
#include <QLabel>

class QAbstractItemView;

namespace t6 {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

    // For labels placed by hand: the size the whole text needs, but at most
    // maxWidth wide (the label then cuts the text).
    void fitWithin(int maxWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// From now on a cell of the view whose text the view cuts shows the whole
// text as its tool tip (a cell's own tool tip, where it has one, stays).
void ShowCutTextsAsToolTips(QAbstractItemView& view);

}  // namespace t6
