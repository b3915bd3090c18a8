// The plot picture: the full redraw joins the drawing steps into polylines
// and leaves out points that draw no new pixel; the picture must be the
// same as drawing every step on its own. The live drawing continues the
// redrawn line.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

#include "core/records/measurement_record.h"
#include "measure/platform/plot_widget.h"

using namespace t6;

namespace {

QByteArray Trial(int blocks, double fast)
{
    QByteArray out;
    int n = 0;
    for (int b = 0; b < blocks; ++b) {
        SampleBlock block;
        block.bytes[5] = 5;
        for (int i = 0; i < 5; ++i, ++n) {
            const double t = n / 800.0;
            block.setSample(i, TXYZ{static_cast<std::int16_t>(2000 * std::sin(t * 2) + 300 * std::sin(t * fast)),
                                    static_cast<std::int16_t>(1500 * std::cos(t * 1.3)), 0});
        }
        out.append(block.ToBytes());
    }
    return out;
}

// Draws every step as it comes, each strip clipped to its half.
class StepPainter : public TraceSink {
public:
    StepPainter(QPainter& p, int w, int h) : p_(p), layout_(StripLayoutFor(w, h)) {}
    void MoveTo(TraceLine, QPoint) override {}
    void Line(TraceLine line, QPoint from, QPoint to) override
    {
        if (line == TraceLine::Target)
            p_.setClipping(false);
        else
            p_.setClipRect(line == TraceLine::UpperStrip ? layout_.UpperClip : layout_.LowerClip);
        p_.drawLine(from, to);
    }
    void Bezier(TraceLine, const std::array<QPoint, 4>&) override {}

private:
    QPainter& p_;
    StripLayout layout_;
};

class PlotCanvasTest : public ::testing::TestWithParam<std::tuple<PlotView, double>> {};

TEST_P(PlotCanvasTest, RedrawMatchesDrawingEveryStep)
{
    const auto [view, fast] = GetParam();
    const QByteArray blocks = Trial(2000, fast);
    PlotFrame frame;
    frame.View = view;
    frame.ZoomLevel = 4;
    frame.DurationSec = 12;
    frame.RateHz = 800;
    frame.Preview = true;  // no frame, no background: only the samples
    PlotReplay replay;
    replay.Blocks = QByteArrayView(blocks);
    replay.Settings = TrialReplaySettingsFor(MakeTrialHeader(1, WindowDefaultAxisConfig(), 12, 4, 0), PipelineConfig());
    PlotCanvas canvas;
    canvas.Resize(401, 301);
    canvas.Redraw(frame, replay);

    QImage expected(401, 301, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setPen(QPen(Qt::blue, 1));
        StepPainter sink(p, 400, 300);
        ReplayTrialTrace(replay.Blocks, replay.Settings, canvas.Geometry(), sink);
    }
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (canvas.Image().pixel(x, y) != expected.pixel(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, PlotCanvasTest,
                         ::testing::Combine(::testing::Values(PlotView::Target, PlotView::Strips),
                                            ::testing::Values(5.0, 60.0)));

TEST(PlotCanvasLiveTest, LiveSampleContinuesFromTheRedrawnLine)
{
    PlotFrame frame;
    frame.ZoomLevel = 1;
    PlotCanvas canvas;
    canvas.Resize(201, 201);
    canvas.Redraw(frame, PlotReplay());
    const QRect dirty = canvas.LiveSample(0, 0, true, 0);
    EXPECT_TRUE(dirty.contains(100, 100));
    canvas.LiveSample(8000, 0, false, 1);
    // A line from the centre to the right: px = 8000 / 16384 * 100 / (0.8 * 4 / 3) = 45.8 -> 46.
    EXPECT_EQ(canvas.Image().pixelColor(120, 100), QColor(Qt::blue));
    EXPECT_EQ(canvas.Image().pixelColor(146, 100), QColor(Qt::blue));
    EXPECT_NE(canvas.Image().pixelColor(148, 100), QColor(Qt::blue));
}

}  // namespace
