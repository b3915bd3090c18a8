#pragma once
// The time-course windows of the seat system and the trainer: the selected
// sensor's smoothed X and Y over the measuring time in two strips, with
// second ticks, a time-scale bar, the recorded trial (blue) and the
// comparison (red) on the live window's time axis. Built on the seat
// skeleton; the strips are drawn by the platform's strip canvas with the
// window's zoom table.
#include "measure/platform/plot_widget.h"
#include "measure/seat/seat_window.h"

namespace t6 {

class SeatTimeCourseWindow : public SeatWindow {
    Q_OBJECT
public:
    SeatTimeCourseWindow(const SeatWindowMember& member, const SeatServices& services, QWidget* parent = nullptr);

    void PaintValues() override;
    void PaintBox1Paint() override;
    const PlotCanvas& Canvas() const { return canvas_; }

private:
    PlotCanvas canvas_;
};

class TStuhlXtYtForm : public SeatTimeCourseWindow {
    Q_OBJECT
public:
    explicit TStuhlXtYtForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatTimeCourseWindow(SeatXtYtMember(), s, parent)
    {
    }
};
class TDovraXtYtForm : public SeatTimeCourseWindow {
    Q_OBJECT
public:
    explicit TDovraXtYtForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatTimeCourseWindow(DovranaXtYtMember(), s, parent)
    {
    }
};

} // namespace t6
