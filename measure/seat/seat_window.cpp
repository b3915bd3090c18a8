/*
 * Runs a seat or trainer measurement as a modal dialog on the shared acquisition state St(). The
 * dialog manages sensor selection, the trial duration and zoom, start, stop and autostart, saving
 * the trial and loading a stored comparison. FormShow prepares the state and Start clears stream
 * slot 0 and writes the trial header. Per tick, TimerProc ends or wraps the trial once the sample
 * counter reaches duration times rate, and Timer2Proc refreshes the sensor panel while idle.
 * SeatXYWindow draws into the plot widget's persistent image: PaintBox1Paint rebuilds the whole
 * picture by replaying the comparison (slot 1) and the trial (slot 0), and PaintValues adds each
 * live sample as a line or Bézier piece. PrepareSeatLaunch clears both slots before the dialog is
 * executed.
 */
#include "measure/seat/seat_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/plot_scale.h"
#include "measure/platform/sensor_panel.h"
#include "core/records/trial_replay.h"
#include "measure/platform/window_common.h"
#include "measure/seat/seat_plot.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"
#include "platform/common/tick_count.h"
#include "platform/common/timers.h"
#include "platform/devices/sendrix.h"
#include "platform/media/picture_list.h"
#include "ui_seat_window.h"

namespace t6 {
namespace {

// All texts of the window translate under the one "SeatWindow" context, so Retranslate finds the
// same entries the constructor used.
QString Tr(const char* text)
{
    return QCoreApplication::translate("SeatWindow", text);
}

// The two icon values are indices into the PictureList; kCorner is the side, in pixels, of the
// corner squares drawn by DrawCorners and PaintBox1Paint.
constexpr int kGradeIcon = 41;
constexpr int kPatientIcon = 17;
constexpr int kCorner = 40;

} // namespace

// --- Creation ---------------------------------------------------------------------

SeatWindow::SeatWindow(const SeatWindowMember& member, const SeatServices& services, QWidget* parent)
    : MeasurementDialog(parent)
    , ui_(std::make_unique<Ui::SeatWindowForm>())
    , member_(member)
    , services_(services)
{
    // setupUi must come first, because every later line reaches widgets through ui_.
    ui_->setupUi(this);
    setObjectName(QLatin1String(member.ClassName));
    setWindowTitle(Tr(member.Caption));
    // One tick per second drives the coordination countdown in Timer1Timer: from -3 it takes three
    // ticks to reach zero and start the trial.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &SeatWindow::Timer1Timer);

    // The label's text is filled in by LMDExtSpinEdit1Change; members without ScaleLabel never
    // show it.
    ui_->LMDLabel15->setVisible(member.ScaleLabel);
    // Without a picture list the icons and the sensor panel pictures stay empty, and
    // PaintBox1Paint draws no template.
    if (const PictureList* pictures = services_.Base.Pictures) {
        ui_->Image2->setPixmap(pictures->pixmap(kPatientIcon));
        ui_->Image1->setPixmap(pictures->pixmap(kGradeIcon));
        ui_->Sensoren->SetPictures(pictures);
    }
    // The edit starts from the stored duration of this member's type; Escape in the edit restores
    // the same value.
    ui_->LMDEdit1->setText(QString::number(SeatDuration(St().ProgramSettings, member.Type)));

    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->LMDEdit1, &QLineEdit::textEdited, this, [this] { LMDEdit1Change(); });
    connect(ui_->LMDEdit1, &QLineEdit::editingFinished, this, [this] { LMDEdit1Exit(); });
    connect(ui_->LMDExtSpinEdit1, qOverload<int>(&QSpinBox::valueChanged), this, [this] { LMDExtSpinEdit1Change(); });
    connect(ui_->LMDCheckBox1, &QCheckBox::toggled, this, [this] { LMDCheckBox1Change(); });
    // The filter handles three things: key checks on the duration edit, click and hover on the
    // comparison label, and clicks on the patient picture.
    ui_->LMDEdit1->installEventFilter(this);
    ui_->LMDLabel14->installEventFilter(this);
    ui_->Image2->installEventFilter(this);
    // Sensor selection goes through Image8MouseDown, which ignores clicks while recording; the
    // settings callback opens the sensor settings for this member's location.
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Image8MouseDown(tag); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // After a resize the persistent image has to be rebuilt at the new size, so the whole plot is
    // repainted.
    ui_->PaintBox1->onResize = [this] { PaintBox1Paint(); };
}

SeatWindow::~SeatWindow() = default;

bool SeatWindow::Recording() const
{
    // Every recording check in this window (buttons, panel ticks, quadrant counting) goes through
    // the base services' state.
    return services_.Base.Recording();
}

int SeatWindow::ZoomValue() const
{
    return ui_->LMDExtSpinEdit1->value();
}

void SeatWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A language change re-runs Retranslate; other events keep the dialog's default handling.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
}

void SeatWindow::Retranslate()
{
    // retranslateUi resets the texts set in the designer, so the title and the start button's
    // text, which are set in code, must be set again afterwards.
    ui_->retranslateUi(this);
    setWindowTitle(Tr(member_.Caption));
    ui_->GlassButton1->setText(Recording() ? Tr("Stop") : Tr("Start"));
    ui_->Sensoren->Retranslate();
}

// --- Show and close --------------------------------------------------------------------

void SeatWindow::FormShow()
{
    AcquisitionState& st = St();
    closing_ = false;
    // Axes: a missing value gives the defaults, a short one overlays.
    if (services_.Base.Registry)
        st.SensorConfig
            = ReadSeatAxisConfig(*services_.Base.Registry, QLatin1String(member_.AxisValue), st.SensorConfig);
    // The first module of the kind is the active one.
    const std::vector<int> kind = ModulesOfKind(st, member_.Kind);
    // Only the first module of the member's kind is marked active, and with no such module all
    // four are inactive; Start and Stop talk to active modules only.
    for (int m = 0; m < 4; ++m)
        st.RadioDevices[static_cast<std::size_t>(m)].Active = !kind.empty() && m == kind.front();
    // Start buttons and the selection: the first sensor when a module is there.
    const int n = static_cast<int>(kind.size());
    // Both start buttons need a module and a valid duration, and the validity comes from the
    // edit's last check.
    ui_->GlassButton1->setEnabled(n > 0 && durationValid_);
    ui_->GlassButton2->setEnabled(n > 0 && durationValid_);
    // One active channel selects the first sensor; zero means nothing is selected.
    st.ActiveChannels = n >= 1 ? 1 : 0;
    // Zoom.
    if (member_.ZoomSetting) {
        const int zoom = ClampZoom(SeatZoom(st.ProgramSettings, member_.Type));
        // The blocker keeps setValue from firing LMDExtSpinEdit1Change, which runs once explicitly
        // at the end of FormShow.
        const QSignalBlocker block(ui_->LMDExtSpinEdit1);
        ui_->LMDExtSpinEdit1->setValue(zoom);
    }
    // Display: autostart off, icons unset, the battery watch and the values anew.
    st.AutostartArmed = false;
    st.BatteryIconState.fill(-1);
    lowBattery_ = LowBatteryGuard();
    if (member_.ResetLowBatteryAtShow)
        st.LowBatteryTicks = 0;
    ui_->LMDLabel7->setText(QStringLiteral("0"));
    ui_->LMDLabel8->setText(QStringLiteral("0"));
    ui_->LMDLabel9->setText(QStringLiteral("0"));
    ui_->LMDLabel16->setText(QStringLiteral("0"));
    ui_->VistaProBar1->setValue(0);
    // Every opening starts fresh: the coordination check closes the window
    // with its trial unsaved, and the launch has emptied the streams.
    ui_->GlassButton3->setEnabled(false);
    // A score of 1000 is capped to 999 and gives grade 0, so the window opens showing the first
    // rating text.
    ShowScore(1000);
    // Coordination countdown.
    if (member_.Countdown && st.CoordinationRunning) {
        // Three ticks of Timer1 bring the value from -3 to 0, and the trial starts at zero.
        st.CountdownValue = -3;
        ui_->LMDLabel16->setText(QStringLiteral("-3"));
        Timer1.start();
    }
    FormResize();
    // Run after FormResize, so that the zoom setting, the scale label and the repaint all use the
    // plot's final size.
    LMDExtSpinEdit1Change();
    AfterShow();
}


bool SeatWindow::FormCloseQuery()
{
    // Asking is switched off only for a countdown member during a coordination run; in that case
    // Stop closes the window itself after the trial.
    const bool ask = !(member_.Countdown && St().CoordinationRunning);
    return MeasurementCloseQuery(
        services_.Base, ui_->GlassButton3, ask, [this] { LMDButton3Click(); },
        Tr("Es wird gerade eine Messung durchgeführt."), Tr("Messung speichern?"));
}

void SeatWindow::FormClose()
{
    AcquisitionState& st = St();
    // A countdown left running would start a trial in the closed window.
    Timer1.stop();
    // Timer1Timer checks closing_, so a tick already queued at this point starts nothing.
    closing_ = true;
    if (services_.Base.Registry)
        WriteAxisConfig(*services_.Base.Registry, QLatin1String(member_.AxisValue), st.SensorConfig);
    // Resetting the type to 0 means a later ReplayStream in another window draws nothing for this
    // one's type.
    st.MeasurementType = 0;
}

// --- Layout ----------------------------------------------------------------------------

// The window's white ground. Painted here rather than by a style sheet on
// the dialog: a style sheet there would be resolved and cached for every
// control of the window, for each of the eight seat windows that live from
// the start.
void SeatWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

void SeatWindow::FormResize()
{
    // The groups form a column 250 pixels wide with 10-pixel margins at the right edge. For
    // example, a 1000×700 window gives left = 740, and the square plot gets side min(680, 720) =
    // 680.
    const int cw = width();
    const int ch = height();
    const int left = cw - 260;
    ui_->LMDSimplePanel7->setGeometry(left, 10, 250, 65);
    ui_->LMDGroupBox1->setGeometry(left, 85, 250, 120);
    ui_->LMDGroupBox2->setGeometry(left, 215, 250, 370);
    ui_->LMDGroupBox3->setGeometry(left, 595, 250, 75);
    ui_->Sensoren->move(left, 680);
    const int side = std::max(2, std::min(ch - 20, left - 20));
    // The time-course windows' strips take all the room left of the groups.
    const QRect plot
        = member_.TimeCourse ? QRect(10, 10, std::max(2, left - 20), std::max(2, ch - 20)) : QRect(10, 10, side, side);
    // Geometry is only set when it changes, because each resize runs onResize and with it a full
    // repaint.
    if (ui_->PaintBox1->geometry() != plot)
        ui_->PaintBox1->setGeometry(plot);
    // The height never falls below 548 or below the sensor panel's bottom plus 10; the panel sits
    // at y = 680.
    setMinimumHeight(std::max(548, ui_->Sensoren->y() + ui_->Sensoren->height() + 10));
}

void SeatWindow::ShowScore(int score)
{
    ui_->LMDLabel11->setText(QString::number(score));
    // Integer division maps scores to grades. For example, 1000 → 0, 500 → 499/200 = 2, 0 → 4 and
    // -200 → 1199/200 = 5. The clamp keeps the index within the six rating texts.
    const int grade = static_cast<int>((999 - std::min(score, 999)) / 200);
    const auto& texts = St().Labels.RatingTexts;
    ui_->LMDLabel12->setText(texts[static_cast<std::size_t>(std::clamp(grade, 0, 5))]);
}

// --- Inputs ----------------------------------------------------------------------------

bool SeatWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Key handling for the duration edit: Escape restores the stored value, editing and navigation
    // keys pass unchanged, and other characters pass only if DurationKeyPasses accepts them. A
    // rejected key is consumed.
    if (watched == ui_->LMDEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            LMDEdit1KeyPress(QChar(27));
            return true;
        }
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left
            || key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Home
            || key->key() == Qt::Key_End)
            return false;
        const QString text = key->text();
        if (!text.isEmpty() && !LMDEdit1KeyPress(text.front()))
            return true;
        return false;
    }
    // A release on the comparison label counts only while the label is enabled; SetInputsEnabled
    // disables it during recording.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui_->LMDLabel14 && ui_->LMDLabel14->isEnabled()) {
            LMDLabel14Click();
            return true;
        }
        if (watched == ui_->Image2) {
            Image2Click();
            return true;
        }
    }
    // The hover colours give the label the look of a link.
    if (watched == ui_->LMDLabel14 && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        ui_->LMDLabel14->setStyleSheet(
            event->type() == QEvent::Enter ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return QDialog::eventFilter(watched, event);
}

bool SeatWindow::LMDEdit1KeyPress(QChar key)
{
    // Escape restores the stored duration and marks it valid. The false result means the key
    // itself does not reach the edit.
    if (key.unicode() == 27) {
        ui_->LMDEdit1->setText(QString::number(SeatDuration(St().ProgramSettings, member_.Type)));
        durationValid_ = true;
        MarkChoiceValid(ui_->LMDEdit1, true);
        return false;
    }
    return DurationKeyPasses(key);
}

void SeatWindow::LMDEdit1Change()
{
    // Validity is checked on each edit. An invalid text disables both start buttons, and enabling
    // them again is left to FormShow and Timer2Proc, which both take durationValid_ into account.
    durationValid_ = ParseDuration(ui_->LMDEdit1->text()).has_value();
    MarkChoiceValid(ui_->LMDEdit1, durationValid_);
    if (!durationValid_) {
        ui_->GlassButton1->setEnabled(false);
        ui_->GlassButton2->setEnabled(false);
    }
}

bool SeatWindow::LMDEdit1Exit()
{
    const std::optional<std::int32_t> v = ParseDuration(ui_->LMDEdit1->text());
    durationValid_ = v.has_value();
    MarkChoiceValid(ui_->LMDEdit1, durationValid_);
    if (!v) {
        ui_->GlassButton1->setEnabled(false);
        ui_->GlassButton2->setEnabled(false);
        // Focus is only taken back while the window is visible, so that leaving the edit by
        // closing the window does not pull focus.
        if (isVisible())
            ui_->LMDEdit1->setFocus();
        return false;
    }
    // The stored duration is what TimerProc and TrialDisplay use, so a valid edit only takes
    // effect once the edit is left.
    SeatDuration(St().ProgramSettings, member_.Type) = *v;
    if (member_.TimeCourse)
        PaintBox1Paint(); // ticks, scale bar and replays follow the duration
    return true;
}

void SeatWindow::LMDExtSpinEdit1Change()
{
    const int zoom = ZoomValue();
    // Only members with ZoomSetting keep their zoom in the program settings; every member
    // repaints, because points scale with the zoom.
    if (member_.ZoomSetting)
        SeatZoom(St().ProgramSettings, member_.Type) = zoom;
    if (member_.ScaleLabel)
        ui_->LMDLabel15->setText(FormatDecimal(SeatScaleValue(member_, zoom), 2) + QStringLiteral(" g"));
    PaintBox1Paint();
}

void SeatWindow::LMDCheckBox1Change()
{
    PaintBox1Paint();
}

// --- Start and stop --------------------------------------------------------------------

void SeatWindow::Debounce()
{
    // The start button stays off until the debounce of this member's id ends, and
    // EnableStartButton turns it on again.
    ui_->GlassButton1->setEnabled(false);
    services_.Base.Debounce(member_.DebounceId);
}

void SeatWindow::EnableStartButton()
{
    ui_->GlassButton1->setEnabled(true);
}

void SeatWindow::LMDButton1Click()
{
    // The one button toggles: it stops a running recording and starts one otherwise.
    if (Recording())
        Stop();
    else
        Start();
}

void SeatWindow::LMDButton2Click()
{
    if (Recording())
        return;
    // While the flag is set, TimerProc neither ends the trial nor updates the display. PaintValues
    // clears the flag once a sample leaves the autostart circle.
    St().AutostartArmed = true;
    Start();
}

// The start button is left out because during a recording it serves as the Stop button.
void SeatWindow::SetInputsEnabled(bool enabled)
{
    ui_->GlassButton2->setEnabled(enabled);
    ui_->LMDRadioButton1->setEnabled(enabled);
    ui_->LMDRadioButton2->setEnabled(enabled);
    ui_->LMDEdit1->setEnabled(enabled);
    ui_->LMDExtSpinEdit1->setEnabled(enabled);
    ui_->LMDLabel14->setEnabled(enabled);
    ui_->LMDGroupBox1->setEnabled(enabled);
    ui_->LMDGroupBox3->setEnabled(enabled);
    ui_->Sensoren->setEnabled(enabled);
}

void SeatWindow::Start()
{
    AcquisitionState& st = St();
    BeforeStart();
    // The counter is set to 0 here and again by PaintValues at the first drawn sample, when
    // ResetHistory is cleared.
    st.SampleCounter = 0;
    st.LastPacketTick = TickCount();
    Debounce();
    ResetStatistik(st.pipeline);
    // The header records the edit's text; the trial end uses the stored
    // measuring time (the edit updates it when it is left).
    st.MeasureDuration = ParseDuration(ui_->LMDEdit1->text()).value_or(SeatDuration(st.ProgramSettings, member_.Type));
    ui_->GlassButton1->setText(Tr("Stop"));
    // Timer2 stops during recording, and Timer2Proc also returns while recording, so the sensor
    // panel does not change during a trial.
    if (services_.Base.Timer2)
        services_.Base.Timer2->stop();
    services_.Base.PauseFor(100);
    for (int m = 0; m < 4; ++m)
        if (st.RadioDevices[static_cast<std::size_t>(m)].Active && services_.Radio)
            services_.Radio->StartMeasurement(m);
    // Slot 0 holds the trial and slot 1 the comparison. Only the trial's slot is emptied here.
    st.DataStreams[0].clear();
    st.HeaderStreams[0].clear();
    const TrialHeader header = MakeTrialHeader(
        st.ActiveChannels, st.SensorConfig, st.MeasureDuration, ZoomValue(), st.ProgramSettings.SamplerateIndex);
    st.HeaderStreams[0].append(EncodeTrialHeader(header));
    // The replay range takes the zoom from the header, so the trial is drawn at the zoom it was
    // recorded with even if the spin edit changes later.
    st.RangeIndex[0] = header.Zoom;
    st.AcquireChannelMask[0] = st.ActiveChannels;
    st.SensorMap[0] = st.SensorConfig;
    st.ReplayFirstRecord = 0;
    StartStreams();
    // Time-course windows keep their quadrant counters; only the XY picture counts quadrants.
    if (!member_.TimeCourse)
        st.QuadrantCounters.fill(0);
    // With slot 0 empty, the repaint leaves only the background and any comparison.
    PaintBox1Paint();
    // Every channel's line restarts at its next sample instead of joining the previous trial's
    // last point.
    st.pipeline.ResetHistory.fill(true);
    ui_->GlassButton3->setEnabled(false);
    SetInputsEnabled(false);
    ui_->LMDCheckBox1->setEnabled(false);
    // Acquisition is switched on last, after the streams, header and picture are ready.
    services_.Base.AcquisitionOn();
}

void SeatWindow::Stop()
{
    AcquisitionState& st = St();
    // This is the base services' timer; the dialog's own countdown timer is stopped in Timer1Timer
    // and FormClose.
    if (services_.Base.Timer1)
        services_.Base.Timer1->stop();
    ui_->GlassButton1->setText(Tr("Start"));
    Debounce();
    for (int m = 0; m < 4; ++m)
        if (st.RadioDevices[static_cast<std::size_t>(m)].Active && services_.Radio)
            services_.Radio->StopMeasurement(m);
    // The trial-end figures are shown before the repaint and the button changes below.
    ShowTrialEnd();
    if (services_.Base.Timer2)
        SetTimerEnabled(*services_.Base.Timer2, true);
    // The repaint replays the whole trial from its first block, including earlier rounds of a
    // continuous recording that were kept.
    st.ReplayFirstRecord = 0;
    PaintBox1Paint();
    // Saving is possible only when the trial recorded something. The overlay box is enabled only
    // when a comparison is loaded.
    ui_->GlassButton3->setEnabled(st.DataStreams[0].size() > 0);
    SetInputsEnabled(true);
    ui_->LMDCheckBox1->setEnabled(st.DataStreams[1].size() > 0);
    st.AutostartArmed = false;
    AfterStop();
    // In a coordination run, the countdown window closes itself once its trial has ended.
    if (member_.Countdown && st.CoordinationRunning && isVisible())
        close();
}

void SeatWindow::ShowTrialEnd()
{
    AcquisitionState& st = St();
    // A continuous recording has no end of its own; a trial that recorded
    // nothing has no figures.
    if (!ui_->LMDRadioButton1->isChecked() || st.DataStreams[0].size() == 0)
        return;
    // A full trial and one that ended early alike: the figures of what was
    // recorded, so that the window shows what the evaluation and the
    // printed page of the saved trial show.
    TrialDisplay(RecordedTrialState());
    // One that ended before its time shows the seconds it recorded ("4,5").
    ShowEndedTrialTime(ui_->LMDLabel16, st);
}

PipelineState SeatWindow::RecordedTrialState()
{
    // The stored stream is replayed into a pipeline state of its own, so the figures are those of
    // the recorded data, not the live ones.
    return ReplayRecordedTrial(St());
}

// --- Per tick ----------------------------------------------------------------------------

void SeatWindow::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    // While autostart is armed, neither the trial end nor the display advances.
    if (st.AutostartArmed)
        return;
    const int rate = st.SampleRateHz[0];
    const std::int32_t duration = SeatDuration(st.ProgramSettings, member_.Type);
    // The product is formed in 64 bits. For example, 30 s at 100 Hz ends at 3000 samples.
    if (static_cast<std::int64_t>(st.SampleCounter) >= static_cast<std::int64_t>(duration) * rate) {
        if (ui_->LMDRadioButton1->isChecked()) {
            // The trial's end shows its figures itself.
            Stop();
            return;
        } else {
            // A continuous recording wraps: the replay skips the blocks of earlier rounds. Without
            // save_continous, the stream is dropped and replay starts at block 0.
            st.ReplayFirstRecord = static_cast<std::int32_t>(st.DataStreams[0].size() / kSampleBlockSize);
            if (!st.ProgramSettings.save_continous) {
                st.ReplayFirstRecord = 0;
                st.DataStreams[0].clear();
            }
            if (!st.ProgramSettings.statistics_continous)
                ResetStatistik(st.pipeline);
            PaintBox1Paint();
            // AfterWrap runs after the repaint, so the next live line starts from the current
            // value rather than from where the replay stopped.
            AfterWrap();
            st.SampleCounter = 0;
        }
    }
    // DisplayLatchStep decides from the counter and the rate at which ticks the figures refresh.
    if (DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, false))
        TrialDisplay(st.pipeline);
}

void SeatWindow::TrialDisplay(const PipelineState& pipeline)
{
    AcquisitionState& st = St();
    const int rate = st.SampleRateHz[0];
    const std::int32_t duration = SeatDuration(st.ProgramSettings, member_.Type);
    // The progress percentage is clamped to the bar's 0–100 range. The seconds label uses integer
    // division, so 450 samples at 100 Hz show 4.
    ui_->VistaProBar1->setValue(std::clamp(TrialProgressPercent(st.SampleCounter, duration, rate), 0, 100));
    ui_->LMDLabel16->setText(QString::number(rate > 0 ? st.SampleCounter / rate : 0));
    // The figures are those of the selected sensor; the mask keeps the index within the four
    // statistics.
    const TStat& stat = pipeline.Stats[static_cast<std::size_t>(SelectedSensor(st.ActiveChannels) & 3)];
    ShowScore(stat.Punkte.Punkte);
    ui_->LMDLabel7->setText(FormatDecimal(stat.Frequenz, 1));
    ui_->LMDLabel8->setText(FormatDecimal(stat.Amplitude, 1));
    ui_->LMDLabel9->setText(FormatDecimal(stat.Koordinationsfaktor, 1));
    // WindowDisplay is the subclass's own step; for the XY window it redraws the corner shares.
    WindowDisplay();
}

void SeatWindow::Timer2Proc(QObject*)
{
    // While the critical-battery box is open the ticks go on (the box runs
    // its own message loop), but they never stack a second box.
    if (batteryBoxOpen_ || Recording())
        return;
    AcquisitionState& st = St();
    // SeatSensorPanel works out, from the state and the battery guard, which modules get options
    // or go to sleep, the slot views, and whether the start buttons may be on.
    const SensorPanelStep step = SeatSensorPanel(st, member_, lowBattery_, durationValid_);
    if (services_.Radio)
        for (int m : step.OptionModules)
            services_.Radio->SetOptions(m, 0, 16, 3);
    ui_->GlassButton1->setEnabled(step.StartEnabled);
    ui_->GlassButton2->setEnabled(step.StartEnabled);
    std::array<SensorPanelSlotView, 4> views;
    for (std::size_t i = 0; i < 4; ++i) {
        const SeatSlotView& v = step.Views[i];
        views[i] = SensorPanelSlotView { v.Icon, v.IconState, v.Enabled, v.Hint, v.Selected };
    }
    ui_->Sensoren->Show(views);
    if (services_.Radio)
        for (int m : step.SleepModules)
            services_.Radio->SlaveGotoSleep(m, 0);
    if (step.ShowCriticalBattery) {
        // ShowError runs its own loop, during which further ticks arrive; the flag makes them
        // return before any of the steps above.
        batteryBoxOpen_ = true;
        ShowError(Tr("Versorgungsspannung kritisch, System wurde ausgeschaltet."));
        batteryBoxOpen_ = false;
    }
}

// --- Sensors, patient, countdown --------------------------------------------------------

void SeatWindow::Image8MouseDown(std::uint8_t tag, Qt::MouseButton button)
{
    // A right click opens the sensor settings even during recording. A left click selects only
    // while idle.
    if (button == Qt::RightButton) {
        LMDLabel3Click();
        return;
    }
    if (button != Qt::LeftButton || Recording())
        return;
    SelectSeatSensor(St(), member_, tag);
    // The panel shows the channel selection SelectSeatSensor has just stored.
    ui_->Sensoren->ShowSelection(St().ActiveChannels);
}

void SeatWindow::LMDLabel3Click()
{
    if (services_.Base.OpenSensorSettings)
        services_.Base.OpenSensorSettings(QLatin1String(member_.SensorLocation));
}

void SeatWindow::Image2Click()
{
    PickPatient(services_.Base, ui_->Patientname);
}

void SeatWindow::Timer1Timer()
{
    AcquisitionState& st = St();
    // Closing stops the countdown; a tick that still arrives finds the window
    // closed and starts nothing.
    if (closing_ || !isVisible()) {
        Timer1.stop();
        return;
    }
    ++st.CountdownValue;
    ui_->LMDLabel16->setText(QString::number(st.CountdownValue));
    // The trial starts only at the tick that reaches exactly zero, and only if the start button is
    // enabled.
    if (st.CountdownValue == 0 && ui_->GlassButton1->isEnabled()) {
        Timer1.stop();
        Start();
    }
}

void SeatWindow::SetPatientLabel(const QString& text)
{
    ui_->Patientname->setText(text);
}

void SeatWindow::DisableOverlayBox()
{
    // The blocker keeps the uncheck from causing a repaint; PrepareSeatLaunch has already cleared
    // the comparison stream.
    const QSignalBlocker block(ui_->LMDCheckBox1);
    ui_->LMDCheckBox1->setChecked(false);
    ui_->LMDCheckBox1->setEnabled(false);
}

// --- Save and comparison ------------------------------------------------------------------

void SeatWindow::LMDButton3Click()
{
    AcquisitionState& st = St();
    try {
        // Without a current patient, the patient dialog is opened first. If it still leaves none,
        // the save is dropped without a message.
        if (st.CurrentPatient == 0) {
            if (services_.Base.OeffnePatient)
                services_.Base.OeffnePatient();
            if (st.CurrentPatient == 0)
                return;
            if (services_.Base.Patientname)
                ui_->Patientname->setText(services_.Base.Patientname());
        }
        if (!services_.Base.Data) {
            ShowError(Tr("Die Messung konnte nicht gespeichert werden: keine Datenbank."));
            return;
        }
        // The row takes the current time and the stream and header of slot 0.
        const MeasurementRow row = TrialRow(QDateTime::currentDateTime());
        const RowWriteResult result = WriteMeasurementRowSafely(*services_.Base.Data, row, std::nullopt);
        // On failure the save button stays enabled, so the save can be retried.
        if (!result.Ok) {
            ShowError(result.Error);
            return;
        }
        if (services_.Base.AfterSave)
            services_.Base.AfterSave();
    } catch (const std::exception& e) {
        ShowError(Tr("Die Messung konnte nicht gespeichert werden: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Reached only after a successful write, so the same trial cannot be saved twice from the
    // button.
    ui_->GlassButton3->setEnabled(false);
}

MeasurementRow SeatWindow::TrialRow(const QDateTime& now)
{
    AcquisitionState& st = St();
    return SeatMeasurementRow(
        st.CurrentPatient, st.MeasurementType, st.DataStreams[0].data(), st.HeaderStreams[0].data(), now);
}

bool SeatWindow::LoadStored(const StoredMeasurementResult& stored, QString* error)
{
    // On failure, error holds the reason and the loaded comparison is left unchanged.
    const std::optional<Comparison> c = ComparisonFromStored(stored, error);
    if (!c)
        return false;
    ApplyComparison(St(), member_, *c);
    return true;
}

void SeatWindow::LMDLabel14Click()
{
    AcquisitionState& st = St();
    try {
        if (st.CurrentPatient == 0) {
            if (services_.Base.OeffnePatient)
                services_.Base.OeffnePatient();
            if (st.CurrentPatient == 0)
                return;
            if (services_.Base.Patientname)
                ui_->Patientname->setText(services_.Base.Patientname());
        }
        // Clearing the selection first means a picker that is cancelled leaves it at 0, and
        // nothing is loaded.
        st.SelectedMeasurement = 0;
        if (services_.PickMeasurement)
            services_.PickMeasurement();
        if (st.SelectedMeasurement <= 0 || !services_.Base.Data)
            return;
        Dataset& m = services_.Base.Data->Messungen;
        m.close();
        // The stored measurement is looked up by patient and counter, and an empty result ends the
        // load without a message.
        m.setSql(QStringLiteral("Select * from Messungen where Patient = :PATIENT and Counter = :COUNTER"));
        m.setParam(QStringLiteral("PATIENT"), st.CurrentPatient);
        m.setParam(QStringLiteral("COUNTER"), st.SelectedMeasurement);
        m.open();
        if (m.isEmpty())
            return;
        m.first();
        const StoredMeasurementResult stored = ReadCurrentMeasurement(m);
        QString error;
        if (!LoadStored(stored, &error)) {
            // The old comparison stays as it was.
            ShowError(Tr("Die Vergleichsmessung kann nicht geladen werden: %1").arg(error));
            return;
        }
        // The date is taken from the same row after the comparison has been applied.
        st.LoadedDate = ToDelphiDateTime(m.field(QStringLiteral("DATUM")).toDateTime());
    } catch (const std::exception& e) {
        ShowError(Tr("Die Vergleichsmessung kann nicht geladen werden: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    {
        // The box is checked under a blocker and the repaint below is called once, explicitly.
        const QSignalBlocker block(ui_->LMDCheckBox1);
        ui_->LMDCheckBox1->setChecked(true);
    }
    ui_->LMDCheckBox1->setEnabled(true);
    PaintBox1Paint();
}

// --- XY family -------------------------------------------------------------------------------

SeatXYWindow::SeatXYWindow(const SeatWindowMember& member, const SeatServices& services, QWidget* parent)
    : SeatWindow(member, services, parent)
{
}

QPoint SeatXYWindow::PointOf(int x, int y, int zoom, QSize size) const
{
    // With no size given, the plot's last pixel column and row are used. A plot 681 pixels wide
    // gives w = 680, so a zero offset lands on (340, 340).
    const SeatPlotWidget* plot = const_cast<SeatXYWindow*>(this)->ui().PaintBox1;
    const int w = size.isEmpty() ? plot->LastX() : size.width();
    const int h = size.isEmpty() ? plot->LastY() : size.height();
    const QPoint o = SeatOffsets(x, y, w, h, SeatScaleDivisor(Member(), zoom));
    return { o.x() + w / 2, o.y() + h / 2 };
}

void SeatXYWindow::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    // Samples whose block names no channel from 0 to 3 are ignored, and the counter does not
    // advance for them.
    if (ch < 0 || ch > 3)
        return;
    SeatPlotWidget* plot = ui().PaintBox1;
    const int w = plot->LastX();
    const int h = plot->LastY();
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    const QPoint o = SeatOffsets(v.X, v.Y, w, h, SeatScaleDivisor(Member(), ZoomValue()));
    const TSettings& s = st.ProgramSettings;
    // The circle test uses the offset from the centre and the autostart threshold. Once the trace
    // leaves the circle, drawing begins.
    if (st.AutostartArmed && LeavesAutostartCircle(o, w, h, s.autostart_schwelle))
        st.AutostartArmed = false;
    if (!st.AutostartArmed || s.autostart_show_samples) {
        const QPoint p(o.x() + w / 2, o.y() + h / 2);
        bool& reset = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
        // The first sample drawn after Start or a wrap starts the line from its own point or from
        // the centre, depending on the member. It also restarts the trial's sample count there.
        if (reset) {
            pen_ = Member().LineFromOwnPoint ? p : QPoint(w / 2, h / 2);
            st.SampleCounter = 0;
            reset = false;
        }
        QPainter painter(&plot->Image());
        painter.setPen(QPen(Qt::blue, 1));
        QRect dirty;
        // In Bézier mode the last four points are kept, and every third sample draws one cubic
        // piece through them; sample 0 draws nothing.
        if (s.Bezier) {
            auto& sp = st.SplinePoints;
            sp[0] = sp[1];
            sp[1] = sp[2];
            sp[2] = sp[3];
            sp[3] = p;
            if (st.SampleCounter > 0 && st.SampleCounter % 3 == 0) {
                QPainterPath path(sp[0]);
                path.cubicTo(sp[1], sp[2], sp[3]);
                painter.drawPath(path);
                dirty = path.boundingRect().toAlignedRect();
            }
        } else {
            painter.drawLine(pen_, p);
            dirty = QRect(pen_, p).normalized();
            pen_ = p;
        }
        // Only the area that changed, widened by 2 pixels for the pen, is repainted on screen.
        if (!dirty.isNull())
            plot->update(dirty.adjusted(-2, -2, 2, 2));
    }
    ++st.SampleCounter;
}

void SeatXYWindow::AfterWrap()
{
    AcquisitionState& st = St();
    // The pen moves to the current value, so the first line after the wrap's repaint continues
    // from it.
    const int ch = st.CurrentBlock.Channel() & 3;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    pen_ = PointOf(v.X, v.Y, ZoomValue());
}

void SeatXYWindow::DrawCorners(QPainter& p, const std::array<std::int32_t, 4>& counts)
{
    SeatPlotWidget* plot = ui().PaintBox1;
    const int w = plot->LastX();
    const int h = plot->LastY();
    // The four squares sit clockwise from the top left. Each percentage is centred in a 40×40 box
    // that is 20 pixels in from its corner.
    const std::array<QRect, 4> squares { QRect(QPoint(0, 0), QPoint(kCorner, kCorner)),
        QRect(QPoint(w - kCorner, 0), QPoint(w, kCorner)), QRect(QPoint(w - kCorner, h - kCorner), QPoint(w, h)),
        QRect(QPoint(0, h - kCorner), QPoint(kCorner, h)) };
    const std::array<QPoint, 4> centres { QPoint(20, 20), QPoint(w - 20, 20), QPoint(w - 20, h - 20),
        QPoint(20, h - 20) };
    const std::array<int, 4> shares = QuadrantShares(counts);
    // save and restore hand the caller's pen, brush and font back unchanged.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    QFont f = p.font();
    f.setPointSize(11);
    p.setFont(f);
    for (int i = 0; i < 4; ++i) {
        p.drawRect(squares[static_cast<std::size_t>(i)]);
        // The pen is black only for the text; it is cleared again, so the squares have no outline.
        p.setPen(Qt::black);
        const QPoint c = centres[static_cast<std::size_t>(i)];
        p.drawText(QRect(c.x() - 20, c.y() - 20, 40, 40), Qt::AlignCenter,
            QStringLiteral("%1%").arg(shares[static_cast<std::size_t>(i)]));
        p.setPen(Qt::NoPen);
    }
    p.restore();
}

void SeatXYWindow::WindowDisplay()
{
    // The pen position stays: the next sample's line goes on from the trace.
    QPainter p(&ui().PaintBox1->Image());
    // The corners are redrawn on the existing image; the trace and the pen position are untouched.
    DrawCorners(p, St().QuadrantCounters);
    ui().PaintBox1->update();
}

void SeatXYWindow::ReplayStream(QPainter& p, int slot, std::array<std::int32_t, 4>& counts, QSize plotSize)
{
    AcquisitionState& st = St();
    const bool idle = !Recording();
    // The trial replays at the zoom stored at Start, and the comparison at its loaded range.
    const int zoom = slot == 0 ? st.RangeIndex[0] : st.LoadedRangeIndex[0];
    TrialReplaySettings rs;
    rs.Pipeline = LivePipelineConfig(st);
    rs.Pipeline.SensorMap[0] = st.SensorMap[static_cast<std::size_t>(slot)];
    rs.ChannelMask = st.AcquireChannelMask[static_cast<std::size_t>(slot)];
    // A mask outside 1–15 is replaced by channel 0 alone.
    if (rs.ChannelMask == 0 || rs.ChannelMask > 15)
        rs.ChannelMask = 1; // a comparison without mask replays channel 0
    // The trial starts at the first block of the current round of a continuous recording; the
    // comparison always starts at its first block.
    rs.FirstBlock = slot == 0 ? st.ReplayFirstRecord : 0;
    rs.CountQuadrants = idle;
    // When the window's type is not the current measurement type, the replay still runs, but only
    // to count quadrants.
    const bool draw = st.MeasurementType == Member().Type;
    const bool bezier = st.ProgramSettings.Bezier;
    int counter = 0;
    QPoint pen;
    std::array<QPoint, 4> spline {};
    p.setPen(QPen(slot == 1 ? Qt::red : Qt::blue, 1));
    const TrialReplay r = ReplayTrial(
        QByteArrayView(st.DataStreams[static_cast<std::size_t>(slot)].data()), rs, [&](const ReplayedSample& s) {
            if (draw) {
                const QPoint pt = PointOf(s.Value.X, s.Value.Y, zoom, plotSize);
                // Each new line in the stream moves the pen without drawing and restarts the
                // Bézier count.
                if (s.NewLine) {
                    pen = pt;
                    counter = 0;
                }
                if (bezier) {
                    spline = { spline[1], spline[2], spline[3], pt };
                    if (counter > 0 && counter % 3 == 0) {
                        QPainterPath path(spline[0]);
                        path.cubicTo(spline[1], spline[2], spline[3]);
                        p.drawPath(path);
                    }
                } else {
                    p.drawLine(pen, pt);
                    pen = pt;
                }
            }
            ++counter;
        });
    // Counts from a replay replace the caller's only while idle; during a recording the live
    // counters are kept.
    if (idle)
        counts = r.QuadrantCounters;
}

void SeatXYWindow::PaintBox1Paint()
{
    SeatPlotWidget* plot = ui().PaintBox1;
    AcquisitionState& st = St();
    const int w = plot->LastX();
    const int h = plot->LastY();
    // The picture is built off-screen at the widget's full size, (LastX + 1)×(LastY + 1), and
    // swapped in at once.
    QImage back(w + 1, h + 1, QImage::Format_RGB32);
    back.fill(Qt::white);
    {
        QPainter p(&back);
        QFont f = p.font();
        f.setPointSize(9);
        p.setFont(f);
        // Corner squares and marks.
        p.setPen(QPen(QColor(192, 192, 192), 3));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(0, 0, kCorner, kCorner);
        p.setBrush(Qt::NoBrush);
        // Each mark is an L of two 6-pixel strokes at 37–43 pixels from its corner, just outside a
        // corner square.
        const auto mark = [&p](QPoint a, QPoint b, QPoint c) { p.drawPolyline(QPolygon({ a, b, c })); };
        mark({ 43, 37 }, { 43, 43 }, { 37, 43 });
        mark({ w - 43, 37 }, { w - 43, 43 }, { w - 37, 43 });
        mark({ w - 43, h - 37 }, { w - 43, h - 43 }, { w - 37, h - 43 });
        mark({ 43, h - 37 }, { 43, h - 43 }, { 37, h - 43 });
        const QPen shadow(palette().color(QPalette::Dark), 1);
        p.setPen(shadow);
        p.drawPolyline(QPolygon({ QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h), QPoint(0, 0) }));
        // Template.
        if (const PictureList* pictures = Services().Base.Pictures) {
            const QImage tpl = pictures->image(Member().TemplatePicture);
            const int x8 = w / 8;
            // The lateral band covers the middle fifth of the height: for h = 680 that is y 272 to
            // 408. The other template area runs from one eighth to seven eighths.
            const QRect area = Member().Template == TemplateArea::LateralBand
                ? QRect(QPoint(x8, 4 * (h / 10)), QPoint(7 * x8, 6 * (h / 10)))
                : QRect(QPoint(x8, h / 8), QPoint(7 * x8, 7 * (h / 8)));
            if (!tpl.isNull())
                p.drawImage(area, tpl);
        }
        // Axes.
        p.setPen(shadow);
        p.drawLine(w / 2, 0, w / 2, h);
        p.drawLine(0, h / 2, w, h / 2);
        p.drawText(QPoint(w / 2 + 5, 5 + p.fontMetrics().ascent()), QStringLiteral("y"));
        p.drawText(QPoint(5, h / 2 + 5 + p.fontMetrics().ascent()), QStringLiteral("x"));
        // Comparison, then the trial; both replay on pipeline states of their own.
        std::array<std::int32_t, 4> counts = st.QuadrantCounters;
        if (ui().LMDCheckBox1->isChecked())
            ReplayStream(p, 1, counts);
        ReplayStream(p, 0, counts);
        if (!Recording())
            st.QuadrantCounters = counts;
        DrawCorners(p, st.QuadrantCounters);
    }
    plot->Image() = back;
    plot->update();
    // During a recording the replay has moved nothing of the live trace; pen_ is set to the
    // current value so the next live line joins it.
    if (Recording()) {
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(st.CurrentBlock.Channel() & 3)];
        pen_ = PointOf(v.X, v.Y, ZoomValue());
    }
}

// --- Launch ---------------------------------------------------------------------------------

void PrepareSeatLaunch(SeatWindow& window, AcquisitionState& state, const QString& patientName)
{
    // The type decides which window's ReplayStream draws, and both stream slots are emptied, so no
    // earlier trial or comparison shows.
    state.MeasurementType = window.Member().Type;
    for (int s = 0; s < 2; ++s) {
        state.DataStreams[static_cast<std::size_t>(s)].clear();
        state.HeaderStreams[static_cast<std::size_t>(s)].clear();
    }
    state.QuadrantCounters.fill(0);
    window.SetPatientLabel(patientName);
    window.DisableOverlayBox();
}

int OpenSeatWindow(SeatWindow& window, AcquisitionState& state, const QString& patientName)
{
    PrepareSeatLaunch(window, state, patientName);
    // The dialog runs modally, and its result is returned to the caller.
    return window.exec();
}

} // namespace t6
