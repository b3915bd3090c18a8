#pragma once
// The plot of a seat or trainer window: a persistent picture that the
// window draws into (live samples straight away, repaints as a whole) and
// that paintEvent copies to the screen.
#include <QImage>
#include <QWidget>

#include <functional>

namespace t6 {

class SeatPlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit SeatPlotWidget(QWidget* parent = nullptr);
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    // PlotLastX and PlotLastY: the last pixel column and row.
    int LastX() const { return width() - 1; }
    int LastY() const { return height() - 1; }
    // A picture kept elsewhere (the strips' canvas) that paintEvent shows
    // instead of Image(); nullptr: Image().
    void ShowPicture(const QImage* picture) { shown_ = picture; }
    // Called after a resize: the picture has the new size and needs a repaint.
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    const QImage* shown_ = nullptr;
};

} // namespace t6
