/*
 * Starts threads through one function that turns a refused start into a ThreadNotStarted with a
 * German message. It also counts the threads it started and lets tests force refusals. The test
 * settings are guarded by g_mutex and the count is atomic, so concurrent calls do not race on
 * them.
 */
#include "platform/common/threads.h"

#include "platform/common/file_io.h"

#include <atomic>
#include <mutex>
#include <cerrno>
#include <system_error>

namespace t6 {

namespace {

std::mutex g_mutex;
std::atomic<int> g_started { 0 };
int g_startsBeforeFailing = 0;
int g_failStarts = 0;

// True when this start is to fail for a test.
bool FailForTest()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_failStarts == 0)
        return false;
    // Calls are counted, not successful starts: FailThreadStartsForTests(2, 1) lets the next call
    // pass and fails the two after it; later calls pass again.
    if (g_startsBeforeFailing > 0) {
        --g_startsBeforeFailing;
        return false;
    }
    --g_failStarts;
    return true;
}

} // namespace

ThreadNotStarted::ThreadNotStarted(const QString& text)
    : std::runtime_error(text.toStdString())
    , text_(text)
{
}

std::thread StartThread(std::function<void()> body)
{
    int error = FailForTest() ? EAGAIN : 0;
    if (error == 0) {
        try {
            std::thread started(std::move(body));
            ++g_started;
            return started;
        } catch (const std::system_error& e) {
            // The system_error's code serves as the errno value that SystemText describes.
            error = e.code().value();
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
    }
    throw ThreadNotStarted(
        QStringLiteral("Der Rechner kann keinen weiteren Thread starten. %1").arg(SystemText(error)));
}

QString NoThreadAdvice()
{
    return QStringLiteral("Bitte schließen Sie andere Programme und versuchen Sie es dann erneut.");
}

QString ThreadNotStarted::withAdvice() const
{
    return text_ + QLatin1Char(' ') + NoThreadAdvice();
}

int ThreadsStartedForTests()
{
    return g_started;
}

void FailThreadStartsForTests(int count, int after)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_failStarts = count;
    g_startsBeforeFailing = after;
}

} // namespace t6
