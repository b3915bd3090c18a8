/*
 * Runs the balance test dialog on top of BalanceTest and the shared acquisition state.
 * GlassButton1 (right) and GlassButton3 (left) toggle Start and Stop, GlassButton2 and
 * GlassButton4 are the legs' "Fehler", and GlassButton6 is "Neu" or, in test mode, "Stop". A trial
 * runs while the devices' Timer1 is active: PaintValues draws each sample, TimerProc counts ten
 * seconds of samples and then calls Stop, and Stop scores slot 0 and ends the trial. Plots and
 * results strip are drawn into cached images that eventFilter copies to the paint boxes.
 */
#include "balancetest/tform11_balance.h"

#include "ui_tform11_balance.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "balancetest/balance_replay.h"
#include "core/acquisition/pipeline.h"
#include "core/records/plot_scale.h"
#include "platform/common/colors.h"
#include "platform/common/messages.h"
#include "platform/common/rounding.h"
#include "platform/common/tick_count.h"
#include "platform/common/timers.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/ui/no_default_buttons.h"

namespace t6::balance {
namespace {

// Sound list positions: the start sound plays in Start, the end sound only after a scored trial in
// Stop.
constexpr int kSoundStart = 1;
constexpr int kSoundEnd = 2;

QColor ShadowColor()
{
    return ColorFromBgr(bgr::BtnShadow);
}

QFont SizedFont(const QFont& base, int points, bool bold = false)
{
    QFont f = base;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Draws a run of plot points as the live drawing does: the first only moves
// the pen; then a line to every point, or with splines a Bézier curve through
// the last four points at every third sample.
class CurvePen {
public:
    CurvePen(QPainter& p, bool bezier)
        : p_(p)
        , bezier_(bezier)
    {
    }
    // The first point only sets the pen, so its line has zero length. With splines the four-point
    // window shifts by one on every call and a curve is drawn at counter 3, 6, 9 and so on. Points
    // 0..3 and then 3..6 therefore form joined segments, and the empty starting window is filled
    // before the first draw.
    void Add(const QPoint& point)
    {
        if (first_) {
            pen_ = point;
            first_ = false;
        }
        if (!bezier_) {
            p_.drawLine(pen_, point);
        } else {
            std::rotate(spline_.begin(), spline_.begin() + 1, spline_.end());
            spline_[3] = point;
            if (counter_ > 0 && counter_ % 3 == 0) {
                QPainterPath path(spline_[0]);
                path.cubicTo(spline_[1], spline_[2], spline_[3]);
                p_.drawPath(path);
            }
        }
        pen_ = point;
        ++counter_;
    }

private:
    QPainter& p_;
    bool bezier_;
    bool first_ = true;
    QPoint pen_;
    std::array<QPoint, 4> spline_ {};
    int counter_ = 0;
};

} // namespace

TForm11::TForm11(
    AcquisitionState& state, BalanceDevices& devices, const PictureList& pictures, SoundPlayer& sounds, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::BalanceForm11>())
    , st_(state)
    , devices_(devices)
    , pictures_(pictures)
    , sounds_(sounds)
    , test_(state)
    , pause_(BlockingPause)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ui_->PaintBox1->setProperty("Tag", 1);
    ui_->PaintBox2->setProperty("Tag", 2);
    // The boxes show cached images through eventFilter, which fills their whole area, so Qt need
    // not clear them first.
    for (QWidget* w : { ui_->PaintBox1, ui_->PaintBox2, ui_->PaintBox3 }) {
        w->setAttribute(Qt::WA_OpaquePaintEvent);
        w->installEventFilter(this);
    }
    // Both Start buttons share one handler; which leg runs follows TrialIndex, not the button
    // pressed.
    connect(ui_->GlassButton1, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->GlassButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    connect(ui_->GlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->GlassButton4, &QPushButton::clicked, this, [this] { LMDButton4Click(); });
    connect(ui_->GlassButton6, &QPushButton::clicked, this, [this] { LMDButton6Click(); });
    // Return or Enter during a trial must not press "Neu", Start or "Fehler".
    ClearDefaultButtons(*this);
    FormCreate();
}

TForm11::~TForm11() = default;

void TForm11::FormCreate()
{
    test_.Create();
}

bool TForm11::Running() const
{
    // Running means Timer1 is active: Start enables it last and Stop stops it.
    return devices_.Timer1.isActive();
}

QWidget* TForm11::PlotBox(Side side) const
{
    // PaintBox1 is the right plot and PaintBox2 the left one; plots_ is indexed by the Side value,
    // 1 or 2.
    return side == Side::Right ? ui_->PaintBox1 : ui_->PaintBox2;
}

// ---- Reset, layout, closing --------------------------------------------------

void TForm11::FormShow()
{
    // No button is enabled here; Stop and SetStartEnabled enable the Starts later.
    for (QPushButton* b :
        { ui_->GlassButton1, ui_->GlassButton2, ui_->GlassButton3, ui_->GlassButton4, ui_->GlassButton6 })
        b->setEnabled(false);
    test_.Reset();
    devices_.PrepareTest();
}

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show resets the test, so showing the window again keeps the trials.
    if (!shown_) {
        shown_ = true;
        FormShow();
        FormResize();
    }
}

void TForm11::FormResize()
{
    const int groupHeight = ui_->LMDSimplePanel1->geometry().bottom() + 1 + 10;
    for (QGroupBox* g : { ui_->LMDGroupBox1, ui_->LMDGroupBox2 })
        g->resize(230, groupHeight);
    const int cw = width();
    const int ch = height();
    // The plots are squares of side v plus a 30-pixel caption band. v is the smaller of half the
    // width and the height left above the group boxes, and at least 10. Example: 1000 by 700 with
    // group height 150 gives min(492, 495) = 492.
    const int v = std::max(std::min((cw - 15) / 2, ch - groupHeight - 55), 10);
    ui_->PaintBox2->setGeometry(5, 5, v, v + 30);
    ui_->PaintBox1->setGeometry(cw - v - 5, 5, v, v + 30);
    const int groupTop = v + 30 + 20;
    ui_->LMDGroupBox2->move(5, groupTop);
    ui_->LMDGroupBox1->move(ui_->PaintBox1->geometry().right() + 1 - 230, groupTop);

    int stripHeight = groupHeight;
    int b = 6 * (stripHeight - 8);
    const int gap = ui_->LMDGroupBox1->x() - (ui_->LMDGroupBox2->x() + 230);
    // The strip needs six tile steps b plus 85 for the button and shrinks when the gap between the
    // group boxes is too small. In the example the gap is 765 - 235 = 530, below 852 + 105, so b =
    // 425 and the strip is 425 / 6 + 8 = 78 pixels high.
    if (gap < b + 105) {
        b = std::max(gap - 105, 6);
        stripHeight = b / 6 + 8;
    }
    const int stripTop = groupTop + groupHeight / 2 - stripHeight / 2;
    ui_->PaintBox3->setGeometry(cw / 2 - (b + 85) / 2, stripTop, b + 85, stripHeight);
    ui_->GlassButton6->setGeometry(ui_->PaintBox3->x() + b, stripTop + 5, 75, std::max(stripHeight - 33, 20));
    // Each image takes its box's new size, so all three are redrawn.
    PaintBox2Paint(Side::Right);
    PaintBox2Paint(Side::Left);
    PaintBox3Paint();
}

void TForm11::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

bool TForm11::FormCloseQuery()
{
    if (Running()) {
        ShowMessage(MessageKind::Error, tr("Es wird gerade eine Messung durchgeführt."));
        return false;
    }
    return true;
}

void TForm11::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches reject rather than closeEvent, so it needs the same check.
void TForm11::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

void TForm11::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi restores GlassButton6's designer text, so its current role is read first
        // and then set again in translated form. The images are redrawn because their captions are
        // painted into them.
        const QString neu = ui_->GlassButton6->text();
        const bool stop = neu == tr("Stop");
        ui_->retranslateUi(this);
        ui_->GlassButton6->setText(stop ? tr("Stop") : tr("Neu"));
        PaintBox2Paint(Side::Right);
        PaintBox2Paint(Side::Left);
        PaintBox3Paint();
    }
    QDialog::changeEvent(event);
}

// ---- Start and Stop ----------------------------------------------------------

void TForm11::LMDButton3Click()
{
    if (Running())
        Stop();
    else
        Start();
}

void TForm11::Start()
{
    sounds_.play(kSoundStart);
    // Counting restarts, and AutostartArmed holds back the trial's time until a sample leaves the
    // zone.
    st_.SampleCounter = 0;
    st_.LastPacketTick = TickCount();
    st_.AutostartArmed = true;
    InitFilter(st_.pipeline);
    ResetStatistik(st_.pipeline);
    zoom_ = kZoom;
    st_.RangeIndex[0] = kZoom;
    const bool right = test_.RunningSide() == Side::Right;
    ui_->GlassButton1->setEnabled(false);
    ui_->GlassButton3->setEnabled(false);
    // Only the running leg's "Fehler" can be pressed during the trial; GlassButton6 is enabled so
    // it can act on the trial.
    ui_->GlassButton2->setEnabled(right);
    ui_->GlassButton4->setEnabled(!right);
    ui_->GlassButton6->setEnabled(true);
    devices_.Timer2.stop();
    if (pause_)
        pause_(100);
    devices_.StartDevices();
    // Each channel's next sample only places the pen, so no line joins it to the previous trial's
    // last point.
    st_.pipeline.ResetHistory.fill(true);
    st_.DataStreams[0].clear();
    // Slot 0 takes the channel mask that the later replays read.
    st_.AcquireChannelMask[0] = st_.ActiveChannels;
    st_.SensorMap[0] = st_.SensorConfig;
    test_.BeginTrial();
    PaintBox3Paint();
    PaintBox2Paint(test_.RunningSide());
    // Timer1 goes on last; from here Running() is true.
    SetTimerEnabled(devices_.Timer1, true);
}

void TForm11::ResetTimeDisplay(Side side)
{
    (side == Side::Right ? ui_->VistaProBar1 : ui_->VistaProBar2)->setValue(0);
    (side == Side::Right ? ui_->LMDLabel1 : ui_->LMDLabel2)->setText(QStringLiteral("0"));
}

void TForm11::Stop()
{
    devices_.StopDevices();
    devices_.Timer1.stop();
    SetTimerEnabled(devices_.Timer2, true);
    const Side side = test_.RunningSide();
    // A set latch means "Fehler" was pressed during the trial. EndTrial(0) discards it and
    // TrialIndex stays, so only that leg's Start is enabled to repeat it; "Neu" is enabled only
    // after trial 1.
    if (test_.ErrorLatch) {
        test_.EndTrial(0);
        ui_->GlassButton6->setEnabled(test_.TrialIndex() > 1);
        ui_->GlassButton1->setEnabled(side == Side::Right);
        ui_->GlassButton3->setEnabled(side == Side::Left);
        ui_->GlassButton2->setEnabled(false);
        ui_->GlassButton4->setEnabled(false);
        ResetTimeDisplay(side);
        PaintBox2Paint(side);
    } else {
        const int k = test_.TrialIndex();
        // After a right trial (k odd) the left Start and the right "Fehler" are enabled, so the
        // trial just done can still be undone before the next one starts.
        const bool odd = k % 2 != 0;
        ui_->GlassButton2->setEnabled(odd);
        ui_->GlassButton3->setEnabled(odd);
        ui_->GlassButton1->setEnabled(!odd);
        ui_->GlassButton4->setEnabled(!odd);
        ResetTimeDisplay(side);
        // The score is taken from slot 0 before EndTrial copies it to the trial's slot; k is kept
        // because EndTrial moves TrialIndex.
        const int score = ScoreBlocks(st_.DataStreams[0].data(), st_);
        const TrialEnd end = test_.EndTrial(score);
        // In test mode GlassButton6 becomes "Stop", which ends the test early.
        if (st_.ProgramSettings.StavlinSKTSettings.Testbetrieb)
            ui_->GlassButton6->setText(tr("Stop"));
        if (end == TrialEnd::Finished) {
            for (QPushButton* b : { ui_->GlassButton1, ui_->GlassButton2, ui_->GlassButton3, ui_->GlassButton4 })
                b->setEnabled(false);
            ui_->GlassButton6->setText(tr("Neu"));
            CalcFinal();
            PaintBox2Paint(Side::Right);
            PaintBox2Paint(Side::Left);
        } else {
            PaintBox2Paint(SideOfTrial(k));
        }
        sounds_.play(kSoundEnd);
    }
    PaintBox3Paint();
}

// ---- "Fehler" and "Neu" ---------------------------------------------------------

bool TForm11::RightFehlerEnabled() const
{
    return ui_->GlassButton2->isEnabled();
}

bool TForm11::LeftFehlerEnabled() const
{
    return ui_->GlassButton4->isEnabled();
}

void TForm11::LMDButton2Click()
{
    Fehler(Side::Right);
}

void TForm11::LMDButton4Click()
{
    Fehler(Side::Left);
}

void TForm11::Fehler(Side leg)
{
    // test_.Fehler leaves ErrorLatch set after every call, so one action is allowed per Start.
    const FehlerAction action = test_.Fehler(leg, Running());
    if (action == FehlerAction::Ignored && !test_.ErrorLatch)
        return;
    if (action == FehlerAction::DiscardRunning) {
        // Stop sees the set latch and discards the running trial.
        Stop();
    } else if (action == FehlerAction::Undone) {
        ui_->GlassButton6->setEnabled(test_.TrialIndex() > 1);
        // The supervision enables the Start of the trial that is next again.
        ui_->GlassButton1->setEnabled(false);
        ui_->GlassButton3->setEnabled(false);
        PaintBox2Paint(test_.RunningSide());
        PaintBox3Paint();
    }
    (leg == Side::Right ? ui_->GlassButton2 : ui_->GlassButton4)->setEnabled(false);
}

void TForm11::LMDButton6Click()
{
    if (Running()) {
        // During a trial the button first acts as the running leg's "Fehler", the only one Start
        // enabled. So "Neu" pressed mid-trial discards the trial, then starts a new test.
        if (ui_->GlassButton2->isEnabled())
            LMDButton2Click();
        else if (ui_->GlassButton4->isEnabled())
            LMDButton4Click();
    }
    // As "Stop" it ends the test with the trials done and turns back into "Neu".
    if (ui_->GlassButton6->text() == tr("Stop")) {
        for (QPushButton* b : { ui_->GlassButton1, ui_->GlassButton2, ui_->GlassButton3, ui_->GlassButton4 })
            b->setEnabled(false);
        ui_->GlassButton6->setText(tr("Neu"));
        CalcFinal();
        test_.StopTest();
        PaintBox2Paint(Side::Right);
        PaintBox2Paint(Side::Left);
        PaintBox3Paint();
        return;
    }
    // As "Neu", FormShow disables the buttons and resets the test, and Neu also clears both
    // selections.
    FormShow();
    test_.Neu();
    PaintBox2Paint(Side::Right);
    PaintBox2Paint(Side::Left);
    PaintBox3Paint();
}

void TForm11::SetStartEnabled(bool right, bool left)
{
    ui_->GlassButton1->setEnabled(right);
    ui_->GlassButton3->setEnabled(left);
}

// ---- Live drawing ------------------------------------------------------------------

void TForm11::PaintValues()
{
    // The block's channel, capped at 3, picks the current filtered values.
    const int c = std::min<int>(st_.CurrentBlock.Channel(), 3);
    const TXYZ v = st_.pipeline.CurrentValues[std::size_t(c)];
    const Side side = test_.RunningSide();
    Plot& plot = plots_[std::size_t(side)];
    const PlotOffset off = SampleOffset(v.X, v.Y, plot.W, plot.H, zoom_);
    // Example: with a plot 400 pixels wide and threshold 50, the first sample more than 75 pixels
    // from the centre on either axis starts the trial's time.
    if (st_.AutostartArmed && LeavesAutostartZone(off, plot.W, plot.H, st_.ProgramSettings.autostart_schwelle)) {
        st_.AutostartArmed = false;
        // The trial's ten seconds count from the crossing, whether or not
        // the samples before it were drawn.
        st_.SampleCounter = 0;
    }
    // Before the crossing, samples are drawn only with autostart_show_samples; undrawn samples do
    // not advance the counter.
    if (st_.AutostartArmed && !st_.ProgramSettings.autostart_show_samples)
        return;
    const QPoint point(plot.W / 2 + off.px, plot.H / 2 + off.py);
    bool& reset = st_.pipeline.ResetHistory[std::size_t(c)];
    if (reset) {
        plot.pen = point;
        reset = false;
    }
    if (!plot.image.isNull()) {
        QPainter p(&plot.image);
        // The clip keeps lines off the frame at 0 and W and off the caption line at H.
        p.setClipRect(QRect(1, 1, std::max(plot.W - 1, 0), std::max(plot.H - 1, 0)));
        p.setPen(QPen(Qt::blue, 1));
        if (!st_.ProgramSettings.Bezier) {
            p.drawLine(plot.pen, point);
        } else {
            auto& sp = st_.SplinePoints;
            std::rotate(sp.begin(), sp.begin() + 1, sp.end());
            sp[3] = point;
            if (st_.SampleCounter > 0 && st_.SampleCounter % 3 == 0) {
                QPainterPath path(sp[0]);
                path.cubicTo(sp[1], sp[2], sp[3]);
                p.drawPath(path);
            }
        }
    }
    plot.pen = point;
    ++st_.SampleCounter;
    PlotBox(side)->update();
}

void TForm11::DrawStabilityStrip(Side side, int score)
{
    Plot& plot = plots_[std::size_t(side)];
    if (plot.image.isNull())
        return;
    QPainter p(&plot.image);
    // The stability caption sits at the left of the right plot's band and at the right of the left
    // plot's band, as PaintBox2Paint places it. Only those 200 pixels are cleared and redrawn.
    const QRect area = side == Side::Right ? QRect(QPoint(1, plot.H + 1), QPoint(200, plot.H + 29))
                                           : QRect(QPoint(plot.W - 200, plot.H + 1), QPoint(plot.W - 1, plot.H + 29));
    p.fillRect(area, Qt::white);
    p.setClipRect(area);
    p.setFont(SizedFont(font(), 14));
    p.setPen(Qt::black);
    const QString text = StabilityCaption(score);
    const QFontMetrics fm(p.font());
    const int x = side == Side::Right ? 20 : plot.W - fm.horizontalAdvance(text) - 20;
    // The baseline centres the text on y = H + 15, the middle of the 30-pixel band.
    p.drawText(QPoint(x, plot.H + 15 - fm.height() / 2 + fm.ascent()), text);
    PlotBox(side)->update();
}

void TForm11::TimerProc()
{
    if (st_.AutostartArmed)
        return;
    // r is at least 1, so the modulo and the divisions stay defined at a zero rate.
    const int r = std::max<int>(st_.SampleRateHz[0], 1);
    const Side side = test_.RunningSide();
    // The displays update once a second: during the first half of each second of samples, while
    // DisplayLatch is set, and the second half sets it again. At 100 Hz, counts 0..49 update once,
    // 51..99 re-arm, and 100 updates again. The bar shows the share of 10 s: count 500 gives 50.
    if (st_.SampleCounter % r < r / 2 && st_.DisplayLatch) {
        (side == Side::Right ? ui_->VistaProBar1 : ui_->VistaProBar2)
            ->setValue(std::clamp(RoundEven(st_.SampleCounter / 10.0 * 100.0 / r), 0, 100));
        (side == Side::Right ? ui_->LMDLabel1 : ui_->LMDLabel2)->setText(QString::number(st_.SampleCounter / r));
        DrawStabilityStrip(side, st_.pipeline.Stats[std::size_t(SelectedChannel(st_.ActiveChannels))].Punkte.Punkte);
        st_.DisplayLatch = false;
    }
    if (st_.SampleCounter % r > r / 2 && !st_.DisplayLatch)
        st_.DisplayLatch = true;
    // After ten seconds of samples (1000 at 100 Hz) the toggle handler calls Stop, since Timer1 is
    // still active.
    if (st_.SampleCounter >= kTrialSeconds * r)
        LMDButton3Click();
}

// ---- Plots and strip ---------------------------------------------------------------

void TForm11::PaintBox2Paint(Side side)
{
    QWidget* box = PlotBox(side);
    Plot& plot = plots_[std::size_t(side)];
    // The image matches the box: H plot rows plus the 30-pixel caption band. W and H are kept for
    // PaintValues and DrawStabilityStrip.
    const int H = std::max(box->height() - 31, 1);
    const int W = std::max(box->width() - 1, 1);
    plot.W = W;
    plot.H = H;
    plot.image = QImage(W + 1, H + 31, QImage::Format_RGB32);
    plot.image.fill(Qt::white);
    QPainter p(&plot.image);
    p.setPen(QPen(ShadowColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(0, 0, W, 0);
    p.drawLine(W, 0, W, H + 30);
    p.drawLine(W, H + 30, 0, H + 30);
    p.drawLine(0, H + 30, 0, 0);
    p.drawLine(0, H, W, H);
    const int w8 = W / 8, h8 = H / 8;
    p.drawImage(QRect(QPoint(w8, h8), QPoint(7 * w8, 7 * h8)), pictures_.image(pic::XYTemplate));
    const QImage foot = pictures_.image(side == Side::Left ? pic::FootLeft : pic::FootRight);
    p.drawImage(side == Side::Left ? QPoint(10, 10) : QPoint(W - foot.width() - 10, 10), foot);
    p.drawLine(W / 2, 0, W / 2, H);
    p.drawLine(0, H / 2, W, H / 2);

    p.setFont(SizedFont(font(), 14));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    const int baseline = H + 15 - fm.height() / 2 + fm.ascent();
    const QString stability = test_.StabilityText(side);
    const QString title = test_.TitleText(side);
    // The right plot has the stability at the left and the title at the right; the left plot is
    // mirrored.
    if (side == Side::Right) {
        p.drawText(QPoint(20, baseline), stability);
        p.drawText(QPoint(W - fm.horizontalAdvance(title) - 20, baseline), title);
    } else {
        p.drawText(QPoint(20, baseline), title);
        p.drawText(QPoint(W - fm.horizontalAdvance(stability) - 20, baseline), stability);
    }
    p.setFont(SizedFont(font(), 10));
    const QFontMetrics small(p.font());
    const bool right = side == Side::Right;
    p.drawText(QPoint(W / 2 + 5, 5 + small.ascent()), right ? tr("Xre") : tr("Xli"));
    p.drawText(QPoint(5, H / 2 + 5 + small.ascent()), right ? tr("Yre") : tr("Yli"));

    // The selected trial, replayed on a pipeline state of its own.
    const int slot = test_.SelectedSlot(side);
    // The selected trial's stored blocks are replayed at the current zoom and clipped to the plot
    // area above the caption band.
    if (slot > 0 && slot < kStreamSlots) {
        p.setClipRect(QRect(0, 0, W + 1, H + 1));
        p.setPen(QPen(Qt::blue, 1));
        CurvePen curve(p, st_.ProgramSettings.Bezier);
        for (const QPoint& v : ReplayValues(st_.DataStreams[std::size_t(slot)].data(), st_)) {
            const PlotOffset off = SampleOffset(v.x(), v.y(), W, H, zoom_);
            curve.Add(QPoint(W / 2 + off.px, H / 2 + off.py));
        }
    }
    p.end();
    box->update();
}

void TForm11::PaintBox3Paint()
{
    QWidget* box = ui_->PaintBox3;
    const StripGeometry g { box->height() };
    // The strip follows StripGeometry: tile t starts at (t - 1) * step, and the scores sit in the
    // 21-pixel band below the tiles.
    strip_ = QImage(std::max(box->width(), 1), std::max(box->height(), 1), QImage::Format_RGB32);
    strip_.fill(Qt::white);
    QPainter p(&strip_);
    p.setPen(QPen(ShadowColor(), 1));
    p.setBrush(Qt::NoBrush);
    const int e = g.e();
    for (int t = 1; t <= kTrials; ++t) {
        const int x0 = g.x0(t);
        p.drawImage(g.tileRect(t), pictures_.image(t % 2 != 0 ? pic::RightLegTile : pic::LeftLegTile));
        // Check marks cover tiles up to CheckedTiles: those before TrialIndex, or up to it once
        // the test is finished.
        if (t <= test_.CheckedTiles())
            p.drawImage(QRect(QPoint(x0 + e - 14, e - 14), QPoint(x0 + e - 2, e - 2)), pictures_.image(pic::CheckMark));
        p.drawImage(QRect(QPoint(t * g.step() - 11, e / 2 - 7), QPoint(t * g.step() + 2, e / 2 + 7)),
            pictures_.image(pic::TileSeparator));
    }
    // Selected tiles get a green frame; the trial that runs next gets a blue one unless the test
    // is over.
    p.setPen(QPen(QColor(Qt::green), 1));
    for (int t = 1; t <= kTrials; ++t) {
        if (test_.Selected(t))
            p.drawRect(g.tileRect(t));
    }
    if (!test_.TestFinished && test_.TrialIndex() >= 1 && test_.TrialIndex() <= kTrials) {
        const int x0 = g.x0(test_.TrialIndex());
        p.setPen(QPen(Qt::blue, 2));
        p.drawRect(QRect(QPoint(x0 + 3, 3), QPoint(x0 + e - 3, e - 3)));
    }
    p.setPen(Qt::black);
    for (int t = 1; t <= kTrials; ++t) {
        if (!test_.ScoreShown(t))
            continue;
        p.setFont(SizedFont(font(), 14, test_.ScoreBold(t)));
        // Each shown score appears as its percentage, 475 as "47%", centred under its tile and
        // bold when it is the leg's best.
        const QString text = QStringLiteral("%1%").arg(StabilityPercent(test_.ScoreOfTrial(t)));
        const QFontMetrics fm(p.font());
        p.drawText(QPoint(g.x0(t) + e / 2 - fm.horizontalAdvance(text) / 2, e + 2 + fm.ascent()), text);
    }
    p.end();
    box->update();
}

void TForm11::PaintBox3MouseMove(const QPoint& pos)
{
    const StripGeometry g { ui_->PaintBox3->height() };
    // The hand cursor shows only over a selectable tile, and never during a trial.
    const bool hand = !Running() && test_.Selectable(g.TileAt(pos.x(), pos.y()));
    ui_->PaintBox3->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TForm11::PaintBox3MouseUp(const QPoint& pos)
{
    // Selections change only between trials; a hit on a selectable tile redraws that leg's plot
    // and the strip.
    if (Running())
        return;
    const StripGeometry g { ui_->PaintBox3->height() };
    const int t = g.TileAt(pos.x(), pos.y());
    if (!test_.SelectTile(t))
        return;
    PaintBox2Paint(SideOfTrial(t));
    PaintBox3Paint();
}

bool TForm11::eventFilter(QObject* watched, QEvent* event)
{
    // Paint events of the three boxes copy their cached images after a white fill for any area the
    // image does not cover, and are consumed.
    if (event->type() == QEvent::Paint) {
        const QImage* image = nullptr;
        if (watched == ui_->PaintBox1)
            image = &plots_[1].image;
        else if (watched == ui_->PaintBox2)
            image = &plots_[2].image;
        else if (watched == ui_->PaintBox3)
            image = &strip_;
        if (image) {
            QPainter p(static_cast<QWidget*>(watched));
            p.fillRect(static_cast<QWidget*>(watched)->rect(), Qt::white);
            p.drawImage(0, 0, *image);
            return true;
        }
    }
    // Strip mouse events are handled here and then still passed on.
    if (watched == ui_->PaintBox3) {
        if (event->type() == QEvent::MouseMove)
            PaintBox3MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease)
            PaintBox3MouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace t6::balance
