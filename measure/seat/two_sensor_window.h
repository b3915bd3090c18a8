#pragma once
// The trainer's two-sensor window: the module's two sensors recorded at
// once, each drawn as an XY trace in the plot its Slot names (Slot 0: plot
// 1 "DOVRANA" on the board scale, Slot 1: plot 2 "Hand" on the platform
// scale), saved as one row with an entry per non-empty plot stream.
#include <QPoint>

#include <array>

#include "measure/seat/seat_window.h"
#include "measure/seat/two_sensor_logic.h"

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
    // A left or right click on a sensor icon or shape opens the sensor
    // dialog; the selection (both sensors of the module) stays.
    void Shape4MouseDown(Qt::MouseButton button);

    SeatPlotWidget* PaintBox2() const { return plot2_; }
    QSpinBox* LMDExtSpinEdit2() const { return spin2_; }

protected:
    void TrialDisplay(const PipelineState& pipeline) override;
    PipelineState RecordedTrialState() override;
    void AfterShow() override;
    void AfterStop() override;
    void AfterWrap() override;
    void StartStreams() override;
    MeasurementRow TrialRow(const QDateTime& now) override;
    bool LoadStored(const StoredMeasurementResult& stored, QString* error) override;

private:
    SeatPlotWidget* Plot(int plot);
    void DrawLiveSample(int plot, int ch);
    int Zoom(int plot) const;
    void SendOptions(const std::vector<TwoSensorOption>& options);

    SeatPlotWidget* plot2_ = nullptr;
    QSpinBox* spin2_ = nullptr;
    std::array<QPoint, 2> pen_ {};
    // SlotSplinePoints and SlotSampleCounter of the live drawing per plot.
    std::array<std::array<QPoint, 4>, 2> spline_ {};
    std::array<int, 2> drawn_ {};
    // The sensor panel as shown: a supervision tick changes only what it
    // has to.
    std::array<SeatSlotView, 4> views_ {};
};

} // namespace t6
