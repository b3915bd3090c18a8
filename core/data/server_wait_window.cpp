#include "core/data/server_wait_window.h"

#include "ui_tserverwait.h"

#include <QCloseEvent>

#include "platform/ui/pending_messages.h"

namespace t6 {

TServerWait::TServerWait(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui_(std::make_unique<Ui::TServerWait>())
{
    ui_->setupUi(this);
    ui_->Label1->setText(text);
    setWindowModality(Qt::ApplicationModal);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        // A busy bar: stepping it keeps the animation running.
        ui_->ProgressBar1->setValue(ui_->ProgressBar1->value() + 1);
    });
    Timer1.start();
    show();
    ProcessPendingMessages();
}

TServerWait::~TServerWait() = default;

QString TServerWait::Text() const
{
    return ui_->Label1->text();
}

void TServerWait::SetText(const QString& text)
{
    if (ui_->Label1->text() != text)
        ui_->Label1->setText(text);
}

void TServerWait::reject()
{
    // Escape does not end the wait.
}

void TServerWait::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TServerWait::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The text comes with the next poll, in the new language.
        const QString text = Text();
        ui_->retranslateUi(this);
        ui_->Label1->setText(text);
    }
    QDialog::changeEvent(event);
}

ServerWaitShown::ServerWaitShown() = default;

ServerWaitShown::~ServerWaitShown() = default;

void ServerWaitShown::Poll(const QString& text)
{
    if (!text.isEmpty()) {
        if (window_)
            window_->SetText(text);
        else
            window_ = std::make_unique<TServerWait>(text);
    }
    // Before the window shows, the user's input waits for the end of the
    // call (as it would have while the window thread waited); once it
    // shows, the modal window keeps it from the other windows.
    if (window_)
        ProcessPendingMessages();
    else
        ProcessPendingMessagesExceptInput();
}

} // namespace t6
