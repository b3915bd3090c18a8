/*
 * Turns each smoothed sample into drawing calls on a TraceSink, with per-plot state kept in
 * TraceState. TraceSample converts raw x and y to pixel offsets, hands them to the target or strip
 * routine, then counts the sample. A new line first resets the counter and either the pen or the
 * previous strip offsets. With Bezier on, points are buffered and a segment is emitted every third
 * sample; otherwise each sample draws a straight line from the previous point.
 */
#include "core/records/plot_trace.h"

namespace t6 {
namespace {

void TraceTarget(TraceState& st, const PlotGeometry& g, QPoint offsets, bool newLine, TraceSink& sink)
{
    const QPoint p = TargetPoint(offsets, g.W, g.H);
    if (newLine) {
        sink.MoveTo(TraceLine::Target, p);
        // Setting the pen to p makes the first straight line of a new line zero-length, from p to
        // p.
        st.Pen = p;
        st.SampleCounter = 0;
    }
    if (g.Bezier) {
        st.Spline.Push(p);
        if (SplineSegmentDue(st.SampleCounter))
            sink.Bezier(TraceLine::Target, st.Spline.Points);
    } else {
        sink.Line(TraceLine::Target, st.Pen, p);
        st.Pen = p;
    }
}

void TraceStrips(TraceState& st, const PlotGeometry& g, QPoint offsets, bool newLine, TraceSink& sink)
{
    if (newLine) {
        st.StripLast = offsets;
        st.SampleCounter = 0;
    }
    const int n = st.SampleCounter;
    // The strip line runs from the previous offsets at the time of sample n to the current offsets
    // at the time of sample n + 1.
    const int t0 = StripTimeX(n, g.DurationSec, g.RateHz, g.W);
    const int t1 = StripTimeX(n + 1, g.DurationSec, g.RateHz, g.W);
    const int upper = UpperStripCentre(g.H);
    const int lower = LowerStripCentre(g.H);
    const QPoint x1(t1, offsets.x() + upper);
    const QPoint y1(t1, offsets.y() + lower);
    if (g.Bezier) {
        st.SplineX.Push(x1);
        if (SplineSegmentDue(n))
            sink.Bezier(TraceLine::UpperStrip, st.SplineX.Points);
        st.SplineY.Push(y1);
        if (SplineSegmentDue(n))
            sink.Bezier(TraceLine::LowerStrip, st.SplineY.Points);
    } else {
        sink.Line(TraceLine::UpperStrip, QPoint(t0, st.StripLast.x() + upper), x1);
        sink.Line(TraceLine::LowerStrip, QPoint(t0, st.StripLast.y() + lower), y1);
    }
    st.StripLast = offsets;
}

}  // namespace

void TraceSample(TraceState& state, const PlotGeometry& geometry, int x, int y, bool newLine, TraceSink& sink)
{
    const QPoint offsets = SampleOffsets(x, y, geometry.W, geometry.H, geometry.ScaleG, geometry.View);
    if (geometry.View == PlotView::Target)
        TraceTarget(state, geometry, offsets, newLine, sink);
    else
        TraceStrips(state, geometry, offsets, newLine, sink);
    ++state.SampleCounter;
}

}  // namespace t6
