#pragma once
// A thin layer over Firebird's own C++ interface (firebird/Interface.h): one
// attachment with one transaction, statements with bound parameters, blobs,
// generators and probes of the system tables.
//
// Text crosses this layer as QString; inside the database it is Windows-1252
// (the connection character set is WIN1252), converted here and nowhere else.
// Values travel as QVariant:
//   null                 QVariant()
//   SMALLINT / INTEGER   int, BIGINT qlonglong, scaled numerics and floats double
//   CHAR / VARCHAR       QString (character set OCTETS: QByteArray)
//   DATE (dialect 1) and TIMESTAMP   QDateTime (local time, no zone)
//   BLOB                 QByteArray (sub-type 1, text: QString)
// A parameter bound to a BLOB column is written as a new blob from a
// QByteArray (or a QString, stored as Windows-1252).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace t6::fb {

namespace detail {
struct DatabaseAccess;
}

// Where the database lives and who logs in. `database` is a local path for
// the embedded engine or "host:path" for a Firebird server; the same code
// serves both. The password never appears in an error text.
struct ConnectionParams {
    QString database;
    QString user = QStringLiteral("sysdba");
    QString password;
    // Attach with the database's own triggers switched off (connect,
    // disconnect, transaction and DDL triggers), for a file that came from
    // outside and has not been checked yet. Firebird allows this to SYSDBA
    // and the database's owner only and refuses the connection otherwise.
    bool noDatabaseTriggers = false;
    // Bounds for a server ("host:path"); the embedded engine has none. The
    // attach gives up after connectTimeoutSeconds (a server just started or
    // on a busy machine may take seconds for its first answer); a call that gets no
    // answer for callTimeoutSeconds is ended through the client library's
    // abort and fails as a lost connection (the server rolls back what was
    // not committed). callTimeoutSeconds 0: no bound; connectTimeoutSeconds
    // 0: the client's own bound (ConnectionTimeout of its firebird.conf,
    // 180 seconds unless set there).
    int connectTimeoutSeconds = 15;
    int callTimeoutSeconds = 20;

    bool isRemote() const;
    // "host" of "host:path", empty for a local path.
    QString host() const;
    // The path as the server sees it ("path" of "host:path").
    QString pathOnServer() const;
};

// Every failure of the database surfaces as this exception. Its text names
// what failed, followed by the engine's own message.
class DatabaseError : public std::runtime_error {
public:
    // What kind of failure it is, for callers that treat some apart: a row
    // changed by another workstation at the same time, the connection to
    // the database server lost (or the server not reachable at all), the
    // login refused by the engine, a service run cancelled by its caller, a
    // thread that the system would not start (for this layer or inside
    // the engine), or a step that needs the database alone (its shutdown,
    // the replace of a restore) refused because others are attached.
    enum class Kind { Other, Conflict, ConnectionLost, LoginRefused, Cancelled, NoThread, InUse };

    // `engine`: the engine's own words within `text` (English as a rule),
    // for callers that compose a message of their own and quote them once.
    explicit DatabaseError(const QString& text, Kind kind = Kind::Other, const QString& engine = {});
    const QString& text() const { return text_; }
    Kind kind() const { return kind_; }
    const QString& engineText() const { return engine_; }
    // A lost connection that ended a commit after it was sent: the server
    // may have done it, so whether the change is stored is open until it
    // is looked at.
    bool answerLost() const { return answerLost_; }
    void setAnswerLost(bool lost) { answerLost_ = lost; }
    // A lost connection for want of an answer: a bound (the connect bound,
    // the call bound) ran out (NoConnectAnswerText, NoAnswerText).
    bool noAnswer() const { return noAnswer_; }
    void setNoAnswer(bool none) { noAnswer_ = none; }

    // The engine's status of the failure, for deciding what happened: its
    // error codes (the isc_arg_gds entries of the status vector, in
    // order), the system's error number it gave (isc_arg_unix, 0: none)
    // and the step that failed as the engine names it (the system call of
    // an isc_sys_request, or the check of an isc_bug_check; empty: none).
    // Empty for a failure that this program found itself.
    bool has(qint64 code) const;
    const std::vector<qint64>& codes() const { return codes_; }
    int systemError() const { return systemError_; }
    const QString& systemCall() const { return systemCall_; }
    void setCodes(std::vector<qint64> codes, int systemError = 0, const QString& systemCall = {});

    // The same failure (kind, engine's words and codes, answerLost,
    // noAnswer) with another text.
    DatabaseError withText(const QString& text) const;

private:
    QString text_;
    Kind kind_;
    QString engine_;
    bool answerLost_ = false;
    bool noAnswer_ = false;
    std::vector<qint64> codes_;
    int systemError_ = 0;
    QString systemCall_;
};

// The German texts put in front of the engine's message for these kinds.
QString ConflictText();
// A lost connection: ConnectionLostText, then NoAnswerText when the call
// was ended for getting no answer, then UnsavedChangeText when something
// written was not yet committed. A server not reachable at an attach:
// ServerUnreachableText, then NoConnectAnswerText when the connect bound
// ran out.
QString ConnectionLostText();
QString NoAnswerText(int seconds);
QString UnsavedChangeText();
// In place of UnsavedChangeText when the lost call was the commit.
QString AnswerLostText();
QString ServerUnreachableText();
QString NoConnectAnswerText(int seconds);
// An error of kind NoThread says first why, in one line: for a thread that
// the engine could not start NoThreadText, for one of this layer the
// system's refusal and what to do; then what failed and the engine's words.
QString NoThreadText();

// What an error says of the database, decided from the engine's codes
// (never from its words):
// - IsShutDown: the database is shut down, or its shutdown is in progress
//   (isc_shutdown, isc_shutinprog), or this program found it shut down by
//   its own state (ShutDownError). An attachment that was cut off (a server
//   that ended or restarted says "connection shutdown", isc_att_shutdown; a
//   bound ended a call or connect) is a lost connection, not this.
// - IsMissingFile: there is no file to open (the open failed with ENOENT;
//   on a server, which does not pass the system's error on, any failed
//   open).
// - IsHeldElsewhere: another engine instance has the file open, or a lock
//   of the database is held or cannot be had.
// - IsWriteRefused: the engine could read the database but not write it
//   (its write to the file failed: a disk that is full, read-only or
//   failing; *diskFull tells the first from the system's error number).
bool IsShutDown(const DatabaseError& e);
bool IsMissingFile(const DatabaseError& e);
bool IsHeldElsewhere(const DatabaseError& e);
bool IsWriteRefused(const DatabaseError& e, bool* diskFull = nullptr);
// An error that says the database is shut down, for a shutdown found in
// the database's own state (MON$DATABASE) or refused at the attach:
// `engine` the engine's words, if any. Kind Other; IsShutDown holds.
DatabaseError ShutDownError(const QString& text, const QString& engine = {});

// Called once for every error of kind ConnectionLost, on the thread that
// raised it and before the error is thrown, with whether a change was
// pending (written or begun and not committed). The program decides there
// how it goes on; empty (the default): nothing but the error. The handler
// must not use the broken Database while the failing call is still on the
// stack.
using ConnectionLostHandler = std::function<void(bool changePending)>;
// Installs a handler and returns the previous one.
ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler);
// Inside the handler: true when the lost call was the commit of the
// pending change (DatabaseError::answerLost), so that the change may be
// stored after all.
bool LostDuringCommit();
// Runs `handler` as the layer does, with LostDuringCommit() = inCommit
// (for a caller that held the loss back and passes it on).
void CallConnectionLostHandler(const ConnectionLostHandler& handler, bool changePending, bool inCommit);

// For tests of an answer lost on the way: asked after the server has
// confirmed a commit on a connection with a call bound; when it returns
// true, the answer is held back until the bound ends the call, as a network
// that drops the answer would, and the commit fails as a lost connection.
// Returns the previous hook; empty (the default): answers pass.
std::function<bool()> HoldCommitAnswers(std::function<bool()> hold);

// The commit whose answer may be lost, as the server numbers it: its
// attachment (CURRENT_CONNECTION) and its transaction (CURRENT_TRANSACTION);
// 0 where not known. Only a server attachment with a call bound records it.
struct CommitMark {
    qint64 attachment = 0;
    qint64 transaction = 0;
    bool known() const { return attachment != 0 || transaction != 0; }
};

// What became of such a commit, as the server's monitoring tables tell:
// it has ended (committed or rolled back), it still runs, or they cannot
// tell (nothing known of it, or the tables do not show this connection).
enum class CommitEnd { Ended, Running, Unknown };

// For tests: called right before a commit is sent on a server attachment
// with a call bound (after its CommitMark is taken), so that a test can
// hold the commit on its way to the server. Returns the previous hook.
std::function<void()> BeforeCommits(std::function<void()> hook);

// For tests: called each time Database::waitForCommitEnd finds the commit
// still running, between its looks. Returns the previous hook.
std::function<void()> WatchRunningCommits(std::function<void()> stillRunning);

// Installs a handler for its own lifetime and then puts the previous one
// back, however the scope is left: a handler that refers to a caller's
// locals never outlives them.
class ConnectionLostHandlerScope {
public:
    explicit ConnectionLostHandlerScope(ConnectionLostHandler handler)
        : previous_(SetConnectionLostHandler(std::move(handler)))
    {
    }
    ~ConnectionLostHandlerScope() { SetConnectionLostHandler(previous_); }
    ConnectionLostHandlerScope(const ConnectionLostHandlerScope&) = delete;
    ConnectionLostHandlerScope& operator=(const ConnectionLostHandlerScope&) = delete;
    // The handler that was installed before.
    const ConnectionLostHandler& previous() const { return previous_; }

private:
    ConnectionLostHandler previous_;
};

// A blob not yet read: its id, valid for the attachment that fetched it.
// Queries return it in place of the content when asked to defer blobs, so
// that a list of rows does not load every recording; Database::readBlob
// gives the content, and binding it as a parameter copies the blob inside
// the engine without reading it.
struct BlobId {
    quint32 high = 0;
    quint32 low = 0;
    bool text = false; // sub-type 1
    bool operator==(const BlobId& o) const { return high == o.high && low == o.low; }
};

enum class Blobs { Read, Defer };

// Rows of a query, fetched whole into memory.
struct ResultSet {
    QStringList columns; // upper-case names as the engine reports them (aliases)
    std::vector<QVariantList> rows;

    // Index of a column by name, compared without regard to case; -1 if none.
    int columnIndex(const QString& name) const;
    QVariant value(size_t row, const QString& column) const;
};

class Database;

// An open cursor of a select statement in the connection's one transaction:
// rows come from the engine one at a time as they are asked for. A commit
// with retained context keeps the cursor open. A hard commit, a rollback or
// a disconnect ends the transaction and with it the engine's cursor: before
// that the cursor reads up to kReadAheadOnTransactionEnd further rows, and
// when rows remain beyond those it runs its statement again in the next
// transaction (or attachment) and passes over the rows it has read.
class Cursor {
public:
    static constexpr int kReadAheadOnTransactionEnd = 1000;

    ~Cursor(); // closes the cursor
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Upper-case output column names (aliases).
    const QStringList& columns() const;
    // The next row into *row; false at the end (the cursor is closed then).
    bool fetch(QVariantList* row);
    // True once the last row has been delivered.
    bool finished() const;
    // Rows read ahead at a transaction end and not yet delivered.
    int rowsReadAhead() const;
    // True while the engine's cursor is open (false after the end, after a
    // transaction end, and after close).
    bool engineOpen() const;
    void close();

    struct Impl;

private:
    friend class Database;
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// A statement prepared once and run many times with new parameters (bulk
// inserts). It belongs to the connection's transaction.
class PreparedStatement {
public:
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    // Returns the number of rows changed.
    qint64 execute(const QVariantList& params = {});

    struct Impl;

private:
    friend class Database;
    explicit PreparedStatement(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// Page size of databases we create (as the backup restore uses).
constexpr int kDefaultPageSize = 4096;

// One thread at a time uses a connection. While a call of it runs aside
// (CallAside), every use from another thread is refused before it reaches
// the client library: it throws DatabaseError with the engine's code for a
// busy attachment (isc_att_handle_busy), and nothing changes. What cannot
// fail (close, the release of a cursor or statement, isConnected,
// inTransaction, lastCommit) waits for the call's end instead.
class Database {
public:
    Database();
    ~Database(); // rolls back what is not committed and detaches
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates a new database file (SQL dialect 1, default character set
    // WIN1252) and leaves it attached. A local file is made readable and
    // writable by its owner and group only (0660).
    void create(const ConnectionParams& params, int pageSize = kDefaultPageSize);
    void connect(const ConnectionParams& params);
    // Commits the open transaction and detaches.
    void disconnect();
    // Drops what is not committed and detaches; never throws. For the end of
    // the program, when nobody can be asked any more.
    void close() noexcept;
    // Removes the attached database (its file on the server too) and
    // detaches. Throws DatabaseError; the attachment stays then.
    void dropDatabase();
    bool isConnected() const;
    const ConnectionParams& params() const { return params_; }
    // A new call bound for this attachment (ConnectionParams::
    // callTimeoutSeconds); the next attachment takes its params' bound.
    void setCallTimeout(int seconds);

    // The one transaction (read committed, waits at most 10 s for a lock).
    // Statements start it when it is not running.
    void startTransaction();
    bool inTransaction() const;
    // A change has begun outside of a statement (a dataset's insert, edit or
    // delete): a connection lost before the next commit or rollback reports
    // the change as not saved, as it does after a write.
    void noteChangePending();
    void commit();
    void commitRetaining();
    void rollback();
    // The last commit begun on a server attachment; kept when the
    // attachment goes, so that it can be looked for from the next one.
    CommitMark lastCommit() const;
    // Waits at most `seconds` until the commit `mark` of an earlier
    // attachment has ended on the server, looking at the monitoring tables
    // in a short transaction of its own every 200 ms (each look is a call
    // under the call bound). Needs a connection without a running
    // transaction and leaves none running.
    CommitEnd waitForCommitEnd(const CommitMark& mark, int seconds);

    // Runs a statement; every value from outside is a parameter ("?").
    // Returns the number of rows changed (0 for DDL).
    qint64 execute(const QString& sql, const QVariantList& params = {});
    ResultSet query(const QString& sql, const QVariantList& params = {}, Blobs blobs = Blobs::Read);
    // A cursor over the rows of a select statement, fetched as they are
    // read. One cursor holds one statement; it must not outlive the
    // Database.
    std::unique_ptr<Cursor> openCursor(const QString& sql, const QVariantList& params = {}, Blobs blobs = Blobs::Defer);
    // A statement prepared for repeated execution (not a select).
    std::unique_ptr<PreparedStatement> prepare(const QString& sql);
    // Content of a deferred blob (QString for a text blob).
    QVariant readBlob(const BlobId& id);
    // At most `bytes` leading bytes of a deferred blob and its total length,
    // without reading the rest.
    QByteArray readBlobHead(const BlobId& id, int bytes, qint64* totalLength);
    // First column of the first row, null when there is no row.
    QVariant queryValue(const QString& sql, const QVariantList& params = {});
    // Output column names of a statement without running it.
    QStringList columnsOf(const QString& sql);
    // The engine's access plan of a statement (for example
    // "PLAN SORT (MESSUNGEN INDEX (IDX_MESSUNGEN_PATIENT))").
    QString planOf(const QString& sql);

    // Generators (sequences). The name must be a plain identifier.
    qint64 generatorNext(const QString& name, qint64 step = 1);
    qint64 generatorValue(const QString& name);
    void setGenerator(const QString& name, qint64 value);

    // Probes of the system tables (names compared in upper case).
    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);
    bool hasGenerator(const QString& name);
    bool hasTrigger(const QString& name);
    bool hasConstraint(const QString& name);
    bool hasIndex(const QString& name);

    struct Impl;

private:
    friend struct detail::DatabaseAccess;
    std::unique_ptr<Impl> d_;
    ConnectionParams params_;
};

// True for a plain SQL identifier (letters, digits, '_' and '$', not starting
// with a digit), the only form a name that is put into SQL text may have.
bool IsPlainIdentifier(const QString& name);

// Makes a local database file or backup private to owner and group (0660).
// Returns false when the mode cannot be set; does nothing for remote paths.
bool RestrictFileMode(const QString& path, unsigned mode = 0660);

} // namespace t6::fb

Q_DECLARE_METATYPE(t6::fb::BlobId)
