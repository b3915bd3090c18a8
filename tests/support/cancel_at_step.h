#pragma once
// Presses the backup window's "Abbrechen" once a run reaches a step, on the
// window thread or (a step that a helper thread reports) at the next tick of
// the window thread, and measures how long the run takes from that press to
// its end and the longest pause of the window thread meanwhile (a timer
// ticks every 10 ms while the run lasts).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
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

    // Once the run has returned: stops the ticks and the step hook, prints
    // the milliseconds from the press to the end of the run and the longest
    // pause of the window thread, and expects that the step was reached,
    // that the run ended far below `heldMs` (it did not wait for the work
    // held aside that long) and that the window thread kept processing its
    // events. A fatal failure when the step was not reached (the caller
    // wraps the call in ASSERT_NO_FATAL_FAILURE).
    void expectEndedSoon(qint64 heldMs)
    {
        const qint64 toEnd = sinceClick_.isValid() ? sinceClick_.elapsed() : -1;
        longestGap_ = qMax(longestGap_, sinceTick_.elapsed());
        ticker_.stop();
        w_.step = nullptr;
        std::printf("%s: %lld ms to the end, longest gap %lld ms\n", at_, toEnd, longestGap_);
        ASSERT_GE(toEnd, 0) << "the step was not reached";
        EXPECT_LT(toEnd, heldMs / 2);
        EXPECT_LT(longestGap_, 2000);
    }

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
};

}  // namespace t6test
