#pragma once
// Seeded databases for the backup, restore, export and import tests, and a
// snapshot of a database's rows (blobs by size and checksum) to compare.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/transfer/backup_restore.h"
#include "core/transfer/exchange.h"
#include "platform/common/file_holders.h"
#include "tests/core/patients/patients_fixture.h"
#include "test_database.h"
#include "platform/common/child_process.h"

namespace t6test {

// Every row of the patient, measurement, group and device tables, one
// string each; blobs by size and checksum.
inline QStringList Snapshot(t6::fb::Database& db)
{
    QStringList out;
    for (const char* table : { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE" }) {
        const t6::fb::ResultSet rs = db.query(QStringLiteral("select * from %1 order by COUNTER").arg(table));
        for (const QVariantList& row : rs.rows) {
            QStringList cells { QLatin1String(table) };
            for (const QVariant& v : row) {
                if (v.typeId() == QMetaType::QByteArray) {
                    const QByteArray b = v.toByteArray();
                    cells << QStringLiteral("blob:%1:%2")
                                 .arg(b.size())
                                 .arg(
                                     QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()));
                } else {
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
            }
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

inline QStringList SnapshotOf(const QString& file)
{
    t6::fb::Database db;
    t6::fb::ConnectionParams p;
    p.database = file;
    db.connect(p);
    QStringList s = Snapshot(db);
    db.disconnect();
    return s;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray Noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    QRandomGenerator rng(seed);
    for (char& c : b)
        c = char(rng.generate() & 0xff);
    return b;
}

inline unsigned FileMode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// What kind of thing lies at `path` (the file type bits of lstat; 0 for
// nothing).
inline unsigned KindAt(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

// Puts something other than a regular file at `path`: "pipe" (nobody at
// its other end), "folder", "link" (to a regular file beside it) or
// "socket" (nobody listening).
inline void PutNotAFile(const QString& path, const QByteArray& kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "pipe") {
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0) << path.toStdString();
    } else if (kind == "folder") {
        ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    } else if (kind == "link") {
        QFile target(path + ".ziel");
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("Ziel");
        target.close();
        ASSERT_EQ(::symlink(QFile::encodeName(target.fileName()).constData(), name.constData()), 0);
    } else {
        ASSERT_EQ(kind, QByteArray("socket"));
        // Bound through the folder's descriptor: a socket's address is
        // short, a test's folder may not be.
        const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                               O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        const QByteArray address = "/proc/self/fd/" + QByteArray::number(dir) + "/"
            + QFile::encodeName(QFileInfo(path).fileName());
        sockaddr_un un { };
        un.sun_family = AF_UNIX;
        ASSERT_LT(size_t(address.size()), sizeof un.sun_path);
        std::memcpy(un.sun_path, address.constData(), size_t(address.size()));
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int bound = ::bind(s, reinterpret_cast<const sockaddr*>(&un), sizeof un);
        ::close(s);
        ::close(dir);
        ASSERT_EQ(bound, 0) << path.toStdString();
    }
}

// The work folders of runs in `dir` (names only).
inline QStringList WorkFoldersIn(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral(".tremora-work-*") }, QDir::AllEntries | QDir::Hidden | QDir::System);
}

inline QString CabextractList(const QString& archive)
{
    t6::ChildProcess p;
    p.start(QStringLiteral("cabextract"), { QStringLiteral("-l"), archive });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A program of the engine (isql) on `database` with its own engine and
// lock folder, fed `sql` on its standard input.
inline void StartIsql(t6::ChildProcess& isql, const QString& lockDir, const QString& database, const QByteArray& sql)
{
    QDir().mkpath(lockDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", lockDir);
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), { "-q", "-bail", "-user", "SYSDBA", database });
    ASSERT_TRUE(isql.waitForStarted());
    isql.write(sql);
}

// Whether process `pid` holds a lock of `file` (/proc/locks, which only
// reads: a probe that took the lock itself could make the holder fail).
inline bool LocksFile(long pid, const QString& file)
{
    struct stat st { };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ":" + QByteArray::number(qulonglong(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> 0 EOF"
        if (f.size() >= 6 && f[4].toLong() == pid && f[5].endsWith(inode))
            return true;
    }
    return false;
}

// isql attached to `database` (closed by this process), fed `sql` (which
// ends with a count of PATIENTEN): returns once it has printed the count
// and its engine holds the file, as the system shows it (an open
// descriptor and the engine's lock of the file). Closing its input ends it.
inline void HoldWithIsql(t6::ChildProcess& isql, const QString& lockDir, const QString& database,
    const QByteArray& sql = "select count(*) from PATIENTEN;\n")
{
    StartIsql(isql, lockDir, database, sql);
    const QDeadlineTimer bound(120000);
    const long pid = long(isql.processId());
    const auto holds = [&] {
        if (!isql.peek(isql.bytesAvailable()).contains("COUNT"))
            return false;
        for (const t6::FileHolder& h : t6::HoldersOfFile(database))
            if (h.pid == pid)
                return LocksFile(pid, database);
        return false;
    };
    while (!holds() && !bound.hasExpired() && isql.state() == t6::ChildProcess::Running)
        isql.waitForReadyRead(20);
    ASSERT_TRUE(holds()) << "isql did not open the database: " << isql.readAllStandardError().toStdString();
}

// A refusal as every run gives it: its German text leads with `lead` (which
// names the archive), says what was found and ends with what became of the
// data (`outcome`).
inline void ExpectRefusal(const QString& text, const QString& lead, const QString& finding, const QString& outcome)
{
    EXPECT_FALSE(finding.isEmpty()) << text.toStdString();
    EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
    EXPECT_TRUE(text.contains(finding)) << text.toStdString();
    EXPECT_TRUE(text.contains(outcome)) << text.toStdString();
}

} // namespace t6test

// A seeded installation: patients with text and binary blobs, groups and
// measurements with recordings of a few hundred kilobytes.
class BackupDbTest : public PatientsDbTest {
protected:
    // A fresh database as PatientsDbTest makes it (a copy of one made from
    // the schema once per test program).
    void SetUp() override
    {
        folders = t6::MakeDataFolders(tmp.path() + "/root", tmp.path() + "/temp/Kessmar");
        QDir().mkpath(folders.databaseDir);
        connection.database = folders.databaseFile;
        ASSERT_NO_THROW(t6test::CreateCurrentDatabaseCopy(connection));
        ASSERT_TRUE(dm.DataModuleCreate(folders, connection))
            << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
        messages.messages.clear();
    }

    void Seed()
    {
        groupReha = AddGroupRow("Reha");
        groupSport = AddGroupRow("Sport");
        const QVariantMap more { { "DIAGNOSEN", QByteArray("Schwindel\r\nSturzgefahr") },
            { "SCHMERZSKALA", t6test::Noise(23, 1) }, { "GRUPPE1", groupReha },
            { "GEBURTSJAHR", QDateTime(QDate(1950, 2, 3), QTime(0, 0)) } };
        p1 = AddPatient("Jörg", "Müller", "17", more);
        p2 = AddPatient("Anna", "Weiß", "18", { { "GRUPPE1", groupSport } });
        AddRecording(p1, 100, 10000, t6test::Noise(300000, 2));
        AddRecording(p1, 102, 10001, t6test::Noise(1000, 3));
        AddRecording(p2, 150, QVariant(), t6test::Noise(50000, 4));
    }

    // Writes to `archive` a backup of the database as Seed leaves it: made
    // with RunBackup by the first test that asks, then copied (every
    // seeded database holds the same rows, which is checked here). For
    // tests whose backup is only the start of what they look at.
    void CopySeededBackup(const QString& archive)
    {
        struct Made {
            t6test::TempDir dir;
            QString file;
            QStringList rows;
        };
        static Made made;
        const QStringList rows = t6test::Snapshot(db());
        if (made.file.isEmpty()) {
            const QString file = made.dir.file(QStringLiteral("geseedet.bkp"));
            t6::RunBackup(dm, file);
            made.rows = rows;
            made.file = file;
        }
        ASSERT_EQ(rows, made.rows) << "the database is not as Seed leaves it";
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(made.file, archive));
    }

    int AddRecording(int patient, int typ, const QVariant& device, const QByteArray& daten)
    {
        const int counter = int(db().generatorNext("MESSUNG_COUNTER"));
        db().execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN, HEADER, GERAET, MESSDAUER) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?)",
            { counter, QDateTime(QDate(2026, 5, 6), QTime(11, 12, 13)), typ, patient, daten,
                t6test::Noise(35, quint32(counter)), device, 30 });
        dm.CommitRetaining();
        return counter;
    }

    // Every row (see Snapshot) and the number of rows of the recycler
    // tables.
    QStringList State()
    {
        QStringList s = t6test::Snapshot(db());
        for (const char* table : { "PATIENTEN_RECYCLER", "MESSUNGEN_RECYCLER" })
            s << QStringLiteral("%1:%2").arg(table).arg(Count(QStringLiteral("select count(*) from %1").arg(table)));
        return s;
    }

    QString DbFile() const { return folders.databaseFile; }
    QString DbDir() const { return folders.databaseDir; }

    int groupReha = 0;
    int groupSport = 0;
    int p1 = 0;
    int p2 = 0;
};
