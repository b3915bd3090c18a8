/*
 * A seat window variant that draws its trial as strips over time on a canvas of its own. The
 * constructor hands the canvas's image to the plot widget. PaintBox1Paint redraws the whole
 * picture from recorded slot 0 and, optionally, comparison slot 1. PaintValues appends each live
 * sample as it arrives. It also disarms autostart once a sample passes the threshold, and it
 * restarts the sample counter at a trial's first sample.
 */
#include "measure/seat/time_course_window.h"

#include <algorithm>

#include "core/records/type_codes.h"
#include "measure/platform/window_common.h"
#include "measure/seat/seat_plot.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "ui_seat_window.h"

namespace t6 {

SeatTimeCourseWindow::SeatTimeCourseWindow(
    const SeatWindowMember& member, const SeatServices& services, QWidget* parent)
    : SeatWindow(member, services, parent)
{
    // The widget shows the canvas's image itself, so drawing into canvas_ and then updating the
    // widget is all a repaint needs.
    ui().PaintBox1->ShowPicture(&canvas_.Image());
}

void SeatTimeCourseWindow::PaintBox1Paint()
{
    SeatPlotWidget* plot = ui().PaintBox1;
    AcquisitionState& st = St();
    // The canvas follows the widget's size, with at least 2 x 2 pixels for a collapsed widget.
    if (canvas_.Image().size() != plot->size())
        canvas_.Resize(std::max(plot->width(), 2), std::max(plot->height(), 2));
    PlotFrame f;
    f.View = PlotView::Strips;
    f.ZoomLevel = ZoomValue();
    f.ZoomTable = Member().PlatformScale ? &ZoomScalePlatform : &ZoomScaleSeat;
    if (const PictureList* pictures = Services().Base.Pictures)
        f.Background = pictures->image(pic::TimeBand);
    f.Bezier = st.ProgramSettings.Bezier;
    f.DurationSec = SeatDuration(st.ProgramSettings, Member().Type);
    f.RateHz = st.SampleRateHz[0];
    f.QuadrantShares = false;
    // Both replays run on pipeline states of their own: a repaint while a
    // trial records leaves its time, smoothing and statistics alone.
    PlotReplay live = SlotReplay(st, 0, false);
    live.Settings.FirstBlock = st.ReplayFirstRecord;
    // A recorded range index from 1 to 10 overrides the zoom level of the live replay.
    if (st.RangeIndex[0] >= 1 && st.RangeIndex[0] <= 10)
        live.ZoomLevel = st.RangeIndex[0];
    PlotReplay comparison = SlotReplay(st, 1, false);
    comparison.Pen = QColor(Qt::red);
    comparison.ZoomLevel = st.LoadedRangeIndex[0];
    comparison.RateHz = st.SampleRateHz[1];
    // A comparison without a known zoom level or rate (a row stored without
    // a header) has no scale or time base here and is not drawn.
    const bool known = comparison.ZoomLevel >= 1 && comparison.ZoomLevel <= 10 && comparison.RateHz > 0;
    const bool overlay = ui().LMDCheckBox1->isChecked() && st.DataStreams[1].size() > 0 && known;
    if (overlay)
        comparison.Settings.FirstBlock = st.ReplayFirstRecord;
    canvas_.Redraw(f, live, nullptr, overlay ? &comparison : nullptr);
    // During a recording the pen moves to the current value, so the next LiveSample continues the
    // line instead of starting from the replay's end.
    if (Recording()) {
        // The live line goes on from the current value.
        const int c = LowestChannel(st.AcquireChannelMask[0]);
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(c)];
        canvas_.MovePen(v.X, v.Y);
    }
    plot->update();
}

void SeatTimeCourseWindow::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    if (ch < 0 || ch > 3)
        return;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    const PlotGeometry& g = canvas_.Geometry();
    const TSettings& s = st.ProgramSettings;
    // While autostart is armed, each sample is tested against the threshold, and the first one
    // beyond it disarms autostart. Until then the sample is neither drawn nor counted, unless the
    // settings show samples while waiting.
    if (st.AutostartArmed) {
        const QPoint off = SampleOffsets(v.X, v.Y, canvas_.W(), canvas_.H(), g.ScaleG, PlotView::Strips);
        if (BeyondAutostartThreshold(off, canvas_.H(), canvas_.H(), s.autostart_schwelle))
            st.AutostartArmed = false;
    }
    if (st.AutostartArmed && !s.autostart_show_samples)
        return;
    bool& reset = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
    const bool newLine = reset;
    // A trial's first sample restarts the counter at 0, so its line begins at the left of the
    // strips. LiveSample returns the area to update.
    if (newLine) {
        st.SampleCounter = 0;
        reset = false;
    }
    ui().PaintBox1->update(canvas_.LiveSample(v.X, v.Y, newLine, st.SampleCounter));
    ++st.SampleCounter;
}

} // namespace t6
