#pragma once
// Shared plumbing of the Firebird layer (not for users of the layer).
#include <firebird/Interface.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/common/threads.h"
#include "platform/firebird/database.h"

namespace t6::fb::detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// The connect bound of `p` in seconds: none (0) for the embedded engine;
// for a server connectTimeoutSeconds, or with 0 there the client's own
// bound (ConnectionTimeout of its firebird.conf), given to the attach
// explicitly so that a failure can name it.
int ConnectBound(const ConnectionParams& p);

// A status object for one call chain; Check throws DatabaseError with the
// engine's message when the last call failed.
class Status {
public:
    Status();
    ~Status();
    Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    bool failed() const;
    void clear() { wrapper_.init(); }
    // Throws when failed: `what` in front of the engine's text; `secret`
    // (the password) is removed from the text.
    void check(const QString& what, const QString& secret = {});
    // For the status of an attach, made just before it: a server that
    // cannot be reached is named as such (no connection was lost), and as
    // not answering in time once the connect bound (seconds, 0: none) has
    // passed; the lost-connection handler is not called.
    void attaching(int connectTimeoutSeconds = 0);
    // For the status of a service run: its caller tells the user what the
    // lost connection means for the run, so the lost-connection handler is
    // not called.
    void inService() { inService_ = true; }
    QString engineText() const;
    // Conflict, lost connection or a database in use by the engine's error
    // codes.
    DatabaseError::Kind kind() const;

private:
    Firebird::IStatus* raw_;
    Firebird::CheckStatusWrapper wrapper_;
    bool attaching_ = false;
    int connectTimeoutSeconds_ = 0;
    qint64 attachStart_ = 0;
    bool inService_ = false;
};

// The watch over the calls of one connection (an attachment or a service
// run). Each call of ours that runs gets one record here: its start, the
// time of its last answer (a row read, a statement done) and whether the
// watchdog ended it. The watchdog thread (Watchdog) ends a call that has
// had no answer for the bound through `abort`, so that a server that
// stopped answering cannot freeze the program.
//
// The record, the bound and the abort live under one lock, and the abort
// runs under that lock: a call that ends (end()) waits for an abort in
// progress, and no abort starts once the call has ended or the connection
// has been disarmed. Whoever releases the connection disarms it first, so
// that the watchdog never touches a connection that is released or being
// released. depth and changePending belong to the thread that makes the
// calls.
class CallWatch {
public:
    int depth = 0; // nested scopes of the running call
    bool changePending = false; // written and not yet committed
    // A commit is under way: the server may have done it when its answer
    // does not come.
    bool committing = false;

    // A connection is made: its bound (0: none) and how a call on it is
    // ended. The abort must not block.
    void arm(int timeoutSeconds, std::function<void()> abort);
    // Before the connection is released: no abort runs after this returns.
    void disarm();
    int timeoutSeconds() const;

    void begin(); // the outermost scope of a call starts
    void progress(); // the running call got an answer
    void end(); // the outermost scope ends
    // The watchdog ended the running (or, after end(), the last) call.
    bool aborted() const;

    // The watchdog's look at `now` (SteadyMs): ends the running call once
    // it has had no answer for the bound. True when it did so now.
    bool check(qint64 now);

    // Which thread may use the connection. While a call runs aside
    // (CallAside) the connection is lent to it, from lend() to giveBack():
    // only the thread that took it (take()) may use it then, until it
    // hands it back at the call's end (handBack()). Every use begins with
    // enter(), which refuses any other thread before the client library is
    // reached (InUseAsideError of call_aside.h); what cannot fail (a release, a look at the
    // state) begins with enterWaiting(), which waits until the call has
    // ended instead. lend() refuses a second loan. Outside a loan one
    // thread at a time uses the connection: a debug build stops at a use
    // while another thread is inside a call.
    void lend();
    void take();
    void handBack();
    void giveBack();
    void enter() const;
    void enterWaiting() const;

private:
    struct Call {
        qint64 lastAnswer = 0;
        bool aborted = false;
    };
    // Under the lock: a use by this thread while another one is inside a
    // call is a fault of the program (debug builds only).
    void checkOneThread() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable loanEnded_;
    bool lent_ = false;
    bool loanCallEnded_ = false;
    std::thread::id borrower_;
    std::thread::id runner_; // of the running call
    std::function<void()> abort_;
    int timeoutSeconds_ = 0;
    std::optional<Call> running_;
    bool lastAborted_ = false;
};

// A thread that looks at one watch five times a second while it lives.
// Throws DatabaseError (NoThread) when the system does not start it.
class Watchdog {
public:
    explicit Watchdog(CallWatch* watch);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

qint64 SteadyMs();

// Marks the calls of its lifetime as running for the watch (nested scopes
// count once) and makes it the watch that Status::check consults.
class BusyScope {
public:
    // Refuse: the scope begins with CallWatch::enter (throws when the
    // connection is lent to another thread); Wait: with enterWaiting, for
    // what must not fail.
    enum class Use { Refuse, Wait };
    explicit BusyScope(CallWatch* watch, Use use = Use::Refuse);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CallWatch* watch_;
    CallWatch* previous_;
};

// Removes the secret from a text that goes into an error.
QString Scrub(QString text, const QString& secret);

// The codes of a failed status (see DatabaseError::codes) put into `e`.
void TakeCodes(Firebird::IStatus* status, DatabaseError* e);

// Whether the engine's codes say that it could not start a thread: the
// system refused its pthread_create (CreateThread), or a server has no
// worker thread for the request.
bool RefusedThread(const DatabaseError& e);

// The error of a failure for want of a thread (kind NoThread): its first
// line says why in German (the engine's: NoThreadText; this layer's: the
// text of ThreadNotStarted and what to do), then `what`, then the engine's
// words.
DatabaseError EngineNoThreadError(const QString& what, const QString& engineWords);
DatabaseError NoThreadError(const QString& what, const ThreadNotStarted& refused);

// The engine could not start a thread it had begun to set up (the system
// refused its pthread_create): what it left waits for that thread for good, and a
// shutdown of the engine with it (see ShutdownEngine).
void NoteEngineThreadRefused();
bool EngineThreadRefused();

// The watch of a connection, for CallAside.
struct DatabaseAccess {
    static CallWatch& Watch(Database& db);
};

// Runs the handler of SetConnectionLostHandler, if any; `inCommit`: what
// LostDuringCommit tells the handler.
void NotifyConnectionLost(bool changePending, bool inCommit = false);

// The hook of HoldCommitAnswers, if any.
const std::function<bool()>& CommitAnswerHold();

// Bytes for a file name or login value handed to the engine.
QByteArray NameBytes(const QString& text);

} // namespace t6::fb::detail
