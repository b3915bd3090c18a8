#include "platform/firebird/services.h"

#include "platform/common/path_text.h"
#include "platform/common/file_io.h"
#include "platform/common/threads.h"
#include "platform/firebird/fb_internal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <chrono>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6::fb {

using namespace Firebird;
using detail::Status;

namespace {

// The sockets this process has open.
std::set<int> OpenSockets()
{
    std::set<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return fds;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        bool number = e->d_name[0] != '\0';
        for (const char* c = e->d_name; *c; ++c)
            number = number && *c >= '0' && *c <= '9';
        if (!number)
            continue;
        const int fd = ::atoi(e->d_name);
        struct stat st { };
        if (fd != own && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
            fds.insert(fd);
    }
    ::closedir(dir);
    return fds;
}

quint32 LittleEndian(const unsigned char* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

QString CancelledText()
{
    return QStringLiteral("Der Vorgang wurde abgebrochen.");
}

// A thread that makes the blocking calls of one run on a server, so that
// the caller's thread keeps calling the run's poll (a window keeps
// painting and can cancel) while a server that stopped answering holds a
// call until its bound.
class CallThread {
public:
    // Throws ThreadNotStarted when the system does not start the thread.
    CallThread() { thread_ = StartThread([this] { loop(); }); }
    ~CallThread()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    // Runs `job` there and calls `waiting` (which must not throw) every 50
    // ms until the job has ended; the job's error is thrown on here.
    void run(const std::function<void()>& job, const std::function<void()>& waiting)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            done_ = false;
            failed_ = nullptr;
        }
        wake_.notify_all();
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; }))
                    break;
            }
            waiting();
        }
        std::exception_ptr failed;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            failed = failed_;
            failed_ = nullptr;
        }
        if (failed)
            std::rethrow_exception(failed);
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_; });
            if (stop_)
                return;
            const std::function<void()>* job = job_;
            job_ = nullptr;
            lock.unlock();
            std::exception_ptr failed;
            try {
                (*job)();
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            failed_ = failed;
            done_ = true;
            ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
    bool stop_ = false;
    std::exception_ptr failed_;
    std::thread thread_;
};

// One run of a service: the attachment to the service manager, the
// parameters it is started with, and on a server the watch that ends a
// query that gets no answer for the bound. The client library cannot
// cancel a service query, so the watchdog shuts down the run's own
// connection (a copy of its socket, taken when the run attached), as the
// library's abort does for an attachment. On a server the calls run on a
// thread of the run (CallThread) while the poll goes on here; a cancel
// asked for while a call waits ends that call the same way once the
// server has had the second it takes to answer a query.
class ServiceRun {
public:
    // A run that cannot be cancelled (the service would go on without us)
    // calls the poll but does not stop when it returns false.
    enum class Cancel { Allowed, Ignored };

    ServiceRun(const ConnectionParams& p, const QString& what, ServicePoll poll, Cancel cancel = Cancel::Allowed)
        : what_(what)
        , secret_(p.password)
        , poll_(std::move(poll))
        , cancel_(cancel)
    {
        if (p.isRemote()) {
            try {
                calls_ = std::make_unique<CallThread>();
            } catch (const ThreadNotStarted& e) {
                throw detail::NoThreadError(what, e);
            }
        }
        Status st;
        st.attaching(detail::ConnectBound(p));
        IXpbBuilder* spb = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        st.check(what);
        spb->insertString(&st, isc_spb_user_name, detail::NameBytes(p.user).constData());
        if (!p.password.isEmpty())
            spb->insertString(&st, isc_spb_password, p.password.toUtf8().constData());
        if (const int bound = detail::ConnectBound(p); bound > 0)
            spb->insertInt(&st, isc_spb_connect_timeout, bound);
        const QByteArray name = p.isRemote() ? detail::NameBytes(p.host()) + ":service_mgr" : QByteArray("service_mgr");
        const bool watched = p.isRemote() && p.callTimeoutSeconds > 0;
        const std::set<int> before = p.isRemote() ? OpenSockets() : std::set<int>();
        attachSockets_ = &before;
        try {
            blocking([&] {
                IProvider* provider = detail::Master()->getDispatcher();
                svc_ = provider->attachServiceManager(
                    &st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
                provider->release();
                st.check(what + QStringLiteral("\nDer Dienst der Datenbank ist nicht erreichbar."), p.password);
            });
        } catch (...) {
            attachSockets_ = nullptr;
            spb->dispose();
            release();
            throw;
        }
        attachSockets_ = nullptr;
        spb->dispose();
        start_ = detail::Util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        if (st.failed()) {
            release();
            st.check(what);
        }
        // The server itself waits up to a second for output before it
        // answers a query: the bound is never shorter than two.
        try {
            if (watched)
                watch(before, qMax(2, p.callTimeoutSeconds));
            else if (p.isRemote())
                keepSocket(before);
        } catch (...) {
            release();
            throw;
        }
    }

    ~ServiceRun() { release(); }
    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

    // The start parameters, to be filled before start().
    IXpbBuilder* params() { return start_; }
    Status& status() { return st_; }

    void start()
    {
        st_.check(what_);
        blocking([&] {
            detail::BusyScope busy(&watch_);
            svc_->start(&st_, start_->getBufferLength(&st_), start_->getBuffer(&st_));
            check();
        });
        started_ = true;
    }
    bool started() const { return started_; }

    // What the service sent since the last call of readAnswer.
    struct Answer {
        QStringList lines;
        QByteArray data; // of isc_info_svc_to_eof
        quint32 stdinWanted = 0; // bytes of input the service asks for
        bool more = false; // the service goes on (a wait ended, output cut)
    };

    // The poll, then one query: `send` items (after a wait of at most one
    // second for output, so that the server answers at least that often)
    // and `receive` items. False when the poll cancels the run.
    bool query(const QByteArray& send, const QByteArray& receive, Answer* answer)
    {
        bool goOn = true;
        try {
            goOn = poll_();
        } catch (...) {
            ended_ = true;
            throw;
        }
        if ((!goOn || cancelPending_) && !cancelled_ && cancel_ == Cancel::Allowed) {
            cancelled_ = true;
            return false;
        }
        static const unsigned char kOneSecond[] = { isc_info_svc_timeout, 4, 0, 1, 0, 0, 0 };
        const QByteArray items = QByteArray(reinterpret_cast<const char*>(kOneSecond), sizeof kOneSecond) + send;
        blocking([&] {
            detail::BusyScope busy(&watch_);
            svc_->query(&st_, unsigned(items.size()), reinterpret_cast<const unsigned char*>(items.constData()),
                unsigned(receive.size()), reinterpret_cast<const unsigned char*>(receive.constData()),
                unsigned(buffer_.size()), buffer_.data());
            check();
        });
        *answer = Answer();
        const unsigned char* p = buffer_.data();
        const unsigned char* end = p + buffer_.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if ((tag == isc_info_svc_line || tag == isc_info_svc_to_eof || tag == isc_info_svc_server_version)
                && end - p >= 2) {
                const unsigned len = LittleEndian(p, 2);
                p += 2;
                if (len > unsigned(end - p))
                    throw DatabaseError(what_ + QStringLiteral("\nDer Dienst hat unerwartet geantwortet."));
                if (tag == isc_info_svc_to_eof)
                    answer->data.append(reinterpret_cast<const char*>(p), int(len));
                else if (len > 0)
                    answer->lines.append(QString::fromUtf8(reinterpret_cast<const char*>(p), int(len)));
                p += len;
            } else if (tag == isc_info_svc_stdin && end - p >= 4) {
                answer->stdinWanted = LittleEndian(p, 4);
                p += 4;
            } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
                answer->more = true;
            } else {
                break;
            }
        }
        return true;
    }

    // Reads the service's text output to its end.
    QStringList readLines()
    {
        QStringList output;
        Answer answer;
        const QByteArray receive(1, char(isc_info_svc_line));
        while (query({}, receive, &answer)) {
            output += answer.lines;
            if (answer.lines.isEmpty() && !answer.more)
                break;
        }
        return output;
    }

    bool cancelled() const { return cancelled_; }

    // Throws the cancel of the run.
    [[noreturn]] void throwCancelled() const
    {
        throw DatabaseError(what_ + QLatin1Char('\n') + CancelledText(), DatabaseError::Kind::Cancelled);
    }

    // The service ends (it is detached); nothing of it is touched after.
    // A run given up (cancelled, or its poll failed) is cut off first: a
    // server that stopped answering would hold the detach.
    void release()
    {
        watch_.disarm();
        watchdog_.reset();
        if (start_) {
            start_->dispose();
            start_ = nullptr;
        }
        if (socket_ >= 0 && (cancelled_ || ended_))
            ::shutdown(socket_, SHUT_RDWR);
        if (svc_) {
            Status st;
            svc_->detach(&st);
            if (st.failed())
                svc_->release();
            svc_ = nullptr;
        }
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }

private:
    void check()
    {
        st_.inService();
        st_.check(what_, secret_);
    }

    // Runs a call of the client library: here for the embedded engine, on
    // the run's thread for a server while the poll goes on here.
    void blocking(const std::function<void()>& call)
    {
        if (!calls_) {
            call();
            return;
        }
        callStart_ = detail::SteadyMs();
        cutOff_ = false;
        std::exception_ptr pollFailed;
        bool cancelWanted = false;
        try {
            calls_->run(call, [&] {
                if (!cancelWanted) {
                    try {
                        cancelWanted = !poll_() && cancel_ == Cancel::Allowed;
                    } catch (...) {
                        pollFailed = std::current_exception();
                        cancelWanted = true;
                    }
                }
                if (cancelWanted && !cutOff_ && detail::SteadyMs() - callStart_ >= kAnswerMs)
                    cutOff();
            });
        } catch (...) {
            if (!cutOff_)
                throw;
        }
        if (pollFailed) {
            ended_ = true;
            std::rethrow_exception(pollFailed);
        }
        if (cutOff_) {
            cancelled_ = true;
            throwCancelled();
        }
        // The call ended by itself: the cancel is taken at the next query.
        cancelPending_ = cancelPending_ || cancelWanted;
    }

    // Ends the waiting call for a cancel: the run's connection is shut
    // down (during the attach: the one socket the attach opened).
    void cutOff()
    {
        int fd = socket_;
        if (fd < 0 && attachSockets_) {
            for (int s : OpenSockets()) {
                if (attachSockets_->count(s))
                    continue;
                if (fd >= 0)
                    return; // not told apart from another thread's socket
                fd = s;
            }
        }
        if (fd < 0)
            return;
        cutOff_ = true;
        ::shutdown(fd, SHUT_RDWR);
    }

    // The run's connection is the one socket that its attach opened; false
    // when it cannot be told apart from another thread's.
    bool keepSocket(const std::set<int>& before)
    {
        int found = -1;
        for (int fd : OpenSockets()) {
            if (before.count(fd))
                continue;
            if (found >= 0)
                return false;
            found = fd;
        }
        if (found < 0)
            return false;
        socket_ = ::fcntl(found, F_DUPFD_CLOEXEC, 0);
        return socket_ >= 0;
    }

    void watch(const std::set<int>& before, int timeoutSeconds)
    {
        if (!keepSocket(before))
            return;
        const int fd = socket_;
        watch_.arm(timeoutSeconds, [fd] { ::shutdown(fd, SHUT_RDWR); });
        watchdog_ = std::make_unique<detail::Watchdog>(&watch_);
    }

    // A server answers a query within a second (it waits that long for
    // output): a call that waits longer for a run being cancelled is ended.
    static constexpr qint64 kAnswerMs = 1000;

    QString what_;
    QString secret_;
    ServicePoll poll_;
    Cancel cancel_;
    IService* svc_ = nullptr;
    IXpbBuilder* start_ = nullptr;
    Status st_;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(32768);
    detail::CallWatch watch_;
    std::unique_ptr<detail::Watchdog> watchdog_;
    std::unique_ptr<CallThread> calls_;
    const std::set<int>* attachSockets_ = nullptr; // while attaching
    qint64 callStart_ = 0;
    int socket_ = -1; // our copy of the run's socket
    bool started_ = false;
    bool cancelled_ = false;
    bool cutOff_ = false; // the waiting call was ended for a cancel
    bool cancelPending_ = false; // asked for while a call waited
    bool ended_ = false; // given up on a failed poll
};

// Runs `body`; a lost connection or a cancel gets `state` (what the run
// left on the server) at the end of its text.
template <typename State, typename Body> void WithState(State state, Body body)
{
    try {
        body();
    } catch (const DatabaseError& e) {
        if (e.kind() != DatabaseError::Kind::ConnectionLost && e.kind() != DatabaseError::Kind::Cancelled)
            throw;
        throw e.withText(e.text() + QLatin1Char('\n') + state());
    }
}

// Where the database is named in the texts of a run's end.
QString DatabaseName(const ConnectionParams& database)
{
    return database.isRemote() ? QStringLiteral("%1 auf dem Server").arg(t6::QuotedPath(database.pathOnServer()))
                               : t6::QuotedPath(database.database);
}

// What a backup that ended early leaves: the database as it was, and on a
// server perhaps part of a backup file that the server wrote there.
QString BackupState(const ConnectionParams& database, const QString& fileOnServer, bool started)
{
    QString text = QStringLiteral("Die Datenbank %1 ist unverändert.").arg(DatabaseName(database));
    if (started && !fileOnServer.isEmpty())
        text += QStringLiteral(" Die Sicherungsdatei %1 auf dem Server ist unvollständig und nicht zu verwenden.")
                    .arg(t6::QuotedPath(fileOnServer));
    return text;
}

// What a restore that ended early leaves: before its start nothing has
// changed; after it the service has left a database that is not whole
// (unless it was removed here), and a replaced database may already be
// gone.
QString RestoreState(
    const ConnectionParams& database, const QString& source, const RestoreOptions& options, bool started, bool removed)
{
    if (!started)
        return QStringLiteral("Die Datenbank %1 ist unverändert.").arg(DatabaseName(database));
    QString text = removed
        ? QStringLiteral("Die Datenbank %1 ist nicht wiederhergestellt; was davon geschrieben war, ist entfernt.")
              .arg(DatabaseName(database))
        : QStringLiteral("Die Datenbank %1 ist nicht vollständig wiederhergestellt und nicht zu verwenden.")
              .arg(DatabaseName(database));
    if (options.replace)
        text += QStringLiteral(" Die Datenbank, die vorher dort lag, hat der Datenbankdienst beim Ersetzen "
                               "vielleicht schon entfernt.");
    return text + QStringLiteral(" Die Sicherung %1 ist unverändert.").arg(t6::QuotedPath(source));
}

// Removes what a cancelled restore left of its database; false when that
// cannot be done.
bool RemoveHalfRestored(const ConnectionParams& database)
{
    if (!database.isRemote())
        return ::unlink(QFile::encodeName(database.database).constData()) == 0 || errno == ENOENT;
    // The server's service goes on after the run has left it: once it has
    // met the end of its input it removes what it restored itself, and until
    // then it keeps the database shut down. What it left is dropped once it
    // opens; one that is gone was removed. A busy server may take a while:
    // the call bound (at least 10 s) is waited for that.
    QElapsedTimer waited;
    waited.start();
    const qint64 bound = qint64(qMax(10, database.callTimeoutSeconds)) * 1000;
    for (;;) {
        try {
            Database db;
            db.connect(database);
            db.dropDatabase();
            return true;
        } catch (const DatabaseError& e) {
            if (IsMissingFile(e))
                return true;
            if (e.kind() == DatabaseError::Kind::ConnectionLost || !IsShutDown(e) || waited.elapsed() > bound)
                return false;
        }
        QThread::msleep(200);
    }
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

// Throws the failures that a service reported in its output: `what`, a
// guess of ours (may be empty), then the service's words. What caused a
// failure is decided from the engine's codes, which come with the status of
// the failed query (Status::check); these lines only carry words.
[[noreturn]] void ThrowOutputErrors(const QString& what, const QString& guess, const QString& errors, const QString& secret)
{
    const QString words = detail::Scrub(errors, secret);
    throw DatabaseError(
        detail::Scrub(what + QLatin1Char('\n') + (guess.isEmpty() ? QString() : guess + QLatin1Char('\n')) + errors,
            secret),
        DatabaseError::Kind::Other, words);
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
        = QStringLiteral("Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen.").arg(t6::QuotedPath(database.database), t6::QuotedPath(source));
    if (!database.isRemote() && !options.replace && QFileInfo::exists(database.database))
        throw DatabaseError(what + QStringLiteral("\nDie Datei %1 besteht bereits.").arg(t6::QuotedPath(database.database)));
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

// The parameters a backup is started with; `backupFile` as the service sees
// it ("stdout" for a backup sent through the service manager).
void InsertBackupStart(ServiceRun& run, const ConnectionParams& database, const QByteArray& backupFile)
{
    IXpbBuilder* start = run.params();
    Status& st = run.status();
    start->insertTag(&st, isc_action_svc_backup);
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    start->insertString(&st, isc_spb_bkp_file, backupFile.constData());
    if (database.noDatabaseTriggers)
        start->insertInt(&st, isc_spb_options, isc_spb_bkp_no_triggers);
}

// Runs a service that writes only text to its end and checks its output:
// failures reported there, and the last words of a finished run. Returns
// the output.
QStringList RunToEnd(ServiceRun& run, const QString& what, const QString& secret, const char* lastWords)
{
    run.start();
    const QStringList output = run.readLines();
    if (run.cancelled())
        run.throwCancelled();
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        ThrowOutputErrors(what, QString(), errors, secret);
    if (lastWords)
        RequireFinished(output, lastWords, what);
    return output;
}

} // namespace

void BackupDatabase(const ConnectionParams& database, const QString& backupFile, const ServicePoll& poll)
{
    const QString what
        = QStringLiteral("Die Datensicherung von %1 nach %2 ist fehlgeschlagen.").arg(t6::QuotedPath(database.database), t6::QuotedPath(backupFile));
    PrepareLocalFile(database, backupFile);
    std::optional<ServiceRun> run;
    try {
        WithState(
            [&] { return BackupState(database, database.isRemote() ? backupFile : QString(), run && run->started()); },
            [&] {
                run.emplace(database, what, poll);
                InsertBackupStart(*run, database, detail::NameBytes(backupFile));
                run->params()->insertTag(&run->status(), isc_spb_verbose);
                RunToEnd(*run, what, database.password, kBackupFinished);
            });
    } catch (const DatabaseError&) {
        run.reset();
        if (!database.isRemote())
            ::unlink(QFile::encodeName(backupFile).constData());
        throw;
    }
    run.reset();
    RestrictFileMode(database.isRemote() ? database.host() + QLatin1Char(':') + backupFile : backupFile);
}

void RestoreDatabase(
    const ConnectionParams& database, const QString& backupFile, const RestoreOptions& options, const ServicePoll& poll)
{
    const QString what = RestoreWhat(database, backupFile, options);
    std::optional<ServiceRun> run;
    WithState([&] { return RestoreState(database, backupFile, options, run && run->started(), false); },
        [&] {
            // The service reads the file itself and would go on without us.
            run.emplace(database, what, poll, ServiceRun::Cancel::Ignored);
            InsertRestoreStart(run->params(), run->status(), database, detail::NameBytes(backupFile), options);
            try {
                RunToEnd(*run, what, database.password, kRestoreFinished);
            } catch (...) {
                run.reset();
                RestrictFileMode(database.database);
                throw;
            }
            run.reset();
            RestrictFileMode(database.database);
        });
}

namespace {

// Runs the service's change of a database's properties that `fill` adds
// to its start parameters; `what` leads an error's text.
void ChangeProperties(const ConnectionParams& database, const QString& what,
    const std::function<void(IXpbBuilder* start, Status& st)>& fill)
{
    ServiceRun run(database, what, {});
    IXpbBuilder* start = run.params();
    Status& st = run.status();
    start->insertTag(&st, isc_action_svc_properties);
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    fill(start, st);
    RunToEnd(run, what, database.password, nullptr);
}

} // namespace

void SetForcedWrites(const ConnectionParams& database, bool on)
{
    ChangeProperties(database,
        QStringLiteral("Die Schreibweise der Datenbank %1 kann nicht eingestellt werden.").arg(t6::QuotedPath(database.database)),
        [on](IXpbBuilder* start, Status& st) {
            const unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
            start->insertBytes(&st, isc_spb_prp_write_mode, &mode, 1);
        });
}

void ShutDownDatabase(const ConnectionParams& database, int waitSeconds)
{
    ChangeProperties(database,
        QStringLiteral("Die Datenbank %1 kann nicht heruntergefahren werden.").arg(DatabaseName(database)),
        [waitSeconds](IXpbBuilder* start, Status& st) {
            const unsigned char mode = isc_spb_prp_sm_multi;
            start->insertBytes(&st, isc_spb_prp_shutdown_mode, &mode, 1);
            start->insertInt(&st, isc_spb_prp_attachments_shutdown, qMax(0, waitSeconds));
        });
}

void BringDatabaseOnline(const ConnectionParams& database)
{
    ChangeProperties(database,
        QStringLiteral("Die Datenbank %1 kann nicht wieder freigegeben werden.").arg(DatabaseName(database)),
        [](IXpbBuilder* start, Status& st) {
            const unsigned char mode = isc_spb_prp_sm_normal;
            start->insertBytes(&st, isc_spb_prp_online_mode, &mode, 1);
        });
}

DatabaseHeader ReadDatabaseHeader(const ConnectionParams& database)
{
    const QString what
        = QStringLiteral("Der Kopf der Datenbank %1 kann nicht gelesen werden.").arg(DatabaseName(database));
    ServiceRun run(database, what, {});
    IXpbBuilder* start = run.params();
    Status& st = run.status();
    start->insertTag(&st, isc_action_svc_db_stats);
    start->insertString(&st, isc_spb_dbname, detail::NameBytes(database.pathOnServer()).constData());
    start->insertInt(&st, isc_spb_options, isc_spb_sts_hdr_pages);
    const QStringList output = RunToEnd(run, what, database.password, nullptr);
    DatabaseHeader header;
    for (const QString& line : output) {
        const QString text = line.trimmed();
        const auto valueOf = [&](const char* name) { return text.mid(int(qstrlen(name))).trimmed(); };
        if (text.startsWith(QLatin1String("Creation date"))) {
            // The engine writes it in English, as "Dec 16, 2026 16:34:09".
            header.created
                = QLocale::c().toDateTime(valueOf("Creation date").simplified(), QStringLiteral("MMM d, yyyy H:mm:ss"));
        } else if (text.startsWith(QLatin1String("Next transaction"))) {
            header.nextTransaction = valueOf("Next transaction").toLongLong();
        } else if (text.startsWith(QLatin1String("Attributes"))) {
            // The header's shutdown flags, as the engine names them.
            const QString attributes = valueOf("Attributes");
            if (attributes.contains(QLatin1String("full shutdown")))
                header.shutdownMode = 3;
            else if (attributes.contains(QLatin1String("single-user maintenance")))
                header.shutdownMode = 2;
            else if (attributes.contains(QLatin1String("multi-user maintenance")))
                header.shutdownMode = 1;
        }
    }
    if (!header.created.isValid())
        throw DatabaseError(what + QStringLiteral("\nDer Datenbankdienst hat kein Anlagedatum genannt."));
    return header;
}

QString EngineVersion(const ConnectionParams& database)
{
    const QString what = QStringLiteral("Die Version des Datenbankdienstes kann nicht gelesen werden.");
    ServiceRun run(database, what, {});
    ServiceRun::Answer answer;
    run.query({}, QByteArray(1, char(isc_info_svc_server_version)), &answer);
    if (answer.lines.isEmpty() || answer.lines.front().isEmpty())
        throw DatabaseError(what + QStringLiteral("\nDer Datenbankdienst hat keine Version genannt."));
    return answer.lines.front();
}

void BackupDatabaseToLocalFile(const ConnectionParams& database, const QString& localFile, const ServicePoll& poll)
{
    if (!database.isRemote()) {
        BackupDatabase(database, localFile, poll);
        return;
    }
    const QString what
        = QStringLiteral("Die Datensicherung von %1 nach %2 ist fehlgeschlagen.").arg(t6::QuotedPath(database.database), t6::QuotedPath(localFile));
    const QByteArray name = QFile::encodeName(localFile);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0)
        throw DatabaseError(what + QStringLiteral("\nDie Datei kann nicht geschrieben werden."));
    ::fchmod(fd, 0660);
    // Why, as the system says it; a full disk in words the callers know.
    // The system's error number goes with it (RunFaultOf).
    const auto notWritten = [&what] {
        const int err = errno;
        const bool full = t6::IsDiskFull(err);
        DatabaseError e(what
            + QStringLiteral("\nDie Datei kann nicht geschrieben werden: %1")
                  .arg(full ? QStringLiteral("Der Datenträger ist voll (%1).").arg(t6::SystemText(err))
                            : t6::SystemText(err)));
        e.setCodes({}, err);
        return e;
    };
    std::optional<ServiceRun> run;
    try {
        WithState([&] { return BackupState(database, QString(), false); },
            [&] {
                run.emplace(database, what, poll);
                InsertBackupStart(*run, database, QByteArrayLiteral("stdout"));
                run->start();
                qint64 written = 0;
                ServiceRun::Answer answer;
                const QByteArray receive(1, char(isc_info_svc_to_eof));
                for (;;) {
                    if (!run->query({}, receive, &answer))
                        run->throwCancelled();
                    if (!t6::WriteAll(fd, answer.data))
                        throw notWritten();
                    written += answer.data.size();
                    if (answer.data.isEmpty() && !answer.more)
                        break;
                }
                if (written == 0)
                    throw DatabaseError(what + QStringLiteral("\nDer Server hat keine Sicherung geliefert."));
                if (::fsync(fd) != 0)
                    throw notWritten();
            });
    } catch (...) {
        run.reset();
        ::close(fd);
        ::unlink(name.constData());
        throw;
    }
    run.reset();
    if (::close(fd) != 0) {
        const DatabaseError failed = notWritten();
        ::unlink(name.constData());
        throw failed;
    }
}

namespace {

// Feeds a restore that reads "stdin" from source until the service ends;
// returns its text output. The service asks for as many bytes of the backup
// as it wants next; the following query carries them. Should the source
// fail or the run be cancelled, the service gets the end of its input: it
// then ends with an error and removes what it restored.
QStringList SendBackup(ServiceRun& run, const BackupSource& source, std::exception_ptr* sourceFailed, bool* inputEnded)
{
    const char items[] = { char(isc_info_svc_stdin), char(isc_info_svc_line) };
    const QByteArray receive(items, sizeof items);
    constexpr qint64 kMaxChunk = 32000; // a line's length fits two bytes
    QStringList output;
    QByteArray send;
    QByteArray chunk(int(kMaxChunk), Qt::Uninitialized);
    ServiceRun::Answer answer;
    for (;;) {
        if (!run.query(send, receive, &answer)) {
            // Cancelled: what was read is not sent; the input ends.
            *inputEnded = true;
            if (!send.isEmpty()) {
                send = QByteArray(3, '\0');
                send[0] = char(isc_info_svc_line);
            }
            continue;
        }
        send.clear();
        output += answer.lines;
        if (answer.stdinWanted > 0) {
            qint64 n = 0;
            if (!*sourceFailed && !run.cancelled()) {
                try {
                    n = source(chunk.data(), qMin<qint64>(answer.stdinWanted, kMaxChunk));
                } catch (...) {
                    *sourceFailed = std::current_exception();
                    n = 0;
                }
                n = qBound<qint64>(0, n, kMaxChunk);
            }
            *inputEnded = *inputEnded || n == 0;
            send.append(char(isc_info_svc_line));
            send.append(char(n & 0xFF));
            send.append(char((n >> 8) & 0xFF));
            send.append(chunk.constData(), int(n));
            continue;
        }
        if (answer.lines.isEmpty() && !answer.more)
            return output;
    }
}

} // namespace

void RestoreDatabaseFromStream(const ConnectionParams& database, const BackupSource& source, const QString& sourceName,
    const RestoreOptions& options, const ServicePoll& poll)
{
    const QString what = RestoreWhat(database, sourceName, options);
    std::optional<ServiceRun> run;
    std::exception_ptr sourceFailed;
    QStringList output;
    bool inputEnded = false;
    const auto ended = [&] {
        run.reset();
        if (!database.isRemote())
            RestrictFileMode(database.database);
    };
    // A cancelled run's service has ended when the run does: what it left
    // of the database is removed.
    bool removed = false;
    const auto state = [&] {
        const bool started = run && run->started();
        if (started && run->cancelled()) {
            run.reset();
            removed = RemoveHalfRestored(database);
        }
        return RestoreState(database, sourceName, options, started, removed);
    };
    try {
        WithState(state, [&] {
            run.emplace(database, what, poll);
            InsertRestoreStart(run->params(), run->status(), database, QByteArrayLiteral("stdin"), options);
            run->start();
            try {
                output = SendBackup(*run, source, &sourceFailed, &inputEnded);
            } catch (const DatabaseError& e) {
                // The service fails once its input ended early: the
                // source's own error says why.
                if (sourceFailed)
                    std::rethrow_exception(sourceFailed);
                if (run->cancelled() && e.kind() == DatabaseError::Kind::Other)
                    run->throwCancelled();
                if (inputEnded && e.kind() == DatabaseError::Kind::Other)
                    throw e.withText(e.text() + QLatin1Char('\n') + kEndedEarly);
                throw;
            }
            if (run->cancelled())
                run->throwCancelled();
        });
    } catch (...) {
        ended();
        throw;
    }
    ended();
    if (sourceFailed)
        std::rethrow_exception(sourceFailed);
    const QString errors = ErrorLines(output);
    if (!errors.isEmpty())
        ThrowOutputErrors(what, inputEnded ? kEndedEarly : QString(), errors, database.password);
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
        throw DatabaseError(
            QStringLiteral("Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen.").arg(t6::QuotedPath(database.database), t6::QuotedPath(localFile))
            + QStringLiteral("\nDie Datei kann nicht gelesen werden."));
    RestoreDatabaseFromStream(
        database,
        [&](char* out, qint64 max) {
            const qint64 n = file.read(out, max);
            if (n < 0)
                throw DatabaseError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(t6::QuotedPath(localFile)));
            return n;
        },
        localFile, options, poll);
}

RunFault RunFaultOf(const DatabaseError& e)
{
    const int errorNumber = e.systemError();
    if (t6::IsDiskFull(errorNumber) || e.has(isc_gbak_disk_space_ex))
        return RunFault::DiskFull;
    const auto any = [&e](std::initializer_list<qint64> codes) {
        for (const qint64 code : codes)
            if (e.has(code))
                return true;
        return false;
    };
    if (any({ isc_gbak_unexp_eof, isc_gbak_read_error }))
        return RunFault::CutShort;
    if (any({ isc_gbak_inv_bkup_ver, isc_gbak_inv_bkup_ver2, isc_gbak_missing_bkup_desc, isc_gbak_no_db_desc,
            isc_gbak_bkup_corrupt }))
        return RunFault::NotABackup;
    if (any({ isc_funnotdef, isc_funmismat, isc_dsql_function_err, isc_extern_func_err, isc_modnotfound,
            isc_eem_engine_notfound, isc_pman_module_notfound, isc_pman_entrypoint_notfound, isc_pman_module_bad }))
        return RunFault::ExternalCode;
    return RunFault::Other;
}

} // namespace t6::fb
