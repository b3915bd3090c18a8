/*
 * Runs the single-leg stance test window. The run logic lives in test_; this dialog maps its
 * results to buttons, labels, progress bars, the plot and the preview columns. GlassButton1 cycles
 * through Start, Stop and Neu. A trial is started and ended through LMDButton3Click, which is
 * called by the pause countdown in Timer2Proc, by a full trial or a lost source in TimerProc, and
 * by LMDButton2Click. PaintValues draws each sample while recording. Timer2Proc also refreshes the
 * sensor panel and decides when the start button may be pressed. Storing goes through
 * SaveMeasurementRow, and printing uses the counter it returns.
 */
#include "measure/platform/tform11.h"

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
#include "core/records/plot_scale.h"
#include "core/records/recorded_length.h"
#include "measure/platform/window_common.h"
#include "platform/common/message_open.h"
#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "ui_tform11.h"

namespace t6 {
namespace {

// Each preview is a fixed 87 by 67 pixels. The gap separates the first two previews of each side
// from the rest.
constexpr int kPreviewWidth = 87;
constexpr int kPreviewHeight = 67;
constexpr int kPracticeGap = 41;

// All texts of this window share the "TForm11" translation context.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TForm11", text);
}

// next selects the caption of the pause before a trial. Otherwise the caption names the stance
// being measured.
QString SideText(bool right, bool next)
{
    if (next)
        return right ? Tr("Nächste Messung: rechts") : Tr("Nächste Messung: links");
    return right ? Tr("Einbeinstand rechts") : Tr("Einbeinstand links");
}

// For example, 73 gives "| Stabilität: 73%", with the word translated.
QString StabilityText(int percent)
{
    return QStringLiteral("| %1: %2%").arg(Tr("Stabilität")).arg(percent);
}

void SetLabelColour(QWidget* w, const char* colour)
{
    w->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
}

} // namespace

// Fills the places from the first four radio devices, skipping those that are not cyber modules.
// If device 1 of 3 is not a cyber module, devices 0 and 2 take places 0 and 1. The mask is fitted
// to counted: with counted = 2, a mask of 4 gives 4 >> 1 = 2 >= 2, so the mask becomes 2.
std::array<SensorPanelSlotView, 4> RefreshCyberRadioPanel(AcquisitionState& st, int counted, const QLocale& locale)
{
    std::array<SensorPanelSlotView, 4> views {};
    if (counted > 0 && st.ActiveChannels == 0)
        st.ActiveChannels = 1;
    if (counted > 0 && (st.ActiveChannels >> (counted - 1)) >= 2)
        st.ActiveChannels = static_cast<std::uint8_t>(1u << (counted - 1));
    if (counted == 0)
        st.ActiveChannels = 0;
    int place = 0;
    const int n = std::min<int>(st.RadioDeviceCount, 4);
    for (int i = 0; i < n && place < 4; ++i) {
        const TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(i)];
        if (!IsCyberModule(d))
            continue;
        SensorPanelSlotView& v = views[static_cast<std::size_t>(place)];
        const bool low = d.Battery < kLowBatteryLevel;
        v.Icon = low ? kIconRadioLow : kIconRadioGood;
        v.IconState = low ? 3 : 2;
        v.Enabled = true;
        // The four-argument arg fills %1 to %4, and the second arg puts RSSI into %5. The battery
        // byte is divided by 80 here.
        v.Hint = QStringLiteral("%1: %2 V\n\r%3\n\r%4: %5")
                     .arg(QCoreApplication::translate("TForm11", "Batterie"), locale.toString(d.Battery / 80.0, 'f', 1),
                         d.SN_FUNK, QCoreApplication::translate("TForm11", "RFKanal"))
                     .arg(d.RSSI);
        st.BatteryIconState[static_cast<std::size_t>(place)] = v.IconState;
        ++place;
    }
    for (int p = 0; p < 4; ++p) {
        // Places that got no module get icon state 0. Their views stay at the defaults: disabled
        // and empty.
        if (p >= place)
            st.BatteryIconState[static_cast<std::size_t>(p)] = 0;
        views[static_cast<std::size_t>(p)].Selected = (st.ActiveChannels >> p) & 1u;
    }
    return views;
}

TForm11::TForm11(const MeasurementServices& services, CyberTest::Draw draw, QWidget* parent)
    : MeasurementDialog(parent)
    , ui_(std::make_unique<Ui::TForm11>())
    , services_(services)
    , test_(*services.State, std::move(draw))
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Form11"));
    ui_->TabControl1->addTab(Tr("Zielgrafik"));
    ui_->TabControl1->addTab(Tr("Zeitgrafik"));
    ui_->TitleRow->layout()->setSpacing(5);

    // Right trials (odd slots) right of the plot, left trials left of it;
    // a gap separates the two practice trials of each side from the others.
    auto* right = new QVBoxLayout(ui_->ScrollBox1Contents);
    auto* left = new QVBoxLayout(ui_->ScrollBox2Contents);
    for (QVBoxLayout* l : { right, left }) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    // Odd slots are right trials and go into ScrollBox1; even slots go into ScrollBox2. The
    // preview's tag is its slot number.
    for (int t = 1; t <= kCyberSlots; ++t) {
        const bool r = IsRightSlot(t);
        QVBoxLayout* column = r ? right : left;
        auto* p = new PreviewWidget(t, r ? ui_->ScrollBox1Contents : ui_->ScrollBox2Contents);
        p->setObjectName(QStringLiteral("Vorschau%1").arg(t));
        p->setFixedSize(kPreviewWidth, kPreviewHeight);
        p->onClick = [this](int tag) { Vorschau2Click(tag); };
        column->addWidget(p);
        // The gap follows slot 3 on the right and slot 4 on the left, so slots 1 and 3, and 2 and
        // 4, stand above it.
        if (t == 3 || t == 4) {
            auto* gap = new QWidget(r ? ui_->ScrollBox1Contents : ui_->ScrollBox2Contents);
            gap->setObjectName(r ? QStringLiteral("Panel15") : QStringLiteral("Panel14"));
            gap->setFixedHeight(kPracticeGap);
            column->addWidget(gap);
        }
        previews_[static_cast<std::size_t>(t - 1)] = p;
    }
    right->addStretch();
    left->addStretch();

    // LMDRadioButton0 to LMDRadioButton10 set the pain scale to their tag, 0 to 10.
    for (int tag = 0; tag <= 10; ++tag) {
        auto* b = findChild<QRadioButton*>(QStringLiteral("LMDRadioButton%1").arg(tag));
        pain_[static_cast<std::size_t>(tag)] = b;
        connect(b, &QRadioButton::clicked, this, [this, tag] { LMDRadioButton1Click(tag); });
    }

    if (services_.Pictures)
        ui_->Image3->setPixmap(services_.Pictures->pixmap(pic::PatientIcon));
    ui_->Image3->installEventFilter(this);
    ui_->Panel12->installEventFilter(this);
    ui_->Sensoren->SetPictures(services_.Pictures);
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Image4MouseDown(tag); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // Resizes before the dialog is shown do not paint.
    ui_->PaintBox2->onResize = [this] {
        if (isVisible())
            PaintBox2Paint();
    };

    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { GlassButton1Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton5, &QPushButton::clicked, this, [this] { LMDButton5Click(); });
    connect(ui_->GlassButton7, &QPushButton::clicked, this, [this] { GlassButton7Click(); });
    connect(ui_->LMDComboBoxExt1, &QComboBox::activated, this, [this] { LMDComboBoxExt1Change(); });
    connect(ui_->LMDComboBoxExt2, &QComboBox::currentIndexChanged, this, [this] { LMDComboBoxExt2Change(); });
    connect(ui_->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    // FormCreate.
    ui_->LMDComboBoxExt2->setCurrentIndex(std::clamp(Settings().Riegel, -1, 2));
    St().TrialIndex = 1;
    ResetControls();
}

TForm11::~TForm11() = default;

PlotCanvas& TForm11::Plot()
{
    return ui_->PaintBox2->Canvas();
}

TStavlinSKTSettings& TForm11::Settings()
{
    return services_.State->ProgramSettings.StavlinSKTSettings;
}

bool TForm11::Recording() const
{
    return services_.Recording();
}

bool TForm11::TargetTab() const
{
    return ui_->TabControl1->currentIndex() != 1;
}

// --- Opening and closing -------------------------------------------------------

void TForm11::FormShow()
{
    // loading_ keeps LMDComboBoxExt2Change from writing Settings().Riegel while the device and
    // latch combos are filled.
    loading_ = true;
    AcquisitionState& st = St();
    if (services_.Registry)
        st.SensorConfig = ReadAxisConfig(*services_.Registry, SKTAxisConfigValue(), DefaultWindowAxes());
    if (services_.Radio)
        ActivateCyberModules(st, *services_.Radio);
    // All action buttons start disabled. Timer2Proc enables GlassButton1 once sensors are
    // available.
    ui_->GlassButton1->setEnabled(false);
    ui_->GlassButton2->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    ui_->GlassButton7->setEnabled(false);
    test_.Open();
    if (services_.Patientname)
        ui_->Patientname->setText(services_.Patientname());
    st.BatteryIconState.fill(-1);
    const std::uint8_t a = st.ActiveChannels;
    // With sensors present, the selection must be exactly one place. A mask of 0 or 3, for
    // example, becomes 1.
    if (st.RadioSensorCount + st.WiredSensorCount > 0 && a != 1 && a != 2 && a != 4 && a != 8)
        st.ActiveChannels = 1;
    services_.PrepareStation();
    // Idle: devices stopped, acquisition off, supervision on.
    StopDevices();
    services_.SuperviseOnly();
    ResetControls();
    ui_->GlassButton1->setText(Tr("Start"));
    ui_->Sensoren->setEnabled(true);
    ui_->ScrollBox1->setEnabled(true);
    ui_->ScrollBox2->setEnabled(true);
    LoadDevices();
    painScaleValue_ = -1;
    ClearPainButtons(pain_);
    ui_->LMDLabel14->setText(SideText(true, false));
    // layoutReady_ must be set before FormResize, which places the plot only after that.
    layoutReady_ = true;
    loading_ = false;
    // Posted layout requests are processed first, so PlacePlot sees the final panel size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FormResize();
    RepaintPreviews();
    PaintBox2Paint();
}


bool TForm11::FormCloseQuery()
{
    const QString busy = Tr("Es wird gerade eine Messung durchgeführt.");
    // A running test blocks closing outright. Otherwise the shared close query may offer saving
    // through LMDButton5Click.
    if (test_.TestRunning) {
        ShowError(busy);
        return false;
    }
    return MeasurementCloseQuery(
        services_, ui_->GlassButton5, true, [this] { LMDButton5Click(); }, busy, Tr("Messung speichern?"));
}

void TForm11::FormClose()
{
    AcquisitionState& st = St();
    // The axis configuration read in FormShow is written back, including changes made meanwhile.
    if (services_.Registry)
        WriteAxisConfig(*services_.Registry, SKTAxisConfigValue(), st.SensorConfig);
    // The supervision tick calls the window that MeasurementType names, and
    // radio windows read every active module: neither may go on here.
    ReleaseCyberModules(st);
    st.MeasurementType = 0;
}

// --- Layout ----------------------------------------------------------------------

void TForm11::FormResize()
{
    if (layoutReady_)
        PlacePlot();
}

void TForm11::PlacePlot()
{
    PlacePlotBox(ui_->Panel12, ui_->PaintBox2, TargetTab() ? PlotView::Target : PlotView::Strips);
}

void TForm11::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi rewrites every text from the form, so the latch index and the captions set
        // at run time are saved here and restored afterwards. loading_ keeps the latch handler
        // from storing a value meanwhile.
        const int latch = ui_->LMDComboBoxExt2->currentIndex();
        const bool wasLoading = loading_;
        loading_ = true;
        const QString title = ui_->LMDLabel14->text();
        const QString stability = ui_->LMDLabel32->text();
        const QString progress = ui_->Fortschritt->text();
        const QString caption = ui_->GlassButton1->text();
        const QString mw[3] = { ui_->MW_re->text(), ui_->MW_li->text(), ui_->MW->text() };
        ui_->retranslateUi(this);
        ui_->LMDComboBoxExt2->setCurrentIndex(latch);
        ui_->LMDLabel14->setText(title);
        ui_->LMDLabel32->setText(stability);
        ui_->Fortschritt->setText(progress);
        ui_->GlassButton1->setText(caption);
        ui_->MW_re->setText(mw[0]);
        ui_->MW_li->setText(mw[1]);
        ui_->MW->setText(mw[2]);
        // The tabs are added in code, not in the form, so their texts are set again here.
        ui_->TabControl1->setTabText(0, Tr("Zielgrafik"));
        ui_->TabControl1->setTabText(1, Tr("Zeitgrafik"));
        if (ui_->LMDComboBoxExt1->currentIndex() >= 0)
            ui_->LMDGroupBox2->setTitle(
                QStringLiteral("%1 %2").arg(Tr("Messung"), ui_->LMDComboBoxExt1->currentText()));
        ui_->Sensoren->Retranslate();
        loading_ = wasLoading;
        FormResize();
    }
    QDialog::changeEvent(event);
}

// --- Devices and latches ---------------------------------------------------------

void TForm11::LoadDevices()
{
    // deviceHasLatches_ stays false unless the stored device is found.
    deviceHasLatches_ = false;
    if (LoadPlatformModels(ui_->LMDComboBoxExt1, services_.Data, QStringLiteral("SKT"), Settings().Geraet))
        ApplyDevice(Settings().Geraet);
    // The measurement group stays hidden while no device is chosen, or while the device has
    // latches and no latch is stored (-1).
    const bool hide = ui_->LMDComboBoxExt1->currentIndex() < 0 || (deviceHasLatches_ && Settings().Riegel == -1);
    ui_->LMDGroupBox2->setVisible(!hide);
}

bool TForm11::ApplyDevice(const QString& name)
{
    // Without a data source, nothing is found: the result is false and there are no latches.
    const std::optional<PlatformModel> model
        = services_.Data ? FindPlatformModel(*services_.Data, name) : std::optional<PlatformModel>();
    deviceHasLatches_ = model && model->Latches;
    return model.has_value();
}

void TForm11::LMDComboBoxExt1Change()
{
    MarkChoiceValid(ui_->LMDComboBoxExt1, true);
    const QString name = ui_->LMDComboBoxExt1->currentText();
    const bool found = ApplyDevice(name);
    // The latch box appears only for a found device with latches. The choice is stored in
    // Settings().Geraet at once.
    ui_->LMDGroupBox5->setVisible(found && deviceHasLatches_);
    ui_->LMDGroupBox2->setTitle(QStringLiteral("%1 %2").arg(Tr("Messung"), name));
    Settings().Geraet = name;
    const bool needLatch = deviceHasLatches_ && Settings().Riegel == -1;
    ui_->LMDGroupBox2->setVisible(!needLatch);
    MarkChoiceValid(ui_->LMDComboBoxExt2, !needLatch);
}

void TForm11::LMDComboBoxExt2Change()
{
    if (loading_)
        return;
    PlatformLatchChanged(ui_->LMDComboBoxExt1, ui_->LMDComboBoxExt2, ui_->LMDGroupBox2, deviceHasLatches_,
                         Settings().Riegel);
}

void TForm11::StopDevices()
{
    // Stations with radio go through the cyber module path. Otherwise a plain station is stopped
    // only while online.
    if (services_.Station && services_.Radio)
        StopCyberDevices(St(), *services_.Station, *services_.Radio);
    else if (services_.Station && St().DEVOnline)
        services_.Station->StopMeasurement(0);
}

// --- The series button -------------------------------------------------------------

void TForm11::EnableStartButton()
{
    ui_->GlassButton1->setEnabled(true);
}

void TForm11::ResetControls()
{
    SetTimeBar(0, false);
    // Reseed runs with every reset of the controls, so each start, stop and new test reseeds
    // test_.
    test_.Reseed();
    for (QLabel* l : { ui_->MW_re, ui_->MW_li, ui_->MW }) {
        l->clear();
        // Grey marks the mean labels as empty until ShowMeans turns them black.
        SetLabelColour(l, "#C0C0C0");
    }
    ui_->Fortschritt->setText(QStringLiteral("rechts: 0/10 | links: 0/10 | Fehler: 0"));
    ui_->VistaProBar3->setValue(0);
}

void TForm11::SetTimeBar(int value, bool pause)
{
    ui_->VistaProBar1->setValue(std::clamp(value, 0, 100));
    ui_->VistaProBar1->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(pause ? "#FF0000" : "#00FF00"));
    // During a pause, the label shows elapsed seconds: kCyberPauseSec minus the countdown, never
    // below 0.
    ui_->LMDLabel1->setText(QString::number(pause ? std::max(kCyberPauseSec - test_.PauseCountdown, 0) : 0));
}

void TForm11::GlassButton1Click()
{
    // The button stays disabled until Timer2Proc re-enables it, which happens only when not
    // recording and once EntprellTimer is no longer active.
    ui_->GlassButton1->setEnabled(false);
    services_.Debounce(kCyberDebounceId);
    if (test_.TestComplete)
        NewTest();
    else if (test_.TestRunning)
        StopTest();
    else
        StartTest();
}

void TForm11::StartTest()
{
    ResetControls();
    // The test starts in its pause. The first trial begins when Timer2Proc's countdown asks for
    // it.
    test_.Start();
    ResetControls();
    ui_->GlassButton1->setText(Tr("Stop"));
    ui_->GlassButton2->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    ui_->GlassButton7->setEnabled(false);
    ShowPause();
    RepaintPreviews();
    PaintBox2Paint();
}

void TForm11::StopTest()
{
    // What is shown after a stop comes from the state test_.Stop leaves behind, which is why the
    // controls are reset after it.
    test_.Stop();
    ResetControls();
    ui_->GlassButton1->setText(Tr("Start"));
    StopDevices();
    // Devices are stopped before supervision alone is switched on, so no more trial samples come
    // in.
    services_.SuperviseOnly();
    ui_->Sensoren->setEnabled(true);
    ui_->GlassButton5->setEnabled(false);
    ui_->GlassButton2->setEnabled(false);
    ui_->ScrollBox1->setEnabled(true);
    ui_->ScrollBox2->setEnabled(true);
    RepaintPreviews();
    PaintBox2Paint();
}

void TForm11::NewTest()
{
    AcquisitionState& st = St();
    // An enabled save button means a completed test that is not yet stored.
    if (ui_->GlassButton5->isEnabled()) {
        if (AskYesNo(Tr("Messung speichern?"))) {
            LMDButton5Click();
            // Nothing was stored (no patient chosen, or a database error):
            // the completed test stays in the window.
            if (ui_->GlassButton5->isEnabled())
                return;
        } else {
            // Declining drops the live stream, and the save button is disabled so the question is
            // not asked again.
            st.DataStreams[0].clear();
            ui_->GlassButton5->setEnabled(false);
        }
    }
    ui_->GlassButton1->setText(Tr("Start"));
    // The printout belongs to the test just cleared.
    ui_->GlassButton7->setEnabled(false);
    // The test state is reset before the controls, so ResetControls reseeds the fresh test.
    test_.Reset();
    ResetControls();
    ui_->LMDLabel14->setText(SideText(true, false));
    ui_->LMDLabel32->clear();
    RepaintPreviews();
    PaintBox2Paint();
}

// --- Trials ---------------------------------------------------------------------------

void TForm11::ShowPause()
{
    SetTimeBar(0, true);
    // Overwrites the elapsed value that SetTimeBar just wrote, so a pause always starts at 0.
    ui_->LMDLabel1->setText(QStringLiteral("0"));
    ui_->LMDLabel14->setText(PauseTitle());
}

QString TForm11::PauseTitle() const
{
    const QString next = SideText(IsRightSlot(services_.State->TrialIndex), true);
    // The pause after a trial that ended before its ten seconds says why
    // the same side comes again.
    if (RepeatPause())
        return next + QLatin1Char(' ')
            + Tr("(Wiederholung: nur %1 von %2 s aufgezeichnet)")
                  .arg(RecordedSecondsText(test_.ShortTrialSeconds))
                  .arg(kCyberTrialSec);
    return next;
}

bool TForm11::RepeatPause() const
{
    // A short trial is remembered by ShortTrialSeconds > 0. It only matters during the pause that
    // follows it.
    return test_.TestPauseActive && test_.ShortTrialSeconds > 0;
}

void TForm11::LMDButton3Click()
{
    // Acts as a toggle. While recording it ends the trial; in a running, incomplete test it starts
    // the next one. In other states nothing happens.
    if (Recording())
        TrialEnd();
    else if (test_.TestRunning && !test_.TestComplete)
        TrialStart();
}

void TForm11::TrialStart()
{
    AcquisitionState& st = St();
    if (services_.Sounds)
        services_.Sounds->play(kSoundTrialStart);
    // The caption follows the side of the trial about to record.
    ui_->LMDLabel14->setText(SideText(IsRightSlot(st.TrialIndex), false));
    SetTimeBar(0, false);
    test_.StartTrial(TickCount());
    ui_->GlassButton1->setText(Tr("Stop"));
    // Stop stays usable during the whole test, also when the sensors are gone.
    ui_->GlassButton1->setEnabled(true);
    ui_->GlassButton2->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    ui_->GlassButton7->setEnabled(false);
    if (services_.Timer2)
        SetTimerEnabled(*services_.Timer2, false);
    services_.PauseFor(100);
    // The devices are started before AcquisitionOn, and the sensor panel and previews are locked
    // for the whole trial.
    if (services_.Station && services_.Radio)
        StartCyberDevices(st, *services_.Station, *services_.Radio);
    else if (services_.Station && st.DEVOnline)
        services_.Station->StartMeasurement(0);
    ui_->Sensoren->setEnabled(false);
    PaintBox2Paint();
    services_.AcquisitionOn();
    ui_->ScrollBox1->setEnabled(false);
    ui_->ScrollBox2->setEnabled(false);
}

void TForm11::TrialEnd()
{
    AcquisitionState& st = St();
    // Devices stop and supervision returns before test_.EndTrial, so no sample arrives after the
    // trial is closed.
    StopDevices();
    services_.SuperviseOnly();
    const CyberTrialEnd end = test_.EndTrial();
    const bool nextRight = IsRightSlot(st.TrialIndex);
    // The counts shown leave out the trial that is scheduled next.
    const int r = test_.RightTrialCount - (test_.TestRunning && nextRight ? 1 : 0);
    const int l = test_.LeftTrialCount - (test_.TestRunning && !nextRight ? 1 : 0);
    ui_->VistaProBar3->setValue(0);
    switch (end) {
    case CyberTrialEnd::Discarded:
    case CyberTrialEnd::NoData:
    case CyberTrialEnd::EndedEarly:
        // The test goes on: Stop stays available, and the pause leads to the next trial.
        ui_->GlassButton1->setEnabled(true);
        ui_->GlassButton2->setEnabled(false);
        ShowPause();
        // A trial that ended early shows the seconds it recorded until the
        // pause counts.
        if (end == CyberTrialEnd::EndedEarly)
            ui_->LMDLabel1->setText(RecordedSecondsText(test_.ShortTrialSeconds));
        ui_->Fortschritt->setText(test_.Fortschritt(r, l));
        ui_->VistaProBar3->setValue(r + l);
        // A discarded trial plays no end sound.
        if (end != CyberTrialEnd::Discarded && services_.Sounds)
            services_.Sounds->play(kSoundTrialEnd);
        break;
    case CyberTrialEnd::Next:
        ui_->GlassButton2->setEnabled(true);
        ui_->Fortschritt->setText(test_.Fortschritt(r, l));
        ui_->VistaProBar3->setValue(r + l);
        ShowMeans();
        ShowPause();
        if (services_.Sounds)
            services_.Sounds->play(kSoundTrialEnd);
        break;
    case CyberTrialEnd::Complete:
        ui_->GlassButton1->setText(Tr("Neu"));
        // "Neu" starts disabled. Timer2Proc enables it again because TestComplete holds.
        ui_->GlassButton1->setEnabled(false);
        ui_->GlassButton2->setEnabled(false);
        ui_->GlassButton5->setEnabled(true);
        ui_->GlassButton7->setEnabled(false);
        ui_->Sensoren->setEnabled(true);
        ui_->ScrollBox1->setEnabled(true);
        ui_->ScrollBox2->setEnabled(true);
        ui_->Fortschritt->setText(test_.Fortschritt());
        ui_->VistaProBar3->setValue(kCyberSlots);
        ShowMeans();
        if (services_.Sounds)
            services_.Sounds->play(kSoundRunEnd);
        break;
    }
    ShowSelectedStability();
    QScrollArea* box = nextRight ? ui_->ScrollBox1 : ui_->ScrollBox2;
    // Scrolls the column of the next trial's side so its preview is in view. TrialIndex is pulled
    // into 1..kCyberSlots first.
    box->ensureWidgetVisible(Vorschau(std::clamp<int>(st.TrialIndex, 1, kCyberSlots)));
    RepaintPreviews();
    PaintBox2Paint();
}

void TForm11::ShowMeans()
{
    // Without means from test_, the labels keep their grey empty state.
    if (!test_.Means)
        return;
    const CyberMeans& m = *test_.Means;
    ui_->MW_re->setText(QStringLiteral("%1%").arg(m.Right));
    ui_->MW_li->setText(QStringLiteral("%1%").arg(m.Left));
    ui_->MW->setText(QStringLiteral("%1%").arg(m.Overall));
    for (QLabel* lab : { ui_->MW_re, ui_->MW_li, ui_->MW })
        SetLabelColour(lab, "#000000");
}

void TForm11::ShowStability(int percent)
{
    ui_->LMDLabel32->setText(StabilityText(percent));
}

void TForm11::ShowSelectedStability()
{
    // The slot of a stance measured again holds no stance yet: its pause
    // title shows no stability.
    if (RepeatPause()) {
        ui_->LMDLabel32->clear();
        return;
    }
    // A selection of 0 or beyond the slots is pulled into 1..kCyberSlots.
    const int s = std::clamp(test_.SelectedTrial, 1, kCyberSlots);
    ShowStability(StabilityPercent(St().TrialPoints[static_cast<std::size_t>(s)]));
}

void TForm11::LMDButton2Click()
{
    const CyberFehler action = test_.Fehler();
    if (action == CyberFehler::Ignored)
        return;
    // The button is disabled before any action, so a second press cannot act on the same trial
    // twice.
    ui_->GlassButton2->setEnabled(false);
    if (action == CyberFehler::DiscardRunning) {
        // Ends the running trial through the toggle, which takes the TrialEnd path because the
        // test is recording.
        LMDButton3Click();
        return;
    }
    const AcquisitionState& st = St();
    const bool prevRight = IsRightSlot(test_.PreviousTrialIndex);
    // The counts shown leave out the taken-back trial (now scheduled again).
    const int r = test_.RightTrialCount - (prevRight ? 1 : 0);
    const int l = test_.LeftTrialCount - (prevRight ? 0 : 1);
    ui_->Fortschritt->setText(test_.Fortschritt(r, l));
    ui_->VistaProBar3->setValue(r + l);
    ui_->LMDLabel14->setText(SideText(IsRightSlot(st.TrialIndex), true));
    if (test_.TestPauseActive)
        SetTimeBar(0, true);
    RepaintPreviews();
    PaintBox2Paint();
}

// --- Per sample, per tick, per second ---------------------------------------------

void TForm11::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    // Only channels 0..3 draw, and only while recording.
    if (ch < 0 || ch > 3 || !Recording())
        return;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    PlotCanvas& canvas = Plot();
    const PlotGeometry& g = canvas.Geometry();
    const bool target = g.View == PlotView::Target;
    const TSettings& s = st.ProgramSettings;
    bool crossed = false;
    // While waiting, every sample is checked against the autostart threshold. A crossing tells
    // test_; on the target tab it also enables "Fehler".
    if (st.AutostartArmed) {
        // On the time graph the strips have twice the scale, so the
        // threshold needs twice the sway there; only the target enables "Fehler".
        const QPoint off = SampleOffsets(v.X, v.Y, canvas.W(), canvas.H(), g.ScaleG, g.View);
        if (BeyondAutostartThreshold(off, target ? canvas.W() : canvas.H(), canvas.H(), s.autostart_schwelle)) {
            test_.ThresholdCrossed();
            crossed = true;
            if (target)
                ui_->GlassButton2->setEnabled(true);
        }
    }
    // While waiting without the show-samples setting, nothing is drawn and SampleCounter does not
    // advance.
    if (st.AutostartArmed && !s.autostart_show_samples)
        return;
    // ResetHistory marks the first sample after a reset, so it starts a new line instead of
    // joining the previous point.
    bool newLine = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
    if (crossed && s.autostart_show_samples) {
        // The waiting samples are cleared: the trial is drawn from its start.
        PaintBox2Paint();
        newLine = true;
    }
    if (newLine)
        st.pipeline.ResetHistory[static_cast<std::size_t>(ch)] = false;
    // Only the area LiveSample returns is repainted.
    ui_->PaintBox2->update(canvas.LiveSample(v.X, v.Y, newLine, st.SampleCounter));
    ++st.SampleCounter;
}

void TForm11::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    if (!Recording())
        return;
    // With the station gone and no active module nothing is read, so the
    // acquisition's own data time-out never comes: the trial ends here.
    if (test_.SourceLost(CyberHasSource(st), TickCount())) {
        LMDButton3Click();
        return;
    }
    // Progress is shown only after the trial has begun.
    if (st.AutostartArmed)
        return;
    const int rate = st.SampleRateHz[0];
    if (DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, false)) {
        ui_->VistaProBar1->setValue(TrialProgressPercent(st.SampleCounter, kCyberTrialSec, rate));
        // Whole seconds recorded. For example, 230 samples at 50 Hz shows 4. A rate of 0 shows 0.
        ui_->LMDLabel1->setText(QString::number(rate > 0 ? st.SampleCounter / rate : 0));
        // The live stability comes from the statistics of the selected channel.
        const int c = SelectedChannel(st.ActiveChannels);
        ShowStability(StabilityPercent(st.pipeline.Stats[static_cast<std::size_t>(c)].Punkte.Punkte));
    }
    // A full trial is ended on the tick that fills it.
    if (test_.TrialFull())
        LMDButton3Click();
}

void TForm11::Timer2Proc(QObject*)
{
    AcquisitionState& st = St();
    if (test_.TestPauseActive) {
        // This tick runs in the message loop of an open box or dialog too
        // (one of this window's, or the wait for the database server): the
        // test waits until it is closed, and a pause that had begun to count
        // shows its full length again.
        const bool pauseCounted = test_.PauseCountdown != kCyberPauseSec;
        // The pause waits while a window is open above this dialog.
        const CyberPauseSecond p = test_.PauseSecond(WindowOpenAbove(window()->windowHandle()));
        if (p.Waits) {
            if (pauseCounted)
                SetTimeBar(0, true);
        } else {
            // Each elapsed pause second adds 10 to the bar, and the label shows the same elapsed
            // seconds.
            ui_->VistaProBar1->setValue((kCyberPauseSec - test_.PauseCountdown) * 10);
            ui_->LMDLabel1->setText(QString::number(kCyberPauseSec - test_.PauseCountdown));
            if (p.Sound && services_.Sounds)
                services_.Sounds->play(p.Sound);
            // At the end of the pause, the previews are redrawn and the next trial is started
            // through the toggle.
            if (p.StartTrial) {
                RepaintPreviews();
                LMDButton3Click();
            }
        }
    }
    std::array<SensorPanelSlotView, 4> views;
    bool available = false;
    if (CyberRadioPath(st)) {
        // A trial that started in this call keeps the module choice it started with.
        const int counted = services_.Radio && !Recording() ? SuperviseCyberModules(st, *services_.Radio) : 0;
        int present = 0;
        for (int i = 0; i < std::min<int>(st.RadioDeviceCount, 4); ++i)
            present += IsCyberModule(st.RadioDevices[static_cast<std::size_t>(i)]) ? 1 : 0;
        // While recording, the panel follows the modules present; otherwise it follows the ones
        // supervision counted.
        views = RefreshCyberRadioPanel(st, Recording() ? present : counted);
        available = present > 0;
    } else {
        views = RefreshSensorPanel(st);
        // On the station path, sensors count as available only while the station is online.
        available = st.DEVOnline && st.RadioSensorCount + st.WiredSensorCount > 0;
    }
    if (!Recording() && !(services_.EntprellTimer && services_.EntprellTimer->isActive()))
        ui_->GlassButton1->setEnabled(available || test_.TestRunning || test_.TestComplete);
    ui_->Sensoren->Show(views);
}

// --- Storing and printing ---------------------------------------------------------

void TForm11::LMDButton5Click()
{
    // The row is built only when SaveMeasurementRow asks for it, with the pain scale and latch
    // index as they are at that moment.
    const auto row = [this] {
        return test_.Row(painScaleValue_, ui_->LMDComboBoxExt2->currentIndex(), QDateTime::currentDateTime());
    };
    SaveMeasurementRow(services_, ui_->Patientname, row, DeviceNameOf(ui_->LMDComboBoxExt1->currentText()),
                       [this](std::int32_t counter) {
                           savedCounter_ = counter;
                           savedPatient_ = St().CurrentPatient;
                           ui_->GlassButton5->setEnabled(false);
                           ui_->GlassButton7->setEnabled(true);
                       });
}

void TForm11::GlassButton7Click()
{
    // The row this window stored, by its COUNTER: another workstation may
    // have stored a newer one meanwhile.
    if (savedCounter_ <= 0 || !services_.PrintResultPage)
        return;
    // The print goes by the kept patient and counter, not by the patient loaded now.
    lastPrint_ = services_.PrintResultPage(savedPatient_, savedCounter_);
}

// --- Plot and previews ------------------------------------------------------------

PlotFrame TForm11::FrameFor(bool preview, bool scheduled) const
{
    const AcquisitionState& st = *services_.State;
    PlotFrame f;
    f.View = TargetTab() ? PlotView::Target : PlotView::Strips;
    f.ZoomLevel = kCyberZoom;
    const bool target = f.View == PlotView::Target;
    // A preview gets the pause background while its slot is not scheduled. The main plot gets it
    // while the test pauses.
    const bool pauseVariant = preview ? !scheduled : test_.TestPauseActive;
    const int background = target ? (pauseVariant ? pic::TargetMediumPause : pic::TargetMedium)
                                  : (pauseVariant ? pic::StripsMediumPause : pic::StripsMedium);
    if (services_.Pictures)
        f.Background = services_.Pictures->image(background);
    f.Bezier = st.ProgramSettings.Bezier;
    f.DurationSec = kCyberTrialSec;
    // A rate of 0 falls back to 50 Hz, so the time axis always has a rate.
    f.RateHz = st.SampleRateHz[0] > 0 ? st.SampleRateHz[0] : 50;
    f.Preview = preview;
    f.QuadrantShares = false;
    // Side words and picture follow the current or next trial, not the selected slot.
    ShowStanceSide(f, IsRightSlot(st.TrialIndex), preview, services_.Pictures, ui_->PaintBox2->Canvas());
    if (target && !preview && test_.TestPauseActive)
        f.CentreWord = QStringLiteral("PAUSE");
    return f;
}

PlotReplay TForm11::ReplayFor(int slot) const
{
    // Slot 0 replays the live stream, and slots 1..kCyberSlots replay the kept trials.
    return SlotReplay(*services_.State, std::clamp(slot, 0, kCyberSlots), false);
}

bool TForm11::Scheduled(int t) const
{
    // Odd slot t is right trial t / 2 + 1, and even slot t is left trial (t - 1) / 2 + 1. For
    // example, RightTrialCount 2 schedules slots 1 and 3 but not slot 5.
    if (IsRightSlot(t))
        return t / 2 + 1 <= test_.RightTrialCount;
    return (t - 1) / 2 + 1 <= test_.LeftTrialCount;
}

void TForm11::PaintBox2Paint()
{
    const AcquisitionState& st = St();
    // A running test shows the live slot 0; otherwise the selected trial is shown.
    const int slot = test_.TestRunning ? 0 : std::clamp(test_.SelectedTrial, 1, kCyberSlots);
    // The replay runs on a pipeline state of its own: a repaint never
    // changes the trial that records.
    Plot().Redraw(FrameFor(false, true), ReplayFor(slot));
    // After the redraw, the pen is placed at the current value, so the next live sample continues
    // from it.
    if (Recording() && !st.AutostartArmed && st.DataStreams[0].size() > 0) {
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(SelectedChannel(st.AcquireChannelMask[0]))];
        Plot().MovePen(v.X, v.Y);
    }
    ui_->PaintBox2->update();
}

void TForm11::RepaintPreviews()
{
    const AcquisitionState& st = St();
    for (int t = 1; t <= kCyberSlots; ++t) {
        PreviewWidget* p = Vorschau(t);
        const bool scheduled = Scheduled(t);
        PreviewContent c;
        // The number shown is the trial's number on its side, so slots 1 and 2 both show 1.
        c.Trial = (t - 1) / 2 + 1;
        c.Selected = t == test_.SelectedTrial;
        c.Taken = scheduled;
        c.Stability = StabilityPercent(st.TrialPoints[static_cast<std::size_t>(t)]);
        c.ShowStability = scheduled;
        c.OpenLeft = IsRightSlot(t);
        c.SideLetter = IsRightSlot(t) ? QStringLiteral("R") : QStringLiteral("L");
        c.Frame = FrameFor(true, scheduled);
        c.Replay = ReplayFor(t);
        c.Replay.Draw = scheduled;
        p->setCursor(scheduled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        p->SetPicture(BuildPreview(p->width(), p->height(), c));
        // The selected preview also sets the caption and stability, except while recording.
        if (c.Selected && !Recording())
            ShowSelectedCaption();
    }
}

void TForm11::ShowSelectedCaption()
{
    const int s = std::clamp(test_.SelectedTrial, 1, kCyberSlots);
    ui_->LMDLabel14->setText(test_.TestPauseActive ? PauseTitle() : SideText(IsRightSlot(s), false));
    ShowSelectedStability();
}

void TForm11::TabControl1Change()
{
    // The plot is placed before repainting, because its geometry depends on the tab.
    PlacePlot();
    RepaintPreviews();
    // A recording trial keeps its smoothing and its measuring time: the
    // redraw replays it on a state of its own and the live line goes on
    // from its last point.
    if (!Recording())
        St().pipeline.ResetHistory.fill(true);
    PaintBox2Paint();
}

void TForm11::Vorschau2Click(int t)
{
    const AcquisitionState& st = St();
    // Previews can be chosen only between tests.
    if (test_.TestRunning || t < 1 || t > kCyberSlots)
        return;
    // Only slots before TrialIndex can be chosen, plus TrialIndex itself when it is above 1. With
    // TrialIndex 5, slots 1 to 5 qualify; with TrialIndex 1, none do.
    if (!(t < st.TrialIndex || (t == st.TrialIndex && st.TrialIndex > 1)))
        return;
    test_.SelectedTrial = t;
    RepaintPreviews();
    PaintBox2Paint();
    ui_->LMDLabel14->setText(Tr("Teilmessung %1").arg(t));
    ShowStability(StabilityPercent(st.TrialPoints[static_cast<std::size_t>(t)]));
}

// --- Patient, sensors, pain ----------------------------------------------------------

void TForm11::Image3Click()
{
    // The stances of a test are stored under the patient loaded while they
    // were measured: once a patient is loaded, no other one is loaded until
    // the test is stored or dropped. With none loaded yet, the patient is
    // chosen here as when storing.
    const bool unsaved = test_.TestComplete && ui_->GlassButton5->isEnabled();
    // The block applies only while a patient is loaded. With none loaded, choosing a patient is
    // allowed at any time.
    if ((test_.TestRunning || unsaved) && St().CurrentPatient != 0) {
        const QString name = ui_->Patientname->text();
        ShowMessage(MessageKind::Warning,
            test_.TestRunning
                ? Tr("Solange der Test läuft, kann kein anderer Patient geladen werden: seine Stände werden nur "
                     "unter „%1“ gespeichert. Der Test geht weiter, sobald Sie diese Meldung schließen. Steht ein "
                     "anderer Patient auf der Plattform, beenden Sie den Test mit „Stop“ (seine bisherigen Stände "
                     "werden nicht gespeichert) und laden Sie danach den Patienten.")
                      .arg(name)
                : Tr("Der Test ist noch nicht gespeichert; seine Stände werden nur unter „%1“ gespeichert, darum "
                     "kann jetzt kein anderer Patient geladen werden. Speichern Sie den Test mit „Speichern“ oder "
                     "verwerfen Sie ihn mit „Neu“ (die Frage „Messung speichern?“ mit „Nein“ beantworten); danach "
                     "können Sie einen anderen Patienten laden.")
                      .arg(name));
        return;
    }
    PickPatient(services_, ui_->Patientname);
}

void TForm11::Image4MouseDown(std::uint8_t tag)
{
    // Only a single place bit is accepted, so ActiveChannels stays one sensor.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return;
    AcquisitionState& st = St();
    st.ActiveChannels = tag;
    ui_->Sensoren->ShowSelection(tag);
    // On the radio path the chosen sensor is the k-th module of the test
    // kind; the next supervision tick activates the others again.
    ChooseCyberModule(st, SelectedChannel(tag) + 1);
}

void TForm11::LMDLabel3Click()
{
    if (services_.OpenSensorSettings)
        services_.OpenSensorSettings(ui_->LMDComboBoxExt1->currentText());
}

void TForm11::LMDRadioButton1Click(int tag)
{
    // The value stays -1 from FormShow until a button is clicked, and goes into the stored row as
    // it is.
    painScaleValue_ = tag;
}

bool TForm11::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the patient icon is consumed.
    if (event->type() == QEvent::MouseButtonPress && watched == ui_->Image3) {
        Image3Click();
        return true;
    }
    // A resize of Panel12 places the plot again, and the event still goes on to the base filter.
    if (watched == ui_->Panel12 && event->type() == QEvent::Resize)
        PlacePlot();
    return QDialog::eventFilter(watched, event);
}

int OpenCyberTest(TForm11& window, const QString& patientName)
{
    // The name is shown before the modal loop starts. The dialog's result code is returned.
    window.ui().Patientname->setText(patientName);
    return window.exec();
}

} // namespace t6
