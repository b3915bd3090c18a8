#pragma once
// Archives that carry code of their own, made from a genuine archive that the
// program wrote: its member is restored into a work database, altered with
// SQL, backed up and packed again under the same member name. Header only;
// the test target links t6_backup.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

#include "platform/cabinet/cabinet.h"
#include "platform/firebird/database.h"
#include "platform/firebird/services.h"
#include "platform/common/child_process.h"

namespace t6test {

// The work database `workDatabase` (local, embedded, restored from an
// archive's member), altered and then packed as `out` under `member`. Each
// statement is committed on its own; one that starts with '?' may fail (it
// is skipped then); one that starts with '!' is a command of the engine's
// tools run on the work database after the statements (for example
// "!gfix -sql_dialect 3").
inline void AlterRestored(
    const QString& workDatabase, const QString& member, const QStringList& statements, const QString& out)
{
    t6::fb::ConnectionParams p;
    p.database = workDatabase;
    {
        t6::fb::Database db;
        db.connect(p);
        for (QString sql : statements) {
            if (sql.startsWith(QLatin1Char('!')))
                continue;
            const bool optional = sql.startsWith(QLatin1Char('?'));
            if (optional)
                sql.remove(0, 1);
            try {
                db.execute(sql);
                db.commit();
            } catch (const t6::fb::DatabaseError&) {
                db.rollback();
                if (!optional)
                    throw;
            }
        }
        db.disconnect();
    }
    for (const QString& command : statements) {
        if (!command.startsWith(QLatin1Char('!')))
            continue;
        QStringList args = command.mid(1).split(QLatin1Char(' '));
        const QString program = args.takeFirst();
        t6::ChildProcess tool;
        tool.start(program, args << workDatabase);
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            throw std::runtime_error(("tool failed: " + command).toStdString());
    }
    const QString gbk = workDatabase + QStringLiteral(".gbk");
    QFile::remove(gbk);
    // The service attaches too: without the switch the connect trigger
    // would already run here.
    p.noDatabaseTriggers = true;
    t6::fb::BackupDatabase(p, gbk);
    t6::cab::WriteSingleMemberCabinet(out, gbk, member);
    QFile::remove(gbk);
}

// The member of the archive `genuine` restored as `workDatabase`.
inline void RestoreMember(const QString& genuine, const QString& workDatabase)
{
    const QString gbk = workDatabase + QStringLiteral(".gbk");
    QFile::remove(gbk);
    QFile::remove(workDatabase);
    t6::cab::ExtractFirstMember(genuine, gbk);
    t6::fb::ConnectionParams p;
    p.database = workDatabase;
    t6::fb::RestoreDatabase(p, gbk);
    QFile::remove(gbk);
}

// The altered copy of `genuine` as `out` (see AlterRestored); the altered
// work database stays as `workDatabase`.
inline void AlterArchive(const QString& genuine, const QString& member, const QStringList& statements,
    const QString& workDatabase, const QString& out)
{
    RestoreMember(genuine, workDatabase);
    AlterRestored(workDatabase, member, statements, out);
}

// Altered copies of one genuine archive: its member is restored once, and
// each copy is altered in a file copy of that restored database (a copy is
// far cheaper than a restore).
class ArchiveAlterer {
public:
    // `restored` is where the restored member stays (beside the work
    // databases).
    ArchiveAlterer(const QString& genuine, const QString& member, const QString& restored)
        : member_(member)
        , restored_(restored)
    {
        RestoreMember(genuine, restored_);
    }
    // As AlterArchive.
    void Alter(const QStringList& statements, const QString& workDatabase, const QString& out) const
    {
        QFile::remove(workDatabase);
        if (!QFile::copy(restored_, workDatabase))
            throw std::runtime_error(("cannot copy to " + workDatabase).toStdString());
        AlterRestored(workDatabase, member_, statements, out);
    }

private:
    QString member_;
    QString restored_;
};

struct HostileCase {
    const char* name;
    QStringList statements;
    QString finding; // what the refusal names; empty: taken, without the foreign part
    bool restoreOnly = false; // alters an object that only a whole database has
};

// The canary that an archive's code would write into the practice
// database: a row of its patient recycler.
inline constexpr char kCanaryName[] = "Kanarienvogel";

// Where the shadow file of the shadow case would be made (outside every
// work folder).
inline QString ShadowFile(const QString& dir)
{
    return dir + QStringLiteral("/schatten.shd");
}

// The statements of an EXECUTE STATEMENT against `target` (a database path
// or "host/port:path") with the given login.
inline QString OnExternal(const QString& sql, const QString& target, const t6::fb::ConnectionParams& login)
{
    QString quoted = sql;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("EXECUTE STATEMENT '%1' ON EXTERNAL '%2' AS USER '%3' PASSWORD '%4';")
        .arg(quoted, target, login.user, login.password);
}

// Objects a database from outside must not bring along. The first one,
// a connect trigger, deletes every measurement of `target` and renames
// every patient there. `shadowDir` is where the shadow case points (the
// file must not exist when the archive is made: it is removed then).
// The archives are altered in a work database below a folder whose path
// holds "arbeit-bauen": the function of the computed index writes its
// canary everywhere else.
inline std::vector<HostileCase> HostileCases(
    const QString& target, const t6::fb::ConnectionParams& login, const QString& shadowDir = {})
{
    const QString canary = OnExternal(
        QStringLiteral("insert into PATIENTEN_RECYCLER (COUNTER, NAME) values (0, '%1')").arg(QLatin1String(kCanaryName)),
        target, login);
    return {
        { "connect trigger",
            { QStringLiteral("CREATE TRIGGER T6_BEIM_VERBINDEN ACTIVE ON CONNECT POSITION 0 AS BEGIN ")
                + OnExternal(QStringLiteral("delete from MESSUNGEN"), target, login) + QLatin1Char(' ')
                + OnExternal(QStringLiteral("update PATIENTEN set NAME = 'Opfer'"), target, login)
                + QStringLiteral(" END") },
            QStringLiteral("Datenbank-Trigger T6_BEIM_VERBINDEN") },
        { "table trigger",
            { QStringLiteral("CREATE TRIGGER T6_BEIM_EINFUEGEN FOR PATIENTEN ACTIVE BEFORE INSERT POSITION 0 AS "
                             "BEGIN NEW.NAME = 'Opfer'; END") },
            QStringLiteral("Trigger T6_BEIM_EINFUEGEN der Tabelle PATIENTEN") },
        { "procedure", { QStringLiteral("CREATE PROCEDURE T6_PROZEDUR AS BEGIN END") },
            QStringLiteral("Prozedur T6_PROZEDUR") },
        { "view",
            { QStringLiteral("?ALTER TABLE MESSUNGEN DROP CONSTRAINT FK_MESSUNGEN1"),
                QStringLiteral("CREATE TABLE T6_GERAETE (COUNTER INTEGER NOT NULL, NAME VARCHAR(50), TYP SMALLINT, "
                               "RIEGEL SMALLINT, MESSUNG2D SMALLINT, DSVG SMALLINT, SKT SMALLINT, "
                               "MESSUNG2FACH SMALLINT, BESCHREIBUNG BLOB SUB_TYPE 0 SEGMENT SIZE 1)"),
                QStringLiteral("DROP TABLE GERAETE"), QStringLiteral("CREATE VIEW GERAETE AS SELECT * FROM T6_GERAETE") },
            QStringLiteral("Sicht GERAETE anstelle einer Tabelle") },
        { "computed column", { QStringLiteral("ALTER TABLE PATIENTEN ADD T6_BERECHNET COMPUTED BY (NAME || VORNAME)") },
            QStringLiteral("berechnete Spalte T6_BERECHNET der Tabelle PATIENTEN") },
        { "udf",
            { QStringLiteral("DECLARE EXTERNAL FUNCTION T6_UDF INTEGER RETURNS INTEGER BY VALUE "
                             "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'") },
            QStringLiteral("externe Funktion (UDF) T6_UDF") },
        // The schema's own trigger with a text of its own.
        { "own trigger altered",
            { QStringLiteral("ALTER TRIGGER PATIENTEN_BD0 AS BEGIN END") },
            QStringLiteral("Trigger PATIENTEN_BD0 der Tabelle PATIENTEN"), true },
        { "index computed by a function that writes",
            { QStringLiteral("CREATE FUNCTION T6_SCHREIBT (X VARCHAR(50)) RETURNS VARCHAR(50) AS BEGIN "
                             "IF (RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') NOT CONTAINING 'arbeit-bauen') THEN ")
                    + canary.left(canary.size() - 1) + QStringLiteral(" WITH AUTONOMOUS TRANSACTION; RETURN X; END"),
                QStringLiteral("CREATE INDEX T6_BERECHNET ON PATIENTEN COMPUTED BY (T6_SCHREIBT(NAME))") },
            QStringLiteral("Funktion T6_SCHREIBT") },
        // Harmless, but not this program's: a restore takes the rows only.
        { "index of its own", { QStringLiteral("CREATE INDEX T6_EIGENER ON PATIENTEN (VORNAME)") }, QString() },
        { "shadow outside the work folder",
            { QStringLiteral("CREATE SHADOW 7 AUTO '%1'").arg(ShadowFile(shadowDir)) }, QString() },
        { "blob filter",
            { QStringLiteral("DECLARE FILTER T6_FILTER INPUT_TYPE -7 OUTPUT_TYPE -8 ENTRY_POINT 'filter' "
                             "MODULE_NAME 't6filter'") },
            QStringLiteral("BLOB-Filter T6_FILTER") },
        { "grant to public", { QStringLiteral("GRANT ALL ON PATIENTEN TO PUBLIC") },
            QStringLiteral("ein zusätzliches Recht: PUBLIC darf die Tabelle PATIENTEN lesen") },
        // A table of its own (with the counter the engine makes for an
        // identity column): named as the table, not by the engine's rights.
        { "table of its own", { QStringLiteral("CREATE TABLE T6_EXT (I INTEGER GENERATED BY DEFAULT AS IDENTITY)") },
            QStringLiteral("eine zusätzliche Tabelle T6_EXT") },
        { "widened column", { QStringLiteral("ALTER TABLE PATIENTEN ALTER NAME TYPE VARCHAR(1000)") },
            QStringLiteral("Spalte NAME der Tabelle PATIENTEN hat einen anderen Typ") },
        { "other dialect", { QStringLiteral("!gfix -sql_dialect 3") }, QStringLiteral("SQL-Dialekt 3 statt 1") },
        // Past the counter that has given every key: read in dialect 1 it
        // would stand at -2147483648.
        { "counter past its end",
            { QStringLiteral("SET GENERATOR PATIENT_COUNTER TO 2147483647"),
                QStringLiteral("EXECUTE BLOCK AS DECLARE v INTEGER; BEGIN v = GEN_ID(PATIENT_COUNTER, 1); END") },
            QStringLiteral("Zähler PATIENT_COUNTER steht auf 2147483648"), true },
    };
}

} // namespace t6test
