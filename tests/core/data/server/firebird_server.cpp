#include "firebird_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <firebird/Interface.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/common/child_process.h"

namespace t6test {
namespace {

const char* const kServer = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";
const char* const kConfDir = "/etc/firebird/3.0";
constexpr int kStartBoundMs = 120000;

// The engine's own folder (messages, character sets) below /usr/lib/<arch>.
QString EngineDir()
{
    const QStringList arches = QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& arch : arches) {
        const QString dir = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(arch);
        if (QFileInfo::exists(dir + QStringLiteral("/firebird.msg")))
            return dir;
    }
    return {};
}

// A password of letters and digits, new for every server.
QString NewPassword()
{
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return password;
}

// The text of an SQL string literal.
QString SqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Whether the server answers a login to its service manager, as it must
// before any attach of a test can count on it: a listening port alone says
// nothing of a server that is still loading its libraries.
bool AnswersAttach(int port, const QString& password)
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* status = master->getStatus();
    Firebird::CheckStatusWrapper st(status);
    Firebird::IXpbBuilder* spb
        = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    bool ok = false;
    if (!(st.getState() & Firebird::IStatus::STATE_ERRORS)) {
        spb->insertString(&st, isc_spb_user_name, "SYSDBA");
        spb->insertString(&st, isc_spb_password, password.toUtf8().constData());
        spb->insertInt(&st, isc_spb_connect_timeout, 30);
        Firebird::IProvider* provider = master->getDispatcher();
        const QByteArray name = QStringLiteral("localhost/%1:service_mgr").arg(port).toUtf8();
        Firebird::IService* svc
            = provider->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
        provider->release();
        ok = svc && !(st.getState() & Firebird::IStatus::STATE_ERRORS);
        if (svc) {
            st.init();
            svc->detach(&st);
            if (st.getState() & Firebird::IStatus::STATE_ERRORS)
                svc->release();
        }
        spb->dispose();
    }
    status->dispose();
    return ok;
}

// Children are started as waitable children, not as a ChildProcess: Qt's
// start and wait of a child (not built with ThreadSanitizer) leave the
// sanitizer's view of the test's own thread in a state that hides its
// locks, and the layer's tests against this server also run under the
// sanitizer.

// Starts `program` with the environment, standard input from `input` (or
// /dev/null) and its output and errors appended to `output`; -1 on failure.
pid_t Spawn(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& input,
    const QString& output)
{
    const int in = input.isEmpty() ? -1 : ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = (input.isEmpty() || in >= 0) && out >= 0
        ? t6::StartWaitable(program, args, env.toStringList(), in, out, out)
        : pid_t(-1);
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return pid;
}

// Waits up to `ms` for the child to end; true with its exit status then.
bool WaitForChild(pid_t pid, int ms, int* status)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// Runs isql-fb with `script` as its input; its output into *output. True
// when it ended by itself with exit code 0.
bool RunIsql(
    const QString& dir, const QStringList& args, const QProcessEnvironment& env, const QString& script, QString* output)
{
    const QString in = dir + QStringLiteral("/isql-input.sql");
    const QString out = dir + QStringLiteral("/isql-output.txt");
    QFile::remove(out);
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script.toUtf8()) != script.toUtf8().size())
            return false;
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const pid_t pid = Spawn(QString::fromLatin1(kIsql), args, env, in, out);
    int status = 0;
    const bool ended = pid > 0 && WaitForChild(pid, 120000, &status);
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        WaitForChild(pid, 10000, &status);
    }
    QFile::remove(in);
    QFile f(out);
    *output = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

QString FirebirdServer::SkipReason()
{
    if (!QFileInfo(QString::fromLatin1(kServer)).isExecutable())
        return QStringLiteral("%1 is missing (package firebird3.0-server)").arg(kServer);
    if (!QFileInfo(QString::fromLatin1(kIsql)).isExecutable())
        return QStringLiteral("%1 is missing (package firebird3.0-utils)").arg(kIsql);
    if (EngineDir().isEmpty())
        return QStringLiteral("the engine's folder with firebird.msg is missing below /usr/lib");
    return {};
}

FirebirdServer::FirebirdServer(const QString& dir)
    : dir_(dir)
    , password_(NewPassword())
{
    const QString root = dir_ + QStringLiteral("/root");
    QDir().mkpath(root);
    QDir().mkpath(dir_ + QStringLiteral("/lock"));
    QFile::copy(QStringLiteral("%1/plugins.conf").arg(kConfDir), root + QStringLiteral("/plugins.conf"));
    // Messages and character sets are the installation's own; the character
    // set module is found only as a file of the root's own intl folder.
    const QString engine = EngineDir();
    QFile::link(engine + QStringLiteral("/firebird.msg"), root + QStringLiteral("/firebird.msg"));
    QDir().mkpath(root + QStringLiteral("/intl"));
    for (const char* name : { "intl/libfbintl.so", "intl/fbintl.conf" })
        QFile::copy(engine + QLatin1Char('/') + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));
    QFile aliases(root + QStringLiteral("/databases.conf"));
    if (aliases.open(QIODevice::WriteOnly))
        aliases.write(
            QStringLiteral("security.db = %1/security3.fdb\n{\n  RemoteAccess = false\n}\n").arg(root).toUtf8());
    writeConfiguration();

    // A security database of its own, made by the engine in this folder
    // (embedded, before the server runs), whose only login is SYSDBA with
    // this server's password.
    if (!RunIsql(dir_, { QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA") }, environment(),
            QStringLiteral("create database %1;\ncreate user SYSDBA password %2;\ncommit;\nexit;\n")
                .arg(SqlText(root + QStringLiteral("/security3.fdb")), SqlText(password_)),
            &setupLog_))
        setupLog_ += QStringLiteral("\nisql-fb failed to create the security database");
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

bool FirebirdServer::start()
{
    stop();
    startLog_.clear();
    if (port_ == 0)
        port_ = FreePort();
    if (port_ == 0) {
        startLog_ = QStringLiteral("no free port on the loopback interface\n");
        return false;
    }
    if (!writeConfiguration()) {
        startLog_ = QStringLiteral("the server's firebird.conf could not be written\n");
        return false;
    }
    // The port comes from the configuration: a port on the command line
    // would make the server listen on every interface.
    pid_ = Spawn(QString::fromLatin1(kServer), {}, environment(), {}, dir_ + QStringLiteral("/server.log"));
    if (pid_ <= 0) {
        startLog_ = QStringLiteral("%1 could not be started\n").arg(kServer);
        return false;
    }
    // What the server needs first is its own start: loading its libraries
    // and opening the security database. The bound is for a server that
    // never gets there, far above what even a busy machine takes.
    const QDeadlineTimer deadline(kStartBoundMs);
    bool listening = false;
    while (!deadline.hasExpired()) {
        siginfo_t info {};
        if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
            startLog_ = QStringLiteral("the server ended at its start (%1 %2)\n")
                            .arg(info.si_code == CLD_EXITED ? QStringLiteral("exit code") : QStringLiteral("signal"))
                            .arg(info.si_status);
            return false;
        }
        listening = listening || Accepts(port_);
        if (listening && AnswersAttach(port_, password_))
            return true;
        QThread::msleep(20);
    }
    startLog_ = listening ? QStringLiteral("the server took port %1 but answered no login within %2 s\n")
                                .arg(port_)
                                .arg(kStartBoundMs / 1000)
                          : QStringLiteral("the server took no connection on port %1 within %2 s\n")
                                .arg(port_)
                                .arg(kStartBoundMs / 1000);
    return false;
}

void FirebirdServer::pause()
{
    touched_ = true;
    if (running())
        ::kill(pid_, SIGSTOP);
}

void FirebirdServer::resume()
{
    if (running())
        ::kill(pid_, SIGCONT);
}

void FirebirdServer::stop()
{
    if (pid_ <= 0)
        return;
    touched_ = true;
    resume();
    int status = 0;
    ::kill(pid_, SIGTERM);
    // The server ends its attachments (a running statement at its next
    // look) before it ends; on a busy machine that takes a while, and the
    // tests that stop it look at what its attachments were told.
    if (!WaitForChild(pid_, 60000, &status)) {
        ::kill(pid_, SIGKILL);
        WaitForChild(pid_, 10000, &status);
    }
    pid_ = -1;
}

void FirebirdServer::kill()
{
    touched_ = true;
    if (pid_ <= 0)
        return;
    int status = 0;
    ::kill(pid_, SIGKILL);
    WaitForChild(pid_, 10000, &status);
    pid_ = -1;
}

bool FirebirdServer::running() const
{
    // A child that ended stays a zombie until it is waited for: its state
    // tells, without reaping it.
    if (pid_ <= 0)
        return false;
    siginfo_t info {};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool FirebirdServer::holds(const QString& path) const
{
    if (!running())
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid_);
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.isEmpty()) {
            // symLinkTarget gives nothing for a file that was removed.
            char buffer[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), buffer,
                sizeof buffer - 1);
            if (n <= 0)
                continue;
            target = QFile::decodeName(QByteArray(buffer, int(n)));
        }
        if (target == wanted || target == wanted + QStringLiteral(" (deleted)"))
            return true;
    }
    return false;
}

QString FirebirdServer::remote(const QString& path) const
{
    return QStringLiteral("localhost/%1:%2").arg(port_).arg(path);
}

t6::fb::ConnectionParams FirebirdServer::params(const QString& path) const
{
    t6::fb::ConnectionParams p;
    p.database = remote(path);
    p.user = QStringLiteral("sysdba");
    p.password = password_;
    return p;
}

QString FirebirdServer::log() const
{
    QFile f(dir_ + QStringLiteral("/server.log"));
    return setupLog_ + startLog_ + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
}

QProcessEnvironment FirebirdServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), dir_ + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/lock"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

bool FirebirdServer::writeConfiguration()
{
    const QString root = dir_ + QStringLiteral("/root");
    QString conf = QStringLiteral("RemoteBindAddress = localhost\nSecurityDatabase = %1/security3.fdb\n").arg(root);
    if (port_ != 0)
        conf += QStringLiteral("RemoteServicePort = %1\n").arg(port_);
    QFile f(root + QStringLiteral("/firebird.conf"));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conf.toUtf8()) == conf.toUtf8().size();
}

bool FirebirdServer::createLogin(const QString& user, const QString& password, QString* output) const
{
    touched_ = true;
    // As the README tells a practice's administrator to do it on the server:
    // through the server as SYSDBA, from a scratch database that is dropped
    // again.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/isql-lock"));
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password_);
    QString text;
    const bool ok = RunIsql(dir_, { QStringLiteral("-q") }, env,
        QStringLiteral("create database %1;\n"
                       "create user %2 password %3;\n"
                       "grant create database to user %2;\n"
                       "commit;\n"
                       "drop database;\n"
                       "exit;\n")
            .arg(SqlText(remote(dir_ + QStringLiteral("/setup.fdb"))), user, SqlText(password)),
        &text);
    if (output)
        *output = text;
    return ok && text.trimmed().isEmpty() && !QFileInfo::exists(dir_ + QStringLiteral("/setup.fdb"));
}

} // namespace t6test
