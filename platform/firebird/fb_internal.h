#pragma once
// Shared plumbing of the Firebird layer (not for users of the layer).
#include <firebird/Interface.h>

#include <QString>

#include <atomic>

#include "platform/firebird/database.h"

namespace t6::fb::detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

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
    // For the status of an attach: a server that cannot be reached is named
    // as such (no connection was lost) and the lost-connection handler is
    // not called.
    void attaching() { attaching_ = true; }
    QString engineText() const;
    // Conflict or lost connection by the engine's error codes.
    DatabaseError::Kind kind() const;

private:
    Firebird::IStatus* raw_;
    Firebird::CheckStatusWrapper wrapper_;
    bool attaching_ = false;
};

// The watch over the engine calls of one attachment. While a call of ours
// runs, busySince holds the time of its start or of its last progress (a
// row read); the attachment's watchdog thread ends a call that has made no
// progress for timeoutSeconds with the client library's abort, so that a
// server that stopped answering cannot freeze the program. The fields
// without atomics belong to the thread that makes the calls.
struct CallWatch {
    std::atomic<qint64> busySince { 0 }; // SteadyMs(); 0: no call running
    std::atomic<bool> aborted { false }; // the watchdog ended the call
    int depth = 0;
    int timeoutSeconds = 0; // 0: no bound
    bool changePending = false; // written and not yet committed
};

qint64 SteadyMs();

// Marks the calls of its lifetime as running for the watch (nested scopes
// count once) and makes it the watch that Status::check consults.
class BusyScope {
public:
    explicit BusyScope(CallWatch* watch);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CallWatch* watch_;
    CallWatch* previous_;
};

// Keeps files that the engine creates meanwhile (database, restore) from
// ever being readable by others: the process's file mode mask for the
// scope. Scopes may overlap on several threads; the mask goes back to what
// it was when the last one ends.
class ScopedPrivateUmask {
public:
    ScopedPrivateUmask();
    ~ScopedPrivateUmask();
    ScopedPrivateUmask(const ScopedPrivateUmask&) = delete;
    ScopedPrivateUmask& operator=(const ScopedPrivateUmask&) = delete;
};

// Removes the secret from a text that goes into an error.
QString Scrub(QString text, const QString& secret);

// Runs the handler of SetConnectionLostHandler, if any.
void NotifyConnectionLost(bool changePending);

// Bytes for a file name or login value handed to the engine.
QByteArray NameBytes(const QString& text);

} // namespace t6::fb::detail
