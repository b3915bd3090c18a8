/*
 * Runs a modal Qt dialog that records platform trials from the connected sensors in one of three
 * modes (mode box index 0 to 2, including a series of 2 to kMaxTrials trials with pauses and a
 * continuous mode). It draws live samples on a plot canvas and one thumbnail per series trial, and
 * saves the kept trials as one measurement row. The button handlers call run_ (BeginRun,
 * StartTrial, StopTrial, Repeat, Discard) and then set the controls from the outcome it reports.
 * PaintValues, TimerProc and Timer2Proc feed the display from the shared AcquisitionState in
 * services_.State. The constructor copies stored settings into the controls, FormShow must run
 * before each use, and loading_ keeps the change handlers quiet while code sets combo boxes.
 * PrepareXYLaunch resets the streams and patient before exec.
 */
#include "measure/platform/tform5.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/multi_plot.h"
#include "measure/platform/sensor_panel.h"
#include "core/records/trial_replay.h"
#include "measure/platform/window_common.h"
#include "platform/common/messages.h"
#include "platform/common/rounding.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "ui_tform5.h"
#include "platform/common/numbers.h"

namespace t6 {
namespace {

// Index into the picture list for the image in Image2; clicking that image opens the patient
// picker.
constexpr int kPatientPicture = 17;
// Thumbnails are fixed at 100 by 100 pixels, and BuildPreview draws at the widget's own width and
// height.
constexpr int kPreviewSize = 100;

// Replaces the bar's whole style sheet with one chunk colour. Red marks a pause
// (RestartPauseDisplay) and lime marks a recording trial (StartTrialNow).
void SetBarColour(QProgressBar* bar, const char* colour)
{
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(QLatin1String(colour)));
}

// A whole number of seconds, at least 1 ("0", "00" and empty are refused).
bool ParseSeconds(const QString& text, int* value) { return ParseWholeSeconds(text, value); }

// For example, Percent(57) gives "57%".
QString Percent(int value) { return QStringLiteral("%1%").arg(value); }

}  // namespace

// Builds the tabs, thumbnails, pain buttons, event filters and signal links, then loads the stored
// settings into the controls. layoutReady_ is false at the end, so resize handlers place nothing
// until FormShow has laid the window out.
TForm5::TForm5(const MeasurementServices& services, QWidget* parent)
    : MeasurementDialog(parent), ui_(std::make_unique<Ui::TForm5>()), services_(services), run_(*services.State)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Form5"));
    // Tab order matters: index 0 is the target view and index 1 the strips view, because
    // PlacePlot, FrameFor and ReplayFor test currentIndex against these numbers.
    ui_->TabControl1->addTab(QCoreApplication::translate("TForm5", "Zielgrafik"));
    ui_->TabControl1->addTab(QCoreApplication::translate("TForm5", "Zeitgrafik"));

    auto* previewLayout = new QVBoxLayout(ui_->ScrollBox2Contents);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    // Thumbnails carry tags 1..kMaxTrials and are stored at k-1, so previews_[k-1] is trial k
    // everywhere. A click passes that tag to Vorschau1Click.
    for (int k = 1; k <= kMaxTrials; ++k) {
        auto* p = new PreviewWidget(k, ui_->ScrollBox2Contents);
        p->setFixedSize(kPreviewSize, kPreviewSize);
        p->onClick = [this](int tag) { Vorschau1Click(tag); };
        previewLayout->addWidget(p);
        previews_[static_cast<std::size_t>(k - 1)] = p;
    }
    // The stretch keeps the thumbnails at the top when fewer than kMaxTrials are visible.
    previewLayout->addStretch();

    // The eleven buttons map in this order to pain tags 0..10: LMDRadioButton13 is 0,
    // LMDRadioButton3 is 1, and so on up to LMDRadioButton12, which is 10.
    const std::array<QRadioButton*, 11> pain{ui_->LMDRadioButton13, ui_->LMDRadioButton3, ui_->LMDRadioButton4,
                                             ui_->LMDRadioButton5,  ui_->LMDRadioButton6, ui_->LMDRadioButton7,
                                             ui_->LMDRadioButton8,  ui_->LMDRadioButton9, ui_->LMDRadioButton10,
                                             ui_->LMDRadioButton11, ui_->LMDRadioButton12};
    pain_ = pain;
    for (int tag = 0; tag <= 10; ++tag)
        connect(pain_[static_cast<std::size_t>(tag)], &QRadioButton::clicked, this,
                [this, tag] { LMDRadioButton13Click(tag); });

    if (services_.Pictures)
        ui_->Image2->setPixmap(services_.Pictures->pixmap(kPatientPicture));
    // eventFilter handles clicks on Image2, focus and key events of both edits, and resizes of
    // Panel12.
    ui_->Image2->installEventFilter(this);
    ui_->LMDEdit1->installEventFilter(this);
    ui_->LMDEdit2->installEventFilter(this);
    // At most four digits can be typed, so an edit holds at most 9999 seconds.
    ui_->LMDEdit1->setMaxLength(4);
    ui_->LMDEdit2->setMaxLength(4);
    ui_->Panel12->installEventFilter(this);

    ui_->Sensoren->SetPictures(services_.Pictures);
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Image8MouseDown(tag); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // A resize redraws only while the window is visible, so nothing is drawn before the first
    // FormShow.
    ui_->PaintBox1->onResize = [this] {
        if (isVisible())
            PaintBox1Paint();
    };

    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { GlassButton1Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton4, &QPushButton::clicked, this, [this] { GlassButton4Click(); });
    connect(ui_->GlassButton5, &QPushButton::clicked, this, [this] { GlassButton5Click(); });
    connect(ui_->GlassButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    // activated fires only on a user's pick, so filling the device list in code does not run the
    // device handler. The other boxes use currentIndexChanged and therefore guard on loading_
    // themselves.
    connect(ui_->LMDComboBoxExt1, &QComboBox::activated, this, [this] { LMDComboBoxExt1Change(); });
    connect(ui_->LMDComboBoxExt2, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt2Change(); });
    connect(ui_->LMDComboBoxExt3, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt3Change(); });
    connect(ui_->LMDComboBoxExt4, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt4Change(); });
    connect(ui_->LMDComboBoxExt5, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt5Change(); });
    // textEdited fires only for typing, not for the setText calls below.
    connect(ui_->LMDEdit1, &QLineEdit::textEdited, this, [this] { LMDEdit1Change(); });
    connect(ui_->LMDEdit2, &QLineEdit::textEdited, this, [this] { LMDEdit2Change(); });
    connect(ui_->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    // A one-second tick drives the start countdown in Timer1Timer.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // FormCreate: the controls take the stored settings.
    const TStavlinXYSettings& s = Settings();
    ui_->LMDEdit1->setText(QString::number(s.messdauer));
    ui_->LMDEdit2->setText(QString::number(s.pausenzeit));
    // The trial count maps to index count minus 2. A stored 5 becomes index 3. The clamp turns
    // stored counts below 2 into 2 trials and counts above kMaxTrials into kMaxTrials.
    ui_->LMDComboBoxExt5->setCurrentIndex(std::clamp(s.versuche - 2, 0, kMaxTrials - 2));
    // -1 leaves the latch box without a selection, which DeviceNeedsLatch treats as no latch
    // chosen.
    ui_->LMDComboBoxExt2->setCurrentIndex(std::clamp(s.Riegel, -1, 2));
    layoutReady_ = false;
}

TForm5::~TForm5() = default;

PlotCanvas& TForm5::Plot() { return ui_->PaintBox1->Canvas(); }

TStavlinXYSettings& TForm5::Settings() { return services_.State->ProgramSettings.StavlinXYSettings; }

// An unselected zoom box (index -1) counts as class 0.
int TForm5::ZoomClass() const { return std::clamp(ui_->LMDComboBoxExt4->currentIndex(), 0, 2); }

// Returns the typed seconds when they parse. Otherwise it returns the stored messdauer, raised to
// at least 1. For example, typed "0" with a stored 30 gives ok=false and 30; with a stored 0 it
// gives 1.
int TForm5::DurationEditValue(bool* ok) const
{
    int v = 0;
    const bool valid = ParseSeconds(ui_->LMDEdit1->text(), &v);
    if (ok)
        *ok = valid;
    return valid ? v : std::max(services_.State->ProgramSettings.StavlinXYSettings.messdauer, 1);
}

// Works the same way as DurationEditValue, but for the pause edit and the stored pausenzeit.
int TForm5::PauseEditValue(bool* ok) const
{
    int v = 0;
    const bool valid = ParseSeconds(ui_->LMDEdit2->text(), &v);
    if (ok)
        *ok = valid;
    return valid ? v : std::max(services_.State->ProgramSettings.StavlinXYSettings.pausenzeit, 1);
}

// --- Opening and closing -------------------------------------------------------

void TForm5::FormShow()
{
    // loading_ is raised first so that the setCurrentIndex calls below, including those inside
    // LoadDevices, do not run the zoom, mode and latch handlers until the layout is built.
    loading_ = true;
    AcquisitionState& st = St();
    if (services_.Registry)
        st.SensorConfig = ReadAxisConfig(*services_.Registry, XYAxisConfigValue(), DefaultWindowAxes());
    // Start and autostart are enabled only when the devices are online and at least one radio or
    // wired sensor is present.
    const int sensors = st.RadioSensorCount + st.WiredSensorCount;
    const bool devices = st.DEVOnline && sensors > 0;
    ui_->GlassButton1->setEnabled(devices);
    ui_->GlassButton2->setEnabled(devices);
    // With any sensor, one channel is active by default; with none, zero.
    st.ActiveChannels = sensors > 0 ? 1 : 0;

    // This fires LMDComboBoxExt4Change, which returns at once because loading_ is set.
    ui_->LMDComboBoxExt4->setCurrentIndex(ZoomClassForLevel(Settings().zoom));
    // Every opening starts fresh. The coordination check closes the window
    // with its trial unsaved: nothing of it may be saved, discarded or keep
    // Start disabled at the next opening.
    run_.Discard();
    run_.Open();
    ui_->GlassButton1->setText(QCoreApplication::translate("TForm5", "Start"));
    ui_->GlassButton3->setEnabled(false);
    ui_->GlassButton4->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    ui_->VistaProBar1->setValue(0);
    ui_->LMDLabel16->setText(QStringLiteral("0"));
    ui_->Sensoren->setEnabled(true);
    SetRunControlsEnabled(true);
    // The caption starts at trial 1 with 100 % stability.
    ShowTrialCaption(1, 100);
    ui_->LMDLabel7->setText(QCoreApplication::translate("TForm5", "0 Hz"));
    ui_->LMDLabel9->setText(QStringLiteral("0"));
    ui_->LMDLabel11->setText(Percent(100));
    services_.PrepareStation();
    // During a coordination check the countdown starts at once; Timer1Timer starts the trial when
    // the countdown reports its end.
    if (st.CoordinationRunning) {
        Countdown.Start();
        Timer1.start();
        ui_->LMDLabel16->setText(QString::number(Countdown.Value));
    }
    // No pain button is checked, and -1 is what gets saved as PainScaleValue until a button is
    // clicked.
    ClearPainButtons(pain_);
    painScaleValue_ = -1;

    // Writes the zoom back through its class, so the stored level snaps to the level of the class
    // the box shows.
    Settings().zoom = ZoomLevelForClass(ZoomClass());
    LoadDevices();
    // The measuring mode is clamped to 0..2; ModeLayout below applies it to run_ and the controls.
    ui_->LMDComboBoxExt3->setCurrentIndex(std::clamp(Settings().messtyp, 0, 2));
    ModeLayout();
    layoutReady_ = true;
    loading_ = false;
    ui_->Sensoren->Show(RefreshSensorPanel(st));
    // Groups were shown or hidden above: lay out now, so the plot is drawn
    // at its final size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // FormResize only works once layoutReady_ is true, which was set just above.
    FormResize();
    PaintBox1Paint();
    // Thumbnails are drawn only in series mode; RepaintPreviews returns in the others.
    RepaintPreviews();
}


// Passes the save button, whether no coordination check is running, a save callback and the two
// messages to the shared close check, which decides whether the window may close.
bool TForm5::FormCloseQuery()
{
    return MeasurementCloseQuery(services_, ui_->GlassButton3, !St().CoordinationRunning, [this] { LMDButton3Click(); },
                                 QCoreApplication::translate("TForm5", "Es wird gerade eine Messung durchgeführt."),
                                 QCoreApplication::translate("TForm5", "Messung speichern?"));
}

// Stores the axis layout and the chosen mode. It resets MeasurementType to 0, so only
// PrepareXYLaunch sets it for the next opening.
void TForm5::FormClose()
{
    AcquisitionState& st = St();
    if (services_.Registry)
        WriteAxisConfig(*services_.Registry, XYAxisConfigValue(), st.SensorConfig);
    Settings().messtyp = ui_->LMDComboBoxExt3->currentIndex();
    st.MeasurementType = 0;
    // A countdown left running would start a trial in the hidden window
    // and switch the supervision off for good.
    Countdown.Stop();
    Timer1.stop();
    // Only a run in its pause is aborted here; the pause would otherwise go on with the window
    // hidden.
    if (run_.PauseActive)
        run_.Abort();
}

void TForm5::reject()
{
    // Escape in the pause between two trials of a series would close the
    // window and drop the trials taken so far: a key never ends a run.
    if (run_.PauseActive) {
        ShowError(QCoreApplication::translate("TForm5", "Es wird gerade eine Messung durchgeführt."));
        return;
    }
    MeasurementDialog::reject();
}

// --- Layout --------------------------------------------------------------------

void TForm5::FormResize()
{
    // The plot is not placed before FormShow has built the layout.
    if (!layoutReady_)
        return;
    PlacePlot();
}

void TForm5::PlacePlot()
{
    // Tab 0 places the plot for the target view and tab 1 for the strip view.
    PlacePlotBox(ui_->Panel12, ui_->PaintBox1,
                 ui_->TabControl1->currentIndex() == 0 ? PlotView::Target : PlotView::Strips);
}

void TForm5::changeEvent(QEvent* event)
{
    // The three combo selections are saved before retranslateUi and set back after it. loading_
    // stays true meanwhile, so those setCurrentIndex calls do not run their handlers. The tab
    // texts are set here because the tabs are added in code.
    if (event->type() == QEvent::LanguageChange) {
        const int mode = ui_->LMDComboBoxExt3->currentIndex();
        const int zoom = ui_->LMDComboBoxExt4->currentIndex();
        const int latch = ui_->LMDComboBoxExt2->currentIndex();
        const bool wasLoading = loading_;
        loading_ = true;
        ui_->retranslateUi(this);
        ui_->LMDComboBoxExt3->setCurrentIndex(mode);
        ui_->LMDComboBoxExt4->setCurrentIndex(zoom);
        ui_->LMDComboBoxExt2->setCurrentIndex(latch);
        ui_->TabControl1->setTabText(0, QCoreApplication::translate("TForm5", "Zielgrafik"));
        ui_->TabControl1->setTabText(1, QCoreApplication::translate("TForm5", "Zeitgrafik"));
        ui_->Sensoren->Retranslate();
        loading_ = wasLoading;
        // ModeLayout relabels the mode-dependent captions once FormShow has laid the window out.
        if (layoutReady_)
            ModeLayout();
        FormResize();
    }
    QDialog::changeEvent(event);
}

void TForm5::ModeLayout()
{
    // Copies the mode index, clamped to 0..2, into run_.Mode. Series shows the trial count, pause
    // edit, progress text, thumbnail panel and repeat button. Continuous hides the autostart, save
    // and discard buttons.
    const int mode = std::clamp(ui_->LMDComboBoxExt3->currentIndex(), 0, 2);
    run_.Mode = static_cast<RunMode>(mode);
    const bool series = run_.Mode == RunMode::Series;
    const bool continuous = run_.Mode == RunMode::Continuous;
    ui_->LMDLabel1->setText(series ? QCoreApplication::translate("TForm5", "Messdauer je Durchgang") + QLatin1Char(':') : QCoreApplication::translate("TForm5", "Messdauer") + QLatin1Char(':'));
    for (QWidget* w : {static_cast<QWidget*>(ui_->LMDLabel6), static_cast<QWidget*>(ui_->LMDComboBoxExt5),
                       static_cast<QWidget*>(ui_->LMDLabel2), static_cast<QWidget*>(ui_->LMDEdit2),
                       static_cast<QWidget*>(ui_->LMDLabel4), static_cast<QWidget*>(ui_->LMDLabel5),
                       static_cast<QWidget*>(ui_->Panel11), static_cast<QWidget*>(ui_->Panel9),
                       static_cast<QWidget*>(ui_->GlassButton4)})
        w->setVisible(series);
    for (QWidget* w : {static_cast<QWidget*>(ui_->GlassButton2), static_cast<QWidget*>(ui_->GlassButton3),
                       static_cast<QWidget*>(ui_->GlassButton5)})
        w->setVisible(!continuous);
    ui_->LMDLabel10->setText(series ? QCoreApplication::translate("TForm5", "Stabilität") + QLatin1Char(' ') + QCoreApplication::translate("TForm5", "gesamt") + QLatin1Char(':')
                                    : QCoreApplication::translate("TForm5", "Stabilität") + QLatin1Char(':'));
    // Flushes pending layout requests so the groups just shown or hidden take their sizes at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (series) {
        ShowSeriesProgress(1);
        ShowTrialCaption(1, 100);
        // Count is index + 2: index 0 gives 2 trials, and index 3 shows thumbnails 1 to 4 and
        // hides the rest.
        const int count = ui_->LMDComboBoxExt5->currentIndex() + 2;
        for (int k = 1; k <= kMaxTrials; ++k)
            previews_[static_cast<std::size_t>(k - 1)]->setVisible(k <= count);
    }
}

void TForm5::ShowSeriesProgress(int trial)
{
    const int count = ui_->LMDComboBoxExt5->currentIndex() + 2;
    // The trial is clamped into 1..count. With 3 trials, a trial index of 4 still shows "3/3".
    trial = std::clamp(trial, 1, count);
    ui_->LMDLabel5->setText(QStringLiteral("%1 %2/%3").arg(QCoreApplication::translate("TForm5", "Messdurchgang")).arg(trial).arg(count));
}

void TForm5::ShowTrialCaption(int k, int stability)
{
    ui_->LMDLabel14->setText(QCoreApplication::translate("TForm5", "Teilmessung %1").arg(k));
    ui_->LMDLabel32->setText(QStringLiteral("| %1: %2%").arg(QCoreApplication::translate("TForm5", "Stabilität")).arg(stability));
}

void TForm5::ShowValues(int stability, double frequency, double coordination)
{
    ui_->LMDLabel11->setText(Percent(stability));
    ui_->LMDLabel7->setText(FormatDecimal(frequency, 1) + QStringLiteral(" Hz"));
    ui_->LMDLabel9->setText(FormatDecimal(coordination, 1));
}

void TForm5::SetRunControlsEnabled(bool enabled)
{
    // These controls are locked during a trial, so mode, trial count, duration and pause cannot
    // change mid-run.
    for (QWidget* w : {static_cast<QWidget*>(ui_->Panel11), static_cast<QWidget*>(ui_->LMDSimplePanel7),
                       static_cast<QWidget*>(ui_->LMDComboBoxExt3), static_cast<QWidget*>(ui_->LMDComboBoxExt5),
                       static_cast<QWidget*>(ui_->LMDEdit1), static_cast<QWidget*>(ui_->LMDEdit2)})
        w->setEnabled(enabled);
}

void TForm5::RestartPauseDisplay()
{
    // Resets the bar to empty and red for a new pause; Timer2Proc then fills it each second.
    ui_->VistaProBar1->setValue(0);
    SetBarColour(ui_->VistaProBar1, "red");
    ui_->LMDLabel16->setText(QStringLiteral("0"));
}

// --- Devices and latches ---------------------------------------------------------

void TForm5::LoadDevices()
{
    // Both flags are reset before the lookup, so a failed load leaves no latch demand from an
    // earlier device.
    deviceFound_ = false;
    deviceHasLatches_ = false;
    if (LoadPlatformModels(ui_->LMDComboBoxExt1, services_.Data, QStringLiteral("Messung2D"), Settings().Geraet))
        ApplyDevice(false);
    // The measurement group is hidden when no device is selected, or when a device with latches
    // has no latch chosen.
    const bool hide = ui_->LMDComboBoxExt1->currentIndex() < 0 || DeviceNeedsLatch();
    ui_->LMDGroupBox2->setVisible(!hide);
}

// True only when the device has latches and the latch box has no selection (index -1).
bool TForm5::DeviceNeedsLatch() const { return deviceHasLatches_ && ui_->LMDComboBoxExt2->currentIndex() < 0; }

// Reads the chosen device's row (name as a bound parameter).
void TForm5::ApplyDevice(bool fromCombo)
{
    // A user pick reads the combo text; the opening reads the stored device name. Without a data
    // source the model is empty, so deviceFound_ is false and the latch group stays hidden.
    const QString name = fromCombo ? ui_->LMDComboBoxExt1->currentText() : Settings().Geraet;
    const std::optional<PlatformModel> model =
        services_.Data ? FindPlatformModel(*services_.Data, name) : std::optional<PlatformModel>();
    deviceFound_ = model.has_value();
    deviceHasLatches_ = model && model->Latches;
    ui_->LMDGroupBox5->setVisible(deviceFound_ && deviceHasLatches_);
}

void TForm5::LMDComboBoxExt1Change()
{
    // Runs only on a user's pick. It stores the name as the device setting and marks the latch box
    // invalid until a latch is chosen, if the device needs one.
    MarkChoiceValid(ui_->LMDComboBoxExt1, true);
    ApplyDevice(true);
    const QString name = ui_->LMDComboBoxExt1->currentText();
    ui_->LMDGroupBox2->setTitle(QStringLiteral("%1 %2").arg(QCoreApplication::translate("TForm5", "Messung"), name));
    Settings().Geraet = name;
    const bool needLatch = DeviceNeedsLatch();
    ui_->LMDGroupBox2->setVisible(!needLatch);
    MarkChoiceValid(ui_->LMDComboBoxExt2, !needLatch);
}

void TForm5::LMDComboBoxExt2Change()
{
    if (loading_)
        return;
    // The shared helper gets the device flag and the stored latch setting to update the group's
    // visibility and the stored value.
    PlatformLatchChanged(ui_->LMDComboBoxExt1, ui_->LMDComboBoxExt2, ui_->LMDGroupBox2, deviceHasLatches_,
                         Settings().Riegel);
}

void TForm5::LMDComboBoxExt3Change()
{
    if (loading_)
        return;
    // A new mode relabels the controls and re-places the plot for the current tab.
    ModeLayout();
    PlacePlot();
}

void TForm5::LMDComboBoxExt4Change()
{
    if (loading_)
        return;
    // Only the picture changes: the recording trial keeps its zoom, its
    // measuring time and its smoothing.
    RepaintPreviews();
    PaintBox1Paint();
    // The stored zoom is written after the redraws; drawing reads the combo box itself, so this
    // order does not change the picture.
    Settings().zoom = ZoomLevelForClass(ZoomClass());
}

void TForm5::LMDComboBoxExt5Change()
{
    // This has no loading_ guard, so thumbnail visibility follows the box even while settings
    // load. The count is stored only when layoutReady_ is true and loading_ is false, so the
    // constructor's setCurrentIndex never writes it back.
    const int count = ui_->LMDComboBoxExt5->currentIndex() + 2;
    ShowSeriesProgress(1);
    for (int k = 1; k <= kMaxTrials; ++k)
        previews_[static_cast<std::size_t>(k - 1)]->setVisible(k <= count && run_.Mode == RunMode::Series);
    if (layoutReady_ && !loading_)
        Settings().versuche = count;
}

// --- Duration and pause edits ---------------------------------------------------

void TForm5::SecondsEditChanged(QLineEdit* edit, bool)
{
    // Hands the edit, the Start button and the autostart button to the shared t6 helper.
    t6::SecondsEditChanged(edit, {ui_->GlassButton1, ui_->GlassButton2});
}

bool TForm5::SecondsEditLeft(QLineEdit* edit, std::int32_t& target) { return t6::SecondsEditLeft(edit, target); }

void TForm5::LMDEdit1Change()
{
    // Only the validity of the typed duration is passed on; the value itself is read again when a
    // trial starts.
    bool ok = false;
    DurationEditValue(&ok);
    SecondsEditChanged(ui_->LMDEdit1, ok);
}

bool TForm5::LMDEdit1Exit()
{
    // Commits the edit into messdauer through the shared helper. On success the plot and
    // thumbnails are redrawn because FrameFor takes DurationSec from messdauer.
    if (!SecondsEditLeft(ui_->LMDEdit1, Settings().messdauer))
        return false;
    PaintBox1Paint();
    RepaintPreviews();
    return true;
}

void TForm5::LMDEdit2Change()
{
    bool ok = false;
    PauseEditValue(&ok);
    SecondsEditChanged(ui_->LMDEdit2, ok);
}

// The pause needs no redraw, because nothing drawn here reads pausenzeit.
bool TForm5::LMDEdit2Exit() { return SecondsEditLeft(ui_->LMDEdit2, Settings().pausenzeit); }

bool TForm5::eventFilter(QObject* watched, QEvent* event)
{
    // Clicks on the patient image are consumed. Panel12 resizes re-place the plot but still go on
    // to the panel.
    if (watched == ui_->Image2 && event->type() == QEvent::MouseButtonPress) {
        Image2Click();
        return true;
    }
    if (watched == ui_->Panel12 && event->type() == QEvent::Resize) {
        PlacePlot();
        return false;
    }
    const bool duration = watched == ui_->LMDEdit1;
    if (duration || watched == ui_->LMDEdit2) {
        // Leaving an edit commits it. A key press goes to SecondsEditKey with the stored value;
        // only the duration edit gets a leave callback, and a true return consumes the key.
        if (event->type() == QEvent::FocusOut) {
            if (duration)
                LMDEdit1Exit();
            else
                LMDEdit2Exit();
        } else if (event->type() == QEvent::KeyPress) {
            auto* edit = duration ? ui_->LMDEdit1 : ui_->LMDEdit2;
            const std::int32_t stored = duration ? Settings().messdauer : Settings().pausenzeit;
            std::function<void()> leave;
            if (duration)
                leave = [this] { LMDEdit1Exit(); };
            if (SecondsEditKey(edit, static_cast<QKeyEvent*>(event), stored, leave))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Run buttons --------------------------------------------------------------------

void TForm5::GlassButton1Click(bool autostart)
{
    // The press is first handed to services_.Debounce with the XY id.
    services_.Debounce(kXYDebounceId);
    ui_->GlassButton1->setEnabled(false);
    // RepeatCount restarts at 0 on every press, whether the press starts or aborts a run.
    run_.RepeatCount = 0;
    // While a run is active this button reads Stop, and pressing it aborts the run.
    if (run_.RunActive) {
        // Abort: the running trial is dropped, nothing can be saved.
        run_.Abort();
        ui_->GlassButton1->setText(QCoreApplication::translate("TForm5", "Start"));
        services_.StopStation();
        ui_->Sensoren->setEnabled(true);
        ui_->GlassButton5->setEnabled(false);
        ui_->GlassButton2->setEnabled(false);
        ui_->GlassButton4->setEnabled(false);
        SetRunControlsEnabled(true);
        PaintBox1Paint();
        return;
    }
    // Trial count, pause and mode are taken from the controls now and fixed for the run; the
    // controls are locked once the trial starts.
    run_.TrialCount = ui_->LMDComboBoxExt5->currentIndex() + 2;
    run_.PauseSec = PauseEditValue();
    run_.Mode = static_cast<RunMode>(std::clamp(ui_->LMDComboBoxExt3->currentIndex(), 0, 2));
    run_.BeginRun(autostart);
    RepaintPreviews();
    ShowSeriesProgress(1);
    // Nothing is recording at this point, so this starts the run's first trial.
    LMDButton1Click();
}

void TForm5::LMDButton2Click() { GlassButton1Click(true); }

void TForm5::EnableStartButton() { ui_->GlassButton1->setEnabled(true); }

// Toggles recording: a recording trial is stopped, and otherwise a trial is started unless a pause
// is active. During a pause this does nothing.
void TForm5::LMDButton1Click()
{
    const bool recording = services_.Recording();
    if (recording)
        StopTrialNow();
    else if (!run_.PauseActive)
        StartTrialNow();
}

void TForm5::StartTrialNow()
{
    if (services_.Sounds)
        services_.Sounds->play(kSoundTrialStart);
    // Clears any crossing left from an earlier trial, so TimerProc does not rebuild the pipeline
    // of this one.
    autostartEnded_ = false;
    // The trial takes the edit's duration, or the stored fallback, and the current zoom level.
    run_.StartTrial(DurationEditValue(), ZoomLevelForClass(ZoomClass()));
    ui_->VistaProBar1->setValue(0);
    SetBarColour(ui_->VistaProBar1, "lime");
    ui_->GlassButton1->setText(QStringLiteral("Stop"));
    services_.StartStation();
    PaintBox1Paint();
    ui_->GlassButton3->setEnabled(false);
    ui_->GlassButton2->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    ui_->GlassButton4->setEnabled(true);
    ui_->Sensoren->setEnabled(false);
    SetRunControlsEnabled(false);
    // Acquisition is switched on last, after the controls are locked.
    services_.AcquisitionOn();
}

void TForm5::StopTrialNow()
{
    // Outcomes: Repeated drops the trial and restarts the pause display. NoData returns to Start
    // with the controls unlocked. RunComplete and NoDataEndsSeries leave Start disabled until save
    // or discard. NextTrial enables repeat and moves on to the pause.
    AcquisitionState& st = St();
    services_.StopStation();
    // A trial that ended before its time (device software, data time-out)
    // shows the time it recorded, read from the live slot before it moves.
    if (run_.Mode != RunMode::Continuous)
        ShowEndedTrialTime(ui_->LMDLabel16, st);
    const StopOutcome outcome = run_.StopTrial();
    // k is read after StopTrial, so it is the trial index as StopTrial left it.
    const int k = st.TrialIndex;
    const bool series = run_.Mode == RunMode::Series;
    switch (outcome) {
    case StopOutcome::Repeated:
        ui_->GlassButton1->setEnabled(true);
        ui_->GlassButton2->setEnabled(false);
        RestartPauseDisplay();
        break;
    case StopOutcome::NoData:
        ui_->GlassButton1->setText(QCoreApplication::translate("TForm5", "Start"));
        ui_->GlassButton4->setEnabled(false);
        ui_->VistaProBar1->setValue(0);
        SetRunControlsEnabled(true);
        break;
    case StopOutcome::RunComplete:
    case StopOutcome::NoDataEndsSeries:
        ui_->GlassButton4->setEnabled(false);
        ui_->VistaProBar1->setValue(0);
        ui_->GlassButton1->setText(QCoreApplication::translate("TForm5", "Start"));
        // Timer2Proc keeps Start disabled for as long as the save button stays enabled.
        ui_->GlassButton1->setEnabled(false);
        ui_->GlassButton2->setEnabled(false);
        ui_->GlassButton5->setEnabled(true);
        ui_->GlassButton3->setEnabled(true);
        ShowTrialCaption(k, run_.TrialStability(k));
        // The stability label holds the kept score: the coordination check
        // copies it when the window closes.
        ShowValues(series ? run_.SeriesStability(k) : run_.TrialStability(k), st.TrialFrequency[k],
                   st.TrialCoordFactor[k]);
        SetRunControlsEnabled(true);
        // A series ended by missing data plays no end sounds and only updates the progress text.
        if (outcome == StopOutcome::NoDataEndsSeries) {
            ShowSeriesProgress(St().TrialIndex);
            break;
        }
        if (services_.Sounds)
            services_.Sounds->play(kSoundTrialEnd);
        // The one-second wait separates the trial-end sound from the run-end sound.
        services_.PauseFor(1000);
        if (services_.Sounds)
            services_.Sounds->play(kSoundRunEnd);
        break;
    case StopOutcome::NextTrial:
        ui_->GlassButton4->setEnabled(true);
        ui_->VistaProBar1->setValue(0);
        // During the pause the label shows the series stability over the trials taken so far, up
        // to k-1.
        ui_->LMDLabel11->setText(Percent(run_.SeriesStability(k - 1)));
        ShowTrialCaption(run_.SelectedPreview, 100);
        // SelectedPreview is 1-based, hence the -1 index into previews_.
        ui_->ScrollBox2->ensureWidgetVisible(previews_[static_cast<std::size_t>(run_.SelectedPreview - 1)]);
        ShowSeriesProgress(St().TrialIndex);
        RestartPauseDisplay();
        if (services_.Sounds)
            services_.Sounds->play(kSoundTrialEnd);
        break;
    }
    RepaintPreviews();
    PaintBox1Paint();
    ui_->Sensoren->setEnabled(true);
    // The error comes after the redraws, so the picture behind the message is already current.
    if (outcome == StopOutcome::NoData)
        ShowError(QCoreApplication::translate("TForm5", "Vom Sensor sind keine Messdaten angekommen. Die Messung wurde nicht übernommen; "
                     "bitte prüfen Sie den Sensor und die Basisstation."));
    else if (outcome == StopOutcome::NoDataEndsSeries)
        ShowError(QCoreApplication::translate("TForm5",
            "Vom Sensor sind keine Messdaten mehr angekommen. Die Messreihe wurde beendet; "
            "die bisherigen Messdurchgänge können gespeichert werden. "
            "Bitte prüfen Sie den Sensor und die Basisstation."));
}

void TForm5::GlassButton4Click()
{
    // Disabled at once so that a second press cannot repeat twice. StopTrial ends the recording
    // trial through LMDButton1Click; RestartPause shows the pause afresh for the same trial.
    ui_->GlassButton4->setEnabled(false);
    switch (run_.Repeat()) {
    case PlatformTrialRun::RepeatAction::StopTrial:
        LMDButton1Click();
        break;
    case PlatformTrialRun::RepeatAction::RestartPause:
        RestartPauseDisplay();
        ShowSeriesProgress(St().TrialIndex);
        ShowTrialCaption(run_.SelectedPreview, 100);
        RepaintPreviews();
        break;
    case PlatformTrialRun::RepeatAction::Ignored:
        break;
    }
}

void TForm5::GlassButton5Click()
{
    // Discards all trials taken and returns the window to the state of a fresh first trial: Start
    // and autostart enabled, save and discard disabled, pain choice cleared.
    ui_->GlassButton1->setEnabled(true);
    ui_->GlassButton2->setEnabled(true);
    ui_->GlassButton3->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    run_.Discard();
    RepaintPreviews();
    ShowSeriesProgress(1);
    ui_->Sensoren->setEnabled(true);
    SetRunControlsEnabled(true);
    painScaleValue_ = -1;
    ClearPainButtons(pain_);
    PaintBox1Paint();
    ShowTrialCaption(1, 100);
    const AcquisitionState& st = St();
    // After Discard the values shown are those run_ and the state report for slot 1.
    ShowValues(run_.TrialStability(1), st.TrialFrequency[1], st.TrialCoordFactor[1]);
}

void TForm5::LMDButton3Click()
{
    const AcquisitionState& st = St();
    // The row is built only when SaveMeasurementRow calls this lambda. The type falls back to
    // TypeStavolinXY when MeasurementType is 0, and the blobs cover stream slots 1 to KeptTrials.
    const auto row = [&] {
        PlatformRunValues v;
        v.Patient = st.CurrentPatient;
        v.Typ = st.MeasurementType != 0 ? st.MeasurementType : TypeStavolinXY;
        v.PainScaleValue = painScaleValue_;
        v.RepeatCount = run_.RepeatCount;
        v.DurationSec = DurationEditValue();
        v.PauseSec = PauseEditValue();
        v.LatchIndex = ui_->LMDComboBoxExt2->currentIndex();
        v.TrialCount = run_.KeptTrials();
        const TrialBlobs blobs = BlobsFromStreams(st.DataStreams, st.HeaderStreams, 1, v.TrialCount);
        return PlatformMeasurementRow(v, blobs, QDateTime::currentDateTime());
    };
    // A successful save resets the window through GlassButton5Click, just like a discard.
    if (SaveMeasurementRow(services_, ui_->Patientname, row, DeviceNameOf(ui_->LMDComboBoxExt1->currentText()), {}))
        GlassButton5Click();
}

// --- Plot and previews ------------------------------------------------------------

PlotFrame TForm5::FrameFor(bool preview, bool pauseVariant) const
{
    const AcquisitionState& st = *services_.State;
    PlotFrame f;
    // Tab 1 selects the strip view and every other index the target view.
    f.View = ui_->TabControl1->currentIndex() == 1 ? PlotView::Strips : PlotView::Target;
    f.ZoomLevel = ZoomLevelForClass(ZoomClass());
    if (services_.Pictures)
        f.Background = services_.Pictures->image(BackgroundPictureIndex(f.View, ZoomClass(), pauseVariant));
    f.Bezier = st.ProgramSettings.Bezier;
    // The time axis uses the stored duration, at least 1 second, and the first sample rate entry.
    f.DurationSec = std::max(st.ProgramSettings.StavlinXYSettings.messdauer, 1);
    f.RateHz = st.SampleRateHz[0];
    f.Preview = preview;
    return f;
}

PlotReplay TForm5::ReplayFor(int slot, bool recording) const
{
    const AcquisitionState& st = *services_.State;
    PlotReplay r = SlotReplay(st, slot, !recording);
    // Slot 0 and below start the replay at ReplayFirstRecord; numbered slots keep what SlotReplay
    // set.
    if (slot <= 0)
        r.Settings.FirstBlock = st.ReplayFirstRecord;
    // The replay is drawn in the strip tab, or in the target tab only when the measurement type is
    // TypeStavolinXY.
    r.Draw = ui_->TabControl1->currentIndex() == 1 || st.MeasurementType == TypeStavolinXY;
    return r;
}

void TForm5::PaintBox1Paint()
{
    const AcquisitionState& st = St();
    const bool recording = services_.Recording();
    // While recording or while a run is active the plot shows slot 0. Otherwise it shows the
    // selected thumbnail's trial. Quadrant counters are passed only while recording.
    const int slot = (recording || run_.RunActive) ? 0 : run_.SelectedPreview;
    // The replay runs on its own pipeline state; the live trial is untouched.
    Plot().Redraw(FrameFor(false, run_.PauseActive), ReplayFor(slot, recording),
                  recording ? &st.QuadrantCounters : nullptr);
    if (recording) {
        // The live line goes on from the current value (a new continuous
        // round shows no earlier sample).
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(run_.Channel())];
        // Sets the pen at the channel's current value, so the next live sample joins on from
        // there.
        Plot().MovePen(v.X, v.Y);
    }
    ui_->PaintBox1->update();
}

void TForm5::RepaintPreviews()
{
    if (run_.Mode != RunMode::Series)
        return;
    const AcquisitionState& st = St();
    const int count = ui_->LMDComboBoxExt5->currentIndex() + 2;
    // Only the count visible thumbnails are drawn. Trial k counts as taken when k is at most
    // TrialIndex, and untaken ones use the pause background variant.
    for (int k = 1; k <= count; ++k) {
        PreviewWidget* p = previews_[static_cast<std::size_t>(k - 1)];
        PreviewContent c;
        c.Trial = k;
        c.Selected = k == run_.SelectedPreview;
        c.Taken = k <= st.TrialIndex;
        c.Stability = run_.TrialStability(k);
        c.Frame = FrameFor(true, !c.Taken);
        c.Replay = ReplayFor(k, false);
        p->SetPicture(BuildPreview(p->width(), p->height(), c));
    }
}

void TForm5::TabControl1Change()
{
    // Only the picture changes: the recording trial keeps its measuring
    // time and its smoothing.
    PlacePlot();
    RepaintPreviews();
    PaintBox1Paint();
}

void TForm5::Vorschau1Click(int k)
{
    const AcquisitionState& st = St();
    // Selection works only while Panel11 is enabled (not during a trial), after at least two
    // trials, and for k in 1..TrialIndex. With TrialIndex 3, clicks on 1 to 3 select and 4 is
    // ignored.
    if (!ui_->Panel11->isEnabled() || st.TrialIndex < 2 || k > st.TrialIndex || k < 1)
        return;
    run_.SelectedPreview = k;
    RepaintPreviews();
    PaintBox1Paint();
    ui_->LMDLabel7->setText(FormatDecimal(st.TrialFrequency[k], 1) + QStringLiteral(" Hz"));
    ui_->LMDLabel9->setText(FormatDecimal(st.TrialCoordFactor[k], 1));
    ShowTrialCaption(k, run_.TrialStability(k));
}

// --- Per sample, per tick, per second ---------------------------------------------

void TForm5::PaintValues()
{
    AcquisitionState& st = St();
    // Only channels 0 to 3 are drawn; any other block channel is ignored.
    const int ch = st.CurrentBlock.Channel();
    if (ch < 0 || ch > 3)
        return;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    PlotCanvas& canvas = Plot();
    const PlotGeometry& g = canvas.Geometry();
    const bool target = g.View == PlotView::Target;
    const TSettings& s = st.ProgramSettings;
    bool crossed = false;
    if (st.AutostartArmed) {
        const QPoint off = SampleOffsets(v.X, v.Y, canvas.W(), canvas.H(), g.ScaleG, g.View);
        // Offsets are checked against the autostart threshold using the canvas width in the target
        // view and its height in the strip view.
        if (BeyondAutostartThreshold(off, target ? canvas.W() : canvas.H(), canvas.H(), s.autostart_schwelle)) {
            st.AutostartArmed = false;
            crossed = true;
            // The stored trial begins with this sample's block: the next
            // TimerProc scores it as a replay of its stored blocks would.
            autostartEnded_ = true;
        }
    }
    // While waiting with hidden samples, only the target view counts them, and nothing is drawn.
    if (st.AutostartArmed && !s.autostart_show_samples) {
        if (target)
            ++st.SampleCounter;
        return;
    }
    // The trial's first sample (the first one beyond the autostart
    // threshold, also when the waiting samples were shown) starts its line
    // and its measuring time.
    bool newLine = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
    if (crossed && s.autostart_show_samples) {
        // Clear the waiting samples from the picture; the trial is drawn anew.
        PaintBox1Paint();
        newLine = true;
    }
    if (newLine) {
        st.SampleCounter = 0;
        st.pipeline.ResetHistory[static_cast<std::size_t>(ch)] = false;
    }
    // LiveSample returns the area it changed, and only that area is repainted.
    ui_->PaintBox1->update(canvas.LiveSample(v.X, v.Y, newLine, st.SampleCounter));
    ++st.SampleCounter;
}

void TForm5::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    // Nothing is scored or shown while autostart waits for the threshold.
    if (st.AutostartArmed)
        return;
    if (autostartEnded_) {
        autostartEnded_ = false;
        RestartPipelineFromLiveSlot();
    }
    const int duration = std::max(Settings().messdauer, 1);
    const int rate = st.SampleRateHz[0];
    // In continuous mode a full trial starts a new round and redraws. In the other modes it shows
    // the full time and stops the trial, then returns without updating the values.
    if (run_.TrialFull(duration)) {
        if (run_.Mode == RunMode::Continuous) {
            run_.ContinuousRound(st.ProgramSettings.save_continous, st.ProgramSettings.statistics_continous);
            PaintBox1Paint();
        } else {
            // The trial's end shows its full time.
            ui_->LMDLabel16->setText(QString::number(rate > 0 ? st.SampleCounter / rate : 0));
            LMDButton1Click();
            return;
        }
    }
    if (DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, run_.PauseActive)) {
        ui_->VistaProBar1->setValue(TrialProgressPercent(st.SampleCounter, duration, rate));
        // Elapsed seconds are the sample count over the rate: 1500 samples at 100 Hz show 15, and
        // a rate of 0 shows 0.
        ui_->LMDLabel16->setText(QString::number(rate > 0 ? st.SampleCounter / rate : 0));
        const TStat& stat = st.pipeline.Stats[static_cast<std::size_t>(run_.Channel())];
        const int stability = StabilityPercent(stat.Punkte.Punkte);
        // In series mode LMDLabel11 keeps the series stability; only the caption shows the live
        // trial value.
        if (run_.Mode != RunMode::Series)
            ui_->LMDLabel11->setText(Percent(stability));
        ui_->LMDLabel32->setText(QStringLiteral("| %1: %2%").arg(QCoreApplication::translate("TForm5", "Stabilität")).arg(stability));
        ui_->LMDLabel7->setText(FormatDecimal(stat.Frequenz, 1) + QStringLiteral(" Hz"));
        ui_->LMDLabel9->setText(FormatDecimal(stat.Koordinationsfaktor, 1));
        const QRect dirty = Plot().DrawQuadrantShares(st.QuadrantCounters);
        if (!dirty.isEmpty())
            ui_->PaintBox1->update(dirty);
    }
}

void TForm5::RestartPipelineFromLiveSlot()
{
    // While the window waited for the autostart threshold, the pipeline
    // went on with the waiting samples (smoothing and filter windows,
    // oscillation flags). The trial is what was stored from the crossing
    // block on, so its pipeline becomes that of a replay of the stored
    // blocks: the score shown is the score every evaluation computes.
    AcquisitionState& st = St();
    // The replayed pipeline replaces the live one as a whole.
    st.pipeline = ReplayRecordedTrial(st);
}

void TForm5::Timer2Proc(QObject*)
{
    AcquisitionState& st = St();
    if (run_.PauseActive) {
        // Every pause second shows its count, the last one too (100 %,
        // the whole pause) before the next trial starts.
        const bool over = run_.PauseSecond();
        const int pause = std::max(run_.PauseSec, 1);
        // For example, a 10-second pause with 4 seconds left shows 6 and a 60 % bar. A pause
        // setting below 1 counts as 1.
        const int done = pause - std::max(run_.PauseSecondsLeft, 0);
        ui_->VistaProBar1->setValue(RoundEven(done * 100.0 / pause));
        ui_->LMDLabel16->setText(QString::number(done));
        // At the end of the pause the thumbnails are redrawn and the next trial is started.
        if (over) {
            RepaintPreviews();
            LMDButton1Click();
        }
    }
    const bool devices = st.DEVOnline && st.RadioSensorCount + st.WiredSensorCount > 0;
    // Start is enabled with devices present only while save is disabled; autostart is enabled only
    // while no run is active.
    ui_->GlassButton1->setEnabled(devices && !ui_->GlassButton3->isEnabled());
    ui_->GlassButton2->setEnabled(devices && !run_.RunActive);
    ui_->Sensoren->Show(RefreshSensorPanel(st));
}

// --- Patient, sensors, pain, countdown ---------------------------------------------

void TForm5::Image2Click() { PickPatient(services_, ui_->Patientname); }

void TForm5::Image8MouseDown(std::uint8_t tag)
{
    // Only the single-bit channel masks 1, 2, 4 and 8 are accepted; any other tag leaves the
    // selection unchanged.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return;
    St().ActiveChannels = tag;
    ui_->Sensoren->ShowSelection(tag);
}

void TForm5::LMDLabel3Click()
{
    // Opens the sensor settings for the selected device name, if the services provide that
    // callback.
    if (services_.OpenSensorSettings)
        services_.OpenSensorSettings(ui_->LMDComboBoxExt1->currentText());
}

// Stores the pain tag 0..10, which LMDButton3Click saves as PainScaleValue.
void TForm5::LMDRadioButton13Click(int tag) { painScaleValue_ = tag; }

void TForm5::Timer1Timer()
{
    // The countdown is told whether Start is enabled. When it reports the start, the timer stops
    // and a trial begins.
    const bool start = Countdown.Tick(ui_->GlassButton1->isEnabled());
    ui_->LMDLabel16->setText(QString::number(Countdown.Value));
    if (start) {
        Timer1.stop();
        LMDButton1Click();
    }
}

// --- Launch ----------------------------------------------------------------------

void PrepareXYLaunch(TForm5& window, AcquisitionState& state, const QString& patientName)
{
    // Sets the measurement type, clears every stream slot and zeroes the quadrant counters, so the
    // opening shows no trials from an earlier run.
    state.MeasurementType = TypeStavolinXY;
    for (int s = 0; s < kStreamSlots; ++s) {
        state.DataStreams[static_cast<std::size_t>(s)].clear();
        state.HeaderStreams[static_cast<std::size_t>(s)].clear();
    }
    state.QuadrantCounters.fill(0);
    window.ui().Patientname->setText(patientName);
}

int OpenPlatformXY(TForm5& window, AcquisitionState& state, const QString& patientName)
{
    PrepareXYLaunch(window, state, patientName);
    // Returns the dialog's exec result.
    return window.exec();
}

}  // namespace t6
