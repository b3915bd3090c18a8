#pragma once
// The drawing steps of a target plot or of the x(t)/y(t) strips, worked out
// sample by sample: where a new line starts, which line or Bézier segment
// follows, and the four spline points each view keeps. A TraceSink turns
// the steps into pixels (a QPainter in the windows, a recorder in tests).
#include <QPoint>

#include <array>

#include "core/records/plot_scale.h"

namespace t6 {

// Which line a step belongs to: the target, or the upper (x) or lower (y)
// strip, each drawn clipped to its half.
enum class TraceLine { Target, UpperStrip, LowerStrip };

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void MoveTo(TraceLine line, QPoint p) = 0;
    virtual void Line(TraceLine line, QPoint from, QPoint to) = 0;
    // One cubic segment: end points [0] and [3], control points [1] and [2].
    virtual void Bezier(TraceLine line, const std::array<QPoint, 4>& points) = 0;
};

// What the picture looks like: size W x H (the paint box's size minus one),
// view, scale, spline drawing, and the strips' time base.
struct PlotGeometry {
    int W = 0;
    int H = 0;
    PlotView View = PlotView::Target;
    double ScaleG = 1.0;   // PlotScaleG of the zoom level and view
    bool Bezier = false;   // ProgramSettings.Bezier
    int DurationSec = 1;   // messdauer (strips only)
    int RateHz = 50;       // SampleRateHz[0] (strips only)
};

// The four most recent points of one spline, oldest first.
struct SplineBuffer {
    std::array<QPoint, 4> Points{};
    void Push(QPoint p)
    {
        Points[0] = Points[1];
        Points[1] = Points[2];
        Points[2] = Points[3];
        Points[3] = p;
    }
};

// A segment is drawn at every third sample after a new line starts: the
// first with the fourth sample (through samples 1 to 4), the next with the
// seventh (through 4 to 7), and so on.
inline bool SplineSegmentDue(int sampleCounter) { return sampleCounter > 0 && sampleCounter % 3 == 0; }

// The drawing state of one plot: the sample counter of the current line,
// the pen, the spline points of the target and of both strips, and the
// previous strip offsets.
struct TraceState {
    int SampleCounter = 0;
    QPoint Pen;
    SplineBuffer Spline;
    SplineBuffer SplineX;
    SplineBuffer SplineY;
    QPoint StripLast;  // (ox, oy) of the previous strip sample
};

// Draws one smoothed sample (x, y in raw units) in the geometry's view.
// newLine (ResetHistory of the sample's channel) starts a new line and the
// sample counter from 0. The counter is raised by one afterwards.
void TraceSample(TraceState& state, const PlotGeometry& geometry, int x, int y, bool newLine, TraceSink& sink);

}  // namespace t6
