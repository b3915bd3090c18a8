// The lock discipline of the call watch, with the watchdog's look made from
// a thread of the test at a time far past every bound: an abort happens only
// while a call runs, never after the connection was disarmed, and a call
// that ends waits for an abort in progress.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/firebird/fb_internal.h"

using t6::fb::detail::CallWatch;
using t6::fb::detail::SteadyMs;

TEST(CallWatchTest, AbortsOnlyARunningCallOfAnArmedConnection)
{
    for (int round = 0; round < 20; ++round) {
        CallWatch watch;
        std::atomic<bool> inCall { false };
        std::atomic<bool> released { false };
        std::atomic<int> aborts { 0 };
        std::atomic<int> faults { 0 };
        watch.arm(1, [&] {
            if (!inCall || released)
                ++faults;
            ++aborts;
        });
        std::atomic<bool> stop { false };
        std::thread watchdog([&] {
            while (!stop)
                watch.check(SteadyMs() + 3600 * 1000);
        });
        for (int call = 0; call < 2000; ++call) {
            // Marked before begin and after end: an abort outside of them
            // would see the mark cleared.
            inCall = true;
            watch.begin();
            watch.progress();
            // Some calls wait for their abort, so that aborts surely happen.
            while (call % 100 == 0 && !watch.aborted())
                std::this_thread::yield();
            watch.end();
            inCall = false;
        }
        // The release: nothing is aborted after disarm, even while a call
        // that began before it still runs.
        inCall = true;
        watch.begin();
        watch.disarm();
        released = true;
        watch.end();
        inCall = false;
        stop = true;
        watchdog.join();
        EXPECT_EQ(faults, 0);
        EXPECT_GT(aborts, 0) << "the abort never ran; the test proves nothing";
    }
}

TEST(CallWatchTest, AnEndedCallStillTellsItWasAbortedAndTheNextStartsClean)
{
    CallWatch watch;
    int aborts = 0;
    watch.arm(2, [&] { ++aborts; });
    watch.begin();
    EXPECT_FALSE(watch.check(SteadyMs() + 1000)) << "within the bound";
    EXPECT_TRUE(watch.check(SteadyMs() + 2500));
    EXPECT_FALSE(watch.check(SteadyMs() + 9000)) << "a call is ended once";
    EXPECT_TRUE(watch.aborted());
    watch.end();
    EXPECT_TRUE(watch.aborted());
    EXPECT_FALSE(watch.check(SteadyMs() + 9000)) << "no call runs";
    watch.begin();
    EXPECT_FALSE(watch.aborted());
    watch.end();
    EXPECT_EQ(aborts, 1);

    watch.arm(0, [&] { ++aborts; });
    watch.begin();
    EXPECT_FALSE(watch.check(SteadyMs() + 9000)) << "0: no bound";
    watch.end();
    EXPECT_EQ(aborts, 1);
}
