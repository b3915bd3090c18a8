#include "platform/firebird/services.h"

#include "platform/firebird/fb_internal.h"

#include <QFile>
#include <QFileInfo>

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
    start->insertTag(&st, isc_spb_verbose);
    QStringList output;
    try {
        st.check(what);
        output = RunService(svc, start, poll, what, database.password);
    } catch (...) {
        start->dispose();
        Detach(svc);
        throw;
    }
    start->dispose();
    Detach(svc);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        throw DatabaseError(detail::Scrub(what + QLatin1Char('\n') + errors, database.password));
    RestrictFileMode(database.isRemote() ? database.host() + QLatin1Char(':') + backupFile : backupFile);
}

void RestoreDatabase(
    const ConnectionParams& database, const QString& backupFile, const RestoreOptions& options, const ServicePoll& poll)
{
    const QString what
        = QStringLiteral("Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen.").arg(database.database, backupFile);
    if (!database.isRemote() && !options.replace && QFileInfo::exists(database.database))
        throw DatabaseError(what + QStringLiteral("\nDie Datei %1 besteht bereits.").arg(database.database));
    IService* svc = AttachServiceManager(database, what);
    Status st;
    IXpbBuilder* start = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    start->insertTag(&st, isc_action_svc_restore);
    start->insertString(&st, isc_spb_bkp_file, detail::NameBytes(backupFile).constData());
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    start->insertInt(&st, isc_spb_options, options.replace ? isc_spb_res_replace : isc_spb_res_create);
    start->insertInt(&st, isc_spb_res_page_size, options.pageSize);
    start->insertTag(&st, isc_spb_verbose);
    QStringList output;
    try {
        st.check(what);
        detail::ScopedPrivateUmask mask;
        output = RunService(svc, start, poll, what, database.password);
    } catch (...) {
        start->dispose();
        Detach(svc);
        throw;
    }
    start->dispose();
    Detach(svc);
    RestrictFileMode(database.database);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        throw DatabaseError(detail::Scrub(what + QLatin1Char('\n') + errors, database.password));
}

} // namespace t6::fb
