/*
 * Provides the shared plumbing of the Firebird layer: status objects that turn a failed engine
 * call into a DatabaseError, the per-connection call watch with its watchdog thread, and the scope
 * that marks a call as running. A BusyScope makes its watch the thread's current one and opens the
 * call record. Status::check then counts success as progress, or on failure reads the engine's
 * codes, picks the error kind and asks that watch whether the call was aborted or a commit lost
 * its answer. The Watchdog thread polls CallWatch::check, which runs the armed abort under the
 * watch's lock, and the loan methods decide which thread may enter a connection while a call runs
 * aside.
 */
#include "platform/firebird/fb_internal.h"

#include <limits>

#include <QFile>

#include <ibase.h>

#include "platform/common/threads.h"
#include "platform/firebird/call_aside.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace t6::fb::detail {

namespace {
// The watch of the innermost BusyScope on this thread, or null outside any scope. Status::check
// reads it, so a check made outside a scope treats a failure as not aborted and with no change
// pending.
thread_local CallWatch* t_currentCall = nullptr;
// Only ever set to true here. Once the engine's pthread_create was refused, it stays reported for
// the rest of the process.
std::atomic<bool> g_engineThreadRefused { false };
} // namespace

// Walks the status vector as tag and argument slots. It collects every gds code in order, the
// first system error number (unix or win32), and the first string that follows a system-request or
// bug-check code. The result replaces e's codes.
void TakeCodes(Firebird::IStatus* status, DatabaseError* e)
{
    std::vector<qint64> codes;
    int systemError = 0;
    QString systemCall;
    const intptr_t* v = status->getErrors();
    // A status vector is short; the bound only guards a broken one.
    for (int i = 0; v && v[i] != isc_arg_end && i < 64;) {
        const intptr_t arg = v[i];
        if (arg == isc_arg_gds) {
            codes.push_back(qint64(v[i + 1]));
            // The step that failed is the argument of the directive (the
            // system call) or of the consistency check (which names it).
            if ((v[i + 1] == isc_sys_request || v[i + 1] == isc_bug_check) && systemCall.isEmpty()
                && v[i + 2] == isc_arg_string && v[i + 3])
                systemCall = QString::fromLatin1(reinterpret_cast<const char*>(v[i + 3]));
        } else if ((arg == isc_arg_unix || arg == isc_arg_win32) && systemError == 0) {
            systemError = int(v[i + 1]);
        }
        // A counted string (isc_arg_cstring) holds a length and a pointer, so it spans three
        // slots, and every other tag spans two. For gds, code, cstring, len, ptr, end, the index
        // goes 0, 2, 5.
        i += arg == isc_arg_cstring ? 3 : 2;
    }
    e->setCodes(std::move(codes), systemError, systemCall);
}

// Decides only by the codes and by the step name that TakeCodes stored.
bool RefusedThread(const DatabaseError& e)
{
    if (e.has(isc_no_threads))
        return true;
    // The engine's threads of a database that it could not start end in its
    // consistency check, which names them.
    if (e.has(isc_bug_check)
        && (e.systemCall() == QLatin1String("cannot start cache writer thread")
            || e.systemCall() == QLatin1String("cannot start garbage collector thread")))
        return true;
    return e.has(isc_sys_request)
        && (e.systemCall() == QLatin1String("pthread_create") || e.systemCall() == QLatin1String("CreateThread")
            || e.systemCall() == QLatin1String("_beginthreadex"));
}

// The message stacks NoThreadText, `what` and the engine's words on separate lines, and the
// engine's words are passed once more on their own.
DatabaseError EngineNoThreadError(const QString& what, const QString& engineWords)
{
    return DatabaseError(NoThreadText() + QLatin1Char('\n') + what + QLatin1Char('\n') + engineWords,
        DatabaseError::Kind::NoThread, engineWords);
}

// Here the refusal's own text with its advice leads, and there are no engine words to add.
DatabaseError NoThreadError(const QString& what, const ThreadNotStarted& refused)
{
    return DatabaseError(refused.withAdvice() + QLatin1Char('\n') + what, DatabaseError::Kind::NoThread);
}

void NoteEngineThreadRefused()
{
    g_engineThreadRefused = true;
}

bool EngineThreadRefused()
{
    return g_engineThreadRefused;
}

// A monotonic clock: only the difference of two values means anything, so a change of the wall
// clock cannot fire or delay the watchdog.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A negative bound becomes 0, which check treats as no bound.
void CallWatch::arm(int timeoutSeconds, std::function<void()> abort)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    timeoutSeconds_ = qMax(0, timeoutSeconds);
    abort_ = std::move(abort);
}

// With abort_ cleared under the lock, check returns false from then on. An abort that is already
// running holds the lock, so disarm waits for it to finish.
void CallWatch::disarm()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    abort_ = nullptr;
}

int CallWatch::timeoutSeconds() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return timeoutSeconds_;
}

// The record starts with lastAnswer set to now, so the bound counts from the call's start until
// the first progress. Whether the previous call was aborted is forgotten here.
void CallWatch::begin()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    running_ = Call { SteadyMs(), false };
    runner_ = std::this_thread::get_id();
    lastAborted_ = false;
}

// Without a running call, for example after end(), this does nothing.
void CallWatch::progress()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        running_->lastAnswer = SteadyMs();
}

// Keeps whether the call that just ended was aborted, so aborted() can still answer once the
// record is gone.
void CallWatch::end()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    lastAborted_ = running_ && running_->aborted;
    running_.reset();
}

bool CallWatch::aborted() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return running_ ? running_->aborted : lastAborted_;
}

// With a bound of 30 s and a last answer at 10 000 ms, check(39 999) returns false and check(40
// 000) aborts. A call is aborted at most once, because its flag is set before the abort runs.
bool CallWatch::check(qint64 now)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!abort_ || !running_ || running_->aborted || timeoutSeconds_ <= 0
        || now - running_->lastAnswer < qint64(timeoutSeconds_) * 1000)
        return false;
    // Under the lock: the call cannot end, nor the connection be released,
    // while it is being aborted.
    running_->aborted = true;
    abort_();
    return true;
}

// A loan starts with no borrower. Until take() runs, enter() refuses every thread, because a
// default thread id equals no running thread's id.
void CallWatch::lend()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (lent_)
        throw InUseAsideError();
    checkOneThread();
    lent_ = true;
    loanCallEnded_ = false;
    borrower_ = {};
}

void CallWatch::take()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    borrower_ = std::this_thread::get_id();
}

// The loan itself stays (lent_ remains true), but loanCallEnded_ lets every waiter in enterWaiting
// pass. enter() still refuses other threads until giveBack().
void CallWatch::handBack()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        loanCallEnded_ = true;
        borrower_ = {};
    }
    loanEnded_.notify_all();
}

// Ends the loan, and the notify wakes the callers that are blocked in enterWaiting.
void CallWatch::giveBack()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lent_ = false;
        loanCallEnded_ = false;
        borrower_ = {};
    }
    loanEnded_.notify_all();
}

// The borrower passes. Any other thread is refused while a loan stands, even one whose call has
// ended.
void CallWatch::enter() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (lent_ && borrower_ != std::this_thread::get_id())
        throw InUseAsideError();
    checkOneThread();
}

// Waits instead of refusing. It passes once no loan stands, the loan's call has ended, or this
// thread is the borrower.
void CallWatch::enterWaiting() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    loanEnded_.wait(lock, [this] { return !lent_ || loanCallEnded_ || borrower_ == std::this_thread::get_id(); });
    checkOneThread();
}

// In release builds this does nothing.
void CallWatch::checkOneThread() const
{
#ifndef NDEBUG
    if (running_ && runner_ != std::this_thread::get_id())
        qFatal("A database connection was used by a second thread while a call of another thread ran on it.");
#endif
}

// The thread wakes every 200 ms or when notified, and looks at the watch only while it is not
// stopping. It holds its own mutex during check, so the destructor's stop waits for a check that
// is in progress.
Watchdog::Watchdog(CallWatch* watch)
{
    try {
        thread_ = StartThread([this, watch] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stop_) {
                wake_.wait_for(lock, std::chrono::milliseconds(200));
                if (!stop_)
                    watch->check(SteadyMs());
            }
        });
    } catch (const ThreadNotStarted& e) {
        // A thread that the system refused becomes a NoThread DatabaseError that says the watch
        // cannot begin.
        throw NoThreadError(QStringLiteral("Die Überwachung der Verbindung zum Datenbankserver kann nicht beginnen."), e);
    }
}

// stop_ is set under the lock before the notify, so the thread cannot miss it between its test and
// its wait. join() then waits for any check that is in progress.
Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// previous_ is taken first, so nested scopes on one thread, even scopes of different watches,
// restore the outer watch when they end.
BusyScope::BusyScope(CallWatch* watch, Use use)
    : watch_(watch)
    , previous_(t_currentCall)
{
    // A null watch makes the scope do nothing at all, and t_currentCall stays as it was.
    if (!watch_)
        return;
    // Before anything changes: a refusal leaves the watch as it was.
    if (use == Use::Refuse)
        watch_->enter();
    else
        watch_->enterWaiting();
    t_currentCall = watch_;
    // Only the outermost scope opens the record: at depth 0 to 1 begin() runs, at 1 to 2 it does
    // not.
    if (watch_->depth++ == 0)
        watch_->begin();
}

BusyScope::~BusyScope()
{
    if (!watch_)
        return;
    // Only the last scope to leave closes the record.
    if (--watch_->depth == 0)
        watch_->end();
    t_currentCall = previous_;
}

// Fetched once per process, on first use; a function-local static is initialised thread-safely.
Firebird::IMaster* Master()
{
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util()
{
    return Master()->getUtilInterface();
}

// Each Status gets its own raw status from the master, which the destructor gives back through
// dispose.
Status::Status()
    : raw_(Master()->getStatus())
    , wrapper_(raw_)
{
}

// For a remote connection with connectTimeoutSeconds 0 and ConnectionTimeout 90, the bound is 90.
// If the key is 0, negative or beyond int, it is 180.
int ConnectBound(const ConnectionParams& p)
{
    if (!p.isRemote())
        return 0;
    if (p.connectTimeoutSeconds > 0)
        return p.connectTimeoutSeconds;
    // The client's default when its configuration cannot be read.
    constexpr int kClientDefault = 180;
    Firebird::IConfigManager* manager = Master()->getConfigManager();
    Firebird::IFirebirdConf* conf = manager ? manager->getFirebirdConf() : nullptr;
    if (!conf)
        return kClientDefault;
    const qint64 seconds = conf->asInteger(conf->getKey("ConnectionTimeout"));
    conf->release();
    return seconds > 0 && seconds <= std::numeric_limits<int>::max() ? int(seconds) : kClientDefault;
}

Status::~Status()
{
    raw_->dispose();
}

// Records the attach start, from which check measures whether the connect bound has passed.
void Status::attaching(int connectTimeoutSeconds)
{
    attaching_ = true;
    connectTimeoutSeconds_ = connectTimeoutSeconds;
    attachStart_ = SteadyMs();
}

// getState is not const on the wrapper, hence the cast. Only the error bit counts, so warnings
// alone do not fail.
bool Status::failed() const
{
    return (const_cast<Firebird::CheckStatusWrapper&>(wrapper_).getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

QString Status::engineText() const
{
    char buffer[2048];
    const unsigned n = Util()->formatStatus(buffer, sizeof buffer, raw_);
    // formatStatus may report more than fits, so the length is clamped to the buffer.
    const QByteArray bytes(buffer, int(qMin<unsigned>(n, sizeof buffer)));
    // The engine writes file names in the system's encoding (UTF-8 here)
    // and texts of the database as they are stored.
    QString text = QString::fromUtf8(bytes);
    // A text that is not valid UTF-8 is read again as Latin-1, which accepts any byte.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    return text.trimmed();
}

// The first gds code that has a known kind decides, in the order of the vector. Codes not listed
// here are passed over.
DatabaseError::Kind Status::kind() const
{
    const intptr_t* v = raw_->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 64;) {
        if (v[i] == isc_arg_gds) {
            switch (v[i + 1]) {
            case isc_login:
                return DatabaseError::Kind::LoginRefused;
            case isc_update_conflict:
            case isc_deadlock:
            case isc_lock_conflict:
            case isc_lock_timeout:
                return DatabaseError::Kind::Conflict;
            case isc_connect_reject:
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_att_shutdown:
            case isc_shutdown:
                return DatabaseError::Kind::ConnectionLost;
            case isc_shutfail:
            case isc_gbak_db_in_use:
                return DatabaseError::Kind::InUse;
            default:
                break;
            }
        }
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return DatabaseError::Kind::Other;
}

void Status::check(const QString& what, const QString& secret)
{
    if (!failed()) {
        // A call that returned is progress: a long read of many rows is no
        // silence of the server.
        if (t_currentCall && t_currentCall->depth > 0)
            t_currentCall->progress();
        return;
    }
    // Text and codes are read before the wrapper is reset below, since the reset clears them.
    const QString text = engineText();
    DatabaseError codes(QString {});
    TakeCodes(raw_, &codes);
    CallWatch* call = t_currentCall;
    const bool aborted = call && call->aborted();
    // An aborted call fails with whatever the torn connection gives.
    const DatabaseError::Kind k = aborted ? DatabaseError::Kind::ConnectionLost : kind();
    // A commit that reached the server may be done there although its
    // answer never came back: whether the change is stored is open.
    const bool answerLost
        = k == DatabaseError::Kind::ConnectionLost && !attaching_ && call && call->committing && call->changePending;
    // The reset comes before any throw, so the same Status can serve the next call once the error
    // has been caught.
    wrapper_.init();
    // Only an error of no other kind is tested for a refused thread.
    if (k == DatabaseError::Kind::Other && RefusedThread(codes)) {
        // A thread the engine had begun to set up (see EngineThreadRefused).
        if (codes.systemCall() == QLatin1String("pthread_create"))
            NoteEngineThreadRefused();
        DatabaseError refused = EngineNoThreadError(Scrub(what, secret), Scrub(text, secret));
        refused.setCodes(codes.codes(), codes.systemError(), codes.systemCall());
        throw refused;
    }
    QString lead;
    bool noAnswer = false;
    if (k == DatabaseError::Kind::Conflict) {
        lead = ConflictText() + QLatin1Char('\n');
    } else if (k == DatabaseError::Kind::ConnectionLost && attaching_) {
        lead = ServerUnreachableText();
        // The client library gives up at the bound (a little earlier by
        // its own rounding) and names nothing useful then.
        noAnswer = connectTimeoutSeconds_ > 0 && SteadyMs() - attachStart_ >= qint64(connectTimeoutSeconds_) * 1000 - 500;
        if (noAnswer)
            lead += QLatin1Char(' ') + NoConnectAnswerText(connectTimeoutSeconds_);
        lead += QLatin1Char('\n');
    } else if (k == DatabaseError::Kind::ConnectionLost) {
        lead = ConnectionLostText();
        noAnswer = aborted;
        if (aborted)
            lead += QLatin1Char(' ') + NoAnswerText(call->timeoutSeconds());
        if (answerLost)
            lead += QLatin1Char(' ') + AnswerLostText();
        else if (call && call->changePending)
            lead += QLatin1Char(' ') + UnsavedChangeText();
        lead += QLatin1Char('\n');
    }
    // The handler hears only of a working connection that was lost. An attach lost nothing, and a
    // service run's caller explains the loss itself.
    if (k == DatabaseError::Kind::ConnectionLost && !attaching_ && !inService_) {
        // The time spent in the handler is no silence of the server.
        if (call && call->depth > 0)
            call->progress();
        NotifyConnectionLost(call && call->changePending, answerLost);
    }
    // The secret is removed both from the full text and from the engine's words.
    DatabaseError error(Scrub(lead + what + QLatin1Char('\n') + text, secret), k, Scrub(text, secret));
    error.setCodes(codes.codes(), codes.systemError(), codes.systemCall());
    error.setAnswerLost(answerLost);
    error.setNoAnswer(noAnswer);
    throw error;
}

// A secret of "ab" leaves the text as it is, while "abc" turns "user abc" into "user ***".
QString Scrub(QString text, const QString& secret)
{
    // Very short passwords are not searched for: replacing every single
    // letter would destroy the message while the engine never quotes a
    // password anyway.
    if (secret.size() >= 3)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QByteArray NameBytes(const QString& text)
{
    // QFile::encodeName gives the system's local encoding for file names.
    return QFile::encodeName(text);
}

} // namespace t6::fb::detail
