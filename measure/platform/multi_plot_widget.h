#pragma once
// One plot of the multi-plot windows: the plot area (a PlotCanvas in the
// target view, W + 1 by H + 1 pixels) above a caption strip 30 px high that
// holds the plot's caption ("STAVOLIN", "Sensor 2", "Oberkörper").
#include <QWidget>

#include <functional>

#include "measure/platform/plot_widget.h"

namespace t6 {

constexpr int kCaptionStripHeight = 30;

class MultiPlotBox : public QWidget {
    Q_OBJECT
public:
    explicit MultiPlotBox(QWidget* parent = nullptr);
    PlotCanvas& Canvas() { return canvas_; }
    void SetCaption(const QString& caption, int captionCentre);
    QString Caption() const { return caption_; }
    // Plot area: the widget's width - 1 and height - 31.
    int PlotW() const { return canvas_.W(); }
    int PlotH() const { return canvas_.H(); }
    // The picture of the whole box as shown (plot area and caption strip).
    QImage Picture() const;
    // Called after the size changed (the plot area then needs a redraw).
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintOn(QPainter& p) const;

    PlotCanvas canvas_;
    QString caption_;
    int captionCentre_ = 12; // the caption's middle lies this far below the plot area
};

} // namespace t6
