#pragma once
// The small window that shows a wait of the data module for the server (a
// commit whose answer is overdue, the connect after a loss, the end of a
// commit whose answer was lost): what the program waits for, in one
// sentence, and a busy bar. It is modal for the whole program while it
// lives, so that no input reaches another window and starts database work
// in the meantime; it has no button and does not close before the wait is
// over (every wait is bounded).
#include <QDialog>
#include <QTimer>

#include <memory>

#include "core/data/tdm1.h"

namespace Ui {
class TServerWait;
} // namespace Ui

namespace t6 {

class TServerWait : public QDialog {
    Q_OBJECT
public:
    // Shows the window with `text` at once (without a parent by default:
    // no window that might go meanwhile owns it).
    explicit TServerWait(const QString& text, QWidget* parent = nullptr);
    ~TServerWait() override;

    Ui::TServerWait& ui() { return *ui_; }

    QString Text() const;
    void SetText(const QString& text);

    QTimer Timer1;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TServerWait> ui_;
};

// The program's way of showing the data module's waits
// (DataModuleEvents::ServerWaitBegins): the windows keep painting while
// the user's input waits, and once the wait has a text, TServerWait shows
// it until the wait ends.
class ServerWaitShown : public ServerWait {
public:
    ServerWaitShown();
    ~ServerWaitShown() override;

    void Poll(const QString& text) override;

    // The window, once shown.
    TServerWait* Window() const { return window_.get(); }

private:
    std::unique_ptr<TServerWait> window_;
};

} // namespace t6
