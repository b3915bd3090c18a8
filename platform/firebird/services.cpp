#include "platform/firebird/services.h"

#include "platform/firebird/fb_internal.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6::fb {

using namespace Firebird;
using detail::Status;

namespace {

IService* AttachServiceManager(const ConnectionParams& p, const QString& what)
{
    Status st;
    IXpbBuilder* spb = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    st.check(what);
    spb->insertString(&st, isc_spb_user_name, detail::NameBytes(p.user).constData());
    if (!p.password.isEmpty())
        spb->insertString(&st, isc_spb_password, p.password.toUtf8().constData());
    const QByteArray name = p.isRemote() ? detail::NameBytes(p.host()) + ":service_mgr" : QByteArray("service_mgr");
    IProvider* provider = detail::Master()->getDispatcher();
    IService* svc
        = provider->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
    spb->dispose();
    provider->release();
    st.check(what + QStringLiteral("\nDer Dienst der Datenbank ist nicht erreichbar."), p.password);
    return svc;
}

void Detach(IService* svc)
{
    Status st;
    svc->detach(&st);
    if (st.failed())
        svc->release();
}

// Starts the service and reads its output line by line until it ends,
// calling poll between the reads. Returns the output.
QStringList RunService(
    IService* svc, IXpbBuilder* start, const ServicePoll& poll, const QString& what, const QString& secret)
{
    Status st;
    svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    st.check(what, secret);

    // Wait at most one second for a line, so that poll runs regularly.
    const unsigned char send[] = { isc_info_svc_timeout, 4, 0, 1, 0, 0, 0 };
    const unsigned char receive[] = { isc_info_svc_line };
    QStringList output;
    std::vector<unsigned char> buffer(16384);
    for (;;) {
        if (poll)
            poll();
        svc->query(&st, sizeof send, send, sizeof receive, receive, unsigned(buffer.size()), buffer.data());
        st.check(what, secret);
        bool gotLine = false;
        bool timedOut = false;
        const unsigned char* p = buffer.data();
        const unsigned char* end = p + buffer.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_line) {
                if (end - p < 2)
                    break;
                const unsigned len = unsigned(p[0]) | (unsigned(p[1]) << 8);
                p += 2;
                if (len > unsigned(end - p))
                    break;
                if (len > 0) {
                    output.append(QString::fromUtf8(reinterpret_cast<const char*>(p), int(len)));
                    gotLine = true;
                }
                p += len;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                timedOut = true;
            } else if (tag == isc_info_truncated) {
                gotLine = true; // read on
                break;
            } else {
                break;
            }
        }
        if (!gotLine && !timedOut)
            break; // the service has ended and all of its output is read
    }
    return output;
}

// Releases a service and the parameters it was started with when the run
// ends, whatever happened.
struct ServiceRelease {
    IService* svc;
    IXpbBuilder* start;
    ~ServiceRelease()
    {
        start->dispose();
        Detach(svc);
    }
};

// Runs the service started by `start` to its end and then releases both,
// whatever happened. Returns the output.
QStringList RunAndDetach(IService* svc, IXpbBuilder* start, const ServicePoll& poll, const QString& what,
    const QString& secret, bool privateFiles = false)
{
    const ServiceRelease release { svc, start };
    std::optional<detail::ScopedPrivateUmask> mask;
    if (privateFiles)
        mask.emplace();
    return RunService(svc, start, poll, what, secret);
}

// The lines of the service output that report a failure.
QString ErrorLines(const QStringList& output)
{
    QStringList errors;
    bool inError = false;
    for (const QString& line : output) {
        if (line.contains(QLatin1String("ERROR:"), Qt::CaseInsensitive))
            inError = true;
        if (inError)
            errors.append(line.trimmed());
    }
    return errors.join(QLatin1Char('\n'));
}

// The service reports a run that stopped part-way (a backup file cut
// short, for one) not always as an error: its verbose output then simply
// lacks the last words of a finished run. Those words are the engine's own.
constexpr char kBackupFinished[] = "closing file, committing, and finishing";
constexpr char kRestoreFinished[] = "finishing, closing, and going home";

const QString kEndedEarly = QStringLiteral("Der Datenbankdienst hat die Arbeit nicht zu Ende geführt; die "
                                           "Sicherungsdatei ist vielleicht unvollständig oder beschädigt.");

void RequireFinished(const QStringList& output, const char* lastWords, const QString& what)
{
    for (const QString& line : output)
        if (line.contains(QLatin1String(lastWords), Qt::CaseInsensitive))
            return;
    throw DatabaseError(what + QLatin1Char('\n') + kEndedEarly);
}

// Makes sure a local output file that the service will write is created
// private to owner and group before any data goes into it.
void PrepareLocalFile(const ConnectionParams& p, const QString& file)
{
    if (p.isRemote())
        return;
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd >= 0) {
        ::fchmod(fd, 0660);
        ::close(fd);
    }
}

unsigned RestoreFlags(const RestoreOptions& options)
{
    unsigned flags = options.replace ? isc_spb_res_replace : isc_spb_res_create;
    // The restore itself never fires the database triggers it restores
    // (the service refuses a switch for that on restores).
    if (options.foreign)
        flags |= isc_spb_res_deactivate_idx | isc_spb_res_no_shadow | isc_spb_res_no_validity;
    return flags;
}

// The first line of a failed restore's message. A restore that is not to
// replace its target refuses a file that is already there.
QString RestoreWhat(const ConnectionParams& database, const QString& source, const RestoreOptions& options)
{
    const QString what
        = QStringLiteral("Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen.").arg(database.database, source);
    if (!database.isRemote() && !options.replace && QFileInfo::exists(database.database))
        throw DatabaseError(what + QStringLiteral("\nDie Datei %1 besteht bereits.").arg(database.database));
    return what;
}

// The parameters a restore is started with; `backupFile` as the service
// sees it ("stdin" for a backup sent through the service manager).
void InsertRestoreStart(IXpbBuilder* start, Status& st, const ConnectionParams& database, const QByteArray& backupFile,
    const RestoreOptions& options)
{
    start->insertTag(&st, isc_action_svc_restore);
    start->insertString(&st, isc_spb_bkp_file, backupFile.constData());
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    start->insertInt(&st, isc_spb_options, RestoreFlags(options));
    start->insertInt(&st, isc_spb_res_page_size, options.pageSize);
    start->insertTag(&st, isc_spb_verbose);
}

} // namespace

void BackupDatabase(const ConnectionParams& database, const QString& backupFile, const ServicePoll& poll)
{
    const QString what
        = QStringLiteral("Die Datensicherung von %1 nach %2 ist fehlgeschlagen.").arg(database.database, backupFile);
    PrepareLocalFile(database, backupFile);
    IService* svc = AttachServiceManager(database, what);
    Status st;
    IXpbBuilder* start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    start->insertTag(&st, isc_action_svc_backup);
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    start->insertString(&st, isc_spb_bkp_file, detail::NameBytes(backupFile).constData());
    if (database.noDatabaseTriggers)
        start->insertInt(&st, isc_spb_options, isc_spb_bkp_no_triggers);
    start->insertTag(&st, isc_spb_verbose);
    if (st.failed()) {
        start->dispose();
        Detach(svc);
        st.check(what);
    }
    const QStringList output = RunAndDetach(svc, start, poll, what, database.password);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        throw DatabaseError(detail::Scrub(what + QLatin1Char('\n') + errors, database.password));
    RequireFinished(output, kBackupFinished, what);
    RestrictFileMode(database.isRemote() ? database.host() + QLatin1Char(':') + backupFile : backupFile);
}

void RestoreDatabase(
    const ConnectionParams& database, const QString& backupFile, const RestoreOptions& options, const ServicePoll& poll)
{
    const QString what = RestoreWhat(database, backupFile, options);
    IService* svc = AttachServiceManager(database, what);
    Status st;
    IXpbBuilder* start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    InsertRestoreStart(start, st, database, detail::NameBytes(backupFile), options);
    if (st.failed()) {
        start->dispose();
        Detach(svc);
        st.check(what);
    }
    const QStringList output = RunAndDetach(svc, start, poll, what, database.password, true);
    RestrictFileMode(database.database);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        throw DatabaseError(detail::Scrub(what + QLatin1Char('\n') + errors, database.password));
    RequireFinished(output, kRestoreFinished, what);
}

void SetForcedWrites(const ConnectionParams& database, bool on)
{
    const QString what = QStringLiteral("Die Schreibweise der Datenbank %1 kann nicht eingestellt werden.")
                             .arg(database.database);
    IService* svc = AttachServiceManager(database, what);
    Status st;
    IXpbBuilder* start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    start->insertTag(&st, isc_action_svc_properties);
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    const unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
    start->insertBytes(&st, isc_spb_prp_write_mode, &mode, 1);
    if (st.failed()) {
        start->dispose();
        Detach(svc);
        st.check(what);
    }
    RunAndDetach(svc, start, {}, what, database.password);
}

namespace {

quint32 LittleEndian(const unsigned char* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

void BackupDatabaseToLocalFile(const ConnectionParams& database, const QString& localFile, const ServicePoll& poll)
{
    if (!database.isRemote()) {
        BackupDatabase(database, localFile, poll);
        return;
    }
    const QString what
        = QStringLiteral("Die Datensicherung von %1 nach %2 ist fehlgeschlagen.").arg(database.database, localFile);
    const QByteArray name = QFile::encodeName(localFile);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0)
        throw DatabaseError(what + QStringLiteral("\nDie Datei kann nicht geschrieben werden."));
    ::fchmod(fd, 0660);
    qint64 written = 0;
    bool ok = false;
    IService* svc = nullptr;
    IXpbBuilder* start = nullptr;
    try {
        svc = AttachServiceManager(database, what);
        Status st;
        start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&st, isc_action_svc_backup);
        start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
        start->insertString(&st, isc_spb_bkp_file, "stdout");
        if (database.noDatabaseTriggers)
            start->insertInt(&st, isc_spb_options, isc_spb_bkp_no_triggers);
        st.check(what);
        svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
        st.check(what, database.password);

        const unsigned char receive[] = { isc_info_svc_to_eof };
        std::vector<unsigned char> buffer(32768);
        for (;;) {
            if (poll)
                poll();
            svc->query(&st, 0, nullptr, sizeof receive, receive, unsigned(buffer.size()), buffer.data());
            st.check(what, database.password);
            const unsigned char* p = buffer.data();
            const unsigned char* end = p + buffer.size();
            if (*p != isc_info_svc_to_eof || end - p < 3)
                throw DatabaseError(what + QStringLiteral("\nDer Dienst hat unerwartet geantwortet."));
            const unsigned len = LittleEndian(p + 1, 2);
            p += 3;
            if (len > unsigned(end - p))
                throw DatabaseError(what + QStringLiteral("\nDer Dienst hat unerwartet geantwortet."));
            for (unsigned done = 0; done < len;) {
                const ssize_t n = ::write(fd, p + done, len - done);
                if (n <= 0)
                    throw DatabaseError(what + QStringLiteral("\nDie Datei kann nicht geschrieben werden."));
                done += unsigned(n);
            }
            written += len;
            p += len;
            const bool more = p < end && (*p == isc_info_truncated || *p == isc_info_data_not_ready);
            if (len == 0 && !more)
                break;
        }
        if (written == 0)
            throw DatabaseError(what + QStringLiteral("\nDer Server hat keine Sicherung geliefert."));
        ok = ::fsync(fd) == 0;
        if (!ok)
            throw DatabaseError(what + QStringLiteral("\nDie Datei kann nicht geschrieben werden."));
    } catch (...) {
        if (start)
            start->dispose();
        if (svc)
            Detach(svc);
        ::close(fd);
        ::unlink(name.constData());
        throw;
    }
    start->dispose();
    Detach(svc);
    if (::close(fd) != 0) {
        ::unlink(name.constData());
        throw DatabaseError(what + QStringLiteral("\nDie Datei kann nicht geschrieben werden."));
    }
}

void RestoreDatabaseFromStream(const ConnectionParams& database, const BackupSource& source, const QString& sourceName,
    const RestoreOptions& options, const ServicePoll& poll)
{
    const QString what = RestoreWhat(database, sourceName, options);
    IService* svc = AttachServiceManager(database, what);
    Status st;
    IXpbBuilder* start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    const ServiceRelease release { svc, start };
    st.check(what);
    InsertRestoreStart(start, st, database, QByteArrayLiteral("stdin"), options);
    st.check(what);
    std::optional<detail::ScopedPrivateUmask> mask;
    if (!database.isRemote())
        mask.emplace();
    svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    st.check(what, database.password);

    // The service asks for as many bytes of the backup as it wants next;
    // the following query carries them. Should the source fail, the
    // service gets the end of its input (it then ends with an error and
    // removes what it restored) and the source's error is thrown.
    const unsigned char receive[] = { isc_info_svc_stdin, isc_info_svc_line };
    constexpr qint64 kMaxChunk = 32000; // a line's length fits two bytes
    std::vector<unsigned char> buffer(16384);
    QByteArray send;
    QByteArray chunk(int(kMaxChunk), Qt::Uninitialized);
    QStringList output;
    std::exception_ptr sourceFailed;
    bool inputEnded = false;
    for (;;) {
        if (poll)
            poll();
        svc->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
            sizeof receive, receive, unsigned(buffer.size()), buffer.data());
        // The service fails once its input ended early: the source's own
        // error says why.
        if (st.failed() && sourceFailed)
            std::rethrow_exception(sourceFailed);
        if (st.failed() && inputEnded)
            st.check(what + QLatin1Char('\n') + kEndedEarly, database.password);
        st.check(what, database.password);
        send.clear();
        quint32 wanted = 0;
        bool lines = false;
        const unsigned char* p = buffer.data();
        const unsigned char* end = p + buffer.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_stdin && end - p >= 4) {
                wanted = LittleEndian(p, 4);
                p += 4;
            } else if (tag == isc_info_svc_line && end - p >= 2) {
                const unsigned len = LittleEndian(p, 2);
                p += 2;
                if (len > unsigned(end - p))
                    break;
                if (len > 0) {
                    output.append(QString::fromUtf8(reinterpret_cast<const char*>(p), int(len)));
                    lines = true;
                }
                p += len;
            } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
                lines = true;
            } else {
                break;
            }
        }
        if (wanted > 0) {
            qint64 n = 0;
            if (!sourceFailed) {
                try {
                    n = source(chunk.data(), qMin<qint64>(wanted, kMaxChunk));
                } catch (...) {
                    sourceFailed = std::current_exception();
                    n = 0;
                }
                n = qBound<qint64>(0, n, kMaxChunk);
            }
            inputEnded = inputEnded || n == 0;
            send.append(char(isc_info_svc_line));
            send.append(char(n & 0xFF));
            send.append(char((n >> 8) & 0xFF));
            send.append(chunk.constData(), int(n));
            continue;
        }
        if (!lines)
            break;
    }
    mask.reset();
    if (!database.isRemote())
        RestrictFileMode(database.database);
    if (sourceFailed)
        std::rethrow_exception(sourceFailed);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        throw DatabaseError(detail::Scrub(
            what + QLatin1Char('\n') + (inputEnded ? kEndedEarly + QLatin1Char('\n') : QString()) + errors,
            database.password));
    RequireFinished(output, kRestoreFinished, what);
}

void RestoreDatabaseFromLocalFile(
    const ConnectionParams& database, const QString& localFile, const RestoreOptions& options, const ServicePoll& poll)
{
    if (!database.isRemote()) {
        RestoreDatabase(database, localFile, options, poll);
        return;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen.")
                                .arg(database.database, localFile)
            + QStringLiteral("\nDie Datei kann nicht gelesen werden."));
    RestoreDatabaseFromStream(
        database,
        [&](char* out, qint64 max) {
            const qint64 n = file.read(out, max);
            if (n < 0)
                throw DatabaseError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localFile));
            return n;
        },
        localFile, options, poll);
}

} // namespace t6::fb
