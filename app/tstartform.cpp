/*
 * Runs the start window in two roles. While Tag() is 0 it is a frameless, always-on-top splash
 * centred on the primary screen. The device link reports each attempt to open the base station
 * through StationOpenAttempted, which appends the hardware text once and starts Timer1. Timer1
 * feeds model_ every 100 ms, and once model_ says the splash is over, the window closes and comes
 * back as an ordinary dialog with its OK panel: the about box.
 */
#include "app/tstartform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "core/records/acquisition_state.h"
#include "platform/common/timers.h"
#include "platform/shell/shell.h"
#include "ui_tstartform.h"

namespace t6 {

TStartForm::TStartForm(const AcquisitionState& state, const QString& splashPicture, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TStartForm>()), state_(state)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("StartForm"));
    // Timer1 stays off until StationOpenAttempted. Each timeout goes to model_.Tick, which decides
    // when the splash ends.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TStartForm::Timer1Timer);
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, &TStartForm::rkGlassButton2Click);
    const QPixmap picture(splashPicture);
    if (!picture.isNull())
        ui_->Image1->setPixmap(picture);
    // Dark text: the lower part of the splash picture is light.
    ui_->Version->setStyleSheet(QStringLiteral("color: #32323c; font-weight: bold;"));
    FormCreate();
}

TStartForm::~TStartForm() = default;

void TStartForm::FormCreate()
{
    // Borderless and on top while it is the splash. Qt scales the 500 x 300
    // client area and the control positions for the screen's resolution.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(500, 300);
    ui_->Image1->setGeometry(0, 0, 500, 300);
    ui_->Version->move(16, 245);
    // The OK panel stays hidden while the window is the splash; Timer1Timer shows it when the
    // window turns into the about box.
    ui_->rkVistaPanel2->setGeometry(424, 240, 69, 32);
    ui_->rkVistaPanel2->setVisible(false);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TStartForm::VersionText() const { return SplashVersionLine(OwnVersion(), state_.HardwareText); }

void TStartForm::ShowThenPause(bool show, const std::function<void(int)>& pause, int pauseMs)
{
    if (show) {
        this->show();
        repaint();
        // Let the window system map the splash before the pause blocks.
        QCoreApplication::processEvents();
    }
    // Tests pass their own pause; without one the start blocks in BlockingPause for pauseMs.
    if (pause)
        pause(pauseMs);
    else
        BlockingPause(pauseMs);
}

// The version line is rebuilt from state_.HardwareText on every show, so text appended to it
// earlier by StationOpenAttempted does not pile up when the about box is opened again.
void TStartForm::FormShow() { ui_->Version->setText(VersionText()); }

void TStartForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TStartForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TStartForm::StationOpenAttempted(const QString& hardwareText)
{
    // Only the splash reacts; once the tag has changed, later open attempts neither extend the
    // text nor restart the timer.
    if (model_.tag() != 0)
        return;
    if (!hardwareText.isEmpty())
        ui_->Version->setText(QStringLiteral("%1 (HW: %2)").arg(ui_->Version->text(), hardwareText));
    if (isVisible())
        repaint();
    SetTimerEnabled(Timer1, true);
}

void TStartForm::Timer1Timer()
{
    if (!model_.Tick())
        return;
    close();
    // From now on an ordinary window with its "OK" button: the about box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(500, 300);
    ui_->rkVistaPanel2->setVisible(true);
    SetTimerEnabled(Timer1, false);
}

void TStartForm::rkGlassButton2Click() { accept(); }

SplashAwareMessages::SplashAwareMessages(QWidget& splash)
{
    // The handler hides the splash and puts the previous handler back for the one ShowMessage
    // call, so the box is shown by that handler instead of re-entering this lambda. It then
    // reinstates itself. splash is captured by reference and must outlive this object.
    previous_ = SetMessageHandler([this, &splash](MessageKind kind, const QString& text, MessageButtons buttons) {
        splash.hide();
        MessageHandler mine = SetMessageHandler(previous_);
        const MessageAnswer answer = ShowMessage(kind, text, buttons);
        SetMessageHandler(std::move(mine));
        return answer;
    });
}

SplashAwareMessages::~SplashAwareMessages()
{
    // Restores whatever handler was installed before this object, so messages after the start no
    // longer touch the splash.
    SetMessageHandler(std::move(previous_));
}

}  // namespace t6
