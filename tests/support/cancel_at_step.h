#pragma once
// Presses the backup window's "Abbrechen" once a run reaches a step, on the
// window thread or (a step that a helper thread reports) at the next tick of
// the window thread (the step "": at the first tick of a run), and measures how long the run takes from that press to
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
#include <initializer_list>

#include "busy_load.h"
#include "core/transfer/backup_windows.h"
#include "test_support.h"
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
        reached_ = *step == '\0';
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longestGap_ = qMax(longestGap_, sinceTick_.restart());
            if (w_.Running() && reached_.exchange(false))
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
    void expectEndedSoon(qint64 heldMs) { expectEndedWithin(heldMs / 2, 2000); }

    // The same with the bounds given: the run ended within `endMs` of the
    // press, and the window thread never paused for `gapMs` or longer.
    void expectEndedWithin(qint64 endMs, qint64 gapMs)
    {
        const qint64 toEnd = sinceClick_.isValid() ? sinceClick_.elapsed() : -1;
        longestGap_ = qMax(longestGap_, sinceTick_.elapsed());
        ticker_.stop();
        w_.step = nullptr;
        std::printf("%s: %lld ms to the end, longest gap %lld ms\n", at_, toEnd, longestGap_);
        ASSERT_GE(toEnd, 0) << "the step was not reached";
        EXPECT_LT(toEnd, endMs);
        EXPECT_LT(longestGap_, gapMs);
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

// A run of the backup window ("Daten sichern" or "Daten wiederherstellen",
// whose question is answered Yes) with "Abbrechen" pressed at a step.
struct CancelCase {
    bool backup;
    const char* at;
};

// Runs each case in turn on a busy machine (see busy_load.h) and expects
// that the run ended within `endMs` of the press with the window thread
// never pausing for `gapMs`, that the window is idle again and that the
// user was told of the cancel with the database unchanged; `after` then
// looks at the database.
template <typename After>
void CancelEachOnABusyMachine(t6::TBack_Rest& w, MessageRecorder& messages, std::initializer_list<CancelCase> cases,
    qint64 endMs, qint64 gapMs, After after)
{
    const BusyLoad load;
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.at);
        CancelAtStep cancel(w, c.at);
        messages.messages.clear();
        if (c.backup) {
            w.rkGlassButton1Click();
        } else {
            messages.queueAnswer(t6::MessageAnswer::Yes);
            w.rkGlassButton2Click();
        }
        ASSERT_NO_FATAL_FAILURE(cancel.expectEndedWithin(endMs, gapMs));
        ASSERT_FALSE(messages.messages.empty());
        EXPECT_EQ(messages.messages.back().text,
            c.backup ? "Die Datensicherung wurde abgebrochen; die Datenbank ist unverändert."
                     : "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
        EXPECT_FALSE(w.Running());
        after();
    }
}

}  // namespace t6test
