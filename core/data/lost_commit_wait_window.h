#pragma once
// The small window that shows the data module's wait for the server after a
// commit whose answer was lost (TDM1::Reconnect): what the program waits
// for, in one sentence, and a busy bar. It is modal for the whole program
// while it lives, so that no input reaches another window and starts
// database work in the meantime; it has no button and does not close
// before the wait is over (the wait is bounded).
#include <QDialog>
#include <QTimer>

#include <memory>

#include "core/data/tdm1.h"

namespace Ui {
class TLostCommitWait;
} // namespace Ui

namespace t6 {

class TLostCommitWait : public QDialog, public ServerWait {
    Q_OBJECT
public:
    // Shows the window at once (without a parent by default: no window
    // that might go meanwhile owns it).
    explicit TLostCommitWait(QWidget* parent = nullptr);
    ~TLostCommitWait() override;

    Ui::TLostCommitWait& ui() { return *ui_; }

    // The window's text (the bound of the wait in seconds filled in).
    static QString WaitText();

    // Lets the pending window messages run: the windows paint.
    void Poll() override;

    QTimer Timer1;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TLostCommitWait> ui_;
};

} // namespace t6
