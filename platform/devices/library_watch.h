#pragma once
// What the program watches of a maker's device library while it runs: how
// long each call takes, and which of the sample blocks GetValues hands over
// are plausible. What went wrong is said to the user once per trial (from
// the first StartMeasurement to the last StopMeasurement of the library) in
// a box in the practice's words; the technical detail goes to the log.
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/devices/tremora_device_library.h"

namespace t6 {

// The longest a call may take, as the C header tells the maker: any call,
// and a call that connects a device (OpenDevice, OpenDeviceEx, SetBaudRate,
// CloseDevice).
constexpr std::int64_t kLibraryCallLimitMs = TREMORA_CALL_LIMIT_MS;
constexpr std::int64_t kLibraryConnectLimitMs = TREMORA_CONNECT_LIMIT_MS;
// A call that takes longer ends the running trial.
constexpr std::int64_t kLibraryCallStallMs = 1000;

// Times one call on the calling thread: the wall time, less the time the
// machine kept the thread waiting to run (its run-queue wait), so that a
// busy machine does not make a healthy library look slow.
class CallTimer {
public:
    CallTimer();
    std::int64_t ElapsedMs() const;
    // The thread waited for pages read from disk during the call (the
    // library's code or data, evicted from memory): its time then says
    // more of the machine than of the library.
    bool WaitedForDisk() const;

private:
    std::int64_t waitNs_;
    long majorFaults_;
    std::chrono::steady_clock::time_point start_;
};

// What went wrong in one trial (or while no trial ran).
struct LibraryFaults {
    std::int64_t slowestMs = 0;  // the slowest call beyond its limit
    QString slowestCall;
    std::int64_t slowestLimitMs = kLibraryCallLimitMs;  // that call's limit
    bool stalled = false;  // a call beyond kLibraryCallStallMs
    // Samples dropped per sensor number, and the blocks that held them.
    std::array<std::int64_t, 4> droppedSamples {};
    std::int64_t droppedBlocks = 0;
    // Faults that cost no sample: a count that is not whole blocks, blocks
    // reported but never written.
    std::int64_t brokenBytes = 0;
    std::int64_t unwrittenBlocks = 0;

    bool Any() const;
    bool Dropped() const;
    // The longest stretch of time the dropped samples held at `rateHz`.
    double DroppedSeconds(int rateHz) const;
};

// How the box words what happens to the trial.
struct LibraryWording {
    QString device;           // "der Basisstation", "der Funkmodule"
    // The program offers a finished trial for saving; otherwise (the
    // balance test) a trial that a stalled call ended is thrown away and
    // started again by the user.
    bool savesTrials = true;
};

// What becomes of a trial that ends with a fault of the library (a stalled
// call ends it), as the window that runs it decides.
struct StalledTrialFate {
    // The trial is not scored and is measured again after the next pause
    // (a test of fixed-length trials); otherwise it is kept.
    bool measuredAgain = false;
    // The trial belongs to a series that is stored only as a whole, once
    // all its trials are measured (the cybernetics test): a kept trial
    // waits for the others. seriesComplete: the trial was the series' last,
    // and the series can be stored now. seriesStopped: the series was
    // stopped with this trial, and nothing of it is stored.
    bool inSeries = false;
    bool seriesComplete = false;
    bool seriesStopped = false;
    // The length a kept trial recorded, as text ("4,5"); empty when unknown.
    QString keptSeconds;
};

// The box of a trial (duringTrial) or of an idle stretch; rateHz gives the
// dropped samples' seconds. What becomes of the trial is named as the fate
// says: measured again, kept for its series, dropped with its series, or
// (a trial the library stalled) kept with the seconds it recorded.
QString LibraryFaultText(const LibraryFaults& faults, const LibraryWording& wording, int rateHz, bool duringTrial,
                         const StalledTrialFate& fate = {});

// Where the program tells the watches what becomes of the running trial
// when it ends with a fault of the library. Read when a trial ends; an
// empty function (the default) keeps the trial and names no length.
void SetStalledTrialSource(std::function<StalledTrialFate()> source);

class LibraryWatch {
public:
    // maxPerBlock: most samples in one of the library's blocks.
    LibraryWatch(QString file, LibraryWording wording, int maxPerBlock);

    // Runs one call of the library, timed.
    template <typename F> auto Call(const char* name, F&& call) -> decltype(call())
    {
        const CallTimer timer;
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            Took(name, timer.ElapsedMs(), timer.WaitedForDisk());
        } else {
            auto result = call();
            Took(name, timer.ElapsedMs(), timer.WaitedForDisk());
            return result;
        }
    }

    // Device `dev` starts sampling at `rateHz` with `sensors` sensors (or
    // channels); the first start after all were stopped begins a trial.
    void Started(int dev, int rateHz, int sensors);
    // The last stop ends the trial and says what went wrong in it.
    void Stopped(int dev);
    // A call of this trial took longer than kLibraryCallStallMs.
    bool Stalled() const { return measuring_ != 0 && faults_.stalled; }

    // The buffer a GetValues call writes into: the full receive size (a
    // 16-bit count cannot reach past it), cleared, so that nothing of an
    // earlier call can pass for new data.
    std::uint8_t* FreshBuffer();
    // Checks what that call reported and wrote, and copies the plausible
    // whole blocks into `buffer`; `count` gets their bytes.
    void Take(std::uint16_t reported, int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count);

private:
    // What a device's sensors can have sampled since its StartMeasurement:
    // the nominal rate per sensor, half as much again for clock
    // differences, and a start allowance of a quarter second and two blocks
    // per sensor; a block costs at least one sample. The allowance grows
    // with the time that has passed, without a cap, so that a backlog the
    // library kept while the program's thread was held up passes whole.
    struct Budget {
        std::uint32_t start = 0;
        double perMs = 0;
        double head = 0;
        double spent = 0;
        int rateHz = 0;
        bool running = false;
    };

    void Took(const char* name, std::int64_t ms, bool waitedForDisk);
    void Note();
    void Say(bool duringTrial);

    bool Unwritten(std::size_t block) const;
    void Drop(const std::uint8_t* block);

    QString file_;
    LibraryWording wording_;
    int maxPerBlock_;
    std::vector<std::uint8_t> bytes_;
    std::array<Budget, 4> budgets_ {};
    unsigned measuring_ = 0;
    // The rate of the trial's first device, for the dropped seconds.
    int trialRateHz_ = 0;
    LibraryFaults faults_;
    // Something outside a trial was said already (until the next trial).
    bool idleSaid_ = false;
};

}  // namespace t6
