/*
 * MultiPlotBox shows one plot of a multi-plot window: its PlotCanvas at the top and a caption
 * strip of kCaptionStripHeight below it. The canvas follows the widget size minus the strip, at
 * least 2 px each way, both at construction and on every resize. onResize then lets the owner
 * redraw the plot, because a new size leaves the canvas white. PaintOn serves both the screen and
 * Picture, so a saved picture matches what is shown.
 */
#include "measure/platform/multi_plot_widget.h"

#include <QPainter>

#include <algorithm>

namespace t6 {

MultiPlotBox::MultiPlotBox(QWidget* parent)
    : QWidget(parent)
{
    // PaintOn first fills the whole rect white, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.Resize(std::max(width(), 2), std::max(height() - kCaptionStripHeight, 2));
}

void MultiPlotBox::SetCaption(const QString& caption, int captionCentre)
{
    caption_ = caption;
    captionCentre_ = captionCentre;
    update();
}

void MultiPlotBox::PaintOn(QPainter& p) const
{
    const int w = canvas_.W();
    const int h = canvas_.H();
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, canvas_.Image());
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
    p.setBrush(Qt::NoBrush);
    // One border encloses the plot area and the strip; the following line separates them at the
    // plot's bottom row.
    p.drawRect(0, 0, w, h + kCaptionStripHeight);
    p.drawLine(0, h, w, h);
    QFont f = font();
    f.setPointSize(14);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    // The text's top lies half a line height above captionCentre_ below the plot area, and adding
    // the ascent turns that top into the baseline, so the caption's middle sits captionCentre_
    // below the plot.
    p.drawText(QPoint(20, h + captionCentre_ - fm.height() / 2 + fm.ascent()), caption_);
}

QImage MultiPlotBox::Picture() const
{
    // At least 1 × 1, so a widget of zero size still yields a valid image.
    QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    QPainter p(&img);
    PaintOn(p);
    return img;
}

void MultiPlotBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintOn(p);
}

void MultiPlotBox::resizeEvent(QResizeEvent*)
{
    canvas_.Resize(std::max(width(), 2), std::max(height() - kCaptionStripHeight, 2));
    if (onResize)
        onResize();
}

} // namespace t6
