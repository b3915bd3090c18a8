/*
 * Times each call into a device library and screens the sample blocks its GetValues hands over,
 * collecting what went wrong in one LibraryFaults per trial or idle stretch. Call wraps a call in
 * a CallTimer and passes the time to Took. Started and Stopped keep a bitmask of sampling devices
 * and a sample budget per device, and Take checks the cleared buffer from FreshBuffer against that
 * budget. Faults found while a device samples wait for the last Stopped, while faults found
 * outside a trial are said at once through Note. Say logs the detail and queues a German box built
 * by LibraryFaultText.
 */
#include "platform/devices/library_watch.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/common/message_open.h"
#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/devices/device_types.h"
#include "platform/common/numbers.h"

namespace t6 {
namespace {

// Bytes per sample block; Drop and Take read byte 0 as the sensor number and byte 5 as the samples
// the block claims.
constexpr std::size_t kBlockSize = 40;

// Nanoseconds the calling thread has waited to run since it started, or -1
// where the system does not tell.
std::int64_t RunQueueWaitNs()
{
    // Reads the thread's schedstat line, whose second number is the time spent waiting on a run
    // queue; without this file the result is -1, and ElapsedMs then keeps the plain wall time.
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    // A failed read or an unparsable line counts as unknown, not as zero wait.
    if (n <= 0 || std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return -1;
    return static_cast<std::int64_t>(waiting);
}

QString Tr(const char* text) { return QCoreApplication::translate("DeviceLibrary", text); }

// A function-local static, so the callback exists before any watch runs; it stays empty until
// SetStalledTrialSource fills it.
std::function<StalledTrialFate()>& StalledTrialSource()
{
    static std::function<StalledTrialFate()> source;
    return source;
}

// Two decimals below 0.95 s and one from there up: 0.04 s is given to two places, 2.3 s to one.
QString Seconds(double s) { return FormatDecimal(s, s < 0.95 ? 2 : 1); }

// Pages the calling thread has waited for from disk since it started.
long MajorFaults()
{
    rusage usage {};
    // A failing getrusage gives 0.
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_majflt : 0;
}

// Shows the box once the running call has returned to the message loop (a
// box opened inside a timer tick would let further ticks run into a read
// that is not finished) and no other box is open: one box at a time, each
// read before the next.
void ShowWhenNoBoxOpen(const QString& text)
{
    // Polls every 200 ms while another box is open; a zero delay still defers to the next turn of
    // the message loop. The text is captured by value for the later tick.
    QTimer::singleShot(MessageOpen() ? 200 : 0, [text] {
        if (MessageOpen())
            ShowWhenNoBoxOpen(text);
        else
            ShowMessage(MessageKind::Warning, text);
    });
}

} // namespace

// Members initialise in declaration order, so the clock starts after the two counter reads and
// their cost is not charged to the call.
CallTimer::CallTimer()
    : waitNs_(RunQueueWaitNs())
    , majorFaults_(MajorFaults())
    , start_(std::chrono::steady_clock::now())
{
}

// Any change in the thread's major fault count since construction counts as waiting for the disk.
bool CallTimer::WaitedForDisk() const { return MajorFaults() != majorFaults_; }

std::int64_t CallTimer::ElapsedMs() const
{
    // Wall time less the growth of the run-queue wait: 12.4 ms of wall time with the wait grown by
    // 3.1 ms gives 9.3 ms, truncated to 9.
    std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    const std::int64_t waitedNow = waitNs_ >= 0 ? RunQueueWaitNs() : -1;
    // Subtracts only when both reads worked; a later read that fails gives -1, which is below any
    // valid start value, so the wall time stands.
    if (waitedNow >= waitNs_ && waitNs_ >= 0)
        ns -= waitedNow - waitNs_;
    return std::max<std::int64_t>(ns, 0) / 1000000;
}

bool LibraryFaults::Any() const
{
    // slowestMs is only set above a limit, so zero means no slow call.
    return slowestMs > 0 || stalled || Dropped() || brokenBytes > 0 || unwrittenBlocks > 0;
}

bool LibraryFaults::Dropped() const
{
    return droppedBlocks > 0 || std::any_of(droppedSamples.begin(), droppedSamples.end(), [](auto n) { return n > 0; });
}

double LibraryFaults::DroppedSeconds(int rateHz) const
{
    // The largest per-sensor count, not the sum: sensors sample side by side, so 50 dropped
    // samples on each of two sensors at 100 Hz are 0.5 s, not 1 s. A rate of zero or less gives 0.
    const std::int64_t most = *std::max_element(droppedSamples.begin(), droppedSamples.end());
    return rateHz > 0 ? static_cast<double>(most) / rateHz : 0.0;
}

// Replaces any earlier callback; Say reads it only at the end of a trial.
void SetStalledTrialSource(std::function<StalledTrialFate()> source) { StalledTrialSource() = std::move(source); }

QString LibraryFaultText(const LibraryFaults& f, const LibraryWording& w, int rateHz, bool duringTrial,
                         const StalledTrialFate& fate)
{
    // Sentences are joined with spaces: the device, at most one on timing, at most one on samples,
    // one on the trial's fate, and the closing one.
    QStringList says;
    says << (duringTrial ? Tr("Bei dieser Messung hat die Software %1 nicht richtig gearbeitet.")
                         : Tr("Die Software %1 hat nicht richtig gearbeitet."))
                .arg(w.device);
    // A stall outranks a slow call; its seconds come from slowestMs, so 2300 ms reads as 2.3.
    if (f.stalled)
        says << (duringTrial ? Tr("Sie hat %1 Sekunden lang nicht geantwortet; die Messung wurde deshalb angehalten.")
                             : Tr("Sie hat %1 Sekunden lang nicht geantwortet; so lange stand das Programm still."))
                    .arg(Seconds(f.slowestMs / 1000.0));
    else if (f.slowestMs > 0)
        says << Tr("Sie hat bis zu %1 Millisekunden für eine Antwort gebraucht, vorgesehen sind höchstens %2; "
                   "die Anzeige kann dabei stocken.")
                    .arg(f.slowestMs)
                    .arg(f.slowestLimitMs);
    // Dropped samples outrank the count faults, which are named only when nothing was dropped.
    if (f.Dropped())
        says << Tr("Sie hat Messwerte geliefert, die nicht stimmen können; sie wurden verworfen, der Messung fehlen "
                   "dadurch %1 Sekunden.")
                    .arg(Seconds(f.DroppedSeconds(rateHz)));
    else if (f.brokenBytes > 0 || f.unwrittenBlocks > 0)
        says << Tr("Sie hat mehr Messdaten angekündigt, als sie geliefert hat; verloren ging dabei nichts.");
    // The first matching case wins: idle, a test that does not save trials, then the fate's
    // stopped, repeated, series-complete and in-series flags, then the stalled and dropped cases
    // of a plain kept trial.
    if (!duringTrial)
        says << Tr("Es lief keine Messung; gespeicherte Messungen sind nicht betroffen.");
    else if (!w.savesTrials)
        says << (f.stalled ? Tr("Dieser Durchgang wird nicht gewertet und muss noch einmal gemessen werden: drücken "
                                "Sie dafür wieder „Start“. Die bereits gemessenen Durchgänge bleiben erhalten.")
                           : Tr("Die Messwerte dieser Messung bleiben erhalten."));
    else if (fate.seriesStopped)
        says << Tr("Die Messung wurde mit „Stop“ beendet; von ihr wird nichts gespeichert.");
    else if (fate.measuredAgain)
        says << Tr("Dieser Durchgang wird nicht gewertet und nach der Pause noch einmal gemessen; die bereits "
                   "gemessenen Durchgänge bleiben erhalten.");
    else if (fate.seriesComplete)
        says << (f.Dropped() ? Tr("Dieser Durchgang wird trotzdem gewertet. Mit ihm sind alle Durchgänge gemessen; die "
                                  "Messung kann wie gewohnt gespeichert werden.")
                             : Tr("Dieser Durchgang wird gewertet. Mit ihm sind alle Durchgänge gemessen; die Messung "
                                  "kann wie gewohnt gespeichert werden."));
    else if (fate.inSeries)
        says << (f.Dropped() ? Tr("Dieser Durchgang wird trotzdem gewertet. Gespeichert werden kann die Messung wie "
                                  "gewohnt, sobald alle ihre Durchgänge gemessen sind.")
                             : Tr("Dieser Durchgang wird gewertet. Gespeichert werden kann die Messung wie gewohnt, "
                                  "sobald alle ihre Durchgänge gemessen sind."));
    else if (f.stalled && !fate.keptSeconds.isEmpty())
        says << Tr("Was bis dahin aufgezeichnet wurde (%1 Sekunden), bleibt erhalten und kann wie gewohnt "
                   "gespeichert werden.")
                    .arg(fate.keptSeconds);
    else if (f.stalled)
        says << Tr("Was bis dahin aufgezeichnet wurde, bleibt erhalten und kann wie gewohnt gespeichert werden.");
    else if (f.Dropped())
        says << Tr("Die Messung kann trotzdem gespeichert werden; wiederholen Sie sie, wenn die Lücke stört.");
    else
        says << Tr("Die Messung kann wie gewohnt gespeichert werden.");
    says << Tr("Der Fehler liegt in der Software des Geräteherstellers, nicht am Patienten und nicht an diesem "
               "Programm. Wenn er wieder auftritt, wenden Sie sich bitte an den Hersteller der Geräte.");
    return says.join(QLatin1Char(' '));
}

// bytes_ is sized once; FreshBuffer hands out this same storage on every call.
LibraryWatch::LibraryWatch(QString file, LibraryWording wording, int maxPerBlock)
    : file_(std::move(file))
    , wording_(std::move(wording))
    , maxPerBlock_(maxPerBlock)
    , bytes_(kReceiveBufferSize)
{
}

// Only calls over their limit are recorded; a call that waited for the disk is ignored up to the
// stall bound and judged as usual beyond it.
void LibraryWatch::Took(const char* name, std::int64_t ms, bool waitedForDisk)
{
    // A call that waited for the disk is held only to the stall bound.
    if (waitedForDisk && ms <= kLibraryCallStallMs)
        return;
    // The four connect calls are held to the connect limit and every other name to the general
    // limit; names must match exactly.
    const bool connects = std::strcmp(name, "OpenDevice") == 0 || std::strcmp(name, "OpenDeviceEx") == 0
        || std::strcmp(name, "SetBaudRate") == 0 || std::strcmp(name, "CloseDevice") == 0;
    const std::int64_t limit = connects ? kLibraryConnectLimitMs : kLibraryCallLimitMs;
    if (ms <= limit)
        return;
    // Logged as the slowest grows, not call by call.
    if (ms > faults_.slowestMs) {
        qWarning("Device library %s: %s took %lld ms (at most %lld ms are allowed)", qPrintable(file_), name,
                 static_cast<long long>(ms), static_cast<long long>(limit));
        // The three slowest fields change together, so the box names one call with its own limit.
        faults_.slowestMs = ms;
        faults_.slowestCall = QString::fromLatin1(name);
        faults_.slowestLimitMs = limit;
    }
    // Stays set for the trial: a later fast call does not clear it, and Stalled reads it.
    faults_.stalled = faults_.stalled || ms > kLibraryCallStallMs;
    // Outside a trial the fault is said at once; inside a trial Note returns, and the fault waits
    // for the last Stopped.
    Note();
}

void LibraryWatch::Started(int dev, int rateHz, int sensors)
{
    // Only the low two bits of dev are used, so devices 1 and 5 share a bit and a budget slot.
    const unsigned bit = 1u << (static_cast<unsigned>(dev) & 3u);
    // No device was sampling, so a new trial begins: faults are cleared, the idle notice is
    // allowed again, and this first device's rate is kept for the dropped seconds.
    if (measuring_ == 0) {
        faults_ = {};
        idleSaid_ = false;
        trialRateHz_ = std::max(rateHz, 1);
    }
    measuring_ |= bit;
    Budget& b = budgets_[static_cast<std::size_t>(dev) & 3];
    rateHz = std::max(rateHz, 1);
    sensors = std::clamp(sensors, 1, 4);
    b.start = TickCount();
    // At 100 Hz, 2 sensors and maxPerBlock 5: perMs is 0.3 samples per ms and head is 50 + 20 =
    // 70, so after one second 370 samples may pass.
    b.perMs = 1.5 * rateHz * sensors / 1000.0;
    b.head = rateHz * sensors / 4.0 + 2.0 * sensors * maxPerBlock_;
    b.spent = 0;
    b.rateHz = rateHz;
    b.running = true;
}

void LibraryWatch::Stopped(int dev)
{
    const unsigned bit = 1u << (static_cast<unsigned>(dev) & 3u);
    // The budget stops even for a device not counted as sampling, so all of its later blocks fail
    // the budget check.
    budgets_[static_cast<std::size_t>(dev) & 3].running = false;
    if ((measuring_ & bit) == 0)
        return;
    measuring_ &= ~bit;
    // Only the last stop says anything, and only if a fault was seen; the faults are cleared
    // either way.
    if (measuring_ == 0 && faults_.Any())
        Say(true);
    if (measuring_ == 0)
        faults_ = {};
}

void LibraryWatch::Note()
{
    // At most one idle box between trials: later idle faults collect silently and are cleared by
    // the next Started that begins a trial.
    if (measuring_ != 0 || idleSaid_)
        return;
    idleSaid_ = true;
    Say(false);
    faults_ = {};
}

void LibraryWatch::Say(bool duringTrial)
{
    const LibraryFaults& f = faults_;
    qWarning("Device library %s, %s: slowest call %s %lld ms; %lld blocks dropped as implausible (%s s at %d Hz); "
             "%lld bytes not whole blocks; %lld blocks reported but not written",
             qPrintable(file_), duringTrial ? "trial" : "outside a trial",
             f.slowestCall.isEmpty() ? "-" : qPrintable(f.slowestCall), static_cast<long long>(f.slowestMs),
             static_cast<long long>(f.droppedBlocks), qPrintable(QString::number(f.DroppedSeconds(trialRateHz_), 'f', 2)),
             trialRateHz_, static_cast<long long>(f.brokenBytes), static_cast<long long>(f.unwrittenBlocks));
    // The trial's fate is read now: the window that ended it still holds
    // it in its live slot.
    const StalledTrialFate fate = duringTrial && StalledTrialSource() ? StalledTrialSource()() : StalledTrialFate();
    const QString text = LibraryFaultText(f, wording_, trialRateHz_, duringTrial, fate);
    // The text is built before the box is shown, so the caller may clear faults_ right after Say.
    ShowWhenNoBoxOpen(text);
}

std::uint8_t* LibraryWatch::FreshBuffer()
{
    // Zeroing every byte lets Unwritten tell a block the library never wrote from one it did.
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t { 0 });
    return bytes_.data();
}

bool LibraryWatch::Unwritten(std::size_t block) const
{
    // A block is unwritten when all 40 bytes are zero; block must lie within bytes_.
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(block * kBlockSize);
    return std::all_of(first, first + kBlockSize, [](std::uint8_t b) { return b == 0; });
}

void LibraryWatch::Drop(const std::uint8_t* block)
{
    ++faults_.droppedBlocks;
    // A sensor number above 3 counts only as a dropped block, and a block adds at most 5 claimed
    // samples.
    if (block[0] <= 3)
        faults_.droppedSamples[block[0]] += std::min<int>(block[5], 5);
}

void LibraryWatch::Take(std::uint16_t reported, int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    // count is zeroed first, so the early return reports no bytes.
    count = 0;
    if (reported == 0)
        return;
    const std::size_t reportedBlocks = reported / kBlockSize;
    std::size_t blocks = reportedBlocks;
    // Only trailing all-zero blocks are trimmed; a zero block between written ones is judged like
    // the rest. With reported 130 there are 3 whole blocks and 10 broken bytes; if the third block
    // is all zero, 2 remain and 1 is counted as unwritten.
    while (blocks > 0 && Unwritten(blocks - 1))
        --blocks;
    faults_.unwrittenBlocks += static_cast<std::int64_t>(reportedBlocks - blocks);
    if (reported % kBlockSize != 0)
        faults_.brokenBytes += reported % kBlockSize;

    Budget& budget = budgets_[static_cast<std::size_t>(dev) & 3];
    const double allowed
        = budget.running ? budget.head + static_cast<std::uint32_t>(TickCount() - budget.start) * budget.perMs : 0.0;
    // A null buffer takes nothing; otherwise only whole 40-byte blocks fit into length.
    const std::size_t fits = buffer ? length / kBlockSize : 0;
    // Blocks are taken in order up to the first that does not fit; every
    // block after it is dropped too, so that what passes has no hole.
    std::size_t taken = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = bytes_.data() + b * kBlockSize;
        const int claimed = std::min<int>(block[5], 5);
        // A block claiming 0 samples still costs 1, and one claiming more costs at most
        // maxPerBlock: with maxPerBlock 2, a claim of 5 costs 2 and adds 3 to the dropped samples.
        const int cost = std::clamp(claimed, 1, maxPerBlock_);
        // After the first refusal taken stays behind b, so every later block is refused too.
        if (taken == b && taken < fits && budget.spent + cost <= allowed) {
            budget.spent += cost;
            // Samples beyond the device's most per block are cut by the
            // acquisition: dropped all the same.
            if (claimed > maxPerBlock_ && block[0] <= 3)
                faults_.droppedSamples[block[0]] += claimed - maxPerBlock_;
            std::memcpy(buffer + taken * kBlockSize, block, kBlockSize);
            ++taken;
        } else {
            Drop(block);
        }
    }
    // Never more than reported bytes, so the 16-bit count cannot overflow.
    count = static_cast<std::uint16_t>(taken * kBlockSize);
    // Earlier faults count too; inside a trial Note returns at once.
    if (faults_.Any())
        Note();
}

} // namespace t6
