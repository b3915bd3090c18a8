#pragma once
// The trainer's two-sensor window: the module's two sensors recorded at
// once, each drawn as an XY trace in the plot its Slot names (Slot 0: plot
// 1 "DOVRANA" on the board scale, Slot 1: plot 2 "Hand" on the platform
// scale), saved as one row with an entry per non-empty plot stream.
#include <QPoint>

#include <array>

#include "measure/seat/seat_window.h"

class QSpinBox;

namespace t6 {

class SeatPlotWidget;

class TDovra2fachForm : public SeatWindow {
    Q_OBJECT
public:
    explicit TDovra2fachForm(const SeatServices& services, QWidget* parent = nullptr);

    void PaintValues() override;
    // Repaints both plots.
    void PaintBox1Paint() override;
    void PaintPlot(int plot);
    void FormResize() override;
    void FormClose() override;
    void Timer2Proc(QObject* sender) override;
    void LMDExtSpinEdit2Change();
    // The sensor dialog with the two plots as places: item i is Slot i.
    void LMDLabel3Click() override;

    SeatPlotWidget* PaintBox2() const { return plot2_; }
    QSpinBox* LMDExtSpinEdit2() const { return spin2_; }

protected:
    void TrialDisplay() override;
    void AfterShow() override;
    void AfterStop() override;
    void AfterWrap() override;
    void StartStreams() override;
    MeasurementRow TrialRow(const QDateTime& now) override;
    bool LoadStored(const StoredMeasurementResult& stored, QString* error) override;

private:
    SeatPlotWidget* Plot(int plot);
    int Zoom(int plot) const;
    void ActivateModules(bool newOnly);

    SeatPlotWidget* plot2_ = nullptr;
    QSpinBox* spin2_ = nullptr;
    std::array<QPoint, 2> pen_ {};
    // SlotSplinePoints and SlotSampleCounter of the live drawing per plot.
    std::array<std::array<QPoint, 4>, 2> spline_ {};
    std::array<int, 2> drawn_ {};
};

} // namespace t6
