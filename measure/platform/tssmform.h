#pragma once
// TSSMForm "DSVG-Messung" (type 102): the stance/step measurement, ten
// one-leg trials on the therapy platform begun and marked with the sensor
// button, shown as a target plot or as X(t)/Y(t) strips with a preview per
// trial; saved as one row and handed to the external evaluation. The
// series' bookkeeping is StanceSeries.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/plot_widget.h"
#include "measure/platform/stance_series.h"

namespace Ui {
class TSSMForm;
}
class QLabel;
class QRadioButton;

namespace t6 {

inline QString SSMAxisConfigValue()
{
    return QStringLiteral("StavolinSSMAxisConfig");
}
constexpr int kSSMDebounceId = 5;

class TSSMForm : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    // FormCreate. The services must outlive the window.
    explicit TSSMForm(const MeasurementServices& services, QWidget* parent = nullptr);
    ~TSSMForm() override;

    Ui::TSSMForm& ui() { return *ui_; }
    StanceSeries& Series() { return series_; }
    PlotCanvas& Plot();
    PreviewWidget* Vorschau(int k) const { return previews_[static_cast<std::size_t>(k - 1)]; }
    QLabel* TrialIcon(int k) const { return icons_[static_cast<std::size_t>(k - 1)]; }
    QLabel* TrialCaption(int k) const { return captions_[static_cast<std::size_t>(k - 1)]; }
    int PainScaleValue() const { return painScaleValue_; }
    // COUNTER of the row saved last (0: none since the window was created).
    std::int32_t SavedCounter() const { return savedCounter_; }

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
    void LMDButton1Click(); // Start/Stop
    void LMDButton3Click(); // Speichern
    void rkGlassButton1Click(); // right/left exchange
    void GlassButton7Click(); // Auswertung
    void LMDComboBoxExt1Change();
    void LMDComboBoxExt2Change();
    void TabControl1Change();
    void Vorschau2Click(int k);
    void Image2Click();
    void Image4MouseDown(std::uint8_t tag);
    void LMDLabel3Click();
    void LMDRadioButton13Click(int tag);

    // Full redraws of the main plot and the previews from their slots.
    void PaintBox1Paint();
    void RepaintPreviews();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartSeries();
    void StopSeries();
    void TrialEnded(const StanceTrialEnd& end);
    void ShowTrialIcons();
    void BoldCaption(int k);
    void ColumnCaptions();
    void PlacePlot();
    void LoadDevices();
    bool ApplyDevice(const QString& name);
    bool DeviceNeedsLatch() const;
    void ShowPreviewCaption(int k);
    // The frame of trial `trial`'s plot: its side words and foot are that trial's.
    PlotFrame FrameFor(bool preview, bool normalBackground, int trial) const;
    PlotReplay ReplayFor(int slot) const;
    bool Recording() const;
    TStavlinSSMSettings& Settings();
    AcquisitionState& St() { return *services_.State; }

    std::unique_ptr<Ui::TSSMForm> ui_;
    MeasurementServices services_;
    StanceSeries series_;
    std::array<PreviewWidget*, kStanceTrials> previews_ {};
    std::array<QLabel*, kStanceTrials> icons_ {};
    std::array<QLabel*, kStanceTrials> captions_ {};
    std::array<QRadioButton*, 11> pain_ {};
    int painScaleValue_ = -1;
    int stanceZoom_ = 4;
    std::int32_t savedCounter_ = 0;
    enum class ColumnWords { Designed, Series, Exchanged };
    ColumnWords columnWords_ = ColumnWords::Designed;
    bool layoutReady_ = false;
    bool loading_ = true;
    bool deviceFound_ = false;
    bool deviceHasLatches_ = false;
};

// The launch of "DSVG-Messung": the main window's action has set the kind
// and cleared the slots; the window takes the main window's patient name
// and is shown modally.
int OpenStanceStep(TSSMForm& window, const QString& patientName);

} // namespace t6
