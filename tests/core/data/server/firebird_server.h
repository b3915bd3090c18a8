#pragma once
// A Firebird server of the installation, run as a child process of the test
// on a free port of its own that it opens on the loopback interface only,
// with a private lock folder and a private configuration: a security
// database of its own, made by the test, whose SYSDBA password is made anew
// for each server. Nothing of the installation's logins is used.
#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

#include "platform/firebird/database.h"

namespace t6test {

class FirebirdServer {
public:
    // Why server tests cannot run here, or empty when they can.
    static QString SkipReason();

    explicit FirebirdServer(const QString& dir);
    ~FirebirdServer(); // stops the server

    // Starts the server (on the same port as before when restarted) and
    // waits until it answers a login; false after two minutes or when the
    // process ended, with the reason in log().
    bool start();
    // Ends the server (SIGTERM, then SIGKILL after a few seconds).
    void stop();
    // Ends the server at once, as a crash or a pulled cable would.
    void kill();
    // Stops the server process (SIGSTOP) and lets it go on (SIGCONT), as a
    // hung server or a network that silently drops everything would.
    void pause();
    void resume();
    bool running() const;
    // Whether the server process has the file `path` open (its own
    // services' work included), read from /proc.
    bool holds(const QString& path) const;
    // Whether the server runs as it was started and nobody stopped, killed
    // or paused it or made a login on it: another test may use it then.
    bool untouched() const { return !touched_ && running(); }

    int port() const { return port_; }
    // "localhost/port:path" for a path on the server.
    QString remote(const QString& path) const;
    // The login of the installation for a database on this server.
    t6::fb::ConnectionParams params(const QString& path) const;
    const QString& password() const { return password_; }
    // Output of making the security database, why the last start failed
    // and the server's own log.
    QString log() const;

    // Makes a login on this server (SYSDBA's work, done with the server's
    // own isql-fb as the README says) that may create databases. The user
    // must be a plain identifier. False, with isql-fb's output, on failure.
    bool createLogin(const QString& user, const QString& password, QString* output = nullptr) const;

private:
    QProcessEnvironment environment() const;
    bool writeConfiguration();

    QString dir_;
    QString setupLog_;
    QString startLog_;
    int port_ = 0;
    QString password_;
    pid_t pid_ = -1; // the server process
    mutable bool touched_ = false; // a login made counts too
};

} // namespace t6test
