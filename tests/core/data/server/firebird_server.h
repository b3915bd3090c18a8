#pragma once
// A Firebird server of the installation, run as a child process of the test
// on a free port of its own, with a private lock folder and a private
// configuration (its own copy of the installation's security database, so
// that it never competes with a system service or another test's server for
// that file). The installation's SYSDBA password is read from the file the
// server package writes.
#include <QProcess>
#include <QString>

#include <memory>

#include "platform/firebird/database.h"

namespace t6test {

class FirebirdServer {
public:
    // Why server tests cannot run here, or empty when they can.
    static QString SkipReason();

    explicit FirebirdServer(const QString& dir);
    ~FirebirdServer(); // stops the server

    // Starts the server (on the same port as before when restarted) and
    // waits until it accepts connections; false after 15 s or when the
    // process ended.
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

    int port() const { return port_; }
    // "localhost/port:path" for a path on the server.
    QString remote(const QString& path) const;
    // The login of the installation for a database on this server.
    t6::fb::ConnectionParams params(const QString& path) const;
    const QString& password() const { return password_; }
    QString log() const;

private:
    QString dir_;
    int port_ = 0;
    QString password_;
    std::unique_ptr<QProcess> process_;
};

} // namespace t6test
