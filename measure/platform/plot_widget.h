#pragma once
// The large plot and the previews of the platform windows. PlotCanvas holds
// the persistent picture of one plot: a full redraw rebuilds it from a
// recorded slot (replayed on a pipeline state of its own), the live drawing
// adds one sample at a time, and PlotWidget copies it to the screen.
#include <QByteArrayView>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "core/records/plot_scale.h"
#include "core/records/plot_trace.h"
#include "core/records/trial_replay.h"

namespace t6 {

// What a full redraw shows besides the samples.
struct PlotFrame {
    PlotView View = PlotView::Target;
    int ZoomLevel = 1;
    // Zoom table of the levels (nullptr: the platform's); the seat windows
    // draw their strips on the seat table.
    const std::array<double, 11>* ZoomTable = nullptr;
    QImage Background;    // picture of the view, zoom class and pause variant (may be null)
    bool Bezier = false;
    int DurationSec = 1;  // time axis of the strips
    int RateHz = 50;
    // A preview: only the background (stretched over the picture, or into
    // the two strip bands) and the samples.
    bool Preview = false;
    // Target: the corner squares with the quadrant shares.
    bool QuadrantShares = true;
    // Words of the x and y axes and their size in points.
    QString XLabel = QStringLiteral("x");
    QString YLabel = QStringLiteral("y");
    int LabelPointSize = 9;
    // Target: a picture stretched into OverlayRect over the background.
    QImage Overlay;
    QRect OverlayRect;
    // A word centred on the whole picture over the background ("PAUSE"); empty: none.
    QString CentreWord;
    int CentreWordPointSize = 50;
};

// The replay part of a full redraw.
struct PlotReplay {
    QByteArrayView Blocks;
    TrialReplaySettings Settings;
    bool Draw = true;  // the XY window draws the target replay only for its own kind
    // Pen of the samples; the zoom level and the strips' rate of this
    // replay when they differ from the frame's (0: the frame's).
    QColor Pen = QColor(Qt::blue);
    int ZoomLevel = 0;
    int RateHz = 0;
};

class PlotCanvas {
public:
    // The picture is (width x height) pixels, W = width - 1, H = height - 1.
    void Resize(int width, int height);
    int W() const { return image_.width() - 1; }
    int H() const { return image_.height() - 1; }
    const QImage& Image() const { return image_; }

    // Rebuilds the picture: frame, background, axes or strips, scale bar,
    // the replayed samples and (target) the quadrant shares of the replay or
    // of liveCounts. Returns the replay; the live drawing continues from it.
    // A comparison is drawn before (under) the replay; it leaves the live
    // drawing's state alone.
    TrialReplay Redraw(const PlotFrame& frame, const PlotReplay& replay,
                       const std::array<std::int32_t, 4>* liveCounts = nullptr,
                       const PlotReplay* comparison = nullptr);
    // Draws one smoothed sample of the live trial; counter is the sample's
    // number in the trial, newLine starts a new line. Returns the changed area.
    QRect LiveSample(int x, int y, bool newLine, int counter);
    // Moves the pen to a sample's point without drawing (the live line then
    // continues from there).
    void MovePen(int x, int y);
    // Rewrites the four quadrant shares in the target's corners.
    QRect DrawQuadrantShares(const std::array<std::int32_t, 4>& counts);

    const PlotGeometry& Geometry() const { return geometry_; }
    PlotView View() const { return frame_.View; }
    const PlotFrame& Frame() const { return frame_; }
    const TraceState& Trace() const { return trace_; }

private:
    void DrawTargetFrame();
    void DrawStripFrame();

    QImage image_;
    PlotFrame frame_;
    PlotGeometry geometry_;
    TraceState trace_;
};

// Draws a PlotCanvas: paintEvent copies its picture.
class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
    PlotCanvas& Canvas() { return canvas_; }
    // Called after the widget's size changed (the picture is then resized
    // and needs a redraw).
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlotCanvas canvas_;
};

// One preview of a series: a picture built by the window, clickable.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    PreviewWidget(int tag, QWidget* parent = nullptr);
    int Tag() const { return tag_; }
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    std::function<void(int tag)> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int tag_;
    QImage picture_;
};

// Builds a preview's picture (w x h): frame, trial number, stability or the
// pause picture, and the trial's replay in a square of side 6 * (h div 8).
struct PreviewContent {
    int Trial = 1;
    bool Selected = false;
    bool Taken = false;   // k <= TrialIndex
    int Stability = 100;  // percent
    PlotFrame Frame;      // background: normal picture when taken, pause variant otherwise
    PlotReplay Replay;
    bool ShowStability = true;
    // The selected preview's frame leaves open the side that faces the
    // large plot: the right one, or the left one for previews right of it.
    bool OpenLeft = false;
    QString SideLetter;   // green in the top right corner ("R", "L"); empty: none
};
QImage BuildPreview(int w, int h, const PreviewContent& content);

}  // namespace t6
