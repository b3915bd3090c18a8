#include "platform/ui/elided_label.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace t6 {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis only: a long text must not widen the window.
    const QSize full = QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(), full.height()};
}

void ElidedLabel::fitWithin(int maxWidth)
{
    const QSize full = sizeHint();
    resize(qMin(full.width(), maxWidth), full.height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    const QString shown = shownText();
    // The whole text as tool tip while it is cut (text and width change
    // without a signal; every change is followed by a paint).
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shown, foregroundRole());
}

namespace {

// Answers the view's tool-tip events: the cell's whole text where the cell
// is too narrow for it.
class CutTextTips : public QObject {
public:
    explicit CutTextTips(QAbstractItemView& view) : QObject(&view), view_(view) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_.indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;  // the view's own handling
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty() || !IsCut(index, text)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, view_.viewport(), view_.visualRect(index));
        return true;
    }

    // The text that the view's delegate would show in the cell differs from
    // the whole text.
    bool IsCut(const QModelIndex& index, const QString& text) const
    {
        QStyleOptionViewItem option;
        option.initFrom(view_.viewport());
        option.rect = view_.visualRect(index);
        option.font = view_.font();
        const QVariant font = index.data(Qt::FontRole);
        if (font.canConvert<QFont>())
            option.font = font.value<QFont>();
        option.features |= QStyleOptionViewItem::HasDisplay;
        if (!index.data(Qt::DecorationRole).isNull())
            option.features |= QStyleOptionViewItem::HasDecoration;
        if (index.data(Qt::CheckStateRole).isValid())
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.decorationSize = view_.iconSize().isValid() ? view_.iconSize() : QSize(16, 16);
        option.text = text;
        QStyle* style = view_.style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view_);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1;
        return QFontMetrics(option.font).horizontalAdvance(text) > textRect.width() - 2 * margin;
    }

private:
    QAbstractItemView& view_;
};

}  // namespace

void ShowCutTextsAsToolTips(QAbstractItemView& view)
{
    view.viewport()->installEventFilter(new CutTextTips(view));
}

}  // namespace t6
