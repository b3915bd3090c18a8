#pragma once
// The live windows of the seat system and the trainer: one skeleton
// (SeatWindow: controls and layout, settings and axes, duration, zoom and
// mode inputs, Start, Autostart and Stop, sensor panel with the radio
// modules, Save, comparison load, closing and the coordination countdown)
// and the XY family drawn on it (seat XY, lateral, circles, Dovrana XY).
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "core/records/pipeline_state.h"
#include "measure/platform/measurement_dialog.h"
#include "measure/platform/measurement_window.h"
#include "measure/seat/seat_logic.h"

namespace Ui {
class SeatWindowForm;
}
class QPainter;

namespace t6 {

class Sendrix;

// What the seat windows use of the main window beyond the platform windows'
// services: the radio modules and the measurement picker.
struct SeatServices {
    MeasurementServices Base;
    Sendrix* Radio = nullptr;
    // TForm6 with Tag 0 for the open kind; sets SelectedMeasurement (0 or
    // less: nothing chosen).
    std::function<void()> PickMeasurement;
    // The practice-details fields for the practice footer of a printed page.
    std::function<std::array<QString, 11>()> PracticeFields;
};

class SeatWindow : public MeasurementDialog, public MeasurementWindowLink {
    Q_OBJECT
public:
    // FormCreate. The services must outlive the window.
    SeatWindow(const SeatWindowMember& member, const SeatServices& services, QWidget* parent = nullptr);
    ~SeatWindow() override;

    Ui::SeatWindowForm& ui() { return *ui_; }
    const SeatWindowMember& Member() const { return member_; }

    // MeasurementWindowLink
    void TimerProc(QObject* sender) override;
    void Timer2Proc(QObject* sender) override;
    void StartStop(QObject* sender) override { LMDButton1Click(); }
    void EnableStartButton() override;

    // Handlers (names as designed).
    void FormShow() override;
    void FormResize() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void LMDButton1Click(); // Start / Stop
    void LMDButton2Click(); // Autostart
    void LMDButton3Click(); // Speichern
    void LMDEdit1Change();
    bool LMDEdit1Exit();
    // Escape (27) restores the stored duration; false: the key is discarded.
    bool LMDEdit1KeyPress(QChar key);
    void LMDExtSpinEdit1Change();
    void LMDLabel14Click(); // comparison
    void LMDCheckBox1Change();
    virtual void LMDLabel3Click(); // sensor dialog
    void Image8MouseDown(std::uint8_t tag, Qt::MouseButton button = Qt::LeftButton);
    void Image2Click();
    void Timer1Timer(); // coordination countdown
    // The plot's repaint: background, comparison and trial replayed.
    virtual void PaintBox1Paint() = 0;

    // The launch action's part: the patient label, the comparison box.
    void SetPatientLabel(const QString& text);
    void DisableOverlayBox();

    QTimer Timer1; // coordination countdown, 1000 ms
    bool DurationValid() const { return durationValid_; }
    bool Recording() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Once-per-second display specific to the window (XY: corner percentages).
    virtual void WindowDisplay() { }
    // Continuous-mode wrap, after the repaint (XY: pen to the current sample).
    virtual void AfterWrap() { }
    // The display of the trial's figures from the statistics of `pipeline`
    // (the skeleton: progress, seconds, score, frequency, amplitude,
    // coordination factor): once per second from the live statistics, and
    // once more when the trial ends, from what it recorded.
    virtual void TrialDisplay(const PipelineState& pipeline);
    // The statistics of the trial that has just ended, computed from what
    // it recorded (the skeleton: slot 0 replayed with its trial header), as
    // the evaluation and the printed page compute them.
    virtual PipelineState RecordedTrialState();
    // Additions of a window to Show (at its end), Start (before the
    // debounce) and Stop (before the coordination close).
    virtual void AfterShow() { }
    virtual void BeforeStart() { }
    virtual void AfterStop() { }
    // Start, after the trial header of slot 0: further live streams.
    virtual void StartStreams() { }
    // Save: the row of the recorded trial (the skeleton: slot 0).
    virtual MeasurementRow TrialRow(const QDateTime& now);
    // Comparison load of a stored row read for it; false with *error: the
    // old comparison stays.
    virtual bool LoadStored(const StoredMeasurementResult& stored, QString* error);

    AcquisitionState& St() { return *services_.Base.State; }
    // The zoom level of drawing and trial header (the zoom spin edit).
    virtual int ZoomValue() const;
    void ShowScore(int score);
    const SeatServices& Services() const { return services_; }

private:
    void Start();
    void Stop();
    // The end of a timed trial, however it ended (its time, a data
    // time-out, a stalled device, Stop): every figure from what the trial
    // recorded, the time label with the seconds it recorded.
    void ShowTrialEnd();
    void Debounce();
    void SetInputsEnabled(bool enabled);
    void Retranslate();
    void PlaceScore();

    std::unique_ptr<Ui::SeatWindowForm> ui_;
    const SeatWindowMember& member_;
    SeatServices services_;
    LowBatteryGuard lowBattery_;
    bool durationValid_ = true;
    bool batteryBoxOpen_ = false; // the critical-battery box is open: the tick does not stack another
    bool closing_ = false;
};

// The XY family: target plot with corner percentages, template picture,
// spline drawing, replay of the trial (blue) and the comparison (red).
class SeatXYWindow : public SeatWindow {
    Q_OBJECT
public:
    SeatXYWindow(const SeatWindowMember& member, const SeatServices& services, QWidget* parent = nullptr);

    void PaintValues() override;
    void PaintBox1Paint() override;

protected:
    void WindowDisplay() override;
    void AfterWrap() override;
    // Replays a slot onto the painter; `plot` gives the last pixel column
    // and row of the picture (empty: the window's plot).
    void ReplayStream(QPainter& painter, int slot, std::array<std::int32_t, 4>& counts, QSize plot = QSize());

private:
    void DrawCorners(QPainter& painter, const std::array<std::int32_t, 4>& counts);
    QPoint PointOf(int x, int y, int zoom, QSize plot = QSize()) const;

    QPoint pen_; // pen position of the plot's canvas
};

class TStuhlXYForm : public SeatXYWindow {
    Q_OBJECT
public:
    explicit TStuhlXYForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatXYWindow(SeatXYMember(), s, parent)
    {
    }
};
class TStuhlSeitlichForm : public SeatXYWindow {
    Q_OBJECT
public:
    explicit TStuhlSeitlichForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatXYWindow(SeatLateralMember(), s, parent)
    {
    }
};
class TStuhlKreiseForm : public SeatXYWindow {
    Q_OBJECT
public:
    explicit TStuhlKreiseForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatXYWindow(SeatCirclesMember(), s, parent)
    {
    }
};
class TDovraXYForm : public SeatXYWindow {
    Q_OBJECT
public:
    explicit TDovraXYForm(const SeatServices& s, QWidget* parent = nullptr)
        : SeatXYWindow(DovranaXYMember(), s, parent)
    {
    }
};

// The launch action of a seat or trainer window: the kind, streams 0 and 1
// emptied, the quadrant counters, the patient label and the comparison box;
// PrepareSeatLaunch without showing (tests show the window themselves).
void PrepareSeatLaunch(SeatWindow& window, AcquisitionState& state, const QString& patientName);
int OpenSeatWindow(SeatWindow& window, AcquisitionState& state, const QString& patientName);

} // namespace t6
