#pragma once
// The paint box of the channel map: paints and reports the mouse through
// signals, so the window's handlers keep their names.
#include <QWidget>

class QPainter;

namespace t6::rftool {

class ChannelMapBox : public QWidget {
    Q_OBJECT
public:
    explicit ChannelMapBox(QWidget* parent = nullptr);

signals:
    void paint(QPainter& painter);
    void mouseMoved(int x, int y);
    void mousePressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// One square of the legend: a filled shape, or a blue frame with blue
// diagonal-cross hatching on the window's background.
class LegendShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(bool hatched READ hatched WRITE setHatched)
public:
    explicit LegendShape(QWidget* parent = nullptr);
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& color);
    bool hatched() const { return hatched_; }
    void setHatched(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = Qt::white;
    bool hatched_ = false;
};

}  // namespace t6::rftool
