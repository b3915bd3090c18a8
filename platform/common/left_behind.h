#pragma once
// Work on a helper thread that a cancelled run does not wait for.
//
// Some steps of a run cannot be stopped in the middle (the engine making a
// database, one statement that builds an index). The run waits for them
// while its thread keeps polling (a window keeps painting); when the poll
// cancels, the run asks the work to stop and ends at once, and the work is
// left behind to end on its own: it owns everything it uses (its work
// folder included), so that what it wrote goes with it when it ends. The
// program waits for such work before it shuts the database engine down
// (WaitForWorkLeftBehind), and any program that left some waits for it at
// its exit.
#include <functional>
#include <memory>
#include <stdexcept>

namespace t6 {

// Thrown by AsideContext::stopIfAsked: the work ends because its run was
// cancelled (nobody reads it then).
class WorkStopped : public std::runtime_error {
public:
    WorkStopped();
};

// What the work sees of its run.
class AsideContext {
public:
    // True once the run has asked the work to stop (it was cancelled).
    bool stopAsked() const;
    // Throws WorkStopped when a stop was asked.
    void stopIfAsked() const;
    // The run's named point; nothing once the work has been left behind.
    void step(const char* name) const;
    // Before the work's last step, which makes its result take effect (an
    // archive takes its name): false when a stop was asked (the run was
    // cancelled; the step is not to be made); true, and from then on a
    // cancel of the run is too late: the run waits for the work's end and
    // goes through.
    bool finishUnlessStopped() const;

    struct State; // shared by the run and its work

private:
    friend class AsideWork;
    explicit AsideContext(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

class AsideWork {
public:
    using Step = std::function<void(const char* name)>;
    // Where the work runs: on a helper thread, or on this thread at once
    // (for a run that nobody waits on to paint).
    enum class Start { Aside, Here };
    // Starts `work` (on a helper thread: throws ThreadNotStarted). The
    // work must own what it uses: it may outlive the caller. `step` is
    // called for the work's named points until it is left behind.
    AsideWork(std::function<void(const AsideContext&)> work, Step step, Start start = Start::Aside);
    // A work that has not ended is asked to stop and left behind.
    ~AsideWork();
    AsideWork(const AsideWork&) = delete;
    AsideWork& operator=(const AsideWork&) = delete;

    // Waits for the work's end while this thread keeps calling `poll`
    // (every 50 ms; none: a plain wait) and throws on the work's error. An
    // exception of the poll (a cancel) leaves the work behind and is
    // thrown on at once, unless the work has begun its last step
    // (AsideContext::finishUnlessStopped): then it is waited for.
    void Wait(const std::function<void()>& poll);

private:
    std::shared_ptr<AsideContext::State> state_;
};

// Waits until the work left behind by cancelled runs has ended (and
// removed its files). The program calls it before the engine shuts down;
// tests call it before they look at the folders.
void WaitForWorkLeftBehind();

// The same, for at most `boundMs`, calling `waiting` (may be empty) every
// 50 ms meanwhile (a window keeps painting). True when every work left
// behind has ended; false when some still runs at the bound.
bool WaitForWorkLeftBehind(int boundMs, const std::function<void()>& waiting);

// How many works left behind have not ended yet.
int WorkLeftBehindCount();

// For tests: every work started on a helper thread from now on takes `ms`
// longer, a wait that no stop shortens (as one long engine call); 0 ends
// that.
void SlowAsideWorkForTests(int ms);

} // namespace t6
