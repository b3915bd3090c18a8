/*
 * A modal window with only a title bar that shows the bounded wait for a lost commit. Poll, its
 * ServerWait hook, lets pending messages run so it paints during the wait; Escape and closing are
 * ignored, so it goes only when its owner destroys it.
 */
#include "core/data/lost_commit_wait_window.h"

#include "ui_tlostcommitwait.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "platform/ui/pending_messages.h"

namespace t6 {

TLostCommitWait::TLostCommitWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui_(std::make_unique<Ui::TLostCommitWait>())
{
    ui_->setupUi(this);
    ui_->Label1->setText(WaitText());
    setWindowModality(Qt::ApplicationModal);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        // A busy bar: stepping it keeps the animation running.
        ui_->ProgressBar1->setValue(ui_->ProgressBar1->value() + 1);
    });
    Timer1.start();
    show();
    // Paints the window before the caller starts waiting; later paints come through Poll.
    ProcessPendingMessages();
}

TLostCommitWait::~TLostCommitWait() = default;

QString TLostCommitWait::WaitText()
{
    return QCoreApplication::translate("TLostCommitWait",
        "Bitte warten: Die Verbindung zum Datenbankserver war unterbrochen, während gespeichert wurde. Tremora 6 "
        "wartet höchstens %1 Sekunden, bis der Server dieses Speichern abgeschlossen hat, und sieht dann nach, "
        "ob die Änderung gespeichert ist.")
        .arg(TDM1::kLostCommitWaitSeconds);
}

void TLostCommitWait::Poll()
{
    ProcessPendingMessages();
}

void TLostCommitWait::reject()
{
    // Escape does not end the wait.
}

void TLostCommitWait::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TLostCommitWait::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // retranslateUi sets the form's texts again, so the text with the bound filled in is put
        // back after it.
        ui_->Label1->setText(WaitText());
    }
    QDialog::changeEvent(event);
}

} // namespace t6
