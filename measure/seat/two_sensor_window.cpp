#include "measure/seat/two_sensor_window.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>

#include <algorithm>

#include "measure/platform/multi_plot.h"
#include "measure/platform/sensor_panel.h"
#include "core/records/trial_replay.h"
#include "measure/platform/window_common.h"
#include "measure/seat/seat_plot.h"
#include "measure/seat/two_sensor_logic.h"
#include "platform/devices/sendrix.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "ui_seat_window.h"

namespace t6 {
namespace {

// The caption strip below each plot area.
constexpr int kCaptionStrip = 30;

// One sample of a plot's line: a straight line from the pen, or with Bezier
// drawing the four newest points as a curve every third sample.
QRect DrawSample(QPainter& painter, bool bezier, QPoint& pen, std::array<QPoint, 4>& spline, int& count, QPoint pt)
{
    QRect dirty;
    if (bezier) {
        spline = { spline[1], spline[2], spline[3], pt };
        if (count > 0 && count % 3 == 0) {
            QPainterPath path(spline[0]);
            path.cubicTo(spline[1], spline[2], spline[3]);
            painter.drawPath(path);
            dirty = path.boundingRect().toAlignedRect();
        }
        ++count;
    } else {
        painter.drawLine(pen, pt);
        dirty = QRect(pen, pt).normalized();
    }
    pen = pt;
    return dirty;
}

} // namespace

TDovra2fachForm::TDovra2fachForm(const SeatServices& services, QWidget* parent)
    : SeatWindow(Dovrana2fachMember(), services, parent)
{
    plot2_ = new SeatPlotWidget(ui().PaintBox1->parentWidget());
    plot2_->setObjectName(QStringLiteral("PaintBox2"));
    spin2_ = new QSpinBox(ui().PaintBox1->parentWidget());
    spin2_->setObjectName(QStringLiteral("LMDExtSpinEdit2"));
    spin2_->setRange(1, 10);
    spin2_->setValue(4);
    plot2_->onResize = [this] { PaintPlot(2); };
    ui().PaintBox1->onResize = [this] { PaintPlot(1); };
    connect(spin2_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { LMDExtSpinEdit2Change(); });

    // The two-sensor form: each plot has its zoom spin edit in its bottom
    // right corner, so "Einstellungen" holds the duration only; "Messung"
    // shows no frequency, amplitude or coordination factor and has Save
    // beside Start and Autostart.
    setMinimumSize(950, 750);
    Ui::SeatWindowForm& u = ui();
    for (QWidget* w : std::initializer_list<QWidget*> { u.LMDLabel2, u.Shape5, u.LMDLabel15, u.LMDLabel4, u.LMDLabel5,
             u.LMDLabel6, u.LMDLabel7, u.LMDLabel8, u.LMDLabel9, u.Shape1, u.Shape2, u.Shape3 })
        w->hide();
    u.lay_settings->removeWidget(u.LMDExtSpinEdit1);
    u.LMDExtSpinEdit1->setParent(this);
    u.LMDExtSpinEdit1->show();
    // The groups below the plots are low: tighter margins.
    u.lay_settings->setContentsMargins(5, 2, 5, 2);
    // The box is wider than its captions: the room left over stays right of
    // the duration edit, which keeps beside its caption.
    u.lay_settings->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    u.lay_settings->setVerticalSpacing(2);
    u.lay_compare->setContentsMargins(5, 2, 5, 2);
    u.lay_compare->setSpacing(2);
    // "Messung" is placed control by control (FormResize).
    delete u.lay_measure;
    u.lay_measure = nullptr;
    // Score, grade icon and grade word 10, 20 and 20 pixels apart.
    u.lay_score->setSpacing(0);
    u.lay_score->insertSpacing(1, 10);
    u.lay_score->insertSpacing(3, 20);
    u.lay_score->insertSpacing(5, 20);
    u.Sensoren->onSelect = [this](std::uint8_t) { Shape4MouseDown(Qt::LeftButton); };
    u.Sensoren->onRightClick = [this] { Shape4MouseDown(Qt::RightButton); };
}

void TDovra2fachForm::Shape4MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton || button == Qt::RightButton)
        LMDLabel3Click();
}

SeatPlotWidget* TDovra2fachForm::Plot(int plot)
{
    return plot == 1 ? ui().PaintBox1 : plot2_;
}

int TDovra2fachForm::Zoom(int plot) const
{
    return plot == 1 ? ZoomValue() : spin2_->value();
}

void TDovra2fachForm::LMDExtSpinEdit2Change()
{
    St().ProgramSettings.Dovrana2fachSettings.zoom2 = spin2_->value();
    PaintPlot(2);
}

void TDovra2fachForm::LMDLabel3Click()
{
    if (Services().Base.OpenSensorPlaces)
        Services().Base.OpenSensorPlaces(TwoSensorPlaces());
}

// Both plots side by side at the top, square plot areas over their caption
// strips; "Messung" below the right plot, the patient panel left of it,
// below the patient "Einstellungen" over "Vergleich" and "Sensoren" beside
// them.
void TDovra2fachForm::FormResize()
{
    if (!plot2_)
        return; // the skeleton's construction
    Ui::SeatWindowForm& u = ui();
    const int cw = width();
    const int ch = height();
    // "Messung", 325 wide, as high as its score row needs.
    u.GlassButton1->setGeometry(10, 22, 95, 30);
    u.GlassButton2->setGeometry(115, 22, 95, 30);
    u.GlassButton3->setGeometry(220, 22, 95, 30);
    u.rkVistaPanel1->setGeometry(10, 67, 305, 133);
    const int scoreHeight = u.ScoreRow->sizeHint().height();
    u.ScoreRow->setGeometry(25, 205, 290, scoreHeight);
    const int measureHeight = 205 + scoreHeight + 8;
    // Plots: side P and a caption strip below.
    const int side = std::max(2, std::min((cw - 15) / 2, ch - measureHeight - 55));
    const QRect box1(5, 5, side, side + kCaptionStrip);
    const QRect box2(cw - side - 5, 5, side, side + kCaptionStrip);
    if (u.PaintBox1->geometry() != box1)
        u.PaintBox1->setGeometry(box1);
    if (plot2_->geometry() != box2)
        plot2_->setGeometry(box2);
    // Each spin edit in the bottom right corner of its plot.
    for (const auto& [box, spin] : { std::pair { box1, u.LMDExtSpinEdit1 }, std::pair { box2, spin2_ } }) {
        spin->setGeometry(box.x() + box.width() - 47, box.y() + box.height() - 28, 45, 26);
        spin->raise();
    }
    // "Messung" right-aligned under plot 2.
    const int measureLeft = box2.x() + box2.width() - 325;
    const int measureTop = box2.height() + 20;
    u.LMDGroupBox2->setGeometry(measureLeft, measureTop, 325, measureHeight);
    // Patient panel.
    const int dpi = logicalDpiY();
    u.LMDSimplePanel7->setGeometry(5, measureTop + 4, measureLeft - 10, 50 * dpi / 96);
    const int row = measureTop + 4 + 50 * dpi / 96 + 10;
    // "Einstellungen" above "Vergleich", each as wide as the room left
    // of "Sensoren", so that their captions stand whole.
    const int boxHeight = 65 * dpi / 96;
    u.LMDGroupBox1->setGeometry(5, row, measureLeft - 270, boxHeight);
    u.LMDGroupBox3->setGeometry(5, row + boxHeight + 10, measureLeft - 270, boxHeight);
    // "Sensoren".
    u.Sensoren->move(measureLeft - 255, row);
    plot2_->show();
    spin2_->show();
}

void TDovra2fachForm::SendOptions(const std::vector<TwoSensorOption>& options)
{
    if (!Services().Radio)
        return;
    for (const TwoSensorOption& o : options) {
        if (o.Sensor == 0)
            Services().Radio->SetOptions(o.Module, 0, 16, 3);
        else
            Services().Radio->SetOptions(o.Module, 1, 18, 3);
    }
}

void TDovra2fachForm::AfterShow()
{
    AcquisitionState& st = St();
    // Nothing stored: sensor 2 on the DOVRANA plot, sensor 1 on the hand plot.
    if (RegistryStore* reg = Services().Base.Registry) {
        const auto bytes = RegistryIni(*reg, QString::fromLatin1(ProgramKey))
                               .ReadBinary(QString(), QLatin1String(Member().AxisValue));
        if (!bytes || bytes->isEmpty())
            st.SensorConfig = TwoSensorDefaultAxes();
    }
    SendOptions(TwoSensorActivate(st, true));
    // The loaded patient's name, as the main window shows it.
    if (Services().Base.Patientname)
        SetPatientLabel(Services().Base.Patientname());
    const bool any = !ModulesOfKind(st, Member().Kind).empty();
    st.ActiveChannels = any ? 3 : 0;
    // The duration edit shows the stored measuring time again.
    ui().LMDEdit1->setText(QString::number(st.ProgramSettings.Dovrana2fachSettings.messdauer));
    LMDEdit1Change();
    ui().GlassButton1->setEnabled(any && DurationValid());
    ui().GlassButton2->setEnabled(any && DurationValid());
    for (int s = 0; s <= 10; ++s) {
        st.DataStreams[static_cast<std::size_t>(s)].clear();
        st.HeaderStreams[static_cast<std::size_t>(s)].clear();
    }
    {
        const QSignalBlocker block(spin2_);
        spin2_->setValue(std::clamp(st.ProgramSettings.Dovrana2fachSettings.zoom2, 1, 10));
    }
    st.ProgramSettings.Dovrana2fachSettings.zoom2 = spin2_->value();
    FormResize();
    PaintBox1Paint();
}

void TDovra2fachForm::Timer2Proc(QObject*)
{
    if (Recording())
        return;
    const TwoSensorPanelStep step = TwoSensorPanel(St(), views_, DurationValid());
    SendOptions(step.Options);
    ui().GlassButton1->setEnabled(step.StartEnabled);
    ui().GlassButton2->setEnabled(step.StartEnabled);
    std::array<SensorPanelSlotView, 4> shown;
    for (std::size_t i = 0; i < 4; ++i) {
        const SeatSlotView& v = views_[i];
        shown[i] = SensorPanelSlotView { v.Icon, v.IconState, v.Enabled, v.Hint, v.Selected };
    }
    ui().Sensoren->Show(shown);
}

void TDovra2fachForm::StartStreams()
{
    AcquisitionState& st = St();
    for (int s = 1; s < 4; ++s)
        st.DataStreams[static_cast<std::size_t>(s)].clear();
    st.HeaderStreams[1].clear();
    const TrialHeader header = MakeTrialHeader(
        st.ActiveChannels, st.SensorConfig, st.MeasureDuration, Zoom(2), st.ProgramSettings.SamplerateIndex);
    st.HeaderStreams[1].append(EncodeTrialHeader(header));
    st.RangeIndex[1] = header.Zoom;
    drawn_ = {};
    spin2_->setEnabled(false);
}

void TDovra2fachForm::AfterStop()
{
    AcquisitionState& st = St();
    // A trial in which only the hand sensor sent is kept as well.
    ui().GlassButton3->setEnabled(TwoSensorSaveable(st));
    ui().LMDCheckBox1->setEnabled(st.DataStreams[kComparisonFirstSlot].size() > 0);
    spin2_->setEnabled(true);
    PaintBox1Paint();
}

void TDovra2fachForm::AfterWrap()
{
    AcquisitionState& st = St();
    drawn_ = {};
    if (!st.ProgramSettings.save_continous) {
        st.DataStreams[1].clear();
        PaintPlot(2);
    }
}

void TDovra2fachForm::TrialDisplay(const PipelineState& pipeline)
{
    SeatWindow::TrialDisplay(pipeline);
    // The mean of every sensor on the DOVRANA plot, selected or not.
    ShowScore(MultiPlotScore(St().SensorConfig, pipeline));
}

PipelineState TDovra2fachForm::RecordedTrialState()
{
    // Each sensor is recorded into the stream of its plot and has
    // statistics of its own, which the live acquisition fed with every
    // sample it recorded.
    return St().pipeline;
}

void TDovra2fachForm::FormClose()
{
    SeatWindow::FormClose();
    // The supervision tick keeps serving this window's modules until
    // another window is launched.
    St().MeasurementType = Member().Type;
}

MeasurementRow TDovra2fachForm::TrialRow(const QDateTime& now)
{
    AcquisitionState& st = St();
    const TrialBlobs b = MultiPlotBlobs(st, kTwoSensorPlots);
    MeasurementRow row;
    row.Datum = now;
    row.Patient = st.CurrentPatient;
    row.Typ = Member().Type;
    row.Daten = b.Daten;
    row.Header = b.Header;
    return row;
}

bool TDovra2fachForm::LoadStored(const StoredMeasurementResult& stored, QString* error)
{
    if (!stored.ok() || !stored.Measurement || stored.Measurement->TrialCount() == 0) {
        if (error)
            *error = stored.ok() ? QCoreApplication::translate("SeatWindow", "Die Messung enthält keine Daten.")
                                 : stored.Error;
        return false;
    }
    LoadComparison(St(), *stored.Measurement, kComparisonFirstSlot, kTwoSensorPlots);
    return true;
}

void TDovra2fachForm::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    if (ch < 0 || ch > 3)
        return;
    // A sensor whose Slot names no plot is neither recorded nor drawn, but
    // its samples still count as the trial's time when it is the lowest
    // selected sensor.
    const int p = PlotOfSensor(st.SensorConfig, ch, kTwoSensorPlots);
    if (p != 0)
        DrawLiveSample(p, ch);
    if (ch == LowestChannel(st.AcquireChannelMask[0]))
        ++st.SampleCounter;
}

void TDovra2fachForm::DrawLiveSample(int p, int ch)
{
    AcquisitionState& st = St();
    SeatPlotWidget* plot = Plot(p);
    const int w = plot->width() - 1;
    const int h = plot->height() - kCaptionStrip - 1;
    const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
    const QPoint pt = TwoSensorPoint(v.X, v.Y, w, h, p, Zoom(p));
    const TSettings& s = st.ProgramSettings;
    if (st.AutostartArmed && LeavesAutostartCircle(pt - QPoint(w / 2, h / 2), w, h, s.autostart_schwelle))
        st.AutostartArmed = false;
    if (!st.AutostartArmed || s.autostart_show_samples) {
        const auto k = static_cast<std::size_t>(p - 1);
        QPoint& pen = pen_[k];
        bool& reset = st.pipeline.ResetHistory[static_cast<std::size_t>(ch)];
        if (reset) {
            pen = pt;
            st.SampleCounter = 0;
            reset = false;
        }
        QRect dirty;
        if (!plot->Image().isNull()) {
            QPainter painter(&plot->Image());
            painter.setPen(QPen(Qt::blue, 1));
            dirty = DrawSample(painter, s.Bezier, pen, spline_[k], drawn_[k], pt);
        }
        pen = pt;
        if (!dirty.isNull())
            plot->update(dirty.adjusted(-2, -2, 2, 2));
    }
}

void TDovra2fachForm::PaintBox1Paint()
{
    PaintPlot(1);
    PaintPlot(2);
}

void TDovra2fachForm::PaintPlot(int p)
{
    if (!plot2_)
        return; // the skeleton's construction
    AcquisitionState& st = St();
    SeatPlotWidget* plot = Plot(p);
    QImage& img = plot->Image();
    img = QImage(std::max(plot->width(), 2), std::max(plot->height(), 2), QImage::Format_RGB32);
    img.fill(Qt::white);
    const int w = img.width() - 1;
    const int h = img.height() - kCaptionStrip - 1;
    QPainter painter(&img);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawRect(0, 0, w, h + kCaptionStrip);
    painter.drawLine(0, h, w, h);
    if (const PictureList* pictures = Services().Base.Pictures) {
        const QImage back = pictures->image(p == 1 ? pic::BoardBackground : pic::XYTemplate);
        if (!back.isNull())
            painter.drawImage(QRect(w / 8, h / 8, 7 * (w / 8) - w / 8, 7 * (h / 8) - h / 8), back);
    }
    painter.drawLine(w / 2, 0, w / 2, h);
    painter.drawLine(0, h / 2, w, h / 2);
    // Caption and axis letters in the font's colour.
    painter.setPen(Qt::black);
    QFont f = painter.font();
    f.setPointSize(14);
    painter.setFont(f);
    const QString caption = TwoSensorPlaces().value(p - 1);
    painter.drawText(QRect(20, h, w - 20, kCaptionStrip), Qt::AlignVCenter | Qt::AlignLeft, caption);
    f.setPointSize(10);
    painter.setFont(f);
    painter.drawText(
        w / 2 + 5, 5 + painter.fontMetrics().ascent(), p == 1 ? QStringLiteral("Y1") : QStringLiteral("Y2"));
    painter.drawText(
        5, h / 2 + 5 + painter.fontMetrics().ascent(), p == 1 ? QStringLiteral("X1") : QStringLiteral("X2"));
    // Comparison (red) under the trial (blue), each at the zoom of its header.
    const auto replay = [&](int slot, int zoom, const QColor& colour, std::int32_t first) {
        if (zoom < 1 || zoom > 10 || st.DataStreams[static_cast<std::size_t>(slot)].size() == 0)
            return;
        PlotReplay r = SlotReplay(st, slot, false);
        r.Settings.PerSensor = true;
        r.Settings.PlotSlot = p - 1;
        r.Settings.FirstBlock = first;
        painter.setPen(QPen(colour, 1));
        QPoint pen;
        std::array<QPoint, 4> spline {};
        int count = 0;
        const bool bezier = st.ProgramSettings.Bezier;
        ReplayTrial(r.Blocks, r.Settings, [&](const ReplayedSample& s) {
            const QPoint pt = TwoSensorPoint(s.Value.X, s.Value.Y, w, h, p, zoom);
            if (s.NewLine)
                pen = pt;
            DrawSample(painter, bezier, pen, spline, count, pt);
        });
    };
    // The recorded trial at the zoom of its header; with continuous saving
    // both skip the records of earlier rounds, counted on plot 1's stream.
    const auto k = static_cast<std::size_t>(p - 1);
    if (ui().LMDCheckBox1->isChecked())
        replay(kComparisonFirstSlot + p - 1, st.LoadedRangeIndex[k], Qt::red, st.ReplayFirstRecord);
    replay(p - 1, st.RangeIndex[k], Qt::blue, st.ReplayFirstRecord);
    painter.end();
    plot->update();
}

} // namespace t6
