/*
 * Runs the XtYt measurement window. The constructor wires the widgets to their handlers, and
 * FormShow reads the stored axes and resets every display. Start/Stop toggles one recording
 * through the shared MeasurementServices and PlatformTrialRun. While a trial records, PaintValues
 * draws each sample into the strip plot, and TimerProc runs the trial clock: it ends a single
 * trial or rolls a continuous round, and refreshes the score whenever the display latch steps.
 * PaintBox1Paint rebuilds the whole picture from stream slot 0 (live) and slot 1 (comparison), and
 * Timer2Proc keeps Start and the sensor panel in step with the devices.
 */
#include "measure/platform/tform9.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

#include "core/acquisition/grades.h"
#include "core/settings/settings.h"
#include "measure/platform/multi_plot.h"
#include "measure/platform/sensor_panel.h"
#include "measure/platform/window_common.h"
#include "platform/common/messages.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "ui_tform9.h"
#include "platform/common/numbers.h"

namespace t6 {
namespace {
// Every text of this window is looked up under the one translation context "TForm9".
QString Tr(const char* text)
{
    return QCoreApplication::translate("TForm9", text);
}
} // namespace

TForm9::TForm9(const MeasurementServices& services, QWidget* parent)
    : MeasurementDialog(parent)
    , ui_(std::make_unique<Ui::TForm9>())
    , services_(services)
    , run_(*services.State)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Form9"));
    if (services_.Pictures) {
        ui_->Image2->setPixmap(services_.Pictures->pixmap(pic::PatientIcon));
        ui_->Image1->setPixmap(services_.Pictures->pixmap(pic::GradeIcon));
    }
    // The patient picture, the duration edit and the link label send their events through
    // eventFilter below; without these filters their clicks, focus loss and keys would reach no
    // handler.
    ui_->Image2->installEventFilter(this);
    ui_->LMDEdit1->installEventFilter(this);
    // Four digits cap the measuring time at 9999 seconds.
    ui_->LMDEdit1->setMaxLength(4);
    ui_->LMDLabel14->installEventFilter(this);
    ui_->Sensoren->SetPictures(services_.Pictures);
    // The panel reports a clicked sensor by its tag, and Image4MouseDown accepts only
    // single-sensor tags.
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Image4MouseDown(tag); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // Resizes before the window is shown are not painted; FormShow paints once the zoom and axes
    // are set.
    ui_->PaintBox1->onResize = [this] {
        if (isVisible())
            PaintBox1Paint();
    };
    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->LMDCheckBox1, &QCheckBox::toggled, this, [this] { LMDCheckBox1Change(); });
    connect(ui_->LMDEdit1, &QLineEdit::textEdited, this, [this] { LMDEdit1Change(); });
    connect(ui_->LMDExtSpinEdit1, &QSpinBox::valueChanged, this, [this] { LMDExtSpinEdit1Change(); });
    // FormCreate: the duration edit takes the stored measuring time.
    ui_->LMDEdit1->setText(QString::number(Settings().messdauer));
}

TForm9::~TForm9() = default;

PlotCanvas& TForm9::Plot()
{
    return ui_->PaintBox1->Canvas();
}

TStavlinXtYtSettings& TForm9::Settings()
{
    return services_.State->ProgramSettings.StavlinXtYtSettings;
}

// Clamped whatever the spin edit allows, so a value of 0 gives level 1 and 12 gives 10.
int TForm9::ZoomLevel() const
{
    return std::clamp(ui_->LMDExtSpinEdit1->value(), 1, 10);
}

bool TForm9::Recording() const
{
    return services_.Recording();
}

// Both branches give at least 1, so a stored measuring time of 0 is used as 1 second.
int TForm9::Duration() const
{
    // While a trial records, the time of its start; else the stored one.
    if (Recording())
        return std::max(services_.State->MeasureDuration, 1);
    return std::max(services_.State->ProgramSettings.StavlinXtYtSettings.messdauer, 1);
}

// --- Opening and closing -------------------------------------------------------

void TForm9::PrepareLaunch(const QString& patientName)
{
    // A fresh launch has no comparison loaded, so the overlay box starts unchecked and disabled
    // until LMDLabel14Click loads one.
    ui_->Patientname->setText(patientName);
    ui_->LMDCheckBox1->setChecked(false);
    ui_->LMDCheckBox1->setEnabled(false);
}

// exec blocks until the dialog closes and returns its result code.
int OpenXtYt(TForm9& window, const QString& patientName)
{
    window.PrepareLaunch(patientName);
    return window.exec();
}

void TForm9::FormShow()
{
    AcquisitionState& st = St();
    // Without a registry, the axis configuration already in the state is kept.
    if (services_.Registry)
        st.SensorConfig = ReadAxisConfig(*services_.Registry, XtYtAxisConfigValue(), DefaultWindowAxes());
    const int sensors = st.RadioSensorCount + st.WiredSensorCount;
    const bool devices = st.DEVOnline && sensors > 0;
    ui_->GlassButton1->setEnabled(devices);
    ui_->GlassButton2->setEnabled(devices);
    // Any sensor present selects the first one (mask 1), the same mask Image4MouseDown sets for
    // tag 1.
    if (sensors > 0)
        st.ActiveChannels = 1;
    {
        // Signals are blocked so that setting the stored zoom does not run LMDExtSpinEdit1Change
        // early; the explicit call at the end writes the zoom back and paints once.
        const QSignalBlocker block(ui_->LMDExtSpinEdit1);
        ui_->LMDExtSpinEdit1->setValue(std::clamp(Settings().zoom, 1, 10));
    }
    run_.Open();
    // Every opening starts fresh: the launch emptied the streams.
    ui_->GlassButton3->setEnabled(false);
    ui_->VistaProBar1->setValue(0);
    ui_->LMDLabel16->setText(QStringLiteral("0"));
    // A name from the services, when given, replaces the one PrepareLaunch set.
    if (services_.Patientname)
        ui_->Patientname->setText(services_.Patientname());
    for (QLabel* l : { ui_->LMDLabel7, ui_->LMDLabel8, ui_->LMDLabel9 })
        l->setText(QStringLiteral("0"));
    // The score shows 1000 with the grade word of grade 0 until the first statistics arrive.
    ui_->LMDLabel11->setText(QStringLiteral("1000"));
    ui_->LMDLabel12->setText(GradeWord(0));
    // The row is laid out again because the score text changed width.
    LayoutScoreRow();
    services_.PrepareStation();
    ui_->Sensoren->Show(RefreshSensorPanel(st));
    FormResize();
    LMDExtSpinEdit1Change();
}


bool TForm9::FormCloseQuery()
{
    // The answer comes from MeasurementCloseQuery, given this window's Save button, its Save
    // handler and the two prompts.
    return MeasurementCloseQuery(
        services_, ui_->GlassButton3, true, [this] { LMDButton3Click(); },
        Tr("Es wird gerade eine Messung durchgeführt."), Tr("Messung speichern?"));
}

// Stores the axis configuration under this window's own value and clears the measurement type, so
// after closing, the state no longer names this kind.
void TForm9::FormClose()
{
    AcquisitionState& st = St();
    if (services_.Registry)
        WriteAxisConfig(*services_.Registry, XtYtAxisConfigValue(), st.SensorConfig);
    st.MeasurementType = 0;
}

void TForm9::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi can put back the designed label text, so the chosen patient name is kept
        // and restored.
        const QString patient = ui_->Patientname->text();
        ui_->retranslateUi(this);
        ui_->Patientname->setText(patient);
        // The Start/Stop caption follows the recording state, not the designed text.
        ui_->GlassButton1->setText(Recording() ? QStringLiteral("Stop") : Tr("Start"));
        ui_->Sensoren->Retranslate();
        // The grade word is rebuilt in the new language from the score on screen.
        ui_->LMDLabel12->setText(GradeWordForScore(ui_->LMDLabel11->text().toInt()));
        // Also rewrites the zoom label, stores the zoom and repaints.
        LMDExtSpinEdit1Change();
    }
    QDialog::changeEvent(event);
}

// --- Layout ---------------------------------------------------------------------

void TForm9::FormResize()
{
    // A 250 px column of panels sits 10 px from the right edge, and the plot fills the rest. With
    // a 1000 px wide window the column starts at x 740 and the plot is 720 px wide; plot sizes
    // never drop below 2.
    const int cw = width();
    const int ch = height();
    const int left = cw - 260;
    ui_->LMDSimplePanel7->setGeometry(left, 10, 250, 65);
    ui_->LMDGroupBox1->setGeometry(left, 85, 250, 120);
    ui_->LMDGroupBox2->setGeometry(left, 215, 250, 370);
    ui_->LMDGroupBox3->setGeometry(left, 595, 250, 75);
    ui_->Sensoren->setGeometry(left, 680, 250, 92);
    ui_->PaintBox1->setGeometry(10, 10, std::max(left - 20, 2), std::max(ch - 20, 2));
}

void TForm9::LayoutScoreRow()
{
    // Score 3 px right of "Punkte:", the grade picture 5 px right of the
    // score, the grade word 5 px right of the picture.
    QLabel* title = ui_->LMDLabel10;
    QLabel* score = ui_->LMDLabel11;
    const int y = title->y();
    // Example: with "Punkte:" at x 10 and 50 px wide, the score starts at x 63; a 30 px score text
    // gives width 32, so the picture starts at x 100.
    const int x1 = title->x() + title->fontMetrics().horizontalAdvance(title->text()) + 3;
    const int w1 = score->fontMetrics().horizontalAdvance(score->text()) + 2;
    score->setGeometry(x1, y, w1, title->height());
    ui_->Image1->move(x1 + w1 + 5, y + title->height() / 2 - ui_->Image1->height() / 2);
    const int x3 = ui_->Image1->x() + ui_->Image1->width() + 5;
    ui_->LMDLabel12->setGeometry(x3, y, std::max(ui_->LMDGroupBox2->width() - x3 - 2, 10), title->height());
}

// --- Edits --------------------------------------------------------------------------

void TForm9::LMDEdit1Change()
{
    // Start and Autostart both follow the validity of the text.
    SecondsEditChanged(ui_->LMDEdit1, { ui_->GlassButton1, ui_->GlassButton2 });
}

// While the text is invalid nothing is stored or painted. A valid time goes into messdauer, and
// because Duration reads messdauer when idle, the repaint shows the strips at the new length.
bool TForm9::LMDEdit1Exit()
{
    if (!SecondsEditLeft(ui_->LMDEdit1, Settings().messdauer))
        return false;
    PaintBox1Paint();
    return true;
}

// The label shows the g range of level z from ZoomScalePlatform with two decimals; the level is
// stored as the window's zoom before the repaint.
void TForm9::LMDExtSpinEdit1Change()
{
    const int z = ZoomLevel();
    ui_->LMDLabel15->setText(
        FormatDecimal(ZoomScalePlatform[static_cast<std::size_t>(z)], 2) + QStringLiteral(" g"));
    Settings().zoom = z;
    PaintBox1Paint();
}

bool TForm9::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the patient picture opens the patient choice and is consumed.
    if (watched == ui_->Image2 && event->type() == QEvent::MouseButtonPress) {
        Image2Click();
        return true;
    }
    // The link reacts only while enabled, and SetIdleControlsEnabled disables it during a
    // recording.
    if (watched == ui_->LMDLabel14)
        return LinkLabelEvent(ui_->LMDLabel14, event, ui_->LMDLabel14->isEnabled(), [this] { LMDLabel14Click(); });
    if (watched == ui_->LMDEdit1) {
        // A key that SecondsEditKey handles is consumed, so the edit itself never sees it.
        if (event->type() == QEvent::FocusOut)
            LMDEdit1Exit();
        else if (event->type() == QEvent::KeyPress
            && SecondsEditKey(
                ui_->LMDEdit1, static_cast<QKeyEvent*>(event), Settings().messdauer, [this] { LMDEdit1Exit(); }))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Start, Stop, Save ------------------------------------------------------------

void TForm9::EnableStartButton()
{
    // Only Start comes back here; Timer2Proc later sets Start and Autostart from the devices and
    // the time text.
    ui_->GlassButton1->setEnabled(true);
}

void TForm9::LMDButton2Click()
{
    // The request is set before the shared Start/Stop path, and StartNow clears it whether or not
    // the start succeeds.
    run_.AutostartRequested = true;
    LMDButton1Click();
}

void TForm9::LMDButton1Click()
{
    // Recording() decides the direction, so the button and any StartStop caller toggle the same
    // way.
    if (Recording())
        StopNow();
    else
        StartNow();
}

void TForm9::SetIdleControlsEnabled(bool enabled)
{
    // Every control that could change the trial's setup is locked while recording; Start/Stop
    // itself is handled by the callers.
    for (QWidget* w :
        std::initializer_list<QWidget*> { ui_->GlassButton2, ui_->LMDRadioButton1, ui_->LMDRadioButton2, ui_->LMDEdit1,
            ui_->LMDExtSpinEdit1, ui_->LMDLabel14, ui_->LMDGroupBox1, ui_->LMDGroupBox3, ui_->Sensoren })
        w->setEnabled(enabled);
}

void TForm9::StartNow()
{
    int duration = 0;
    if (!ParseWholeSeconds(ui_->LMDEdit1->text(), &duration)) {
        // A measuring time of 0 or no number never starts a trial.
        MarkChoiceValid(ui_->LMDEdit1, false);
        // A refused autostart must not stay pending for a later Start.
        run_.AutostartRequested = false;
        return;
    }
    // Start is disabled at once and a debounce under this window's id is requested before the
    // station starts.
    ui_->GlassButton1->setEnabled(false);
    services_.Debounce(kXtYtDebounceId);
    // The run takes the parsed time and the zoom at the moment of starting.
    run_.StartTrial(duration, ZoomLevel());
    // Cleared only after StartTrial, so the request counts for this start alone.
    run_.AutostartRequested = false;
    ui_->GlassButton1->setText(QStringLiteral("Stop"));
    services_.StartStation();
    ui_->VistaProBar1->setValue(0);
    ui_->LMDLabel16->setText(QStringLiteral("0"));
    ui_->GlassButton3->setEnabled(false);
    ui_->LMDCheckBox1->setEnabled(false);
    SetIdleControlsEnabled(false);
    services_.AcquisitionOn();
    PaintBox1Paint();
}

void TForm9::StopNow()
{
    AcquisitionState& st = St();
    ui_->GlassButton1->setText(Tr("Start"));
    // Start stays disabled here until EnableStartButton or Timer2Proc enables it again.
    ui_->GlassButton1->setEnabled(false);
    services_.Debounce(kXtYtDebounceId);
    services_.StopStation();
    // In single-trial mode the label shows the time actually recorded.
    if (ui_->LMDRadioButton1->isChecked())
        ShowEndedTrialTime(ui_->LMDLabel16, st);
    run_.Recording = false;
    // Replay starts again at the first block, so the redraw shows the whole trial.
    st.ReplayFirstRecord = 0;
    st.AutostartArmed = false;
    PaintBox1Paint();
    // Save is offered only when slot 0 holds data, and the comparison box only when slot 1 holds a
    // loaded measurement.
    ui_->GlassButton3->setEnabled(st.DataStreams[0].size() > 0);
    SetIdleControlsEnabled(true);
    ui_->LMDCheckBox1->setEnabled(st.DataStreams[1].size() > 0);
    ui_->VistaProBar1->setValue(0);
}

void TForm9::LMDButton3Click()
{
    const AcquisitionState& st = St();
    // Slot 0's data and header become the two blobs of one entry. Save is disabled only after a
    // successful save, so a failed one can be repeated.
    const TrialBlobs blobs { EncodeDatenBlob({ st.DataStreams[0].data() }),
        EncodeHeaderBlob({ st.HeaderStreams[0].data() }) };
    if (SaveEntriesRow(services_, ui_->Patientname, TypeStavolinXtYt, blobs))
        ui_->GlassButton3->setEnabled(false);
}

// --- Comparison -------------------------------------------------------------------

void TForm9::LMDLabel14Click()
{
    // Nothing changes when no measurement is chosen or when LoadComparison returns 0 for slot 1.
    const std::optional<StoredMeasurement> m = ChooseComparison(services_, ui_->Patientname, TypeStavolinXtYt);
    if (!m)
        return;
    if (LoadComparison(St(), *m, 1, 1) == 0)
        return;
    ui_->LMDCheckBox1->setEnabled(true);
    // The toggle is blocked so LMDCheckBox1Change does not paint a second time; the explicit paint
    // follows.
    const QSignalBlocker block(ui_->LMDCheckBox1);
    ui_->LMDCheckBox1->setChecked(true);
    PaintBox1Paint();
}

void TForm9::LMDCheckBox1Change()
{
    PaintBox1Paint();
}

// --- Drawing ------------------------------------------------------------------------

void TForm9::PaintBox1Paint()
{
    const AcquisitionState& st = St();
    PlotFrame f;
    f.View = PlotView::Strips;
    f.ZoomLevel = ZoomLevel();
    if (services_.Pictures)
        f.Background = services_.Pictures->image(pic::TimeBand);
    f.Bezier = st.ProgramSettings.Bezier;
    f.DurationSec = Duration();
    f.RateHz = st.SampleRateHz[0];
    f.QuadrantShares = false;
    // Both replays run on pipeline states of their own: a redraw while a
    // trial records leaves its time, smoothing and statistics alone.
    PlotReplay live = SlotReplay(st, 0, false);
    // The live replay begins at ReplayFirstRecord, which StopNow resets to 0.
    live.Settings.FirstBlock = st.ReplayFirstRecord;
    // A recorded range index of 1 or more replaces the spin edit's zoom for the live curve.
    if (st.RangeIndex[0] >= 1)
        live.ZoomLevel = st.RangeIndex[0];
    PlotReplay comparison = SlotReplay(st, 1, false);
    comparison.Pen = QColor(Qt::red);
    // The comparison uses its loaded range, clamped to 1..10, and slot 1's own sample rate.
    comparison.ZoomLevel = std::clamp(st.LoadedRangeIndex[0], 1, 10);
    comparison.RateHz = st.SampleRateHz[1];
    // The red curve is drawn only when the box is checked and slot 1 has data; unchecking hides it
    // without unloading it.
    const bool overlay = ui_->LMDCheckBox1->isChecked() && st.DataStreams[1].size() > 0;
    Plot().Redraw(f, live, nullptr, overlay ? &comparison : nullptr);
    if (Recording()) {
        // The live line goes on from the current value (a new continuous
        // round shows no earlier sample).
        const int c = SelectedChannel(st.AcquireChannelMask[0]);
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(c)];
        Plot().MovePen(v.X, v.Y);
    }
    ui_->PaintBox1->update();
}

// --- Per sample, per tick, per second ---------------------------------------------

void TForm9::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    // Only channels 0..3 can index CurrentValues; a block of any other channel is ignored.
    if (ch < 0 || ch > 3)
        return;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    PlotCanvas& canvas = Plot();
    const PlotGeometry& g = canvas.Geometry();
    const TSettings& s = st.ProgramSettings;
    bool crossed = false;
    // While autostart waits, each sample is tested against the threshold, and the first one beyond
    // it ends the wait.
    if (st.AutostartArmed) {
        const QPoint off = SampleOffsets(v.X, v.Y, canvas.W(), canvas.H(), g.ScaleG, PlotView::Strips);
        if (BeyondAutostartThreshold(off, canvas.H(), canvas.H(), s.autostart_schwelle)) {
            st.AutostartArmed = false;
            crossed = true;
        }
    }
    // Waiting samples are neither drawn nor counted unless the settings show them.
    if (st.AutostartArmed && !s.autostart_show_samples)
        return;
    bool newLine = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
    if (crossed && s.autostart_show_samples) {
        // The waiting samples leave the picture; the trial starts at the left.
        PaintBox1Paint();
        newLine = true;
    }
    // A new line restarts the trial's sample count at 0, so the trial time counts from this
    // sample; the pipeline's reset flag is consumed here.
    if (newLine) {
        st.SampleCounter = 0;
        st.pipeline.ResetHistory[static_cast<std::size_t>(ch)] = false;
    }
    // Only the rectangle returned by LiveSample is repainted, and the counter advances once per
    // drawn sample.
    ui_->PaintBox1->update(canvas.LiveSample(v.X, v.Y, newLine, st.SampleCounter));
    ++st.SampleCounter;
}

void TForm9::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    // No time runs while autostart still waits.
    if (st.AutostartArmed)
        return;
    const int duration = Duration();
    const int rate = std::max<int>(st.SampleRateHz[0], 1);
    // In single-trial mode a full trial shows its seconds and stops through LMDButton1Click, which
    // takes the Stop branch while recording.
    if (run_.TrialFull(duration)) {
        if (ui_->LMDRadioButton1->isChecked()) {
            // The trial's end shows its full time.
            ui_->LMDLabel16->setText(QString::number(st.SampleCounter / rate));
            LMDButton1Click();
            return;
        }
        // Otherwise a new continuous round begins, saving and computing statistics as the settings
        // say, and the picture is rebuilt.
        run_.ContinuousRound(st.ProgramSettings.save_continous, st.ProgramSettings.statistics_continous);
        PaintBox1Paint();
    }
    // The progress, time and score displays change only when DisplayLatchStep lets the display
    // step.
    if (!DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, false))
        return;
    ui_->VistaProBar1->setValue(std::clamp(TrialProgressPercent(st.SampleCounter, duration, rate), 0, 100));
    // Seconds are whole samples over the rate: 1250 samples at 100 Hz show 12.
    ui_->LMDLabel16->setText(QString::number(st.SampleCounter / rate));
    // The statistics come from the channel selected in ActiveChannels.
    const TStat& stat = st.pipeline.Stats[static_cast<std::size_t>(SelectedChannel(st.ActiveChannels))];
    const int points = stat.Punkte.Punkte;
    ui_->LMDLabel11->setText(QString::number(points));
    ui_->LMDLabel12->setText(GradeWordForScore(points));
    LayoutScoreRow();
    ui_->LMDLabel7->setText(FormatDecimal(stat.Frequenz, 1));
    ui_->LMDLabel8->setText(FormatDecimal(stat.Amplitude, 1));
    ui_->LMDLabel9->setText(FormatDecimal(stat.Koordinationsfaktor, 1));
}

void TForm9::Timer2Proc(QObject*)
{
    AcquisitionState& st = St();
    // Start and Autostart need the station online, at least one radio or wired sensor and a valid
    // measuring time; checking on every call lets the buttons follow devices that come and go.
    const bool devices = st.DEVOnline && st.RadioSensorCount + st.WiredSensorCount > 0;
    const bool valid = ParseWholeSeconds(ui_->LMDEdit1->text());
    ui_->GlassButton1->setEnabled(devices && valid);
    ui_->GlassButton2->setEnabled(devices && valid);
    ui_->Sensoren->Show(RefreshSensorPanel(st));
}

// --- Patient and sensors ------------------------------------------------------------

void TForm9::Image2Click()
{
    PickPatient(services_, ui_->Patientname);
}

void TForm9::Image4MouseDown(std::uint8_t tag)
{
    // Only a single-sensor mask (1, 2, 4 or 8) is accepted, so a click selects exactly one sensor;
    // other tags are ignored.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return;
    St().ActiveChannels = tag;
    ui_->Sensoren->ShowSelection(tag);
}

void TForm9::LMDLabel3Click()
{
    // The sensor place list is preferred, and the settings dialog for "STAVOLIN" opens only when
    // no list opener is given.
    if (services_.OpenSensorPlaces)
        services_.OpenSensorPlaces({ QStringLiteral("STAVOLIN") });
    else if (services_.OpenSensorSettings)
        services_.OpenSensorSettings(QStringLiteral("STAVOLIN"));
}

} // namespace t6
