#pragma once
// Presses the backup window's "Abbrechen" once a run reaches a step, on the
// window thread or (a step that a helper thread reports) at the next tick of
// the window thread, and measures how long the run takes from that press to
// its end and the longest pause of the window thread meanwhile (a timer
// ticks every 10 ms while the run lasts).
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <cstring>

#include "core/transfer/backup_windows.h"
#include "ui_tback_rest.h"

namespace t6test {

class CancelAtStep {
public:
    CancelAtStep(t6::TBack_Rest& window, const char* step)
        : w_(window)
        , at_(step)
    {
        w_.step = [this](const char* reached) {
            if (std::strcmp(reached, at_) != 0)
                return;
            if (QThread::currentThread() == w_.thread())
                press();
            else
                reached_ = true;
        };
        sinceTick_.start();
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longestGap_ = qMax(longestGap_, sinceTick_.restart());
            if (reached_.exchange(false))
                press();
        });
        ticker_.start();
    }
    ~CancelAtStep() { w_.step = nullptr; }
    CancelAtStep(const CancelAtStep&) = delete;
    CancelAtStep& operator=(const CancelAtStep&) = delete;

    // Once the run has returned: stops the ticks and the step hook.
    void runEnded()
    {
        toEnd_ = sinceClick_.isValid() ? sinceClick_.elapsed() : -1;
        longestGap_ = qMax(longestGap_, sinceTick_.elapsed());
        ticker_.stop();
        w_.step = nullptr;
    }
    // Milliseconds from the press to the end of the run; -1 where the step
    // was never reached.
    qint64 toEnd() const { return toEnd_; }
    qint64 longestGap() const { return longestGap_; }

private:
    void press()
    {
        w_.ui().rkGlassButton3->click();
        sinceClick_.start();
    }

    t6::TBack_Rest& w_;
    const char* at_;
    std::atomic<bool> reached_ { false };
    QElapsedTimer sinceClick_;
    QElapsedTimer sinceTick_;
    QTimer ticker_;
    qint64 longestGap_ = 0;
    qint64 toEnd_ = -1;
};

}  // namespace t6test
