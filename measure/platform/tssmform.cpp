/*
 * Runs a series of stance trials, recorded alternately as left and right, with one small preview
 * per trial, a live plot, a pain scale, a platform model and latch choice, saving and an external
 * evaluation. All of these work on the shared AcquisitionState reached through services_, while
 * series_ tracks the trial states, the selected preview and the running trial. During a run,
 * PaintValues hands each sample to series_ and draws it. TimerProc asks series_ whether a trial
 * ended and otherwise updates the progress bar and seconds. Timer2Proc refreshes the sensor panel
 * and start button. FormShow must run before layout and painting take effect, because it sets
 * layoutReady_.
 */
#include "measure/platform/tssmform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/acquisition/acquisition_tick.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/sensor_panel.h"
#include "measure/platform/window_common.h"
#include "platform/common/messages.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "ui_tssmform.h"

namespace t6 {
namespace {

// Edge length in pixels of each square trial preview; BuildPreview later draws at the widget's
// actual width and height.
constexpr int kPreviewSize = 100;
// Sound index played when a series starts and at each following trial, and stopped in StopSeries.
constexpr int kSoundSeriesBeep = 0; // StartBeeps

// Uses the "TSSMForm" context, so changeEvent picks up the new language when it calls it again.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TSSMForm", text);
}

// Pending and any value not named in the switch fall through to the pending picture.
int IconFor(StanceTrialState s)
{
    switch (s) {
    case StanceTrialState::Recording:
        return pic::TrialRecording;
    case StanceTrialState::Done:
        return pic::CheckMark;
    case StanceTrialState::Marked:
        return pic::TrialMarked;
    case StanceTrialState::Pending:
        break;
    }
    return pic::TrialPending;
}

} // namespace

TSSMForm::TSSMForm(const MeasurementServices& services, QWidget* parent)
    : MeasurementDialog(parent)
    , ui_(std::make_unique<Ui::TSSMForm>())
    , services_(services)
    , series_(*services.State)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SSMForm"));
    // Tab 0 is the target view and tab 1 the strips view; PlacePlot, FrameFor and PaintBox1Paint
    // all read the index this way.
    ui_->TabControl1->addTab(Tr("Zielgrafik"));
    ui_->TabControl1->addTab(Tr("Zeitgrafik"));

    // Left trials in the column left of the plot, right trials right of it.
    auto* leftColumn = new QVBoxLayout(ui_->ScrollBox2Contents);
    auto* rightColumn = new QVBoxLayout(ui_->ScrollBox3Contents);
    for (QVBoxLayout* l : { leftColumn, rightColumn }) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    // Trial k uses previews_[k-1] and the designed labels Image(10+k) and LMDLabel(10+k). For
    // example, trial 3 uses Image13 and LMDLabel13. IsRightTrial decides which column it goes in.
    for (int k = 1; k <= kStanceTrials; ++k) {
        QWidget* column = IsRightTrial(k) ? ui_->ScrollBox3Contents : ui_->ScrollBox2Contents;
        auto* p = new PreviewWidget(k, column);
        p->setFixedSize(kPreviewSize, kPreviewSize);
        // The click passes the trial number; Vorschau2Click ignores it during a run or for trials
        // not yet reached.
        p->onClick = [this](int tag) { Vorschau2Click(tag); };
        (IsRightTrial(k) ? rightColumn : leftColumn)->addWidget(p);
        previews_[static_cast<std::size_t>(k - 1)] = p;
        icons_[static_cast<std::size_t>(k - 1)] = findChild<QLabel*>(QStringLiteral("Image%1").arg(10 + k));
        captions_[static_cast<std::size_t>(k - 1)] = findChild<QLabel*>(QStringLiteral("LMDLabel%1").arg(10 + k));
        // A press on a trial icon is caught in eventFilter and handled there the same way as a
        // press on Image2.
        icons_[static_cast<std::size_t>(k - 1)]->installEventFilter(this);
    }
    leftColumn->addStretch();
    rightColumn->addStretch();

    // Array position is the pain value: tag 0 is LMDRadioButton13 and tags 1 to 10 are
    // LMDRadioButton3 to LMDRadioButton12. The clicked tag is stored in painScaleValue_ for the
    // saved row.
    const std::array<QRadioButton*, 11> pain { ui_->LMDRadioButton13, ui_->LMDRadioButton3, ui_->LMDRadioButton4,
        ui_->LMDRadioButton5, ui_->LMDRadioButton6, ui_->LMDRadioButton7, ui_->LMDRadioButton8, ui_->LMDRadioButton9,
        ui_->LMDRadioButton10, ui_->LMDRadioButton11, ui_->LMDRadioButton12 };
    pain_ = pain;
    for (int tag = 0; tag <= 10; ++tag)
        connect(pain_[static_cast<std::size_t>(tag)], &QRadioButton::clicked, this,
            [this, tag] { LMDRadioButton13Click(tag); });

    // Without a picture list the patient icon stays empty; the same check guards every pixmap
    // below.
    if (services_.Pictures)
        ui_->Image2->setPixmap(services_.Pictures->pixmap(pic::PatientIcon));
    ui_->Image2->installEventFilter(this);
    ui_->Panel12->installEventFilter(this);
    ui_->Sensoren->SetPictures(services_.Pictures);
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Image4MouseDown(tag); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // Resizes before the dialog is shown are ignored, so nothing is drawn before FormShow has set
    // up the series and layout.
    ui_->PaintBox1->onResize = [this] {
        if (isVisible())
            PaintBox1Paint();
    };

    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->GlassButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->GlassButton7, &QPushButton::clicked, this, [this] { GlassButton7Click(); });
    connect(ui_->LMDComboBoxExt1, &QComboBox::activated, this, [this] { LMDComboBoxExt1Change(); });
    connect(ui_->LMDComboBoxExt2, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt2Change(); });
    connect(ui_->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    // FormCreate.
    for (int k = 1; k <= kStanceTrials; ++k)
        TrialCaption(k)->setText(Tr("Messung %1").arg(k));
    // The stored latch index is clamped to -1..2, so a stored 7 selects index 2. -1 leaves no
    // latch chosen, which DeviceNeedsLatch treats as missing.
    ui_->LMDComboBoxExt2->setCurrentIndex(std::clamp(Settings().Riegel, -1, 2));
    // Shown only when the callback exists and reports the program present.
    ui_->LMDButton4->setVisible(services_.DsvgProgramPresent && services_.DsvgProgramPresent());
    // The exchange button appears only after a complete series stops.
    ui_->rkGlassButton1->setVisible(false);
    ShowTrialIcons();
}

TSSMForm::~TSSMForm() = default;

PlotCanvas& TSSMForm::Plot()
{
    return ui_->PaintBox1->Canvas();
}

TStavlinSSMSettings& TSSMForm::Settings()
{
    return services_.State->ProgramSettings.StavlinSSMSettings;
}

bool TSSMForm::Recording() const
{
    return services_.Recording();
}

// --- Opening and closing -------------------------------------------------------

void TSSMForm::FormShow()
{
    // loading_ keeps LMDComboBoxExt2Change from writing Settings().Riegel while the device list
    // and latch combo are refilled.
    loading_ = true;
    AcquisitionState& st = St();
    if (services_.Registry)
        st.SensorConfig = ReadAxisConfig(*services_.Registry, SSMAxisConfigValue(), DefaultWindowAxes());
    ui_->GlassButton7->setEnabled(false);
    const int sensors = st.RadioSensorCount + st.WiredSensorCount;
    ui_->GlassButton1->setEnabled(st.DEVOnline && sensors > 0);
    // With any sensor present, channel mask 1 is preselected, the first of the single-bit masks
    // Image4MouseDown accepts.
    if (sensors > 0)
        st.ActiveChannels = 1;
    st.BatteryIconState.fill(-1);

    // Stored zoom clamped to 1..10; a stored 0 becomes 1.
    stanceZoom_ = std::clamp(Settings().zoom, 1, 10);
    series_.Open();
    ShowTrialIcons();
    services_.PrepareStation();
    LoadDevices();
    painScaleValue_ = -1;
    ClearPainButtons(pain_);
    // Set before FormResize below, so PlacePlot runs now and on every later resize.
    layoutReady_ = true;
    loading_ = false;
    ui_->Sensoren->Show(RefreshSensorPanel(st));
    // Flushes pending layout requests so the widgets have their final sizes before the plot is
    // placed and the previews are built at their widget sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FormResize();
    RepaintPreviews();
    PaintBox1Paint();
}


bool TSSMForm::FormCloseQuery()
{
    // The save button and LMDButton3Click are passed as the save path offered when closing; the
    // two texts are the running-measurement and save prompts.
    return MeasurementCloseQuery(
        services_, ui_->GlassButton3, true, [this] { LMDButton3Click(); },
        Tr("Es wird gerade eine Messung durchgeführt."), Tr("Messung speichern?"));
}

void TSSMForm::FormClose()
{
    AcquisitionState& st = St();
    if (services_.Registry)
        WriteAxisConfig(*services_.Registry, SSMAxisConfigValue(), st.SensorConfig);
    st.MeasurementType = 0;
}

// --- Layout --------------------------------------------------------------------

void TSSMForm::FormResize()
{
    // Ignores resizes until FormShow has set layoutReady_.
    if (layoutReady_)
        PlacePlot();
}

void TSSMForm::PlacePlot()
{
    PlacePlotBox(ui_->Panel12, ui_->PaintBox1,
                 ui_->TabControl1->currentIndex() == 1 ? PlotView::Strips : PlotView::Target);
}

void TSSMForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets designed texts and may fire the latch combo's change signal. So the
        // latch index and LMDLabel4 are saved and restored, and loading_ makes
        // LMDComboBoxExt2Change return during the restore.
        const int latch = ui_->LMDComboBoxExt2->currentIndex();
        const bool wasLoading = loading_;
        loading_ = true;
        const QString label4 = ui_->LMDLabel4->text();
        ui_->retranslateUi(this);
        ui_->LMDComboBoxExt2->setCurrentIndex(latch);
        ui_->LMDLabel4->setText(label4);
        ui_->TabControl1->setTabText(0, Tr("Zielgrafik"));
        ui_->TabControl1->setTabText(1, Tr("Zeitgrafik"));
        for (int k = 1; k <= kStanceTrials; ++k)
            TrialCaption(k)->setText(Tr("Messung %1").arg(k));
        // The group title names the chosen model, so it is rebuilt only when a model is selected.
        if (ui_->LMDComboBoxExt1->currentIndex() >= 0)
            ui_->LMDGroupBox2->setTitle(
                QStringLiteral("%1 %2").arg(Tr("Messung"), ui_->LMDComboBoxExt1->currentText()));
        ColumnCaptions();
        ui_->Sensoren->Retranslate();
        loading_ = wasLoading;
        FormResize();
    }
    QDialog::changeEvent(event);
}

// Column captions: as designed, or the words a series sets ("links" over
// the left trials), or exchanged.
void TSSMForm::ColumnCaptions()
{
    // Designed shows capitalised words; Series shows lower-case ones; Exchanged swaps the two
    // sides.
    if (columnWords_ == ColumnWords::Designed) {
        ui_->LMDLabel8->setText(Tr("Links"));
        ui_->LMDLabel9->setText(Tr("Rechts"));
    } else {
        const bool exchanged = columnWords_ == ColumnWords::Exchanged;
        ui_->LMDLabel8->setText(exchanged ? Tr("rechts") : Tr("links"));
        ui_->LMDLabel9->setText(exchanged ? Tr("links") : Tr("rechts"));
    }
}

// --- Devices and latches ---------------------------------------------------------

void TSSMForm::LoadDevices()
{
    // Both flags are cleared first, so a failed load leaves no device and no latches.
    deviceFound_ = false;
    deviceHasLatches_ = false;
    if (LoadPlatformModels(ui_->LMDComboBoxExt1, services_.Data, QStringLiteral("DSVG"), Settings().Geraet))
        ApplyDevice(Settings().Geraet);
    // The measurement group is hidden when no model is chosen, or the model has latches but none
    // is selected.
    const bool hide = ui_->LMDComboBoxExt1->currentIndex() < 0 || DeviceNeedsLatch();
    ui_->LMDGroupBox2->setVisible(!hide);
}

bool TSSMForm::DeviceNeedsLatch() const
{
    // True only for a model with latches while the latch combo shows no entry (index -1).
    return deviceHasLatches_ && ui_->LMDComboBoxExt2->currentIndex() < 0;
}

// Reads the model's row; false when there is none.
bool TSSMForm::ApplyDevice(const QString& name)
{
    // Without a data source no model is found and deviceFound_ becomes false.
    const std::optional<PlatformModel> model
        = services_.Data ? FindPlatformModel(*services_.Data, name) : std::optional<PlatformModel>();
    deviceFound_ = model.has_value();
    deviceHasLatches_ = model && model->Latches;
    return deviceFound_;
}

void TSSMForm::LMDComboBoxExt1Change()
{
    // The choice is marked valid first and marked invalid again only when the model lookup fails.
    MarkChoiceValid(ui_->LMDComboBoxExt1, true);
    const QString name = ui_->LMDComboBoxExt1->currentText();
    if (!ApplyDevice(name)) {
        ui_->LMDGroupBox5->setVisible(false);
        ui_->LMDGroupBox2->setVisible(false);
        MarkChoiceValid(ui_->LMDComboBoxExt1, false);
        return;
    }
    ui_->LMDGroupBox5->setVisible(deviceHasLatches_);
    ui_->LMDGroupBox2->setTitle(QStringLiteral("%1 %2").arg(Tr("Messung"), name));
    Settings().Geraet = name;
    const bool needLatch = DeviceNeedsLatch();
    ui_->LMDGroupBox2->setVisible(!needLatch);
    // The latch combo is flagged invalid exactly while a required latch is missing.
    MarkChoiceValid(ui_->LMDComboBoxExt2, !needLatch);
}

void TSSMForm::LMDComboBoxExt2Change()
{
    // Skips changes caused by loading or retranslation, so they do not overwrite the stored latch.
    if (loading_)
        return;
    PlatformLatchChanged(ui_->LMDComboBoxExt1, ui_->LMDComboBoxExt2, ui_->LMDGroupBox2, deviceHasLatches_,
                         Settings().Riegel);
}

// --- Start and Stop ----------------------------------------------------------------

void TSSMForm::EnableStartButton()
{
    // Timer2Proc also sets this button, to the device state, whenever no recording runs.
    ui_->GlassButton1->setEnabled(true);
}

void TSSMForm::LMDButton1Click()
{
    // The same button starts and stops; Recording() from the services decides which.
    if (Recording())
        StopSeries();
    else
        StartSeries();
}

void TSSMForm::StartSeries()
{
    AcquisitionState& st = St();
    // A complete series that was not saved is given up without a question.
    columnWords_ = ColumnWords::Series;
    // The lower-case series words replace the designed captions from now on.
    ColumnCaptions();
    ui_->rkGlassButton1->setVisible(false);
    ui_->GlassButton1->setEnabled(false);
    // The start button is disabled and debounced so a double press cannot stop the run just
    // started.
    services_.Debounce(kSSMDebounceId);

    StanceTrialSetup setup;
    // The trial duration is at least one second: a stored messdauer of 0 gives 1.
    setup.DurationSec = std::max(Settings().messdauer, 1);
    setup.Zoom = stanceZoom_;
    setup.RateIndex = st.ProgramSettings.SamplerateIndex;
    // The series is started before the repaints below, so the plot, icons and previews show the
    // fresh series and trial 1 is bolded.
    series_.Start(setup);
    PaintBox1Paint();
    ShowTrialIcons();
    RepaintPreviews();
    BoldCaption(1);
    ui_->VistaProBar1->setValue(0);
    ui_->LMDLabel6->setText(QStringLiteral("0"));

    ui_->GlassButton1->setText(QStringLiteral("Stop"));
    services_.StartStation();

    ui_->GlassButton3->setEnabled(false);
    ui_->GlassButton7->setEnabled(false);
    // Sensor choice and both preview columns are locked while recording, so the channel and
    // selected preview cannot change mid-run.
    ui_->Sensoren->setEnabled(false);
    if (services_.Sounds)
        services_.Sounds->play(kSoundSeriesBeep);
    services_.AcquisitionOn();
    ui_->ScrollBox2->setEnabled(false);
    ui_->ScrollBox3->setEnabled(false);
}

void TSSMForm::StopSeries()
{
    // Stop reports whether every trial finished; only a complete series enables saving and offers
    // the exchange.
    const bool complete = series_.Stop();
    // A series stopped in a trial shows the time that trial recorded.
    if (!complete)
        ShowEndedTrialTime(ui_->LMDLabel6, St(), St().TrialIndex);
    ui_->ScrollBox2->setEnabled(true);
    ui_->ScrollBox3->setEnabled(true);
    ui_->GlassButton1->setText(Tr("Start"));
    // Stays disabled after stopping until Timer2Proc or EnableStartButton enables it again.
    ui_->GlassButton1->setEnabled(false);
    services_.Debounce(kSSMDebounceId);
    services_.StopStation();
    if (complete) {
        ui_->GlassButton3->setEnabled(true);
        ui_->rkGlassButton1->setVisible(true);
        if (services_.Sounds)
            services_.Sounds->play(kSoundRunEnd);
    }
    ui_->Sensoren->setEnabled(true);
    if (services_.Sounds)
        services_.Sounds->stop(kSoundSeriesBeep);
    BoldCaption(0);
    ShowTrialIcons();
    RepaintPreviews();
    PaintBox1Paint();
}

// --- Per sample, per tick, per second ---------------------------------------------

void TSSMForm::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    // Only channels 0..3 index the four-element pipeline arrays; others are dropped.
    if (ch < 0 || ch > 3)
        return;
    const bool showSamples = st.ProgramSettings.autostart_show_samples;
    // Began marks the first drawn sample of a new trial; Draw says whether this sample goes on the
    // plot.
    const StanceSeries::Sample step = series_.SampleArrived(showSamples);
    if (step.Began) {
        ShowTrialIcons();
        // The samples shown while waiting are cleared: the trial is drawn anew.
        if (showSamples)
            PaintBox1Paint();
    }
    if (!step.Draw)
        return;
    // A new trial or a pipeline history reset starts a new line instead of joining the last point;
    // the reset flag is consumed here.
    bool& reset = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
    const bool newLine = step.Began || reset;
    reset = false;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    // Only the area LiveSample returns is repainted, not the whole box.
    ui_->PaintBox1->update(Plot().LiveSample(v.X, v.Y, newLine, st.SampleCounter));
    series_.SampleDrawn();
}

void TSSMForm::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    // When a trial ended on this tick, progress is not updated; TrialEnded resets it to zero
    // instead.
    if (const auto end = series_.TickEnd()) {
        TrialEnded(*end);
        return;
    }
    // While autostart waits for the patient, the progress bar and seconds stay as they are.
    if (st.AutostartArmed)
        return;
    const int rate = st.SampleRateHz[0];
    // Progress updates only on ticks DisplayLatchStep allows. Seconds are whole samples over rate:
    // 250 samples at 100 Hz show "2", and a rate of 0 shows "0".
    if (DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, false)) {
        ui_->VistaProBar1->setValue(TrialProgressPercent(st.SampleCounter, series_.DurationSec(), rate));
        ui_->LMDLabel6->setText(QString::number(rate > 0 ? st.SampleCounter / rate : 0));
    }
}

void TSSMForm::TrialEnded(const StanceTrialEnd& end)
{
    ShowTrialIcons();
    ui_->LMDLabel4->setText(IsRightTrial(end.Next) ? Tr("Nächste Messung: rechts") : Tr("Nächste Messung: links"));
    ui_->LMDLabel6->setText(QStringLiteral("0"));
    ui_->VistaProBar1->setValue(0);
    // The replays run on their own state: the order of these repaints no
    // longer matters for the trial that follows.
    RepaintPreviews();
    PaintBox1Paint();
    // Next is the following trial number; 0 means the series has no trial left and is stopped.
    if (end.Next > 0) {
        BoldCaption(end.Next);
        if (services_.Sounds)
            services_.Sounds->play(kSoundSeriesBeep);
    } else {
        StopSeries();
    }
}

void TSSMForm::Timer2Proc(QObject*)
{
    AcquisitionState& st = St();
    const bool devices = st.DEVOnline && st.RadioSensorCount + st.WiredSensorCount > 0;
    if (!Recording())
        ui_->GlassButton1->setEnabled(devices);
    ui_->Sensoren->Show(RefreshSensorPanel(st));
}

// --- Trial list ---------------------------------------------------------------------

void TSSMForm::ShowTrialIcons()
{
    for (int k = 1; k <= kStanceTrials; ++k) {
        QLabel* icon = TrialIcon(k);
        // States is indexed by the trial number itself, while previews_, icons_ and captions_ use
        // k-1.
        const int picture = IconFor(series_.States[static_cast<std::size_t>(k)]);
        // The property keeps the picture number even when no picture list is available.
        icon->setProperty("picture", picture);
        if (services_.Pictures)
            icon->setPixmap(services_.Pictures->pixmap(picture));
    }
}

// k = 0 unbolds every caption; StopSeries uses this.
void TSSMForm::BoldCaption(int k)
{
    for (int t = 1; t <= kStanceTrials; ++t) {
        QFont f = TrialCaption(t)->font();
        f.setBold(t == k);
        TrialCaption(t)->setFont(f);
    }
}

// --- Save, exchange, evaluation -----------------------------------------------------

void TSSMForm::rkGlassButton1Click()
{
    ui_->rkGlassButton1->setVisible(false);
    // The button hides either way, so the exchange is offered once per series; a refused exchange
    // keeps the captions.
    if (!series_.Exchange())
        return;
    columnWords_ = ColumnWords::Exchanged;
    ColumnCaptions();
}

void TSSMForm::LMDButton3Click()
{
    AcquisitionState& st = St();
    ui_->rkGlassButton1->setVisible(false);
    series_.ExchangeAvailable = false;
    columnWords_ = ColumnWords::Series;
    ColumnCaptions();
    // The row is built only when SaveMeasurementRow calls this, from the patient, pain value,
    // latch index and current time.
    const auto row = [&] {
        return series_.Row(
            st.CurrentPatient, painScaleValue_, ui_->LMDComboBoxExt2->currentIndex(), QDateTime::currentDateTime());
    };
    // The callback receives the saved row's counter; GlassButton7Click passes that counter to the
    // evaluation.
    SaveMeasurementRow(services_, ui_->Patientname, row, DeviceNameOf(ui_->LMDComboBoxExt1->currentText()),
                       [this](std::int32_t counter) {
                           // "Auswertung" hands over this row, whatever the lists show.
                           savedCounter_ = counter;
                           ui_->GlassButton3->setEnabled(false);
                           ui_->GlassButton7->setEnabled(true);
                           painScaleValue_ = -1;
                       });
}

void TSSMForm::GlassButton7Click()
{
    // Does nothing until a row has been saved with a positive counter, or when no evaluation
    // callback exists.
    if (savedCounter_ <= 0 || !services_.DSVG_Auswertung)
        return;
    AcquisitionState& st = St();
    // The parameters are set only for the duration of the call and cleared right after it.
    st.ExternalEvalParams = QStringLiteral("-exercise %1").arg(savedCounter_);
    services_.DSVG_Auswertung();
    st.ExternalEvalParams.clear();
}

// --- Plot and previews ------------------------------------------------------------

PlotFrame TSSMForm::FrameFor(bool preview, bool normalBackground, int trial) const
{
    const AcquisitionState& st = *services_.State;
    PlotFrame f;
    f.View = ui_->TabControl1->currentIndex() == 1 ? PlotView::Strips : PlotView::Target;
    f.ZoomLevel = stanceZoom_;
    const bool target = f.View == PlotView::Target;
    int background = target ? pic::TargetMedium : pic::StripsMedium;
    // Pause backgrounds mark previews that are neither done nor selected; the main plot always
    // passes true.
    if (!normalBackground)
        background = target ? pic::TargetMediumPause : pic::StripsMediumPause;
    if (services_.Pictures)
        f.Background = services_.Pictures->image(background);
    f.Bezier = st.ProgramSettings.Bezier;
    // The same at-least-one-second rule as StartSeries, so frame time scales match the recorded
    // trial.
    f.DurationSec = std::max(st.ProgramSettings.StavlinSSMSettings.messdauer, 1);
    f.RateHz = st.SampleRateHz[0];
    f.Preview = preview;
    f.QuadrantShares = false;
    // Side words and foot name the side of the trial drawn, as the caption
    // above the plot does: after a series the plot shows trial 1 (right)
    // while the trial index has moved on to a left one.
    ShowStanceSide(f, IsRightTrial(trial), preview, services_.Pictures, ui_->PaintBox1->Canvas());
    return f;
}

PlotReplay TSSMForm::ReplayFor(int slot) const
{
    return SlotReplay(*services_.State, std::clamp(slot, 0, kStanceTrials), false);
}

void TSSMForm::PaintBox1Paint()
{
    const AcquisitionState& st = St();
    // During a run slot 0 shows the live trial; otherwise the selected preview is clamped to
    // 1..kStanceTrials, so a selection of 0 shows trial 1.
    const int slot = series_.RunActive ? 0 : std::clamp(series_.SelectedPreview, 1, kStanceTrials);
    // The replay runs on a pipeline state of its own: a repaint never
    // changes the trial that records.
    Plot().Redraw(FrameFor(false, true, slot == 0 ? st.TrialIndex : slot), ReplayFor(slot));
    // The pen is moved to the current value, so the next live sample continues from the present
    // point rather than from the replay's end.
    if (Recording() && !st.AutostartArmed) {
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(series_.Channel())];
        Plot().MovePen(v.X, v.Y);
    }
    ui_->PaintBox1->update();
}

void TSSMForm::RepaintPreviews()
{
    const AcquisitionState& st = St();
    for (int k = 1; k <= kStanceTrials; ++k) {
        PreviewWidget* p = Vorschau(k);
        const bool done = series_.States[static_cast<std::size_t>(k)] == StanceTrialState::Done;
        PreviewContent c;
        c.Trial = k;
        c.Selected = k == series_.SelectedPreview;
        c.Taken = done;
        c.ShowStability = false;
        c.OpenLeft = IsRightTrial(k);
        c.SideLetter = IsRightTrial(k) ? Tr("R") : Tr("L");
        // Done or selected previews get the normal background; the same condition gives them the
        // hand cursor, marking them clickable.
        c.Frame = FrameFor(true, done || c.Selected, k);
        c.Replay = ReplayFor(k);
        p->setCursor(done || c.Selected ? Qt::PointingHandCursor : Qt::ArrowCursor);
        p->SetPicture(BuildPreview(p->width(), p->height(), c));
        if (c.Selected)
            ShowPreviewCaption(k);
    }
    Q_UNUSED(st);
}

void TSSMForm::ShowPreviewCaption(int k)
{
    ui_->LMDLabel4->setText(IsRightTrial(k) ? Tr("Einbeinstand rechts") : Tr("Einbeinstand links"));
}

void TSSMForm::TabControl1Change()
{
    // Only the picture changes: the recording trial keeps its measuring
    // time and its smoothing; the live line goes on from the current point.
    PlacePlot();
    RepaintPreviews();
    PaintBox1Paint();
}

void TSSMForm::Vorschau2Click(int k)
{
    const AcquisitionState& st = St();
    // Clicks count only outside a run, after at least two trials, and for trials already reached.
    // With TrialIndex 3, trials 1 to 3 can be selected.
    if (series_.RunActive || st.TrialIndex < 2 || k < 1 || k > st.TrialIndex)
        return;
    series_.SelectedPreview = k;
    RepaintPreviews();
    PaintBox1Paint();
    ui_->LMDLabel4->setText(Tr("Teilmessung %1").arg(k));
}

// --- Patient, sensors, pain ----------------------------------------------------------

void TSSMForm::Image2Click()
{
    PickPatient(services_, ui_->Patientname);
}

void TSSMForm::Image4MouseDown(std::uint8_t tag)
{
    // Only the single-bit masks 1, 2, 4 and 8 are accepted; a combined mask like 3 is ignored.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return;
    St().ActiveChannels = tag;
    ui_->Sensoren->ShowSelection(tag);
}

void TSSMForm::LMDLabel3Click()
{
    if (services_.OpenSensorSettings)
        services_.OpenSensorSettings(ui_->LMDComboBoxExt1->currentText());
}

void TSSMForm::LMDRadioButton13Click(int tag)
{
    painScaleValue_ = tag;
}

bool TSSMForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on the patient icon or any trial icon opens the patient picker and is consumed.
        const bool trialIcon = std::find(icons_.begin(), icons_.end(), watched) != icons_.end();
        if (watched == ui_->Image2 || trialIcon) {
            Image2Click();
            return true;
        }
    }
    // The plot is re-placed whenever its container is resized, besides FormResize.
    if (watched == ui_->Panel12 && event->type() == QEvent::Resize)
        PlacePlot();
    return QDialog::eventFilter(watched, event);
}

// --- Launch ----------------------------------------------------------------------

int OpenStanceStep(TSSMForm& window, const QString& patientName)
{
    // The patient name is shown before the modal loop; the dialog's exec result is returned.
    window.ui().Patientname->setText(patientName);
    return window.exec();
}

} // namespace t6
