#pragma once
// TForm11 "StavoKybernetikTest" (type 103): the cybernetics test, ten
// one-leg trials on each leg with pauses between them, drawn live as a
// target plot or as X(t)/Y(t) strips, with a preview per trial slot (right
// trials right of the plot, left trials left of it), the side means, and a
// printout through the test result page. The protocol is CyberTest.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "measure/platform/cyber_test.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/plot_widget.h"
#include "measure/platform/sensor_panel.h"
#include "platform/common/numbers.h"

namespace Ui {
class TForm11;
}
class QRadioButton;

namespace t6 {

inline QString SKTAxisConfigValue()
{
    return QStringLiteral("StavolinSKTAxisConfig");
}

// The sensor panel on the radio path: the k-th counted module of the test
// kind occupies place k ("Batterie: %.1f V", its radio serial, "RFKanal:");
// places beyond them are emptied. Adjusts ActiveChannels to the modules.
std::array<SensorPanelSlotView, 4> RefreshCyberRadioPanel(
    AcquisitionState& state, int counted, const QLocale& locale = TextLocale());

class TForm11 : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    // FormCreate. The services must outlive the window; draw replaces the
    // random side draws (tests).
    explicit TForm11(const MeasurementServices& services, CyberTest::Draw draw = {}, QWidget* parent = nullptr);
    ~TForm11() override;

    Ui::TForm11& ui() { return *ui_; }
    CyberTest& Test() { return test_; }
    PlotCanvas& Plot();
    PreviewWidget* Vorschau(int slot) const { return previews_[static_cast<std::size_t>(slot - 1)]; }
    int PainScaleValue() const { return painScaleValue_; }
    // COUNTER of the row stored last by this window (0: none).
    std::int32_t SavedCounter() const { return savedCounter_; }
    const QString& LastPrint() const { return lastPrint_; }

    // MeasurementWindowLink
    void PaintValues() override;
    void TimerProc(QObject* sender) override;
    void Timer2Proc(QObject* sender) override;
    void StartStop(QObject* sender) override { LMDButton3Click(); }
    // A trial that ends before its ten seconds is measured again.
    bool MeasuresEndingTrialAgain() const override { return test_.EndsShort(); }
    // The test is stored only with all its stances; "Stop" drops it.
    Series SeriesOfEndingTrial() const override
    {
        if (test_.TestComplete)
            return Series::Complete;
        return test_.TestRunning ? Series::Running : Series::Stopped;
    }
    void EnableStartButton() override;

    // Handlers (names as designed).
    void FormShow() override;
    void FormResize() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void GlassButton1Click(); // Start / Stop / Neu
    void LMDButton3Click(); // start or end a single trial
    void LMDButton2Click(); // Fehler
    void LMDButton5Click(); // Speichern
    void GlassButton7Click(); // Drucken
    void ResetControls();
    void LMDComboBoxExt1Change();
    void LMDComboBoxExt2Change();
    void TabControl1Change();
    void Vorschau2Click(int slot);
    void Image3Click();
    void Image4MouseDown(std::uint8_t tag);
    void LMDLabel3Click();
    void LMDRadioButton1Click(int tag);

    // Full redraws of the large plot and the previews from their slots.
    void PaintBox2Paint();
    void RepaintPreviews();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartTest();
    void StopTest();
    void NewTest();
    void TrialStart();
    void TrialEnd();
    void StopDevices();
    void ShowPause();
    // "Nächste Messung: rechts", with the reason when the side comes again.
    QString PauseTitle() const;
    // The pause before a stance that ended early is measured again.
    bool RepeatPause() const;
    void ShowMeans();
    void ShowStability(int percent);
    void ShowSelectedStability();
    void ShowSelectedCaption();
    void SetTimeBar(int value, bool pause);
    void PlacePlot();
    void LoadDevices();
    bool ApplyDevice(const QString& name);
    bool Recording() const;
    bool TargetTab() const;
    PlotFrame FrameFor(bool preview, bool scheduled) const;
    PlotReplay ReplayFor(int slot) const;
    bool Scheduled(int slot) const;
    TStavlinSKTSettings& Settings();
    AcquisitionState& St() { return *services_.State; }

    std::unique_ptr<Ui::TForm11> ui_;
    MeasurementServices services_;
    CyberTest test_;
    std::array<PreviewWidget*, kCyberSlots> previews_ {};
    std::array<QRadioButton*, 11> pain_ {};
    int painScaleValue_ = -1;
    std::int32_t savedCounter_ = 0;
    std::int32_t savedPatient_ = 0;
    QString lastPrint_;
    bool layoutReady_ = false;
    bool loading_ = true;
    bool deviceHasLatches_ = false;
};

// The launch of "StavoKybernetikTest": the main window's action has set the
// kind (103); the window takes the main window's patient name and is shown
// modally.
int OpenCyberTest(TForm11& window, const QString& patientName);

} // namespace t6
