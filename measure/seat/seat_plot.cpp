/*
 * A plot widget that paints either an image handed in through shown_ or its own white backing
 * image. Every resize recreates the backing image and then calls onResize.
 */
#include "measure/seat/seat_plot.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace t6 {

SeatPlotWidget::SeatPlotWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At least 2 × 2, so the image is never null, even while the widget has no size yet.
    image_ = QImage(std::max(width(), 2), std::max(height(), 2), QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void SeatPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, shown_ ? *shown_ : image_);
}

void SeatPlotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The old drawing is discarded; onResize lets the owner draw again on the new image.
    image_ = QImage(std::max(width(), 2), std::max(height(), 2), QImage::Format_RGB32);
    image_.fill(Qt::white);
    if (onResize)
        onResize();
}

} // namespace t6
