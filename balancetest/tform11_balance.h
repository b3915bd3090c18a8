#pragma once
// TForm11 of the balance-test program: the six-trial one-leg stance test
// with a plot per leg (left leg left, right leg right), Start and "Fehler"
// per leg, the time display, the results strip with the trials' scores and
// the "Neu" / "Stop" button. The trial rules are BalanceTest's; the device
// link calls PaintValues per sample and TimerProc per tick. Each plot and
// the strip are drawn into an image of their own that the paint events copy
// to the screen, so an expose never touches a running trial.
#include <QDialog>
#include <QImage>

#include <array>
#include <functional>
#include <memory>

#include "balancetest/balance_devices.h"
#include "balancetest/balance_test.h"

namespace Ui {
class BalanceForm11;
}
class QWidget;

namespace t6 {
class PictureList;
class SoundPlayer;
} // namespace t6

namespace t6::balance {

class TForm11 : public QDialog, public BalanceWindowLink {
    Q_OBJECT
public:
    TForm11(AcquisitionState& state, BalanceDevices& devices, const PictureList& pictures, SoundPlayer& sounds,
        QWidget* parent = nullptr);
    ~TForm11() override;

    Ui::BalanceForm11& ui() { return *ui_; }
    BalanceTest& Test() { return test_; }
    // The blocking pause before a trial starts (100 ms); tests skip it.
    void SetPause(std::function<void(int)> pause) { pause_ = std::move(pause); }

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormResize();
    void LMDButton3Click(); // Start, or Stop of the running trial
    void LMDButton2Click(); // "Fehler" right
    void LMDButton4Click(); // "Fehler" left
    void LMDButton6Click(); // "Neu" / "Stop"
    void PaintBox2Paint(Side side);
    void PaintBox3Paint();
    void PaintBox3MouseMove(const QPoint& p);
    void PaintBox3MouseUp(const QPoint& p);
    void CalcFinal() { }

    bool Running() const;
    const QImage& PlotImage(Side side) const { return plots_[std::size_t(side)].image; }
    const QImage& StripImage() const { return strip_; }

    // BalanceWindowLink
    void PaintValues() override;
    void TimerProc() override;
    bool RightFehlerEnabled() const override;
    bool LeftFehlerEnabled() const override;
    void RightFehler() override { LMDButton2Click(); }
    void LeftFehler() override { LMDButton4Click(); }
    void SetStartEnabled(bool right, bool left) override;
    bool TestFinished() const override { return test_.TestFinished; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    struct Plot {
        QImage image;
        int W = 0;
        int H = 0;
        QPoint pen;
    };
    QWidget* PlotBox(Side side) const;
    void Fehler(Side leg);
    void Stop();
    void Start();
    void ResetTimeDisplay(Side side);
    void DrawStabilityStrip(Side side, int score);

    std::unique_ptr<Ui::BalanceForm11> ui_;
    AcquisitionState& st_;
    BalanceDevices& devices_;
    const PictureList& pictures_;
    SoundPlayer& sounds_;
    BalanceTest test_;
    std::function<void(int)> pause_;
    std::array<Plot, 3> plots_; // [1] right, [2] left
    QImage strip_;
    int zoom_ = kZoom;
    bool shown_ = false;
};

} // namespace t6::balance
