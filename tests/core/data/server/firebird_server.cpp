#include "firebird_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace t6test {
namespace {

const char* const kServer = "/usr/sbin/firebird";
const char* const kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";
const char* const kSecurityDb = "/var/lib/firebird/3.0/system/security3.fdb";
const char* const kConfDir = "/etc/firebird/3.0";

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

// The password line as the package writes it: ISC_PASSWORD=secret or
// ISC_PASSWORD="secret".
QString ReadPassword()
{
    QFile f(QString::fromLatin1(kPasswordFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(QStringLiteral("^\\s*ISC_PASSWORD=\"?([^\"\\n]*)\"?\\s*$"));
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const auto m = line.match(QString::fromUtf8(raw));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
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

} // namespace

QString FirebirdServer::SkipReason()
{
    if (!QFileInfo(QString::fromLatin1(kServer)).isExecutable())
        return QStringLiteral("%1 is missing (package firebird3.0-server)").arg(kServer);
    if (!QFileInfo(QString::fromLatin1(kPasswordFile)).isReadable() || ReadPassword().isEmpty())
        return QStringLiteral("the SYSDBA password file %1 is not readable by this user (root only)")
            .arg(kPasswordFile);
    if (EngineDir().isEmpty())
        return QStringLiteral("the engine's folder with firebird.msg is missing below /usr/lib");
    if (!QFileInfo(QString::fromLatin1(kSecurityDb)).isReadable())
        return QStringLiteral("the security database %1 is not readable by this user").arg(kSecurityDb);
    return {};
}

FirebirdServer::FirebirdServer(const QString& dir)
    : dir_(dir)
    , password_(ReadPassword())
{
    const QString root = dir_ + QStringLiteral("/root");
    QDir().mkpath(root);
    QDir().mkpath(dir_ + QStringLiteral("/lock"));
    QFile::copy(QString::fromLatin1(kSecurityDb), root + QStringLiteral("/security3.fdb"));
    QFile::copy(QStringLiteral("%1/plugins.conf").arg(kConfDir), root + QStringLiteral("/plugins.conf"));
    // Messages and character sets are the installation's own; the character
    // set module is found only as a file of the root's own intl folder.
    const QString engine = EngineDir();
    QFile::link(engine + QStringLiteral("/firebird.msg"), root + QStringLiteral("/firebird.msg"));
    QDir().mkpath(root + QStringLiteral("/intl"));
    for (const char* name : { "intl/libfbintl.so", "intl/fbintl.conf" })
        QFile::copy(engine + QLatin1Char('/') + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name));
    QFile conf(root + QStringLiteral("/firebird.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(
            QStringLiteral("RemoteBindAddress = localhost\nSecurityDatabase = %1/security3.fdb\n").arg(root).toUtf8());
    QFile aliases(root + QStringLiteral("/databases.conf"));
    if (aliases.open(QIODevice::WriteOnly))
        aliases.write(
            QStringLiteral("security.db = %1/security3.fdb\n{\n  RemoteAccess = false\n}\n").arg(root).toUtf8());
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

bool FirebirdServer::start()
{
    stop();
    if (port_ == 0)
        port_ = FreePort();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), dir_ + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/lock"));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_ + QStringLiteral("/server.log"), QIODevice::Append);
    process_->start(QString::fromLatin1(kServer), { QStringLiteral("-p"), QString::number(port_) });
    if (!process_->waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (process_->state() != QProcess::Running)
            return false;
        if (Accepts(port_))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void FirebirdServer::pause()
{
    if (running())
        ::kill(pid_t(process_->processId()), SIGSTOP);
}

void FirebirdServer::resume()
{
    if (running())
        ::kill(pid_t(process_->processId()), SIGCONT);
}

void FirebirdServer::stop()
{
    if (!process_)
        return;
    resume();
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

void FirebirdServer::kill()
{
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished(5000);
    process_.reset();
}

bool FirebirdServer::running() const
{
    return process_ && process_->state() == QProcess::Running;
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
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace t6test
