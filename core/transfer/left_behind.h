#pragma once
// Work of a run on a helper thread that a cancelled run does not wait for.
//
// Some steps of a restore cannot be stopped in the middle (the engine
// making a database, one statement that builds an index). The run waits
// for them while the window keeps painting; when the user cancels, the run
// asks the work to stop and ends at once, and the work is left behind to
// end on its own: it owns everything it uses (its work folder included),
// so that what it wrote goes with it when it ends. The program waits for
// such work before it shuts the engine down (WaitForWorkLeftBehind), and
// any program that left some waits for it at its exit.
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace t6 {

struct RunHooks;

// What the work sees of its run.
class AsideContext {
public:
    // True once the run has asked the work to stop (it was cancelled):
    // the work ends at its next look, with RunCancelled.
    bool stopAsked() const;
    // Throws RunCancelled when a stop was asked.
    void stopIfAsked() const;
    // The run's named point (RunHooks::step); nothing once the work has
    // been left behind.
    void step(const char* name) const;

    struct State; // shared by the run and its work

private:
    friend class AsideWork;
    explicit AsideContext(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

class AsideWork {
public:
    // Where the work runs: always on a helper thread (work that runs
    // beside the caller's own), or there only when the run polls (without
    // a poll nobody waits to paint, and the work runs on this thread at
    // once).
    enum class Start { Aside, AsideWhenPolled };
    // Starts `work` on a helper thread (throws ThreadNotStarted). The work
    // must own what it uses: it may outlive the caller.
    AsideWork(std::function<void(const AsideContext&)> work, const RunHooks& hooks, Start start = Start::Aside);
    // A work that has not ended is asked to stop and left behind.
    ~AsideWork();
    AsideWork(const AsideWork&) = delete;
    AsideWork& operator=(const AsideWork&) = delete;

    // Waits for the work's end while this thread keeps calling the run's
    // poll (every 50 ms), and throws on the work's error. A cancel of the
    // poll leaves the work behind and is thrown on at once.
    void Wait(const RunHooks& hooks);

private:
    std::shared_ptr<AsideContext::State> state_;
};

// Waits until the work left behind by cancelled runs has ended (and
// removed its files). The program calls it before the engine shuts down;
// tests call it before they look at the folders.
void WaitForWorkLeftBehind();

// How many works left behind have not ended yet.
int WorkLeftBehindCount();

// For tests: every work started on a helper thread from now on takes `ms`
// longer, a wait that no stop shortens (as one long engine call); 0 ends
// that.
void SlowAsideWorkForTests(int ms);

} // namespace t6
