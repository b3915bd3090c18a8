#include "platform/firebird/fb_internal.h"

#include <QFile>

#include <ibase.h>

#include <chrono>
#include <mutex>

#include <sys/stat.h>

namespace t6::fb::detail {

namespace {
thread_local CallWatch* t_currentCall = nullptr;
} // namespace

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BusyScope::BusyScope(CallWatch* watch)
    : watch_(watch)
    , previous_(t_currentCall)
{
    if (!watch_)
        return;
    t_currentCall = watch_;
    if (watch_->depth++ == 0) {
        watch_->aborted = false;
        watch_->busySince = SteadyMs();
    }
}

BusyScope::~BusyScope()
{
    if (!watch_)
        return;
    if (--watch_->depth == 0)
        watch_->busySince = 0;
    t_currentCall = previous_;
}

Firebird::IMaster* Master()
{
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util()
{
    return Master()->getUtilInterface();
}

Status::Status()
    : raw_(Master()->getStatus())
    , wrapper_(raw_)
{
}

Status::~Status()
{
    raw_->dispose();
}

bool Status::failed() const
{
    return (const_cast<Firebird::CheckStatusWrapper&>(wrapper_).getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

QString Status::engineText() const
{
    char buffer[2048];
    const unsigned n = Util()->formatStatus(buffer, sizeof buffer, raw_);
    const QByteArray bytes(buffer, int(qMin<unsigned>(n, sizeof buffer)));
    // The engine writes file names in the system's encoding (UTF-8 here)
    // and texts of the database as they are stored.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    return text.trimmed();
}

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
            t_currentCall->busySince = SteadyMs();
        return;
    }
    const QString text = engineText();
    CallWatch* call = t_currentCall;
    const bool aborted = call && call->aborted;
    // An aborted call fails with whatever the torn connection gives.
    const DatabaseError::Kind k = aborted ? DatabaseError::Kind::ConnectionLost : kind();
    wrapper_.init();
    QString lead;
    if (k == DatabaseError::Kind::Conflict) {
        lead = ConflictText() + QLatin1Char('\n');
    } else if (k == DatabaseError::Kind::ConnectionLost && attaching_) {
        lead = ServerUnreachableText() + QLatin1Char('\n');
    } else if (k == DatabaseError::Kind::ConnectionLost) {
        lead = ConnectionLostText();
        if (aborted)
            lead += QLatin1Char(' ') + NoAnswerText(call->timeoutSeconds);
        if (call && call->changePending)
            lead += QLatin1Char(' ') + UnsavedChangeText();
        lead += QLatin1Char('\n');
    }
    if (k == DatabaseError::Kind::ConnectionLost && !attaching_) {
        // The time spent in the handler is no silence of the server.
        if (call && call->depth > 0)
            call->busySince = SteadyMs();
        NotifyConnectionLost(call && call->changePending);
    }
    throw DatabaseError(Scrub(lead + what + QLatin1Char('\n') + text, secret), k);
}

namespace {

std::mutex g_umaskLock;
int g_umaskScopes = 0;
mode_t g_umaskBefore = 0;

} // namespace

ScopedPrivateUmask::ScopedPrivateUmask()
{
    const std::lock_guard<std::mutex> lock(g_umaskLock);
    const mode_t before = ::umask(0007);
    if (g_umaskScopes++ == 0)
        g_umaskBefore = before;
}

ScopedPrivateUmask::~ScopedPrivateUmask()
{
    const std::lock_guard<std::mutex> lock(g_umaskLock);
    if (--g_umaskScopes == 0)
        ::umask(g_umaskBefore);
}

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
    return QFile::encodeName(text);
}

} // namespace t6::fb::detail
