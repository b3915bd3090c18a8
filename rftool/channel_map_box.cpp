/*
 * Holds two small widgets of the channel map window. The paint box forwards painting and mouse
 * positions as signals, so its owner does the drawing and hit-testing. The legend shape repaints
 * itself whenever its fill or hatching changes.
 */
#include "rftool/channel_map_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace t6::rftool {

// Mouse tracking makes move events arrive without a button held, which hovering over the map
// relies on.
ChannelMapBox::ChannelMapBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void ChannelMapBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    emit paint(painter);
}

void ChannelMapBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMoved(p.x(), p.y());
}

void ChannelMapBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mousePressed(p.x(), p.y());
}

LegendShape::LegendShape(QWidget* parent) : QWidget(parent) {}

void LegendShape::setFillColor(const QColor& color)
{
    fill_ = color;
    update();
}

void LegendShape::setHatched(bool on)
{
    hatched_ = on;
    update();
}

void LegendShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (hatched_) {
        painter.setPen(QColor(0, 0, 255));
        painter.setBrush(QBrush(QColor(0, 0, 255), Qt::DiagCrossPattern));
    } else {
        painter.setPen(Qt::black);
        painter.setBrush(fill_);
    }
    painter.drawRect(r);
}

}  // namespace t6::rftool
