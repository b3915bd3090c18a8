#pragma once
// Starting a thread where the system may refuse one (no memory for its
// stack, the process's or user's limit of threads reached): the refusal is
// an error with a German text for the caller to report, never an abort.
#include <QString>

#include <functional>
#include <stdexcept>
#include <thread>

namespace t6 {

// The system did not start a thread.
class ThreadNotStarted : public std::runtime_error {
public:
    explicit ThreadNotStarted(const QString& text);
    // "Der Rechner kann keinen weiteren Thread starten." and the system's
    // reason (SystemText).
    const QString& text() const { return text_; }
    // text() and then NoThreadAdvice().
    QString withAdvice() const;

private:
    QString text_;
};

// What the user can do about it, one German sentence.
QString NoThreadAdvice();

// Starts body on a new thread; throws ThreadNotStarted when the system
// refuses. Every thread of the program starts here.
std::thread StartThread(std::function<void()> body);

// For tests: after `after` more threads have started, the next `count`
// calls of StartThread fail as if the system had refused them (count 0
// ends that).
void FailThreadStartsForTests(int count, int after = 0);

// For tests: how many threads StartThread has started so far.
int ThreadsStartedForTests();

} // namespace t6
