#pragma once
// TStartForm: the splash window at start and, from 2.1 s after the first
// attempt to open the base station, the about box "Informationen über
// Tremora 6".
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/actions/main_logic.h"
#include "platform/common/messages.h"

namespace Ui {
class TStartForm;
}

namespace t6 {

struct AcquisitionState;

class TStartForm : public QDialog {
    Q_OBJECT
public:
    // splashPicture: the picture file; a missing picture leaves the area empty.
    TStartForm(const AcquisitionState& state, const QString& splashPicture, QWidget* parent = nullptr);
    ~TStartForm() override;

    Ui::TStartForm& ui() { return *ui_; }
    // 0 while the window is the splash, 1 once it is the about box.
    int Tag() const { return model_.tag(); }
    int SplashTicks() const { return model_.ticks(); }
    QTimer Timer1;

    // The splash at start: shown at once when `show` (mapped before the
    // pause blocks), then the pause of pauseMs through `pause`, or a
    // blocking pause while that is empty.
    void ShowThenPause(bool show, const std::function<void(int)>& pause, int pauseMs);

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void rkGlassButton2Click();
    // The device link tried to open the base station: while still the
    // splash, the hardware text joins the version line and the timer starts.
    void StationOpenAttempted(const QString& hardwareText);
    // The version line as FormShow writes it.
    QString VersionText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TStartForm> ui_;
    const AcquisitionState& state_;
    SplashModel model_;
};

// While it lives, a message shown during a program's start first hides the
// splash window, which stays on top and would cover the message box.
class SplashAwareMessages {
public:
    explicit SplashAwareMessages(QWidget& splash);
    ~SplashAwareMessages();
    SplashAwareMessages(const SplashAwareMessages&) = delete;
    SplashAwareMessages& operator=(const SplashAwareMessages&) = delete;

private:
    MessageHandler previous_;
};

}  // namespace t6
