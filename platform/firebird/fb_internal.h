#pragma once
// Shared plumbing of the Firebird layer (not for users of the layer).
#include <firebird/Interface.h>

#include <QString>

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
    QString engineText() const;
    // Conflict or lost connection by the engine's error codes.
    DatabaseError::Kind kind() const;

private:
    Firebird::IStatus* raw_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Keeps files that the engine creates meanwhile (database, restore) from
// ever being readable by others: the process's file mode mask for the scope.
class ScopedPrivateUmask {
public:
    ScopedPrivateUmask();
    ~ScopedPrivateUmask();

private:
    unsigned previous_;
};

// Removes the secret from a text that goes into an error.
QString Scrub(QString text, const QString& secret);

// Runs the handler of SetConnectionLostHandler, if any.
void NotifyConnectionLost();

// Bytes for a file name or login value handed to the engine.
QByteArray NameBytes(const QString& text);

} // namespace t6::fb::detail
