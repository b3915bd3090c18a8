#include "firebird_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace t6test {
namespace {

const char* const kServer = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";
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
    QProcess isql;
    isql.setProcessEnvironment(environment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QString::fromLatin1(kIsql), { QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA") });
    isql.write(QStringLiteral("create database %1;\ncreate user SYSDBA password %2;\ncommit;\nexit;\n")
                   .arg(SqlText(root + QStringLiteral("/security3.fdb")), SqlText(password_))
                   .toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(30000);
    setupLog_ = QString::fromUtf8(isql.readAll());
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        setupLog_ += QStringLiteral("\nisql-fb failed to create the security database");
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
    if (!writeConfiguration())
        return false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_ + QStringLiteral("/server.log"), QIODevice::Append);
    // The port comes from the configuration: a port on the command line
    // would make the server listen on every interface.
    process_->start(QString::fromLatin1(kServer), {});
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
    return setupLog_ + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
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
    // As the README tells a practice's administrator to do it on the server:
    // through the server as SYSDBA, from a scratch database that is dropped
    // again.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/isql-lock"));
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password_);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QString::fromLatin1(kIsql), { QStringLiteral("-q") });
    isql.write(QStringLiteral("create database %1;\n"
                              "create user %2 password %3;\n"
                              "grant create database to user %2;\n"
                              "commit;\n"
                              "drop database;\n"
                              "exit;\n")
                   .arg(SqlText(remote(dir_ + QStringLiteral("/setup.fdb"))), user, SqlText(password))
                   .toUtf8());
    isql.closeWriteChannel();
    const bool finished = isql.waitForFinished(30000);
    const QString text = QString::fromUtf8(isql.readAll());
    if (output)
        *output = text;
    return finished && isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0 && text.trimmed().isEmpty()
        && !QFileInfo::exists(dir_ + QStringLiteral("/setup.fdb"));
}

} // namespace t6test
