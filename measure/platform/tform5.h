#pragma once
// TForm5 "2D-Messung" (type 100): the sway of the therapy platform measured
// with one sensor of the USB base station, shown as a target plot or as
// x(t)/y(t) strips; a single trial, a series of 2..20 trials with pauses, or
// a continuous feedback display. The run's bookkeeping is PlatformTrialRun.
#include <QDialog>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/plot_widget.h"

namespace Ui {
class TForm5;
}
class QLineEdit;
class QRadioButton;

namespace t6 {

class PreviewWidget;

// Registry value of the window's axes and its debounce id.
inline QString XYAxisConfigValue() { return QStringLiteral("StavolinXYAxisConfig"); }
constexpr int kXYDebounceId = 1;

class TForm5 : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    // FormCreate. The services must outlive the window.
    explicit TForm5(const MeasurementServices& services, QWidget* parent = nullptr);
    ~TForm5() override;

    Ui::TForm5& ui() { return *ui_; }
    PlatformTrialRun& Run() { return run_; }
    PlotCanvas& Plot();
    PreviewWidget* Vorschau(int k) const { return previews_[static_cast<std::size_t>(k - 1)]; }
    int PainScaleValue() const { return painScaleValue_; }

    // MeasurementWindowLink
    void PaintValues() override;
    void TimerProc(QObject* sender) override;
    void Timer2Proc(QObject* sender) override;
    void StartStop(QObject* sender) override { LMDButton1Click(); }
    void EnableStartButton() override;

    // Handlers (names as designed).
    void FormShow() override;
    void FormResize() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void GlassButton1Click(bool autostart = false);
    void LMDButton2Click();  // Autostart
    void GlassButton4Click();  // Fehler
    void GlassButton5Click();  // Verwerfen
    void LMDButton3Click();  // Speichern
    void LMDButton1Click();  // Start/Stop of a trial
    void LMDComboBoxExt1Change();
    void LMDComboBoxExt2Change();
    void LMDComboBoxExt3Change();
    void LMDComboBoxExt4Change();
    void LMDComboBoxExt5Change();
    void LMDEdit1Change();
    bool LMDEdit1Exit();
    void LMDEdit2Change();
    bool LMDEdit2Exit();
    // An edit of whole seconds: an invalid text turns it light red and
    // disables Start; leaving it keeps the focus until the text is valid.
    void SecondsEditChanged(QLineEdit* edit, bool ok);
    bool SecondsEditLeft(QLineEdit* edit, std::int32_t& target);
    void TabControl1Change();
    void Vorschau1Click(int k);
    void Image2Click();
    void Image8MouseDown(std::uint8_t tag);
    void LMDLabel3Click();
    void LMDRadioButton13Click(int tag);
    void Timer1Timer();

    // Redraws the large plot / all previews from their slots.
    void PaintBox1Paint();
    void RepaintPreviews();

    QTimer Timer1;  // coordination countdown, 1000 ms
    CoordinationCountdown Countdown;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void StartTrialNow();
    void RestartPipelineFromLiveSlot();
    void StopTrialNow();
    void ModeLayout();
    // "Messdurchgang trial/count".
    void ShowSeriesProgress(int trial);
    void ShowTrialCaption(int k, int stability);
    void SetRunControlsEnabled(bool enabled);
    void ShowValues(int stability, double frequency, double coordination);
    void PlacePlot();
    void LoadDevices();
    void ApplyDevice(bool fromCombo);
    bool DeviceNeedsLatch() const;
    void RestartPauseDisplay();
    PlotFrame FrameFor(bool preview, bool pauseVariant) const;
    PlotReplay ReplayFor(int slot, bool recording) const;
    int ZoomClass() const;
    int DurationEditValue(bool* ok = nullptr) const;
    int PauseEditValue(bool* ok = nullptr) const;
    TStavlinXYSettings& Settings();
    AcquisitionState& St() { return *services_.State; }

    std::unique_ptr<Ui::TForm5> ui_;
    MeasurementServices services_;
    PlatformTrialRun run_;
    std::array<PreviewWidget*, 20> previews_{};
    std::array<QRadioButton*, 11> pain_{};
    int painScaleValue_ = -1;
    bool layoutReady_ = false;
    bool loading_ = true;
    bool deviceHasLatches_ = false;
    bool deviceFound_ = false;
    bool autostartEnded_ = false;  // the autostart wait ended during the running tick
};

// The launch of "2D-Messung für Stavolin und Quilmar": the main window's
// action calls it. Sets the kind (100), clears the stream slots and the
// quadrant counters, copies the main window's patient name into the
// window, and shows the window modally. PrepareXYLaunch is the same without
// showing (tests show the window themselves).
void PrepareXYLaunch(TForm5& window, AcquisitionState& state, const QString& patientName);
int OpenPlatformXY(TForm5& window, AcquisitionState& state, const QString& patientName);

}  // namespace t6
