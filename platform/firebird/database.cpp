/*
 * Connects to a Firebird database through the engine's interface API and carries SQL values
 * between QVariant and the engine's message buffers. Database keeps at most one attachment and one
 * transaction in its Impl. The transaction is started lazily by the first statement and ended by
 * commit or rollback, and run, bindParams and decodeRow do the conversion each way. Open cursors
 * register in Impl::cursors: before a hard commit or rollback they read a few rows ahead, and
 * later run their statement again to go on. A CallWatch, shared with cursors and prepared
 * statements, is checked on entry to decide which thread may use the connection, and with a
 * watchdog it bounds server calls. Process-wide slots hold the connection-lost handler and the
 * tests' commit hooks.
 */
#include "platform/firebird/database.h"

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/threads.h"

#include "platform/common/cp1252.h"
#include "platform/firebird/fb_internal.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace t6::fb {

using namespace Firebird;
using detail::BusyScope;
using detail::Status;

// ---------------------------------------------------------------------------
// Small value types

bool ConnectionParams::isRemote() const
{
    // Remote exactly when host() finds a server prefix, so a drive letter or an absolute local
    // path counts as local.
    return !host().isEmpty();
}

// Examples: "srv:/data/a.fdb" has its colon at 3 and gives "srv". "C:\db\a.fdb" has its colon at 1
// and gives "". "/x:y" starts with '/' and gives "". A name without a colon gives -1 and so "". A
// one-letter prefix such as "a:b" is read as a drive, not as a host.
QString ConnectionParams::host() const
{
    // "host:path" names a server; a colon at index 1 would be a drive letter,
    // and a path that starts with '/' is always local.
    const int colon = database.indexOf(QLatin1Char(':'));
    if (colon <= 1 || database.startsWith(QLatin1Char('/')))
        return {};
    return database.left(colon);
}

// Cuts the host and its colon off: "srv:/data/a.fdb" gives "/data/a.fdb". A local name comes back
// unchanged.
QString ConnectionParams::pathOnServer() const
{
    const QString h = host();
    return h.isEmpty() ? database : database.mid(h.size() + 1);
}

// what() gets the same text as text(). The engine codes and the system error stay empty until
// setCodes is called.
DatabaseError::DatabaseError(const QString& text, Kind kind, const QString& engine)
    : std::runtime_error(text.toStdString())
    , text_(text)
    , kind_(kind)
    , engine_(engine)
{
}

QString ConflictText()
{
    return QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht. "
                          "Ihre Änderungen wurden nicht gespeichert und bleiben erhalten; laden Sie den Datensatz "
                          "neu, um die andere Änderung zu sehen.");
}

QString ConnectionLostText()
{
    return QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.");
}

namespace {
// Only exactly 1 takes the singular. For example, 30 gives "30 Sekunden".
QString Seconds(int seconds)
{
    return seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
}
} // namespace

QString NoAnswerText(int seconds)
{
    return QStringLiteral("Der Server hat %1 lang nicht geantwortet.").arg(Seconds(seconds));
}

QString NoConnectAnswerText(int seconds)
{
    return QStringLiteral("Der Server hat nicht innerhalb von %1 geantwortet.").arg(Seconds(seconds));
}

// A linear search over the codes that setCodes stored. With no codes set, every code gives false.
bool DatabaseError::has(qint64 code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// Replaces all three values together, so a call that passes only the codes also resets the system
// error and call to the defaults of that call.
void DatabaseError::setCodes(std::vector<qint64> codes, int systemError, const QString& systemCall)
{
    codes_ = std::move(codes);
    systemError_ = systemError;
    systemCall_ = systemCall;
}

// Copies everything but the text: kind, engine, both answer flags, codes and system error. A
// reworded error is therefore still recognised by IsShutDown, IsMissingFile and the other tests.
DatabaseError DatabaseError::withText(const QString& text) const
{
    DatabaseError e(text, kind_, engine_);
    e.answerLost_ = answerLost_;
    e.noAnswer_ = noAnswer_;
    e.setCodes(codes_, systemError_, systemCall_);
    return e;
}

// Either the shutdown code or the shutdown-in-progress code is enough.
bool IsShutDown(const DatabaseError& e)
{
    return e.has(isc_shutdown) || e.has(isc_shutinprog);
}

bool IsMissingFile(const DatabaseError& e)
{
    // A server does not pass the system's error number on (it gives the
    // open's failure alone): there any failed open of the file counts.
    return e.has(isc_io_open_err) && (e.systemError() == ENOENT || e.systemError() == 0);
}

// Any one of these open or lock-manager codes means that the file is held by another process or
// cannot be locked.
bool IsHeldElsewhere(const DatabaseError& e)
{
    for (const qint64 code :
        { isc_already_opened, isc_lock_conflict, isc_lock_timeout, isc_lock_dir_access, isc_lockmanerr, isc_no_lock_mgr })
        if (e.has(code))
            return true;
    return false;
}

// The out-parameter is written whenever it is given, even when the result is false. An explicit
// write error always counts. A generic I/O error counts only with a full disk or a read-only file
// system (EROFS).
bool IsWriteRefused(const DatabaseError& e, bool* diskFull)
{
    const int errorNumber = e.systemError();
    const bool full = t6::IsDiskFull(errorNumber);
    if (diskFull)
        *diskFull = full;
    return e.has(isc_io_write_err) || (e.has(isc_io_error) && (full || errorNumber == EROFS));
}

// Carries isc_shutdown so that IsShutDown recognises this built error like one from the engine.
DatabaseError ShutDownError(const QString& text, const QString& engine)
{
    DatabaseError e(text, DatabaseError::Kind::Other, engine);
    e.setCodes({ isc_shutdown });
    return e;
}

QString UnsavedChangeText()
{
    return QStringLiteral("Die letzte Änderung wurde nicht gespeichert.");
}

// The advice from NoThreadAdvice is appended after the fixed sentence.
QString NoThreadText()
{
    return QStringLiteral("Das Datenbankprogramm Firebird kann keinen weiteren Thread starten: Der Rechner gibt zurzeit "
                          "keinen mehr her (zu viele laufende Programme oder zu wenig Arbeitsspeicher). ")
        + NoThreadAdvice();
}

QString AnswerLostText()
{
    return QStringLiteral("Die Antwort des Servers auf das Speichern ist ausgeblieben; ob die letzte Änderung "
                          "gespeichert wurde, ist offen.");
}

QString ServerUnreachableText()
{
    return QStringLiteral("Der Datenbankserver ist nicht erreichbar oder antwortet nicht.");
}

namespace {
// A function-local static, so there is one handler per process, shared by every connection and
// thread.
ConnectionLostHandler& LostHandler()
{
    static ConnectionLostHandler handler;
    return handler;
}
} // namespace

// Returns the handler it replaces, so that a caller can put it back later.
ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler)
{
    return std::exchange(LostHandler(), std::move(handler));
}

namespace {
// Thread-local: it is set only while CallConnectionLostHandler runs a handler on this thread, and
// it is false at any other time.
thread_local bool t_lostDuringCommit = false;

// One hold hook per process. It is read by holdAnswerIfAsked through CommitAnswerHold.
std::function<bool()>& HoldHook()
{
    static std::function<bool()> hold;
    return hold;
}
} // namespace

// Copying before the call keeps the running handler alive even if it replaces itself through
// SetConnectionLostHandler.
void detail::NotifyConnectionLost(bool changePending, bool inCommit)
{
    // A copy: the handler may install another one while it runs.
    const ConnectionLostHandler handler = LostHandler();
    CallConnectionLostHandler(handler, changePending, inCommit);
}

// The exchange sets the commit flag for the handler's call and puts the previous value back
// afterwards. A nested call, such as one from inside a handler, therefore restores the outer
// call's value.
void CallConnectionLostHandler(const ConnectionLostHandler& handler, bool changePending, bool inCommit)
{
    const bool before = std::exchange(t_lostDuringCommit, inCommit);
    if (handler)
        handler(changePending);
    t_lostDuringCommit = before;
}

// True only inside a handler that was called with inCommit set.
bool LostDuringCommit()
{
    return t_lostDuringCommit;
}

// Returns the previous hook so that a test can restore it.
std::function<bool()> HoldCommitAnswers(std::function<bool()> hold)
{
    return std::exchange(HoldHook(), std::move(hold));
}

namespace {
// The tests' hooks around a commit (WatchRunningCommits, BeforeCommits).
enum class CommitHook { Running, Before };

// Two function-local slots, indexed by the enum's value: Running is 0 and Before is 1.
std::function<void()>& CommitHookSlot(CommitHook which)
{
    static std::function<void()> hooks[2];
    return hooks[int(which)];
}
} // namespace

std::function<void()> WatchRunningCommits(std::function<void()> stillRunning)
{
    return std::exchange(CommitHookSlot(CommitHook::Running), std::move(stillRunning));
}

std::function<void()> BeforeCommits(std::function<void()> hook)
{
    return std::exchange(CommitHookSlot(CommitHook::Before), std::move(hook));
}

// Returns a reference to the slot itself. A caller that holds it while a hook is swapped sees the
// new hook.
const std::function<bool()>& detail::CommitAnswerHold()
{
    return HoldHook();
}

// Matches without regard to case, and the first matching column wins. Gives -1 when no column
// matches.
int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column or a row past the end gives a null QVariant instead of throwing.
QVariant ResultSet::value(size_t row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

// One letter or underscore, then up to 62 letters, digits, underscores or dollar signs: 1 to 63
// characters in all. CheckedName relies on this before a name is spliced into SQL text.
bool IsPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

// A server path cannot be changed from here, so it reports success without a call. A local path
// goes to chmod, and the result is whether chmod returned 0.
bool RestrictFileMode(const QString& path, unsigned mode)
{
    ConnectionParams p;
    p.database = path;
    if (p.isRemote())
        return true;
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// ---------------------------------------------------------------------------
// Implementation

namespace {

// Passed both to every prepare and to the connection's parameter block, so statements and
// attachment agree on the dialect.
constexpr unsigned kDialect = 1;
// Statement text and parameters are encoded with ToCp1252 and results decoded with FromCp1252, so
// the connection charset must be WIN1252 to match.
constexpr const char* kCharset = "WIN1252";
// The segment size for reading and writing blobs. readBlob keeps a stack buffer of this size.
constexpr unsigned kSegment = 32768;

// Whitespace is collapsed first. A statement of 250 characters after that is cut to its first 200
// and " ..." is appended.
QString ShortSql(const QString& sql)
{
    QString s = sql.simplified();
    if (s.size() > 200)
        s = s.left(200) + QStringLiteral(" ...");
    return s;
}

// Owns a Firebird interface and releases it at scope end.
template <typename T> struct Ref {
    // Owned pointer. A caller sets it to null after a close that succeeded, so that the destructor
    // does not release an object the engine has already freed.
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* x)
        : p(x)
    {
    }
    ~Ref()
    {
        if (p)
            p->release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    // Releases the old interface before it takes the new one.
    void reset(T* x)
    {
        if (p)
            p->release();
        p = x;
    }
};

// These type ids are bound as SQL_INT64 by bindParams, and so is a Bool that does not meet a
// BOOLEAN parameter.
bool IsIntegerVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

// The connection state. att and tra are owned raw interfaces, and tra is non-null only while a
// transaction is open.
struct Database::Impl {
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    // The password of the last connect or create. It is passed to Status::check on connection and
    // transaction failures.
    QString secret;
    // The server's number of this attachment (0: embedded, or not known)
    // and the last commit begun on a server attachment; the mark outlives
    // the attachment.
    qint64 attachmentId = 0;
    CommitMark commitMark;
    std::set<Cursor::Impl*> cursors; // open cursors of this attachment

    // The watch of a server attachment and its watchdog thread, made once
    // a bound is needed (see detail::CallWatch). Declared after the watch:
    // the thread ends before the watch goes.
    // Shared with the cursors and statements, whose releases may come
    // after the connection has gone.
    std::shared_ptr<detail::CallWatch> sharedWatch = std::make_shared<detail::CallWatch>();
    // A plain reference into sharedWatch, so that Impl's own code does not dereference the shared
    // pointer at each use.
    detail::CallWatch& watch = *sharedWatch;
    std::unique_ptr<detail::Watchdog> watchdog;

    // dropAll releases the transaction and the attachment first. Only then is the watchdog ended,
    // so no abort can arrive for an attachment that is already gone.
    ~Impl()
    {
        dropAll();
        watchdog.reset();
    }

    // A new attachment: its bound, and the watchdog thread once one is needed.
    void attached(IAttachment* a, const ConnectionParams& params)
    {
        att = a;
        watch.changePending = false;
        arm(params);
        attachmentId = 0;
        if (watch.timeoutSeconds() > 0) {
            BusyScope busy(&watch);
            const unsigned char items[] = { isc_info_attachment_id };
            attachmentId = InfoNumber(items[0], [&](Status& st, unsigned char* buffer, unsigned size) {
                att->getInfo(&st, sizeof items, items, size, buffer);
            });
        }
    }

    // A number that an info call gives for `item` (tag, 2-byte length,
    // little-endian value), 0 when the call fails or does not give it.
    template <typename Call> static qint64 InfoNumber(unsigned char item, Call call)
    {
        Status st;
        unsigned char info[32] = {};
        call(st, info, sizeof info);
        if (st.failed() || info[0] != item)
            return 0;
        const int len = info[1] | (info[2] << 8);
        qint64 v = 0;
        for (int i = 0; i < len && i < 8 && 3 + i < int(sizeof info); ++i)
            v |= qint64(info[3 + i]) << (8 * i);
        return v;
    }

    // Before a commit on a server attachment: which one it is, for a look
    // after its answer is lost.
    void markCommit()
    {
        if (watch.timeoutSeconds() <= 0 || !tra)
            return;
        const unsigned char items[] = { isc_info_tra_id };
        commitMark.attachment = attachmentId;
        commitMark.transaction = InfoNumber(items[0], [&](Status& st, unsigned char* buffer, unsigned size) {
            tra->getInfo(&st, sizeof items, items, size, buffer);
        });
        if (const std::function<void()> hook = CommitHookSlot(CommitHook::Before))
            hook();
    }

    // The call bound of the attachment, and the watchdog once one is needed.
    void arm(const ConnectionParams& params)
    {
        IAttachment* const a = att;
        const int timeout = params.isRemote() ? qMax(0, params.callTimeoutSeconds) : 0;
        if (timeout == 0) {
            watch.disarm();
            return;
        }
        // The abort must be allowed on this attachment.
        Status st;
        // Enabling comes before arming: a cancel while cancelling is disabled would not end the
        // blocked call.
        a->cancelOperation(&st, fb_cancel_enable);
        // The blocked call returns with a network error; the server rolls
        // back the transaction of the torn connection.
        watch.arm(timeout, [a] {
            Status abortStatus;
            a->cancelOperation(&abortStatus, fb_cancel_abort);
        });
        // One watchdog thread per Impl, made on the first bounded attachment and reused for later
        // ones.
        if (watchdog)
            return;
        try {
            watchdog = std::make_unique<detail::Watchdog>(&watch);
        } catch (const DatabaseError&) {
            // A server attachment is never left without its bound.
            dropAll();
            throw;
        }
    }

    // For tests: holds the confirmed answer of a commit (HoldCommitAnswers).
    void holdAnswerIfAsked(Status& st);

    // Checks the status of a commit: the call counts as committing (its
    // lost answer leaves open whether the change is stored) until then.
    void checkCommit(Status& st)
    {
        struct Done {
            detail::CallWatch& w;
            ~Done() { w.committing = false; }
        } done { watch };
        st.check(QStringLiteral("Die Änderungen können nicht gespeichert werden (Commit)."));
    }

    // The attachment is about to be released (detached, dropped): the
    // watchdog lets go of it first.
    void releasing() { watch.disarm(); }

    // The release failed and the attachment stays: it is watched again.
    void kept(const ConnectionParams& params) { attached(att, params); }

    // Before a hard commit or rollback ends the transaction and with it the
    // engine's cursors: each open cursor reads a bounded part ahead and, if
    // more remains, is run again in the next transaction.
    void suspendCursors();
    // The attachment goes away: cursors lose their engine objects.
    void detachCursors();

    // Never throws, which is why close() can be noexcept. A rollback or detach that succeeds frees
    // the interface in the engine, so release is called only after a failure. The clear between
    // the steps keeps a failed rollback from being read as a failed detach.
    void dropAll()
    {
        BusyScope busy(&watch, BusyScope::Use::Wait);
        detachCursors();
        Status st;
        if (tra) {
            tra->rollback(&st);
            if (st.failed())
                tra->release();
            tra = nullptr;
        }
        st.clear();
        if (att) {
            releasing();
            att->detach(&st);
            if (st.failed())
                att->release();
            att = nullptr;
        }
        watch.changePending = false;
    }

    void requireConnection() const
    {
        if (!att)
            throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    }

    // The transaction is started lazily: read committed with record versions, waiting on locks for
    // at most 10 seconds. tra is set only after the check, so a failed start leaves no transaction
    // behind.
    void ensureTransaction()
    {
        requireConnection();
        if (tra)
            return;
        BusyScope busy(&watch);
        Status st;
        IXpbBuilder* tpb = detail::Util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        st.check(QStringLiteral("Die Transaktion kann nicht vorbereitet werden."));
        // The inserts are not checked one by one. A failure among them shows up in the status of
        // startTransaction, which is checked below.
        tpb->insertTag(&st, isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_wait);
        tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
        ITransaction* t = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        st.check(QStringLiteral("Die Transaktion kann nicht gestartet werden."), secret);
        tra = t;
    }

    // RESULT_SEGMENT means the buffer held only part of a longer segment. Its bytes are kept and
    // the loop reads on. A failure releases the blob before check throws. The plain throw covers a
    // result that carries no failed status.
    QByteArray readBlob(ISC_QUAD id)
    {
        Status st;
        IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
        st.check(QStringLiteral("Ein Blob kann nicht gelesen werden."));
        QByteArray out;
        char buffer[kSegment];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
                out.append(buffer, int(got));
                continue;
            }
            if (rc == IStatus::RESULT_NO_DATA)
                break;
            blob->release();
            st.check(QStringLiteral("Ein Blob kann nicht gelesen werden."));
            throw DatabaseError(QStringLiteral("Ein Blob kann nicht gelesen werden."));
        }
        // A close that succeeds frees the blob in the engine. Only a failed close needs the
        // release.
        blob->close(&st);
        if (st.failed()) {
            blob->release();
            st.check(QStringLiteral("Ein Blob kann nicht geschlossen werden."));
        }
        return out;
    }

    // changePending is set before anything is written, because a blob created in the transaction
    // is already a change. Example: 70000 bytes are written as segments of 32768, 32768 and 4464.
    // Empty data creates and closes a blob without any segment.
    ISC_QUAD writeBlob(const QByteArray& data)
    {
        watch.changePending = true;
        Status st;
        ISC_QUAD id {};
        IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
        st.check(QStringLiteral("Ein Blob kann nicht angelegt werden."));
        for (qsizetype pos = 0; pos < data.size(); pos += kSegment) {
            const unsigned n = unsigned(qMin<qsizetype>(kSegment, data.size() - pos));
            blob->putSegment(&st, n, data.constData() + pos);
            if (st.failed()) {
                blob->release();
                st.check(QStringLiteral("Ein Blob kann nicht geschrieben werden."));
            }
        }
        blob->close(&st);
        if (st.failed()) {
            blob->release();
            st.check(QStringLiteral("Ein Blob kann nicht geschrieben werden."));
        }
        return id;
    }

    // Where and how each output column lies in the message, read once per
    // statement.
    struct Column {
        // type has its nullable bit cleared (see Layout); offset and nullOffset are byte positions
        // in the output buffer.
        unsigned type, offset, nullOffset, length, charset;
        int scale, subType;
        QString alias;
    };

    static std::vector<Column> Layout(IMessageMetadata* meta)
    {
        Status st;
        std::vector<Column> cols(meta->getCount(&st));
        for (unsigned i = 0; i < cols.size(); ++i) {
            Column& c = cols[i];
            // The low bit of an engine SQL type marks a nullable column. Clearing it lets the
            // switch in decodeRow match the plain type.
            c.type = meta->getType(&st, i) & ~1u;
            c.offset = meta->getOffset(&st, i);
            c.nullOffset = meta->getNullOffset(&st, i);
            c.length = meta->getLength(&st, i);
            c.charset = meta->getCharSet(&st, i);
            c.scale = meta->getScale(&st, i);
            c.subType = meta->getSubType(&st, i);
            c.alias = QString::fromUtf8(meta->getAlias(&st, i));
        }
        // The status is checked once, after all columns have been read.
        st.check(QStringLiteral("Die Spalten der Anweisung können nicht gelesen werden."));
        return cols;
    }

    // A non-zero null indicator gives a null QVariant whatever the type. With Blobs::Defer a blob
    // column gives a BlobId to read later, instead of its content.
    QVariantList decodeRow(const std::vector<Column>& layout, const unsigned char* buf, Blobs blobs = Blobs::Read)
    {
        QVariantList row;
        row.reserve(int(layout.size()));
        for (const Column& col : layout) {
            if (*reinterpret_cast<const short*>(buf + col.nullOffset) != 0) {
                row.append(QVariant());
                continue;
            }
            const unsigned char* p = buf + col.offset;
            const unsigned type = col.type;
            const int scale = col.scale;
            // Negative scale means a fixed-point value. For example, 12345 with scale -2 becomes
            // the double 123.45. Scale 0 or more keeps a qlonglong.
            auto scaled = [scale](qint64 v) -> QVariant {
                if (scale >= 0)
                    return QVariant::fromValue<qlonglong>(v);
                return double(v) / std::pow(10.0, -scale);
            };
            switch (type) {
            case SQL_TEXT: {
                const unsigned len = col.length;
                QByteArray bytes(reinterpret_cast<const char*>(p), int(len));
                // Charset 1 marks raw bytes: they stay a QByteArray, and any padding is kept.
                if (col.charset == 1) { // OCTETS
                    row.append(bytes);
                } else {
                    // CHAR columns are padded with blanks up to their length. The padding is cut
                    // before decoding.
                    while (bytes.endsWith(' '))
                        bytes.chop(1);
                    row.append(FromCp1252(bytes));
                }
                break;
            }
            case SQL_VARYING: {
                quint16 len;
                std::memcpy(&len, p, 2);
                const QByteArray bytes(reinterpret_cast<const char*>(p + 2), len);
                if (col.charset == 1)
                    row.append(bytes);
                else
                    row.append(FromCp1252(bytes));
                break;
            }
            case SQL_SHORT: {
                qint16 v;
                std::memcpy(&v, p, 2);
                // Without a negative scale, small integers become int rather than qlonglong.
                row.append(scale < 0 ? scaled(v) : QVariant(int(v)));
                break;
            }
            case SQL_LONG: {
                qint32 v;
                std::memcpy(&v, p, 4);
                row.append(scale < 0 ? scaled(v) : QVariant(int(v)));
                break;
            }
            case SQL_INT64: {
                qint64 v;
                std::memcpy(&v, p, 8);
                row.append(scaled(v));
                break;
            }
            case SQL_FLOAT: {
                float v;
                std::memcpy(&v, p, 4);
                row.append(double(v));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double v;
                std::memcpy(&v, p, 8);
                row.append(v);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, p, sizeof ts);
                unsigned y, m, d, h, mi, s, frac;
                detail::Util()->decodeDate(ts.timestamp_date, &y, &m, &d);
                detail::Util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &frac);
                // The engine's fraction is in tenths of a millisecond. Dividing by 10 gives
                // milliseconds, so 12345 becomes 1234 ms.
                row.append(QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(frac / 10))));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE dt;
                std::memcpy(&dt, p, sizeof dt);
                unsigned y, m, d;
                detail::Util()->decodeDate(dt, &y, &m, &d);
                row.append(QDate(int(y), int(m), int(d)));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME t;
                std::memcpy(&t, p, sizeof t);
                unsigned h, mi, s, frac;
                detail::Util()->decodeTime(t, &h, &mi, &s, &frac);
                row.append(QTime(int(h), int(mi), int(s), int(frac / 10)));
                break;
            }
            case SQL_BOOLEAN:
                row.append(*p != 0);
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                if (blobs == Blobs::Defer) {
                    row.append(QVariant::fromValue(
                        BlobId { quint32(id.gds_quad_high), quint32(id.gds_quad_low), col.subType == 1 }));
                    break;
                }
                const QByteArray data = readBlob(id);
                if (col.subType == 1)
                    row.append(FromCp1252(data));
                else
                    row.append(data);
                break;
            }
            default:
                // Throws instead of guessing, so a row never comes back with a value missing.
                throw DatabaseError(
                    QStringLiteral("Spalte %1 hat einen nicht unterstützten Datentyp (%2).").arg(col.alias).arg(type));
            }
        }
        return row;
    }

    // Builds the input message for params over the statement's parameters.
    IMessageMetadata* bindParams(
        IStatement* stmt, const QVariantList& params, std::vector<unsigned char>& buffer, const QString& sql)
    {
        Status st;
        Ref<IMessageMetadata> server(stmt->getInputMetadata(&st));
        st.check(QStringLiteral("Die Parameter der Anweisung können nicht gelesen werden."));
        const unsigned count = server->getCount(&st);
        // The count must match exactly. An extra or a missing parameter throws, and the message
        // quotes the shortened SQL.
        if (int(count) != params.size())
            throw DatabaseError(QStringLiteral("Die Anweisung erwartet %1 Parameter, erhalten: %2.\n%3")
                                    .arg(count)
                                    .arg(params.size())
                                    .arg(ShortSql(sql)));
        if (count == 0)
            return nullptr;

        Ref<IMetadataBuilder> builder(server->getBuilder(&st));
        st.check(QStringLiteral("Die Parameter der Anweisung können nicht gebunden werden."));
        std::vector<QByteArray> texts(count);
        std::vector<unsigned> kinds(count);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& v = params[int(i)];
            const unsigned serverType = server->getType(&st, i) & ~1u;
            unsigned type = serverType;
            // A null value keeps the server's type, because only the null indicator is sent.
            // SQL_NULL is kept as it is.
            if (v.isNull()) {
                if (serverType == SQL_NULL)
                    type = SQL_NULL;
            } else if (serverType == SQL_BLOB && v.userType() == qMetaTypeId<BlobId>()) {
                type = SQL_BLOB;
            } else if (serverType == SQL_BLOB) {
                type = SQL_BLOB;
                texts[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : ToCp1252(v.toString());
            } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                type = SQL_VARYING;
                texts[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : ToCp1252(v.toString());
                // The limit is the longest VARYING value, 32765 bytes. A longer text throws before
                // anything is sent.
                if (texts[i].size() > 32765)
                    throw DatabaseError(
                        QStringLiteral("Ein Text ist zu lang für die Datenbank (%1 Zeichen).").arg(texts[i].size()));
                // The length is at least 1, so an empty string still gets a valid slot.
                builder->setLength(&st, i, unsigned(qMax<qsizetype>(1, texts[i].size())));
                // For a parameter that is not text on the server, charset 0 lets the engine
                // convert the text itself, for example a string into a number or a date.
                if (serverType != SQL_TEXT && serverType != SQL_VARYING)
                    builder->setCharSet(&st, i, 0);
            } else if (v.typeId() == QMetaType::Bool && serverType == SQL_BOOLEAN) {
                type = SQL_BOOLEAN;
            } else if (IsIntegerVariant(v) || v.typeId() == QMetaType::Bool) {
                type = SQL_INT64;
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                type = SQL_DOUBLE;
            } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
                type = SQL_TIMESTAMP;
            } else if (v.typeId() == QMetaType::QTime) {
                type = SQL_TYPE_TIME;
            } else {
                throw DatabaseError(QStringLiteral("Parameter %1 hat einen nicht unterstützten Typ (%2).")
                                        .arg(i + 1)
                                        .arg(QString::fromLatin1(v.typeName())));
            }
            // Metadata is overridden only where the type changes, or for VARYING, whose length
            // depends on the value. The fixed types get scale 0 and their byte lengths: 1 for
            // BOOLEAN, 4 for TIME and 8 for the others.
            if (type != serverType || type == SQL_VARYING) {
                builder->setType(&st, i, type);
                if (type != SQL_VARYING && type != SQL_BLOB && type != SQL_NULL) {
                    builder->setScale(&st, i, 0);
                    builder->setLength(&st, i, type == SQL_BOOLEAN ? 1 : type == SQL_TYPE_TIME ? 4 : 8);
                }
                if (type == SQL_VARYING)
                    builder->setSubType(&st, i, 0);
            }
            kinds[i] = type;
        }
        IMessageMetadata* meta = builder->getMetadata(&st);
        st.check(QStringLiteral("Die Parameter der Anweisung können nicht gebunden werden."));
        // The second pass runs over the builder's final layout. Offsets come from the new
        // metadata, because lengths may have changed.
        buffer.assign(meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& v = params[int(i)];
            unsigned char* p = buffer.data() + meta->getOffset(&st, i);
            short* nul = reinterpret_cast<short*>(buffer.data() + meta->getNullOffset(&st, i));
            if (v.isNull()) {
                *nul = -1;
                continue;
            }
            *nul = 0;
            switch (kinds[i]) {
            case SQL_VARYING: {
                // Example: "abc" is written as the 2-byte length 3, followed by the three bytes.
                const quint16 len = quint16(texts[i].size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, texts[i].constData(), len);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id {};
                if (v.userType() == qMetaTypeId<BlobId>()) {
                    const BlobId b = v.value<BlobId>();
                    id.gds_quad_high = ISC_LONG(b.high);
                    id.gds_quad_low = b.low;
                } else {
                    // The blob is created in the open transaction while the message is bound, so
                    // binding alone marks a change as pending.
                    id = writeBlob(texts[i]);
                }
                std::memcpy(p, &id, sizeof id);
                break;
            }
            case SQL_BOOLEAN:
                *p = v.toBool() ? 1 : 0;
                break;
            case SQL_INT64: {
                const qint64 x = v.toLongLong();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt
                    = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                if (!dt.isValid())
                    throw DatabaseError(QStringLiteral("Parameter %1 ist kein gültiges Datum.").arg(i + 1));
                ISC_TIMESTAMP ts;
                ts.timestamp_date = detail::Util()->encodeDate(
                    unsigned(dt.date().year()), unsigned(dt.date().month()), unsigned(dt.date().day()));
                ts.timestamp_time = detail::Util()->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()),
                    unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_TYPE_TIME: {
                const QTime t = v.toTime();
                const ISC_TIME x = detail::Util()->encodeTime(
                    unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
                std::memcpy(p, &x, sizeof x);
                break;
            }
            default:
                break;
            }
        }
        return meta;
    }

    // Prepares and runs sql; fills out with the rows when it returns rows.
    qint64 run(const QString& sql, const QVariantList& params, ResultSet* out, Blobs blobs = Blobs::Read)
    {
        BusyScope busy(&watch);
        ensureTransaction();
        Status st;
        const QByteArray text = ToCp1252(sql);
        Ref<IStatement> stmt(att->prepare(
            &st, tra, unsigned(text.size()), text.constData(), kDialect, IStatement::PREPARE_PREFETCH_METADATA));
        st.check(QStringLiteral("Die SQL-Anweisung ist fehlerhaft: %1").arg(ShortSql(sql)));

        std::vector<unsigned char> inBuf;
        Ref<IMessageMetadata> inMeta(bindParams(stmt.get(), params, inBuf, sql));
        const QString failed = QStringLiteral("Die SQL-Anweisung ist fehlgeschlagen: %1").arg(ShortSql(sql));

        Ref<IMessageMetadata> outMeta(stmt->getOutputMetadata(&st));
        st.check(failed);
        const unsigned outCount = outMeta->getCount(&st);
        const unsigned kind = stmt->getType(&st);

        if (out) {
            out->columns.clear();
            out->rows.clear();
            for (unsigned i = 0; i < outCount; ++i)
                out->columns.append(QString::fromUtf8(outMeta->getAlias(&st, i)).toUpper());
        }

        std::vector<unsigned char> outBuf(outMeta->getMessageLength(&st));
        const std::vector<Column> layout = Layout(outMeta.get());
        // Both select kinds run through a cursor, so every row is read before the statement goes.
        if (kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd) {
            Ref<IResultSet> cursor(stmt->openCursor(&st, tra, inMeta.get(), inBuf.data(), outMeta.get(), 0));
            st.check(failed);
            for (;;) {
                const int rc = cursor->fetchNext(&st, outBuf.data());
                st.check(failed);
                if (rc != IStatus::RESULT_OK)
                    break;
                if (out)
                    out->rows.push_back(decodeRow(layout, outBuf.data(), blobs));
            }
            cursor->close(&st);
            // A close that succeeds frees the cursor in the engine. Clearing the Ref keeps its
            // destructor from releasing it a second time.
            if (!st.failed())
                cursor.p = nullptr; // closed cursors are released by the engine
            st.check(failed);
            return 0;
        }
        // Set before execute, so a failed statement still leaves the change marked as pending.
        watch.changePending = true;
        stmt->execute(&st, tra, inMeta.get(), inBuf.data(), outCount ? outMeta.get() : nullptr,
            outCount ? outBuf.data() : nullptr);
        st.check(failed);
        if (out && outCount)
            out->rows.push_back(decodeRow(layout, outBuf.data()));
        const qint64 affected = qint64(stmt->getAffectedRecords(&st));
        // A failure to count the affected records is dropped and counts as 0 changed rows, not as
        // an error.
        st.clear();
        return affected;
    }

    // The caller owns the returned builder and must dispose of it. The insert failures collect in
    // one status, which is checked at the end. The builder is disposed of before check throws.
    IXpbBuilder* makeDpb(const ConnectionParams& params, bool forCreate, int pageSize)
    {
        Status st;
        IXpbBuilder* dpb = detail::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        st.check(QStringLiteral("Die Anmeldedaten können nicht vorbereitet werden."));
        dpb->insertString(&st, isc_dpb_user_name, detail::NameBytes(params.user).constData());
        // An empty password is left out of the block, not sent as an empty string.
        if (!params.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, params.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, kCharset);
        dpb->insertInt(&st, isc_dpb_sql_dialect, int(kDialect));
        if (params.noDatabaseTriggers)
            dpb->insertInt(&st, isc_dpb_no_db_triggers, 1);
        // A connect timeout is added only when ConnectBound gives a positive bound.
        if (const int bound = detail::ConnectBound(params); bound > 0)
            dpb->insertInt(&st, isc_dpb_connect_timeout, bound);
        // Only creating a database sets the page size and the database's default charset.
        if (forCreate) {
            dpb->insertInt(&st, isc_dpb_page_size, pageSize);
            dpb->insertString(&st, isc_dpb_set_db_charset, kCharset);
        }
        if (st.failed()) {
            dpb->dispose();
            st.check(QStringLiteral("Die Anmeldedaten können nicht vorbereitet werden."));
        }
        return dpb;
    }
};

// ---------------------------------------------------------------------------
// Cursor and prepared statement

struct Cursor::Impl {
    // The connection while the cursor can read on (its engine cursor is open
    // or suspended); null once it has ended or the Database is gone.
    Database::Impl* db = nullptr;
    // The watch of the connection that made the cursor, for as long as the
    // cursor lives: who may use it (a call aside may change db meanwhile).
    std::shared_ptr<detail::CallWatch> watch;
    IStatement* stmt = nullptr;
    IResultSet* rs = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // The column layout of outMeta, read once when the statement opens. decodeRow uses it for
    // every row.
    std::vector<Database::Impl::Column> layout;
    std::vector<unsigned char> buf;
    Blobs blobs = Blobs::Defer;
    QString sql;
    QVariantList params;
    QStringList columns;
    // Rows read ahead before a transaction end. fetch hands these out before it reads the engine
    // again.
    std::deque<QVariantList> pending; // rows read ahead before a transaction end
    // Counts every row taken from the engine, including rows read ahead. resume skips this many
    // rows when it runs the statement again.
    qint64 engineRows = 0; // rows read from the engine so far
    bool suspended = false; // to be opened again in the next transaction
    bool done = false;
    QString failed;
    // Set by suspendCursors when reading ahead fails. fetch throws it once, after the rows read
    // ahead, then clears it.
    QString laterError; // a failure while reading ahead, raised when reached

    // Engine objects are closed before unregistering, while db still names the connection whose
    // attachment decides between close and release.
    ~Impl()
    {
        if (watch)
            watch->enterWaiting();
        releaseEngine(true);
        unregister();
    }

    // Takes the cursor out of the connection's set, so that a later commit or detach never reaches
    // a freed cursor.
    void unregister()
    {
        if (db) {
            db->cursors.erase(this);
            db = nullptr;
        }
    }

    // The engine's objects, closed (or only released when the attachment is
    // gone) and forgotten.
    void releaseEngine(bool closeCursor)
    {
        BusyScope busy(db ? &db->watch : nullptr, BusyScope::Use::Wait);
        Status st;
        if (rs) {
            if (closeCursor && db && db->att) {
                rs->close(&st);
                if (st.failed())
                    rs->release();
            } else {
                rs->release();
            }
            rs = nullptr;
        }
        if (outMeta) {
            outMeta->release();
            outMeta = nullptr;
        }
        if (stmt) {
            stmt->release();
            stmt = nullptr;
        }
    }

    // Prepares and runs the statement in the connection's transaction.
    void open()
    {
        BusyScope busy(&db->watch);
        db->ensureTransaction();
        Status st;
        const QByteArray text = ToCp1252(sql);
        stmt = db->att->prepare(
            &st, db->tra, unsigned(text.size()), text.constData(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        st.check(QStringLiteral("Die SQL-Anweisung ist fehlerhaft: %1").arg(ShortSql(sql)));
        const unsigned kind = stmt->getType(&st);
        st.check(failed);
        if (kind != isc_info_sql_stmt_select && kind != isc_info_sql_stmt_select_for_upd)
            throw DatabaseError(QStringLiteral("Die Anweisung liefert keine Zeilen: %1").arg(ShortSql(sql)));
        std::vector<unsigned char> inBuf;
        Ref<IMessageMetadata> inMeta(db->bindParams(stmt, params, inBuf, sql));
        outMeta = stmt->getOutputMetadata(&st);
        st.check(failed);
        layout = Database::Impl::Layout(outMeta);
        columns.clear();
        for (const Database::Impl::Column& col : layout)
            columns.append(col.alias.toUpper());
        buf.assign(outMeta->getMessageLength(&st), 0);
        rs = stmt->openCursor(&st, db->tra, inMeta.get(), inBuf.data(), outMeta, 0);
        st.check(failed);
    }

    // The end of the rows (or a failure): nothing more to read.
    void finish()
    {
        releaseEngine(true);
        unregister();
        suspended = false;
    }

    // Next engine row into buf; false at the end.
    bool fetchRaw()
    {
        BusyScope busy(db ? &db->watch : nullptr);
        Status st;
        const int rc = rs->fetchNext(&st, buf.data());
        if (st.failed()) {
            const QString text = failed;
            finish();
            done = true;
            st.check(text);
        }
        if (rc != IStatus::RESULT_OK) {
            // The end of the rows releases the engine cursor right away, not only when the Cursor
            // is destroyed.
            finish();
            return false;
        }
        return true;
    }

    // Opens the statement again in the current transaction and passes over
    // the rows read before.
    void resume()
    {
        suspended = false;
        try {
            open();
        } catch (const DatabaseError&) {
            finish();
            done = true;
            throw;
        }
        for (qint64 i = 0; i < engineRows; ++i)
            if (!fetchRaw())
                return;
    }

    // engineRows grows only for rows actually returned. A cursor without an engine cursor (ended,
    // or detached) gives false.
    bool fetchEngine(QVariantList* row)
    {
        BusyScope busy(db ? &db->watch : nullptr);
        if (suspended && db)
            resume();
        if (!rs || !fetchRaw())
            return false;
        ++engineRows;
        *row = db->decodeRow(layout, buf.data(), blobs);
        return true;
    }

    // Before the transaction ends: a short rest of the rows is read now; a
    // longer one is read in the next transaction by running the statement
    // again, so that a transaction end never loads a large table.
    void beforeTransactionEnd()
    {
        if (suspended || !rs)
            return;
        QVariantList row;
        for (int i = 0; i < kReadAheadOnTransactionEnd; ++i) {
            if (!fetchEngine(&row))
                return;
            pending.push_back(std::move(row));
        }
        releaseEngine(true);
        suspended = true;
    }
};

// A cursor whose read-ahead throws keeps the error in laterError, so the commit or rollback still
// goes ahead.
void Database::Impl::suspendCursors()
{
    // A cursor that ends leaves the set; copy first. A cursor that fails to
    // read ahead reports it when its reader gets there; the transaction end
    // goes on.
    const std::set<Cursor::Impl*> open = cursors;
    for (Cursor::Impl* c : open) {
        try {
            c->beforeTransactionEnd();
        } catch (const DatabaseError& e) {
            c->laterError = e.text();
        }
    }
}

// Called while the attachment goes away. The engine objects are only released, and suspended is
// cleared so no resume runs. Rows already read ahead stay in pending, and after them fetch returns
// false.
void Database::Impl::detachCursors()
{
    const std::set<Cursor::Impl*> open = cursors;
    for (Cursor::Impl* c : open) {
        c->releaseEngine(false);
        c->unregister();
        c->suspended = false;
    }
}

Cursor::Cursor(std::unique_ptr<Impl> impl)
    : d_(std::move(impl))
{
}

Cursor::~Cursor() = default;

const QStringList& Cursor::columns() const
{
    return d_->columns;
}

// Order matters: rows read ahead come first, then a deferred error, then the end, then the engine.
// A failure while reading ahead therefore appears after the rows read before it. The next fetch
// then returns false, because that failure finished the cursor.
bool Cursor::fetch(QVariantList* row)
{
    d_->watch->enter();
    if (!d_->pending.empty()) {
        *row = std::move(d_->pending.front());
        d_->pending.pop_front();
        return true;
    }
    if (!d_->laterError.isEmpty()) {
        const QString text = d_->laterError;
        d_->laterError.clear();
        throw DatabaseError(text);
    }
    if (d_->done)
        return false;
    if (d_->fetchEngine(row))
        return true;
    d_->done = true;
    return false;
}

// True once done, or when nothing is left at all: no rows read ahead, no engine cursor, no pending
// resume.
bool Cursor::finished() const
{
    d_->watch->enterWaiting();
    return d_->done || (d_->pending.empty() && !d_->rs && !d_->suspended);
}

int Cursor::rowsReadAhead() const
{
    d_->watch->enterWaiting();
    return int(d_->pending.size());
}

bool Cursor::engineOpen() const
{
    d_->watch->enterWaiting();
    return d_->rs != nullptr;
}

// Rows read ahead are dropped as well, so fetch returns false from now on.
void Cursor::close()
{
    d_->watch->enterWaiting();
    d_->finish();
    d_->pending.clear();
    d_->done = true;
}

struct PreparedStatement::Impl {
    // A raw pointer to the connection state. It is used by execute, so the Database must outlive
    // the statement's use.
    Database::Impl* db = nullptr;
    std::shared_ptr<detail::CallWatch> watch; // of db, see Cursor::Impl
    IStatement* stmt = nullptr;
    QString sql;
    ~Impl()
    {
        if (watch)
            watch->enterWaiting();
        // The engine statement is only released; nothing of it is closed.
        if (stmt)
            stmt->release();
    }
};

PreparedStatement::PreparedStatement(std::unique_ptr<Impl> impl)
    : d_(std::move(impl))
{
}

PreparedStatement::~PreparedStatement() = default;

// Binds the parameters and executes without an output message. changePending is set before
// binding, so a failure still leaves the change marked. A failure to count the affected records
// gives 0.
qint64 PreparedStatement::execute(const QVariantList& params)
{
    Database::Impl& db = *d_->db;
    BusyScope busy(&db.watch);
    db.ensureTransaction();
    db.watch.changePending = true;
    Status st;
    std::vector<unsigned char> inBuf;
    Ref<IMessageMetadata> inMeta(db.bindParams(d_->stmt, params, inBuf, d_->sql));
    d_->stmt->execute(&st, db.tra, inMeta.get(), inBuf.data(), nullptr, nullptr);
    st.check(QStringLiteral("Die SQL-Anweisung ist fehlgeschlagen: %1").arg(ShortSql(d_->sql)));
    const qint64 affected = qint64(d_->stmt->getAffectedRecords(&st));
    st.clear();
    return affected;
}

// ---------------------------------------------------------------------------
// Database

detail::CallWatch& detail::DatabaseAccess::Watch(Database& db)
{
    // Gives CallAside the watch itself, so that it can lend the connection to another thread.
    return db.d_->watch;
}

Database::Database()
    : d_(std::make_unique<Impl>())
{
}

Database::~Database() = default;

// Any current attachment is disconnected first. The block is disposed of and the provider released
// before check, so a failure leaks neither. attached may still throw if the watchdog cannot start.
// Only after that are params_ stored. The result of RestrictFileMode is not checked.
void Database::create(const ConnectionParams& params, int pageSize)
{
    d_->watch.enter();
    if (d_->att)
        disconnect();
    d_->secret = params.password;
    Status st;
    // The status is told the connect bound before the call, so that it can report a silent server
    // in that bound's terms.
    st.attaching(detail::ConnectBound(params));
    IXpbBuilder* dpb = d_->makeDpb(params, true, pageSize);
    IProvider* provider = detail::Master()->getDispatcher();
    IAttachment* att = provider->createDatabase(
        &st, detail::NameBytes(params.database).constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    provider->release();
    st.check(QStringLiteral("Die Datenbank %1 kann nicht angelegt werden.").arg(t6::QuotedPath(params.database)), params.password);
    d_->attached(att, params);
    params_ = params;
    RestrictFileMode(params.database);
}

// Same order as create, without the create settings. A failed attach leaves the Database without a
// connection, because the old one was already disconnected.
void Database::connect(const ConnectionParams& params)
{
    d_->watch.enter();
    if (d_->att)
        disconnect();
    d_->secret = params.password;
    Status st;
    st.attaching(detail::ConnectBound(params));
    IXpbBuilder* dpb = d_->makeDpb(params, false, 0);
    IProvider* provider = detail::Master()->getDispatcher();
    IAttachment* att = provider->attachDatabase(
        &st, detail::NameBytes(params.database).constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    provider->release();
    st.check(QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden.").arg(t6::QuotedPath(params.database)), params.password);
    d_->attached(att, params);
    params_ = params;
}

// Commits first, which suspends the open cursors. A commit that throws ends the call with the
// attachment still in place. A failed detach keeps the attachment and watches it again before
// throwing, so the caller may retry or close.
void Database::disconnect()
{
    d_->watch.enter();
    if (!d_->att)
        return;
    BusyScope busy(&d_->watch);
    // Open cursors read on in the next attachment (commit suspends them).
    if (d_->tra)
        commit();
    Status st;
    d_->releasing();
    d_->att->detach(&st);
    if (st.failed()) {
        // Keep the attachment so that the caller may retry or drop it.
        d_->kept(params_);
        st.check(QStringLiteral("Die Verbindung zur Datenbank kann nicht getrennt werden."), d_->secret);
    }
    d_->att = nullptr;
}

// Drops without asking: any transaction is rolled back and the attachment released, and nothing is
// thrown.
void Database::close() noexcept
{
    d_->dropAll();
}

// Cursors are released and any transaction rolled back before the drop, because the file goes with
// the attachment. A failed drop keeps the attachment and watches it again, then check throws and
// att stays set.
void Database::dropDatabase()
{
    d_->watch.enter();
    d_->requireConnection();
    BusyScope busy(&d_->watch);
    d_->detachCursors();
    Status st;
    if (d_->tra) {
        d_->tra->rollback(&st);
        if (st.failed())
            d_->tra->release();
        d_->tra = nullptr;
    }
    st.clear();
    d_->releasing();
    d_->att->dropDatabase(&st);
    if (st.failed())
        d_->kept(params_);
    st.check(QStringLiteral("Die Datenbank %1 kann nicht entfernt werden.").arg(t6::QuotedPath(params_.database)), d_->secret);
    d_->att = nullptr;
}

bool Database::isConnected() const
{
    d_->watch.enterWaiting();
    return d_->att != nullptr;
}

// Takes effect at once when connected, through arm. A later connect or create uses the timeout in
// its own params, which replace params_.
void Database::setCallTimeout(int seconds)
{
    d_->watch.enter();
    params_.callTimeoutSeconds = seconds;
    if (d_->att)
        d_->arm(params_);
}

void Database::startTransaction()
{
    d_->watch.enter();
    // An explicit start while a transaction runs is an error. Statements, by contrast, reuse the
    // running one.
    if (d_->tra)
        throw DatabaseError(QStringLiteral("Die Transaktion läuft bereits."));
    d_->ensureTransaction();
}

bool Database::inTransaction() const
{
    d_->watch.enterWaiting();
    return d_->tra != nullptr;
}

void Database::noteChangePending()
{
    d_->watch.enter();
    d_->watch.changePending = true;
}

// A test hook only. It acts when a hook is set, the connection is bounded and attached, and the
// hook asks to hold. It then waits for the watchdog's abort and pings, so the status carries the
// torn connection's error and checkCommit throws it as for a lost answer.
void Database::Impl::holdAnswerIfAsked(Status& st)
{
    const std::function<bool()>& hold = detail::CommitAnswerHold();
    if (!hold || watch.timeoutSeconds() <= 0 || !att || !hold())
        return;
    while (!watch.aborted())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The call was ended for its silence: the caller hears what the torn
    // connection gives.
    att->ping(&st);
}

// Cursors read ahead while the transaction still exists. The mark is taken, and the committing
// flag set, before the call. A commit that succeeds frees the transaction, so tra is cleared
// before the hold can make the status fail. A failed commit throws from checkCommit and leaves
// tra, so the caller can roll back.
void Database::commit()
{
    d_->watch.enter();
    if (!d_->tra)
        return;
    BusyScope busy(&d_->watch);
    d_->suspendCursors();
    d_->markCommit();
    Status st;
    d_->watch.committing = true;
    d_->tra->commit(&st);
    if (!st.failed()) {
        d_->tra = nullptr;
        d_->holdAnswerIfAsked(st);
    }
    d_->checkCommit(st);
    d_->tra = nullptr;
    d_->watch.changePending = false;
}

// The transaction context stays, so engine cursors remain open and are not suspended. tra stays
// set.
void Database::commitRetaining()
{
    d_->watch.enter();
    if (!d_->tra)
        return;
    BusyScope busy(&d_->watch);
    d_->markCommit();
    Status st;
    d_->watch.committing = true;
    d_->tra->commitRetaining(&st);
    if (!st.failed())
        d_->holdAnswerIfAsked(st);
    d_->checkCommit(st);
    d_->watch.changePending = false;
}

CommitMark Database::lastCommit() const
{
    d_->watch.enterWaiting();
    return d_->commitMark;
}

// Each look runs in its own transaction, ended by rollback, because the monitoring tables are a
// snapshot per transaction. The first column must be 1, meaning this connection is visible;
// otherwise the result is Unknown. With seconds 0 exactly one look is made. Otherwise the looks
// repeat every 200 ms until the deadline.
CommitEnd Database::waitForCommitEnd(const CommitMark& mark, int seconds)
{
    d_->watch.enter();
    if (!mark.known())
        return CommitEnd::Unknown;
    if (d_->tra)
        throw DatabaseError(QStringLiteral("Die Transaktion läuft bereits."));
    // The monitoring tables are a snapshot per transaction: each look has
    // its own. This connection must show itself there, else they cannot
    // tell of another one either.
    const QString sql = QStringLiteral(
        "select (select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION), "
        "(select count(*) from MON$TRANSACTIONS where MON$TRANSACTION_ID = ?), "
        "(select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = ?) from RDB$DATABASE");
    const qint64 until = detail::SteadyMs() + qint64(qMax(0, seconds)) * 1000;
    for (;;) {
        ResultSet rs;
        try {
            rs = query(sql, { mark.transaction, mark.attachment });
            // Ends the look's transaction, so the next look gets a fresh snapshot.
            rollback();
        } catch (const DatabaseError&) {
            // After a failure any transaction the look started is rolled back, and an error from
            // that rollback is dropped, so the first error is the one thrown.
            if (d_->tra) {
                try {
                    rollback();
                } catch (const DatabaseError&) {
                }
            }
            throw;
        }
        // A select from RDB$DATABASE gives exactly one row, so row 0 is always there.
        const QVariantList& row = rs.rows.at(0);
        if (row.at(0).toLongLong() != 1)
            return CommitEnd::Unknown;
        // With a known transaction id its own row is looked for. With id 0 the attachment that
        // made the commit is looked for instead.
        const bool running = mark.transaction != 0 ? row.at(1).toLongLong() > 0 : row.at(2).toLongLong() > 0;
        if (!running)
            return CommitEnd::Ended;
        if (detail::SteadyMs() >= until)
            return CommitEnd::Running;
        if (const std::function<void()> hook = CommitHookSlot(CommitHook::Running))
            hook();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Cursors read ahead first. tra and changePending are cleared even when the rollback fails, and
// only then does check throw, so the connection is left without a transaction either way.
void Database::rollback()
{
    d_->watch.enter();
    if (!d_->tra)
        return;
    BusyScope busy(&d_->watch);
    d_->suspendCursors();
    Status st;
    d_->tra->rollback(&st);
    if (st.failed())
        d_->tra->release();
    d_->tra = nullptr;
    d_->watch.changePending = false;
    st.check(QStringLiteral("Die Änderungen können nicht verworfen werden."));
}

// Returns the affected record count. A select gives 0 and its rows are thrown away.
qint64 Database::execute(const QString& sql, const QVariantList& params)
{
    return d_->run(sql, params, nullptr);
}

ResultSet Database::query(const QString& sql, const QVariantList& params, Blobs blobs)
{
    ResultSet rs;
    d_->run(sql, params, &rs, blobs);
    return rs;
}

QVariant Database::readBlob(const BlobId& id)
{
    BusyScope busy(&d_->watch);
    d_->ensureTransaction();
    ISC_QUAD quad;
    quad.gds_quad_high = ISC_LONG(id.high);
    quad.gds_quad_low = id.low;
    const QByteArray data = d_->readBlob(quad);
    // The text flag stored in the BlobId decides between CP1252 text and raw bytes.
    return id.text ? QVariant(FromCp1252(data)) : QVariant(data);
}

// The cursor is added to the connection's set only after open succeeds. On a failure finish
// releases the partly made engine objects, and unregister finds nothing to remove.
std::unique_ptr<Cursor> Database::openCursor(const QString& sql, const QVariantList& params, Blobs blobs)
{
    d_->watch.enter();
    d_->requireConnection();
    BusyScope busy(&d_->watch);
    auto c = std::make_unique<Cursor::Impl>();
    c->watch = d_->sharedWatch;
    c->failed = QStringLiteral("Die SQL-Anweisung ist fehlgeschlagen: %1").arg(ShortSql(sql));
    c->blobs = blobs;
    c->sql = sql;
    c->params = params;
    c->db = d_.get();
    try {
        c->open();
    } catch (...) {
        c->finish();
        throw;
    }
    d_->cursors.insert(c.get());
    return std::unique_ptr<Cursor>(new Cursor(std::move(c)));
}

// Prepared once in the current transaction and executed later, with new parameters each time,
// through PreparedStatement::execute.
std::unique_ptr<PreparedStatement> Database::prepare(const QString& sql)
{
    BusyScope busy(&d_->watch);
    d_->ensureTransaction();
    Status st;
    const QByteArray text = ToCp1252(sql);
    auto p = std::make_unique<PreparedStatement::Impl>();
    p->sql = sql;
    p->db = d_.get();
    p->watch = d_->sharedWatch;
    p->stmt = d_->att->prepare(
        &st, d_->tra, unsigned(text.size()), text.constData(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    st.check(QStringLiteral("Die SQL-Anweisung ist fehlerhaft: %1").arg(ShortSql(sql)));
    return std::unique_ptr<PreparedStatement>(new PreparedStatement(std::move(p)));
}

// Reads at most `bytes` bytes in chunks of up to 64. Example: 100 bytes ask for 64, then 36.
// totalLength is set to 0 when the info does not carry the total length item. A close that
// succeeds frees the blob, so the Ref then drops it without releasing.
QByteArray Database::readBlobHead(const BlobId& id, int bytes, qint64* totalLength)
{
    BusyScope busy(&d_->watch);
    d_->ensureTransaction();
    ISC_QUAD quad;
    quad.gds_quad_high = ISC_LONG(id.high);
    quad.gds_quad_low = id.low;
    Status st;
    Ref<IBlob> blob(d_->att->openBlob(&st, d_->tra, &quad, 0, nullptr));
    st.check(QStringLiteral("Ein Blob kann nicht gelesen werden."));
    if (totalLength) {
        const unsigned char items[] = { isc_info_blob_total_length };
        unsigned char info[32] = {};
        blob->getInfo(&st, sizeof items, items, sizeof info, info);
        st.check(QStringLiteral("Ein Blob kann nicht gelesen werden."));
        *totalLength = 0;
        // Info items are little-endian: tag, 2-byte length, value.
        if (info[0] == isc_info_blob_total_length) {
            const int len = info[1] | (info[2] << 8);
            qint64 v = 0;
            for (int i = 0; i < len && i < 8; ++i)
                v |= qint64(info[3 + i]) << (8 * i);
            *totalLength = v;
        }
    }
    QByteArray out;
    while (out.size() < bytes) {
        char buffer[64];
        unsigned got = 0;
        const unsigned want = unsigned(qMin<int>(int(sizeof buffer), bytes - int(out.size())));
        const int rc = blob->getSegment(&st, want, buffer, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(buffer, int(got));
            continue;
        }
        if (rc == IStatus::RESULT_NO_DATA)
            break;
        // check throws on a failed status. The break ends the loop for a result that carries none.
        st.check(QStringLiteral("Ein Blob kann nicht gelesen werden."));
        break;
    }
    // Cleared so that a segment result cannot be read as a failed close.
    st.clear();
    blob->close(&st);
    if (!st.failed())
        blob.p = nullptr;
    return out;
}

// The first column of the first row, or null when the query gives no row or no column.
QVariant Database::queryValue(const QString& sql, const QVariantList& params)
{
    const ResultSet rs = query(sql, params);
    if (rs.rows.empty() || rs.rows.front().isEmpty())
        return {};
    return rs.rows.front().front();
}

// Only prepares the statement, so the column names are known without running it. The names are
// upper-cased like ResultSet columns.
QStringList Database::columnsOf(const QString& sql)
{
    BusyScope busy(&d_->watch);
    d_->ensureTransaction();
    Status st;
    const QByteArray text = ToCp1252(sql);
    Ref<IStatement> stmt(d_->att->prepare(
        &st, d_->tra, unsigned(text.size()), text.constData(), kDialect, IStatement::PREPARE_PREFETCH_METADATA));
    st.check(QStringLiteral("Die SQL-Anweisung ist fehlerhaft: %1").arg(ShortSql(sql)));
    Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
    st.check(QStringLiteral("Die Spalten der Anweisung können nicht gelesen werden."));
    QStringList names;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i)
        names.append(QString::fromUtf8(meta->getAlias(&st, i)).toUpper());
    return names;
}

// Prepared without prefetching metadata, since only the plan is read. false asks the engine for
// the plain, not the detailed, plan. A null plan gives an empty string.
QString Database::planOf(const QString& sql)
{
    BusyScope busy(&d_->watch);
    d_->ensureTransaction();
    Status st;
    const QByteArray text = ToCp1252(sql);
    Ref<IStatement> stmt(d_->att->prepare(&st, d_->tra, unsigned(text.size()), text.constData(), kDialect, 0));
    st.check(QStringLiteral("Die SQL-Anweisung ist fehlerhaft: %1").arg(ShortSql(sql)));
    const char* plan = stmt->getPlan(&st, false);
    st.check(QStringLiteral("Der Plan der Anweisung kann nicht gelesen werden."));
    return plan ? QString::fromUtf8(plan).simplified() : QString();
}

namespace {

// Generator names go into the SQL text itself rather than as parameters, so only a plain
// identifier is let through. Anything else throws.
QString CheckedName(const QString& name)
{
    if (!IsPlainIdentifier(name))
        throw DatabaseError(QStringLiteral("Ungültiger Name eines Datenbankobjekts: %1").arg(name));
    return name;
}

} // namespace

// gen_id adds step and returns the new value. A step of 0 reads the current value without changing
// it, as generatorValue does.
qint64 Database::generatorNext(const QString& name, qint64 step)
{
    return queryValue(QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(CheckedName(name)).arg(step))
        .toLongLong();
}

qint64 Database::generatorValue(const QString& name)
{
    return generatorNext(name, 0);
}

// The value is formatted as a number into the statement. The name has passed CheckedName.
void Database::setGenerator(const QString& name, qint64 value)
{
    execute(QStringLiteral("set generator %1 to %2").arg(CheckedName(name)).arg(value));
}

// Names are upper-cased because the system tables store unquoted names in upper case. A count
// above 0 means the table exists.
bool Database::hasTable(const QString& table)
{
    return queryValue(
               QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"), { table.toUpper() })
               .toInt()
        > 0;
}

bool Database::hasColumn(const QString& table, const QString& column)
{
    return queryValue(QStringLiteral("select count(*) from rdb$relation_fields "
                                     "where rdb$relation_name = ? and rdb$field_name = ?"),
               { table.toUpper(), column.toUpper() })
               .toInt()
        > 0;
}

bool Database::hasGenerator(const QString& name)
{
    return queryValue(
               QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = ?"), { name.toUpper() })
               .toInt()
        > 0;
}

bool Database::hasTrigger(const QString& name)
{
    return queryValue(
               QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = ?"), { name.toUpper() })
               .toInt()
        > 0;
}

bool Database::hasConstraint(const QString& name)
{
    return queryValue(QStringLiteral("select count(*) from rdb$relation_constraints where rdb$constraint_name = ?"),
               { name.toUpper() })
               .toInt()
        > 0;
}

bool Database::hasIndex(const QString& name)
{
    return queryValue(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = ?"), { name.toUpper() })
               .toInt()
        > 0;
}

} // namespace t6::fb
