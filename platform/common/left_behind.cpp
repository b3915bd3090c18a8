#include "platform/common/left_behind.h"

#include "platform/common/threads.h"

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace t6 {

struct AsideContext::State {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool finishing = false; // the work began its last step
    std::exception_ptr failed;
    std::atomic<bool> stop { false };
    std::mutex stepLock; // held while a step is reported
    std::function<void(const char*)> step;
    std::thread thread; // moved out by the owner before it is joined
};

namespace {

using State = AsideContext::State;

std::atomic<int> g_slowMs { 0 };

// The works left behind, each with its thread. Never destroyed: a thread
// still running at exit must not meet a destroyed list.
struct LeftBehind {
    std::mutex lock;
    std::vector<std::pair<std::thread, std::shared_ptr<State>>> works;
};

LeftBehind& Left()
{
    static auto* left = new LeftBehind;
    return *left;
}

bool Done(State& s)
{
    const std::lock_guard<std::mutex> guard(s.lock);
    return s.done;
}

// Joins the works left behind that have ended.
void JoinEnded()
{
    std::vector<std::thread> ended;
    {
        LeftBehind& left = Left();
        const std::lock_guard<std::mutex> guard(left.lock);
        for (auto it = left.works.begin(); it != left.works.end();) {
            if (Done(*it->second)) {
                ended.push_back(std::move(it->first));
                it = left.works.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : ended)
        t.join();
}

} // namespace

WorkStopped::WorkStopped()
    : std::runtime_error("work stopped")
{
}

AsideContext::AsideContext(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

bool AsideContext::stopAsked() const
{
    return state_->stop.load();
}

void AsideContext::stopIfAsked() const
{
    if (stopAsked())
        throw WorkStopped();
}

bool AsideContext::finishUnlessStopped() const
{
    const std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->stop)
        return false;
    state_->finishing = true;
    return true;
}

void AsideContext::step(const char* name) const
{
    const std::lock_guard<std::mutex> guard(state_->stepLock);
    if (state_->step)
        state_->step(name);
}

AsideWork::AsideWork(std::function<void(const AsideContext&)> work, Step step, Start start)
    : state_(std::make_shared<State>())
{
    JoinEnded();
    state_->step = std::move(step);
    if (start == Start::Here) {
        try {
            work(AsideContext(state_));
        } catch (...) {
            state_->failed = std::current_exception();
        }
        state_->done = true;
        return;
    }
    state_->thread = StartThread([state = state_, work = std::move(work), slowMs = g_slowMs.load()]() mutable {
        try {
            if (slowMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
            work(AsideContext(state));
        } catch (...) {
            state->failed = std::current_exception();
        }
        // What the work owns (its files among it) goes before it counts as
        // ended.
        work = nullptr;
        {
            const std::lock_guard<std::mutex> guard(state->lock);
            state->done = true;
        }
        state->ended.notify_all();
    });
}

AsideWork::~AsideWork()
{
    if (!state_->thread.joinable())
        return;
    if (Done(*state_)) {
        state_->thread.join();
        return;
    }
    state_->stop = true;
    {
        const std::lock_guard<std::mutex> guard(state_->stepLock);
        state_->step = nullptr;
    }
    // Any program that leaves work behind waits for it at its exit, before
    // the engine's own exit handling (registered earlier) runs.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(WaitForWorkLeftBehind); });
    LeftBehind& left = Left();
    const std::lock_guard<std::mutex> guard(left.lock);
    left.works.emplace_back(std::move(state_->thread), state_);
}

void AsideWork::Wait(const std::function<void()>& poll)
{
    if (!state_->thread.joinable()) {
        if (state_->failed)
            std::rethrow_exception(state_->failed);
        return;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(state_->lock);
            if (!poll) {
                state_->ended.wait(wait, [&] { return state_->done; });
                break;
            }
            if (state_->ended.wait_for(wait, std::chrono::milliseconds(50), [&] { return state_->done; }))
                break;
        }
        try {
            poll();
        } catch (...) {
            // Cancelled: the work is asked to stop and left behind by the
            // destructor; the run does not wait for it. A work in its last
            // step is too far for that.
            const std::lock_guard<std::mutex> guard(state_->lock);
            if (!state_->finishing) {
                state_->stop = true;
                throw;
            }
        }
    }
    state_->thread.join();
    if (state_->failed)
        std::rethrow_exception(state_->failed);
}

void WaitForWorkLeftBehind()
{
    for (;;) {
        std::vector<std::pair<std::thread, std::shared_ptr<State>>> works;
        {
            LeftBehind& left = Left();
            const std::lock_guard<std::mutex> guard(left.lock);
            works.swap(left.works);
        }
        if (works.empty())
            return;
        for (auto& work : works)
            work.first.join();
    }
}

bool WaitForWorkLeftBehind(int boundMs, const std::function<void()>& waiting)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        JoinEnded();
        {
            LeftBehind& left = Left();
            const std::lock_guard<std::mutex> guard(left.lock);
            if (left.works.empty())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (waiting)
            waiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void SlowAsideWorkForTests(int ms)
{
    g_slowMs = ms;
}

int WorkLeftBehindCount()
{
    LeftBehind& left = Left();
    const std::lock_guard<std::mutex> guard(left.lock);
    int count = 0;
    for (auto& work : left.works)
        count += Done(*work.second) ? 0 : 1;
    return count;
}

} // namespace t6
