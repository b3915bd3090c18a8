#pragma once
// TForm9 "Stavolin XtYt" (type 101): the selected sensor's X and Y against
// time in two strips, one trial of a given measuring time or a continuous
// recording, the score with its grade word once a second, a stored XtYt
// measurement of the patient drawn in red under the live curve, and Save
// of the one trial.
#include <QDialog>

#include <cstdint>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/plot_widget.h"

namespace Ui {
class TForm9;
}

namespace t6 {

inline QString XtYtAxisConfigValue()
{
    return QStringLiteral("StavolinXtYtAxisConfig");
}
constexpr int kXtYtDebounceId = 2;

class TForm9 : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    explicit TForm9(const MeasurementServices& services, QWidget* parent = nullptr);
    ~TForm9() override;

    Ui::TForm9& ui() { return *ui_; }
    PlotCanvas& Plot();

    // MeasurementWindowLink
    void PaintValues() override;
    void TimerProc(QObject* sender) override;
    void Timer2Proc(QObject* sender) override;
    void StartStop(QObject* sender) override { LMDButton1Click(); }
    void EnableStartButton() override;

    // Handlers (names as designed).
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void FormResize() override;
    void LMDButton1Click(); // Start/Stop
    void LMDButton2Click(); // Autostart
    void LMDButton3Click(); // Speichern
    void LMDLabel14Click(); // Messung laden
    void LMDCheckBox1Change();
    void LMDEdit1Change();
    bool LMDEdit1Exit();
    void LMDExtSpinEdit1Change();
    void Image2Click();
    void Image4MouseDown(std::uint8_t tag);
    void LMDLabel3Click();
    void PaintBox1Paint();

    // The launch of the hidden action "Stavolin_XtYt" after the action has
    // set the kind and emptied slots 0 and 1.
    void PrepareLaunch(const QString& patientName);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartNow();
    void StopNow();
    void SetIdleControlsEnabled(bool enabled);
    void LayoutScoreRow();
    int ZoomLevel() const;
    int Duration() const; // the measuring time in use (at least 1)
    bool Recording() const;
    AcquisitionState& St() { return *services_.State; }
    TStavlinXtYtSettings& Settings();

    std::unique_ptr<Ui::TForm9> ui_;
    MeasurementServices services_;
    PlatformTrialRun run_;
};

// Opens the window modally for the action (the kind and slots are set).
int OpenXtYt(TForm9& window, const QString& patientName);

} // namespace t6
