/*
 * Runs the multi-sensor Stavolin window with two or four target plots, one per sensor; its layout
 * and controls depend on Records(). FormShow empties stream slots 0..10 and restores the zooms and
 * the measuring time, and StartNow hands the zooms to StartMultiPlotTrial and switches acquisition
 * on. During a recording, PaintValues routes each sample to the plot its sensor is configured for.
 * TimerProc advances the shared trial time, refreshes the combined score, and either stops a
 * single trial or starts a continuous round. Each plot is redrawn from its live slot and from its
 * comparison slot, numbered from kComparisonFirstSlot.
 */
#include "measure/platform/tformstavo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSpinBox>

#include <algorithm>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/grades.h"
#include "core/settings/settings.h"
#include "measure/platform/multi_plot.h"
#include "measure/platform/multi_plot_widget.h"
#include "core/records/plot_scale.h"
#include "measure/platform/sensor_panel.h"
#include "measure/platform/window_common.h"
#include "platform/common/messages.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "ui_tformstavo.h"

namespace t6 {
namespace {
QString Tr(const char* text)
{
    return QCoreApplication::translate("TFormStavo", text);
}
// Size of the zoom spin edit that FormResize places in each plot's lower right corner.
constexpr int kZoomEditW = 45;
constexpr int kZoomEditH = 26;

} // namespace

TFormStavo::TFormStavo(const MeasurementServices& services, int plots, QWidget* parent)
    : MeasurementDialog(parent)
    , ui_(std::make_unique<Ui::TFormStavo>())
    , services_(services)
    , plots_(plots == 2 ? 2 : 4)
{
    ui_->setupUi(this);
    setObjectName(Records() ? QStringLiteral("FormStavo4") : QStringLiteral("FormStavo2"));
    // Without Records(), the third and fourth plots, their zoom edits, the Start, Autostart and
    // Save buttons and Panel1 are hidden, and the window needs at least 950 x 750.
    if (!Records()) {
        setMinimumSize(950, 750);
        for (QWidget* w : std::initializer_list<QWidget*> { ui_->PaintBox3, ui_->PaintBox4, ui_->LMDExtSpinEdit3,
                 ui_->LMDExtSpinEdit4, ui_->GlassButton1, ui_->GlassButton2, ui_->GlassButton5, ui_->Panel1 })
            w->hide();
        // The "Messung" box holds the score line alone.
        ui_->LMDGroupBox1->resize(ui_->LMDGroupBox1->width(), 60);
        for (QWidget* w : std::initializer_list<QWidget*> { ui_->LMDLabel10, ui_->LMDLabel11, ui_->LMDLabel21 })
            w->move(w->x(), 25);
        ui_->Image1->move(ui_->Image1->x(), 23);
    }
    ApplyTexts();
    if (services_.Pictures) {
        ui_->Image3->setPixmap(services_.Pictures->pixmap(pic::PatientIcon));
        ui_->Image1->setPixmap(services_.Pictures->pixmap(pic::GradeIcon));
    }
    ui_->Image3->installEventFilter(this);
    ui_->LMDEdit1->installEventFilter(this);
    ui_->LMDEdit1->setMaxLength(4);
    ui_->LMDLabel14->installEventFilter(this);
    ui_->Sensoren->SetPictures(services_.Pictures);
    ui_->Sensoren->onSelect = [this](std::uint8_t tag) { Shape4MouseDown(tag, false); };
    ui_->Sensoren->onSettings = [this] { LMDLabel3Click(); };
    // A right click on the sensor panel is wired only with Records(), where Shape4MouseDown turns
    // it into Start/Stop.
    if (Records())
        ui_->Sensoren->onRightClick = [this] { Shape4MouseDown(0, true); };
    // Only the first plots_ boxes and zoom edits are wired, so hidden plots never paint.
    for (int p = 1; p <= plots_; ++p) {
        PaintBox(p)->onResize = [this, p] {
            if (isVisible())
                PaintBox1Paint(p);
        };
        connect(ZoomEdit(p), &QSpinBox::valueChanged, this, [this, p] { ZoomEditChange(p); });
    }
    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton5, &QPushButton::clicked, this, [this] { LMDButton5Click(); });
    connect(ui_->LMDCheckBox1, &QCheckBox::toggled, this, [this] { LMDCheckBox1Change(); });
    connect(ui_->LMDEdit1, &QLineEdit::textEdited, this, [this] { LMDEdit1Change(); });
    // FormCreate.
    St().TrialIndex = 1;
}

TFormStavo::~TFormStavo() = default;

// Plot 1 is always captioned "STAVOLIN"; the others read "Sensor 2".."Sensor 4" with Records() and
// "Oberkörper" otherwise, at 12 or 15 points. A language change calls this again, so the captions
// follow the translation.
void TFormStavo::ApplyTexts()
{
    setWindowTitle(Records() ? Tr("Stavolin 4-fach") : Tr("Stavolin 2-fach"));
    for (int p = 1; p <= plots_; ++p) {
        QString caption;
        if (p == 1)
            caption = QStringLiteral("STAVOLIN");
        else if (Records())
            caption = Tr("Sensor %1").arg(p);
        else
            caption = Tr("Oberkörper");
        PaintBox(p)->SetCaption(caption, Records() ? 12 : 15);
    }
}

// Any p other than 1..3 gives the fourth box, so callers keep p within 1..plots_; ZoomEdit maps p
// the same way.
MultiPlotBox* TFormStavo::PaintBox(int p) const
{
    switch (p) {
    case 1:
        return ui_->PaintBox1;
    case 2:
        return ui_->PaintBox2;
    case 3:
        return ui_->PaintBox3;
    default:
        return ui_->PaintBox4;
    }
}

QSpinBox* TFormStavo::ZoomEdit(int p) const
{
    switch (p) {
    case 1:
        return ui_->LMDExtSpinEdit1;
    case 2:
        return ui_->LMDExtSpinEdit2;
    case 3:
        return ui_->LMDExtSpinEdit3;
    default:
        return ui_->LMDExtSpinEdit4;
    }
}

PlotCanvas& TFormStavo::Plot(int p)
{
    return PaintBox(p)->Canvas();
}

bool TFormStavo::Recording() const
{
    return services_.Recording();
}

std::int32_t TFormStavo::Type() const
{
    return Records() ? TypeStavolin4fach : TypeStavolin2fach;
}

QString TFormStavo::AxisValue() const
{
    return Records() ? Stavo4AxisConfigValue() : Stavo2AxisConfigValue();
}

// Returned by reference, so SecondsEditLeft and SecondsEditKey write a valid time straight into
// the variant's own settings.
std::int32_t& TFormStavo::Messdauer()
{
    TSettings& s = St().ProgramSettings;
    return Records() ? s.Stavlin4fachSettings.messdauer : s.Stavlin2fachSettings.messdauer;
}

std::int32_t& TFormStavo::ZoomSetting(int p)
{
    TSettings& s = St().ProgramSettings;
    // Without Records(), every p other than 1 maps to zoom2.
    if (!Records())
        return p == 1 ? s.Stavlin2fachSettings.zoom1 : s.Stavlin2fachSettings.zoom2;
    TStavlin4fachSettings& f = s.Stavlin4fachSettings;
    switch (p) {
    case 1:
        return f.zoom1;
    case 2:
        return f.zoom2;
    case 3:
        return f.zoom3;
    default:
        return f.zoom4;
    }
}

int TFormStavo::ZoomLevel(int p) const
{
    return std::clamp(ZoomEdit(p)->value(), 1, 10);
}

// --- Opening and closing -------------------------------------------------------

void TFormStavo::PrepareLaunch()
{
    ui_->LMDCheckBox1->setChecked(false);
    ui_->LMDCheckBox1->setEnabled(false);
}

int OpenMultiPlot(TFormStavo& window)
{
    window.PrepareLaunch();
    return window.exec();
}

void TFormStavo::FormShow()
{
    AcquisitionState& st = St();
    if (services_.Registry)
        st.SensorConfig = ReadAxisConfig(*services_.Registry, AxisValue(), MultiPlotDefaultAxes(plots_));
    // Start, Autostart and Save begin disabled; with Records(), Timer2Proc enables Start and
    // Autostart once devices and time allow.
    ui_->GlassButton1->setEnabled(false);
    ui_->GlassButton2->setEnabled(false);
    ui_->GlassButton5->setEnabled(false);
    st.TrialIndex = 1;
    st.AutostartArmed = false;
    // Live plots, comparison and whatever an earlier window left.
    for (int i = 0; i <= 10; ++i) {
        st.DataStreams[static_cast<std::size_t>(i)].clear();
        st.HeaderStreams[static_cast<std::size_t>(i)].clear();
    }
    if (services_.Patientname)
        ui_->Patientname->setText(services_.Patientname());
    st.BatteryIconState.fill(-1);
    ui_->LMDLabel11->setText(QStringLiteral("1000"));
    ui_->LMDLabel21->setText(GradeWord(0));
    LayoutScoreRow();
    ui_->LMDEdit1->setText(QString::number(Messdauer()));
    MarkChoiceValid(ui_->LMDEdit1, true);
    for (int p = 1; p <= plots_; ++p) {
        // Blocked so that each setValue does not run ZoomEditChange before all zooms are set; the
        // loop at the end writes each zoom back and paints each plot once.
        const QSignalBlocker block(ZoomEdit(p));
        ZoomEdit(p)->setValue(std::clamp(ZoomSetting(p), 1, 10));
    }
    services_.PrepareStation();
    FormResize();
    for (int p = 1; p <= plots_; ++p)
        ZoomEditChange(p);
}


bool TFormStavo::FormCloseQuery()
{
    // Records() is the flag passed with Save (GlassButton5) and its handler, and only that variant
    // can save.
    return MeasurementCloseQuery(
        services_, ui_->GlassButton5, Records(), [this] { LMDButton5Click(); },
        Tr("Es wird gerade eine Messung durchgeführt."), Tr("Messung speichern?"));
}

void TFormStavo::FormClose()
{
    if (services_.Registry)
        WriteAxisConfig(*services_.Registry, AxisValue(), St().SensorConfig);
}

void TFormStavo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi can put back the designed label text, so the chosen patient name is kept
        // and restored.
        const QString patient = ui_->Patientname->text();
        ui_->retranslateUi(this);
        ui_->Patientname->setText(patient);
        // The Start/Stop caption follows the recording state, not the designed text.
        ui_->GlassButton1->setText(Recording() ? QStringLiteral("Stop") : Tr("Start"));
        ApplyTexts();
        ui_->Sensoren->Retranslate();
        ui_->LMDLabel21->setText(GradeWordForScore(ui_->LMDLabel11->text().toInt()));
        LayoutScoreRow();
    }
    QDialog::changeEvent(event);
}

// --- Layout ---------------------------------------------------------------------

void TFormStavo::FormResize()
{
    const int cw = width();
    const int ch = height();
    const int g = ui_->LMDGroupBox1->height();
    // Control heights scale with the logical DPI against 96; at 144 dpi, scaled(50) is 75 px.
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const auto scaled = [dpi](int px) { return px * dpi / 96; };
    int plotBottom = 5;
    int rightEdge = cw - 5;
    // With Records(), one large plot and three smaller ones share a row. Example: cw 1300, ch 1000
    // and a group box height of 150 give v1 = min(425, 795) = 425 and v2 = min(283, 795) = 283;
    // the boxes start at x 5, 435, 723 and 1011 and end at 1294.
    if (Records()) {
        const int v1 = std::max(std::min((cw - 25) / 3, ch - g - 55), 40);
        const int v2 = std::max(std::min((2 * cw - 50) / 9, ch - g - 55), 40);
        ui_->PaintBox1->setGeometry(5, 5, v1, v1 + kCaptionStripHeight);
        int x = 5 + v1 + 5;
        for (int p = 2; p <= 4; ++p) {
            PaintBox(p)->setGeometry(x, 5, v2, v2 + kCaptionStripHeight);
            x += v2 + 5;
        }
        plotBottom = 5 + v1 + kCaptionStripHeight;
        rightEdge = ui_->PaintBox4->geometry().right() + 1;
    } else {
        // Otherwise there are two equal plots, the second 5 px from the right edge. Each edge is
        // bounded by the height left under the controls and is never below 40.
        const int v = std::max(std::min((cw - 15) / 2, ch - g - 55), 40);
        ui_->PaintBox1->setGeometry(5, 5, v, v + kCaptionStripHeight);
        ui_->PaintBox2->setGeometry(cw - v - 5, 5, v, v + kCaptionStripHeight);
        plotBottom = 5 + v + kCaptionStripHeight;
        rightEdge = ui_->PaintBox2->geometry().right() + 1;
    }
    for (int p = 1; p <= plots_; ++p) {
        const QRect r = PaintBox(p)->geometry();
        // Each zoom edit sits 1 px inside its plot's lower right corner and is raised so the plot
        // does not cover it.
        ZoomEdit(p)->setGeometry(r.right() - 1 - kZoomEditW, r.bottom() - 1 - kZoomEditH, kZoomEditW, kZoomEditH);
        ZoomEdit(p)->raise();
    }
    // The controls start 20 px below the plots. The 325 px group box ends at the plots' right
    // edge, the panel fills the width to its left, and the two small boxes and the sensor panel
    // share the row below.
    const int top = plotBottom + 20;
    const int l = rightEdge - 325;
    ui_->LMDGroupBox1->setGeometry(l, top, 325, g);
    ui_->LMDSimplePanel7->setGeometry(5, top + 4, std::max(l - 10, 10), scaled(50));
    const int row = top + 4 + scaled(50) + 10;
    // The space left of the sensor panel (l - 260) is split into two boxes, each at least 60 px
    // wide.
    const int boxW = std::max((l - 260) / 2 - 10, 60);
    ui_->LMDGroupBox2->setGeometry(5, row, boxW, scaled(65));
    ui_->LMDGroupBox3->setGeometry((l - 260) / 2 + 5, row, boxW, scaled(65));
    ui_->Sensoren->setGeometry(l - 255, row, 250, 92);
}

void TFormStavo::LayoutScoreRow()
{
    // The score, its picture and the grade word follow "Punkte:" at gaps
    // of 10, 20 and 20 px.
    QLabel* title = ui_->LMDLabel10;
    QLabel* score = ui_->LMDLabel11;
    const int y = title->y();
    const int x1 = title->x() + title->fontMetrics().horizontalAdvance(title->text()) + 10;
    const int w1 = score->fontMetrics().horizontalAdvance(score->text()) + 2;
    score->setGeometry(x1, y, w1, title->height());
    ui_->Image1->move(x1 + w1 + 20, y + title->height() / 2 - ui_->Image1->height() / 2);
    const int x3 = ui_->Image1->x() + ui_->Image1->width() + 20;
    ui_->LMDLabel21->setGeometry(x3, y, std::max(ui_->LMDGroupBox1->width() - x3 - 2, 10), title->height());
}

// --- Edits --------------------------------------------------------------------------

void TFormStavo::LMDEdit1Change()
{
    // Only with Records() are there visible Start and Autostart buttons to follow the text's
    // validity.
    if (Records())
        SecondsEditChanged(ui_->LMDEdit1, { ui_->GlassButton1, ui_->GlassButton2 });
    else
        SecondsEditChanged(ui_->LMDEdit1, {});
}

bool TFormStavo::LMDEdit1Exit()
{
    return SecondsEditLeft(ui_->LMDEdit1, Messdauer());
}

void TFormStavo::ZoomEditChange(int p)
{
    // The edit's clamped level is stored for this plot alone, and only this plot is repainted.
    ZoomSetting(p) = ZoomLevel(p);
    PaintBox1Paint(p);
}

bool TFormStavo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Image3 && event->type() == QEvent::MouseButtonPress) {
        Image3Click();
        return true;
    }
    // The comparison link follows the enabled state of LMDGroupBox3, which SetIdleControlsEnabled
    // turns off during a recording.
    if (watched == ui_->LMDLabel14)
        return LinkLabelEvent(ui_->LMDLabel14, event, ui_->LMDGroupBox3->isEnabled(), [this] { LMDLabel14Click(); });
    if (watched == ui_->LMDEdit1) {
        if (event->type() == QEvent::FocusOut)
            LMDEdit1Exit();
        else if (event->type() == QEvent::KeyPress
            && SecondsEditKey(ui_->LMDEdit1, static_cast<QKeyEvent*>(event), Messdauer(), [this] { LMDEdit1Exit(); }))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Start, Stop, Save ------------------------------------------------------------

void TFormStavo::EnableStartButton()
{
    if (Records())
        ui_->GlassButton1->setEnabled(true);
}

void TFormStavo::LMDButton2Click()
{
    // The wait is armed before StartNow, which keeps it across the trial setup. When the start was
    // refused, the wait is dropped so no later sample is held back.
    St().AutostartArmed = true;
    StartNow();
    if (!Recording())
        St().AutostartArmed = false;
}

void TFormStavo::LMDButton3Click()
{
    // Recording() decides the direction, so the button, the right click and the timer's stop all
    // toggle the same way.
    if (Recording())
        StopNow();
    else
        StartNow();
}

void TFormStavo::SetIdleControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> { ui_->LMDGroupBox2, ui_->LMDGroupBox3, ui_->Sensoren })
        w->setEnabled(enabled);
    for (int p = 1; p <= plots_; ++p)
        ZoomEdit(p)->setEnabled(enabled);
}

void TFormStavo::StartNow()
{
    AcquisitionState& st = St();
    int duration = 0;
    if (!ParseWholeSeconds(ui_->LMDEdit1->text(), &duration)) {
        // Also through the right click on the sensor panel, which the
        // disabled Start button does not guard: no measuring time, no start.
        MarkChoiceValid(ui_->LMDEdit1, false);
        return;
    }
    ui_->GlassButton1->setEnabled(false);
    // Debounce id 4 with Records(), 3 otherwise, apart from the ids of the XY (1) and XtYt (2)
    // windows.
    services_.Debounce(Records() ? 4 : 3);
    // Entries for plots beyond plots_ stay at zoom 1.
    std::array<int, 4> zooms { 1, 1, 1, 1 };
    for (int p = 1; p <= plots_; ++p)
        zooms[static_cast<std::size_t>(p - 1)] = ZoomLevel(p);
    // The autostart flag is saved before StartMultiPlotTrial and put back after it, so a wait
    // armed by LMDButton2Click holds whatever that call does to the state.
    const bool armed = st.AutostartArmed;
    StartMultiPlotTrial(st, plots_, duration, zooms);
    st.AutostartArmed = armed;
    if (Records()) {
        ui_->GlassButton1->setText(QStringLiteral("Stop"));
        ui_->GlassButton2->setEnabled(false);
        ui_->GlassButton5->setEnabled(false);
    }
    services_.StartStation();
    ui_->VistaProBar1->setValue(0);
    ui_->LMDLabel1->setText(QStringLiteral("0"));
    ui_->LMDCheckBox1->setEnabled(false);
    SetIdleControlsEnabled(false);
    // The plots are redrawn before acquisition is switched on.
    RedrawAll();
    services_.AcquisitionOn();
}

void TFormStavo::StopNow()
{
    AcquisitionState& st = St();
    ui_->GlassButton1->setEnabled(false);
    services_.Debounce(Records() ? 4 : 3);
    services_.StopStation();
    // Replays start at the first block again, so RedrawAll shows the whole recording.
    st.ReplayFirstRecord = 0;
    if (Records()) {
        // Save is offered only when slot 0 holds data.
        ui_->GlassButton5->setEnabled(st.DataStreams[0].size() > 0);
        ui_->GlassButton1->setText(Tr("Start"));
        ui_->GlassButton2->setEnabled(true);
    }
    // The time label below is zeroed unless Records() holds, single-trial mode is chosen and
    // ShowEndedTrialTime succeeds; ShowEndedTrialTime is called only when the first two hold.
    ui_->VistaProBar1->setValue(0);
    // A recording that ended before its time shows the time it recorded.
    if (!Records() || !ui_->LMDRadioButton1->isChecked() || !ShowEndedTrialTime(ui_->LMDLabel1, st))
        ui_->LMDLabel1->setText(QStringLiteral("0"));
    st.AutostartArmed = false;
    // The comparison box is offered only when the first comparison slot holds data.
    ui_->LMDCheckBox1->setEnabled(st.DataStreams[kComparisonFirstSlot].size() > 0);
    SetIdleControlsEnabled(true);
    RedrawAll();
}

void TFormStavo::LMDButton5Click()
{
    // Saving exists only with Records(). MultiPlotBlobs packs the plots_ live slots into one
    // entry, and Save turns off after a successful save.
    if (!Records())
        return;
    if (SaveEntriesRow(services_, ui_->Patientname, Type(), MultiPlotBlobs(St(), plots_)))
        ui_->GlassButton5->setEnabled(false);
}

// --- Comparison -------------------------------------------------------------------

void TFormStavo::LMDLabel14Click()
{
    // The chosen measurement fills plots_ comparison slots from kComparisonFirstSlot on. The
    // overlay is switched on without running LMDCheckBox1Change, and all plots are redrawn once.
    const std::optional<StoredMeasurement> m = ChooseComparison(services_, ui_->Patientname, Type());
    if (!m)
        return;
    LoadComparison(St(), *m, kComparisonFirstSlot, plots_);
    ui_->LMDCheckBox1->setEnabled(true);
    {
        const QSignalBlocker block(ui_->LMDCheckBox1);
        ui_->LMDCheckBox1->setChecked(true);
    }
    RedrawAll();
}

void TFormStavo::LMDCheckBox1Change()
{
    RedrawAll();
}

// --- Drawing ------------------------------------------------------------------------

void TFormStavo::RedrawAll()
{
    for (int p = 1; p <= plots_; ++p)
        PaintBox1Paint(p);
}

void TFormStavo::PaintBox1Paint(int p)
{
    // Plot numbers outside 1..plots_ are ignored.
    if (p < 1 || p > plots_)
        return;
    const AcquisitionState& st = *services_.State;
    PlotFrame f;
    f.View = PlotView::Target;
    f.ZoomLevel = ZoomLevel(p);
    if (services_.Pictures)
        f.Background = services_.Pictures->image(pic::XYTemplate);
    f.Bezier = st.ProgramSettings.Bezier;
    f.QuadrantShares = false;
    // The vertical axis carries "X<p>", the horizontal one "Y<p>".
    f.YLabel = QStringLiteral("X%1").arg(p);
    f.XLabel = QStringLiteral("Y%1").arg(p);
    f.LabelPointSize = 14;
    // Replays are drawn only when the state's measurement type is this window's type, so streams
    // of another kind show nothing.
    const bool ownKind = st.MeasurementType == Type();
    // Both replays run on pipeline states of their own: a redraw while a
    // trial records (a resize, an uncovered window, a new round) leaves its
    // time, smoothing and statistics alone.
    const auto replayOf = [&](int slot, int zoom) {
        PlotReplay r = SlotReplay(st, slot, false);
        r.Settings.PerSensor = true;
        r.Settings.PlotSlot = p - 1;
        r.Settings.FirstBlock = st.ReplayFirstRecord;
        r.Draw = ownKind;
        // A recorded range index of 1 or more replaces the edit's zoom, capped at 10; 0 or less
        // keeps the edit's zoom.
        if (zoom >= 1)
            r.ZoomLevel = std::min(zoom, 10);
        return r;
    };
    // Plot p replays live slot p-1 and comparison slot kComparisonFirstSlot + p - 1; plot 3, for
    // example, uses slot 2 and kComparisonFirstSlot + 2. Each replay draws only the sensor mapped
    // to that plot, from ReplayFirstRecord on.
    const PlotReplay live = replayOf(p - 1, st.RangeIndex[static_cast<std::size_t>(p - 1)]);
    PlotReplay comparison
        = replayOf(kComparisonFirstSlot + p - 1, st.LoadedRangeIndex[static_cast<std::size_t>(p - 1)]);
    comparison.Pen = QColor(Qt::red);
    // The red curve is drawn only when the box is checked and this plot's comparison slot has
    // data.
    const bool overlay = ui_->LMDCheckBox1->isChecked()
        && st.DataStreams[static_cast<std::size_t>(kComparisonFirstSlot + p - 1)].size() > 0;
    Plot(p).Redraw(f, live, nullptr, overlay ? &comparison : nullptr);
    if (Recording()) {
        // The live line of the plot goes on from its first sensor's value.
        for (int ch = 0; ch < 4; ++ch) {
            // The pen starts at the value of the first acquired channel whose SensorMap entry maps
            // it to plot p.
            if (((st.AcquireChannelMask[0] >> ch) & 1u) && PlotOfSensor(st.SensorMap[0], ch, plots_) == p) {
                const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
                Plot(p).MovePen(v.X, v.Y);
                break;
            }
        }
    }
    PaintBox(p)->update();
}

// --- Per sample, per tick, per second ---------------------------------------------

void TFormStavo::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    if (ch < 0 || ch > 3)
        return;
    // The channel's plot comes from SensorConfig; a result of 0 means the sensor has no plot, and
    // its sample is not drawn.
    const int p = PlotOfSensor(st.SensorConfig, ch, plots_);
    if (p > 0) {
        st.TrialIndex = p;
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
        PlotCanvas& canvas = Plot(p);
        // The offsets use the plot's own zoom, so the autostart threshold is measured in that
        // plot's pixels.
        const double scale = PlotScaleG(ZoomLevel(p), PlotView::Target);
        const QPoint off = SampleOffsets(v.X, v.Y, canvas.W(), canvas.H(), scale, PlotView::Target);
        if (st.AutostartArmed
            && BeyondAutostartThreshold(off, canvas.W(), canvas.H(), st.ProgramSettings.autostart_schwelle))
            st.AutostartArmed = false;
        // A sample taken while autostart waits is drawn only when the settings show waiting
        // samples.
        if (!st.AutostartArmed || st.ProgramSettings.autostart_show_samples) {
            const auto c = static_cast<std::size_t>(ch);
            const bool newLine = st.pipeline.ResetHistory[c];
            if (newLine) {
                // Only the sensor that times the trial restarts its count:
                // another sensor's first sample must not lengthen the trial.
                if (ch == LowestSelectedSensor(st.AcquireChannelMask[0]))
                    st.SampleCounter = 0;
                st.pipeline.ResetHistory[c] = false;
            }
            // Each plot keeps its own line counter apart from the trial's SampleCounter. Example:
            // sensors 0 and 2 at 100 Hz deliver 200 samples a second, but only channel 0's samples
            // advance SampleCounter, so the trial still counts 100 a second.
            std::int32_t& counter = st.SlotSampleCounter[static_cast<std::size_t>(p - 1)];
            PaintBox(p)->update(canvas.LiveSample(v.X, v.Y, newLine, counter));
            ++counter;
        }
    }
    // The measuring time runs on the first selected sensor's samples.
    if (ch == LowestSelectedSensor(st.AcquireChannelMask[0]))
        ++st.SampleCounter;
}

void TFormStavo::TimerProc(QObject*)
{
    AcquisitionState& st = St();
    if (st.AutostartArmed)
        return;
    const int rate = std::max<int>(st.SampleRateHz[0], 1);
    // The trial time comes from MeasureDuration, with at least 1 second.
    const int duration = std::max(st.MeasureDuration, 1);
    if (DisplayLatchStep(st.DisplayLatch, st.SampleCounter, rate, false)) {
        // Progress and elapsed seconds are shown only with Records(); the combined score of all
        // sensors updates in both variants.
        if (Records()) {
            ui_->VistaProBar1->setValue(std::clamp(TrialProgressPercent(st.SampleCounter, duration, rate), 0, 100));
            ui_->LMDLabel1->setText(QString::number(st.SampleCounter / rate));
        }
        const int score = MultiPlotScore(st.SensorConfig, st.pipeline);
        ui_->LMDLabel11->setText(QString::number(score));
        ui_->LMDLabel21->setText(GradeWordForScore(score));
        LayoutScoreRow();
    }
    // When the time is full in single-trial mode, the trial stops through LMDButton3Click, which
    // takes the Stop branch while recording; otherwise a continuous round begins and all plots are
    // rebuilt.
    if (!MultiPlotTimeFull(st, duration))
        return;
    if (ui_->LMDRadioButton1->isChecked()) {
        LMDButton3Click();
        return;
    }
    MultiPlotContinuousRound(st, plots_, st.ProgramSettings.save_continous, st.ProgramSettings.statistics_continous);
    RedrawAll();
}

void TFormStavo::Timer2Proc(QObject*)
{
    AcquisitionState& st = St();
    // At most four sensors count.
    const int n = std::min(st.RadioSensorCount + st.WiredSensorCount, 4);
    if (Records()) {
        // With Records(), every present sensor is selected. Start and Autostart then need the
        // station online, exactly four selected sensors and a valid measuring time.
        st.ActiveChannels = AllSensorsMask(n);
        const bool valid = ParseWholeSeconds(ui_->LMDEdit1->text());
        const bool ready = st.DEVOnline && SelectedSensorCount(st.ActiveChannels) == 4 && valid;
        ui_->GlassButton1->setEnabled(ready);
        ui_->GlassButton2->setEnabled(ready);
    } else {
        // Otherwise TwoPlotSupervisionMask fits the current selection to the n sensors present.
        st.ActiveChannels = TwoPlotSupervisionMask(st.ActiveChannels, n);
    }
    ui_->Sensoren->Show(RefreshSensorPanel(st));
}

// --- Patient and sensors ------------------------------------------------------------

void TFormStavo::Image3Click()
{
    PickPatient(services_, ui_->Patientname);
}

void TFormStavo::Shape4MouseDown(std::uint8_t tag, bool rightButton)
{
    if (Records()) {
        // The panel offers no selection; a right click starts or stops.
        if (rightButton)
            LMDButton3Click();
        return;
    }
    AcquisitionState& st = St();
    // TwoPlotClick turns the clicked tag into the new selection, and the panel shows the resulting
    // mask.
    st.ActiveChannels = TwoPlotClick(st.ActiveChannels, tag);
    ui_->Sensoren->ShowSelection(st.ActiveChannels);
}

void TFormStavo::LMDLabel3Click()
{
    // Each variant passes one place name per plot, and nothing opens when the services give no
    // place list opener.
    const QStringList places = Records() ? QStringList { QStringLiteral("STAVOLIN"), QStringLiteral("Sensor2"),
        QStringLiteral("Sensor3"), QStringLiteral("Sensor4") }
                                         : QStringList { QStringLiteral("STAVOLIN"), Tr("Oberkörper") };
    if (services_.OpenSensorPlaces)
        services_.OpenSensorPlaces(places);
}

} // namespace t6
