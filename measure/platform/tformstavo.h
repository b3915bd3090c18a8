#pragma once
// The multi-plot windows of the therapy platform: every sensor drawn into
// an XY plot of its own, chosen by the Slot byte of its axes. TFormStavo4
// ("Stavolin 4-fach", type 105) records one trial per Start or a continuous
// recording of four plot streams and saves the non-empty ones;
// TFormStavo2 ("Stavolin 2-fach", type 104) has two plots, lets the
// therapist choose up to two sensors and shows a loaded comparison, and
// never records. Both share one form and this class.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"

namespace Ui {
class TFormStavo;
}
class QSpinBox;

namespace t6 {

class MultiPlotBox;
class PlotCanvas;

inline QString Stavo4AxisConfigValue()
{
    return QStringLiteral("Stavolin4FachAxisConfig");
}
inline QString Stavo2AxisConfigValue()
{
    return QStringLiteral("Stavolin2FachAxisConfig");
}

class TFormStavo : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    ~TFormStavo() override;

    Ui::TFormStavo& ui() { return *ui_; }
    int Plots() const { return plots_; }
    MultiPlotBox* PaintBox(int p) const; // p = 1..Plots()
    QSpinBox* ZoomEdit(int p) const;
    PlotCanvas& Plot(int p);

    // MeasurementWindowLink
    void PaintValues() override;
    void TimerProc(QObject* sender) override;
    void Timer2Proc(QObject* sender) override;
    void StartStop(QObject* sender) override { LMDButton3Click(); }
    void EnableStartButton() override;

    // Handlers (names as designed).
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void FormResize() override;
    void LMDButton3Click(); // Start/Stop
    void LMDButton2Click(); // Autostart
    void LMDButton5Click(); // Speichern
    void LMDLabel14Click(); // Messung laden
    void LMDLabel3Click(); // Einstellungen
    void LMDCheckBox1Change();
    void LMDEdit1Change();
    bool LMDEdit1Exit();
    void ZoomEditChange(int p);
    void Shape4MouseDown(std::uint8_t tag, bool rightButton);
    void Image3Click();
    // Draws plot p completely: background, the comparison (while shown)
    // and the live streams of its sensors.
    void PaintBox1Paint(int p);
    void RedrawAll();

    // The launch of the hidden action: the overlay box cleared and disabled.
    void PrepareLaunch();

protected:
    TFormStavo(const MeasurementServices& services, int plots, QWidget* parent);

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartNow();
    void StopNow();
    void SetIdleControlsEnabled(bool enabled);
    void LayoutScoreRow();
    void ApplyTexts();
    bool Recording() const;
    bool Records() const { return plots_ == 4; }
    std::int32_t Type() const;
    QString AxisValue() const;
    std::int32_t& Messdauer();
    std::int32_t& ZoomSetting(int p);
    int ZoomLevel(int p) const;
    AcquisitionState& St() { return *services_.State; }

    std::unique_ptr<Ui::TFormStavo> ui_;
    MeasurementServices services_;
    int plots_;
};

class TFormStavo4 : public TFormStavo {
    Q_OBJECT
public:
    explicit TFormStavo4(const MeasurementServices& services, QWidget* parent = nullptr)
        : TFormStavo(services, 4, parent)
    {
    }
};

class TFormStavo2 : public TFormStavo {
    Q_OBJECT
public:
    explicit TFormStavo2(const MeasurementServices& services, QWidget* parent = nullptr)
        : TFormStavo(services, 2, parent)
    {
    }
};

// Opens the window modally for the action (kind, slot 0 and the sensors
// are set by the action).
int OpenMultiPlot(TFormStavo& window);

} // namespace t6
