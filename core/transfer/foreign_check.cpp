/*
 * Judges a database file made elsewhere against a reference created from the program's own schema
 * script. One path lists the parts the schema never makes and refuses the file with a German list:
 * a view or external table in place of a table, computed or retyped columns, extra rights,
 * routines, triggers, BLOB filters and shadow files. Another path compares system-table rows or
 * schema lines as sorted text, with the names the engine numbers replaced by what they stand for,
 * and merges the two sorted lists to find lines only one side holds. A further path readies a
 * restored copy: it sets its NOT NULL flags and activates its indexes as the created schema has
 * them, then checks COUNTER keys and counters and raises counters to the keys.
 */
#include "core/transfer/foreign_check.h"

#include "core/data/keys.h"
#include "core/data/schema.h"
#include "core/transfer/backup_restore.h"
#include "core/transfer/kept_reference.h"
#include "platform/firebird/script.h"
#include "platform/firebird/wide_counter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

namespace t6 {

using fb::DatabaseError;

namespace {

// Source texts compared without regard to line ends and runs of blanks.
QString Normalized(const QVariant& source)
{
    // A NULL source yields an empty text, so a NULL source and an empty or blank one compare
    // equal.
    if (source.isNull())
        return {};
    // Byte arrays are taken as Latin-1, so every byte maps to one character. simplified() then
    // trims and turns each run of whitespace, line ends included, into one blank, so "a\r\n  b"
    // and "a b" match.
    const QString text
        = source.typeId() == QMetaType::QByteArray ? QString::fromLatin1(source.toByteArray()) : source.toString();
    return text.simplified();
}

// Identifies a BLOB (source or compiled form) by the hex SHA-256 of its bytes; empty for NULL.
QString Digest(const QVariant& blob)
{
    if (blob.isNull())
        return {};
    // A value read as text is hashed through its UTF-8 bytes, any other value through
    // toByteArray().
    const QByteArray bytes = blob.typeId() == QMetaType::QString ? blob.toString().toUtf8() : blob.toByteArray();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Names in the system tables come padded with blanks; trimming makes them comparable and usable in
// messages and statements.
QString Name(const QVariant& v)
{
    return v.toString().trimmed();
}

// One row of RDB$TRIGGERS as the comparisons see it.
struct Trigger {
    QString name;
    QString table; // empty for a database trigger
    qint64 type = 0;
    // 0 for triggers the schema defines, 1 for the engine's own; Triggers treats any other value
    // as a constraint's trigger.
    int systemFlag = 0;
    // What must match a trigger of the reference.
    QString key;
};

// Reads every trigger of the database, those of system and user tables and database triggers
// alike. Each key is built from table, type, system flag, inactive flag, engine, entry point and
// whitespace-normalized source.
std::vector<Trigger> Triggers(fb::Database& db)
{
    std::vector<Trigger> out;
    const fb::ResultSet rs = db.query(QStringLiteral(
        "select RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, coalesce(RDB$SYSTEM_FLAG, 0), "
        "coalesce(RDB$TRIGGER_INACTIVE, 0), RDB$ENGINE_NAME, RDB$ENTRYPOINT, RDB$TRIGGER_SOURCE, RDB$TRIGGER_BLR "
        "from RDB$TRIGGERS"));
    for (const QVariantList& r : rs.rows) {
        Trigger t;
        t.name = Name(r.at(0));
        t.table = Name(r.at(1));
        t.type = r.at(2).toLongLong();
        t.systemFlag = r.at(3).toInt();
        // The part that every key shares. A NULL table, engine or entry point becomes an empty
        // field, and a NULL inactive flag becomes 0.
        const QStringList common { t.table, QString::number(t.type), QString::number(t.systemFlag),
            QString::number(r.at(4).toInt()), Name(r.at(5)), Name(r.at(6)), Normalized(r.at(7)) };
        // A trigger that the schema names is known by its name and source
        // (its compiled form is made anew after the check); the engine's
        // own triggers by name and compiled form; those of constraints,
        // whose names are numbered as they were created, by compiled form.
        if (t.systemFlag == 0)
            t.key = QStringLiteral("schema|") + t.name + QLatin1Char('|') + common.join(QLatin1Char('|'));
        else if (t.systemFlag == 1)
            t.key = QStringLiteral("engine|") + t.name + QLatin1Char('|') + common.join(QLatin1Char('|'))
                + QLatin1Char('|') + Digest(r.at(8));
        else
            t.key = QStringLiteral("constraint|") + common.join(QLatin1Char('|')) + QLatin1Char('|') + Digest(r.at(8));
        out.push_back(std::move(t));
    }
    return out;
}

// Routines (procedures, functions, packages) by a key of name and source.
struct Routine {
    QString line; // what the finding says
    // Kind, name, package, engine or module data and normalized source, joined by '|'; two
    // routines are the same only when all of these match.
    QString key;
};

// Collects procedures, functions and packages, each with a German line for the finding and a key.
// A package is keyed by its header and body sources, while its routines also appear on their own
// with their package name.
std::vector<Routine> Routines(fb::Database& db)
{
    std::vector<Routine> out;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$PROCEDURE_NAME, RDB$PACKAGE_NAME, "
                                                         "RDB$ENGINE_NAME, RDB$PROCEDURE_SOURCE from RDB$PROCEDURES"))
                                     .rows) {
        const QString name = Name(r.at(0));
        // A procedure with an engine name is called external in the finding.
        const bool external = !r.at(2).isNull();
        out.push_back({ (external ? QStringLiteral("externe Prozedur %1") : QStringLiteral("Prozedur %1")).arg(name),
            QStringLiteral("procedure|%1|%2|%3|%4").arg(name, Name(r.at(1)), Name(r.at(2)), Normalized(r.at(3))) });
    }
    for (const QVariantList& r :
        db.query(QStringLiteral("select RDB$FUNCTION_NAME, RDB$PACKAGE_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, "
                                "RDB$ENGINE_NAME, RDB$FUNCTION_SOURCE from RDB$FUNCTIONS"))
            .rows) {
        const QString name = Name(r.at(0));
        QString line = QStringLiteral("Funktion %1").arg(name);
        // A module name marks a UDF from a library, and an engine name alone marks an external
        // function; the first test wins when both are set.
        if (!r.at(2).isNull())
            line = QStringLiteral("externe Funktion (UDF) %1 aus %2").arg(name, Name(r.at(2)));
        else if (!r.at(4).isNull())
            line = QStringLiteral("externe Funktion %1").arg(name);
        out.push_back({ line,
            QStringLiteral("function|%1|%2|%3|%4|%5|%6")
                .arg(name, Name(r.at(1)), Name(r.at(2)), Name(r.at(3)), Name(r.at(4)), Normalized(r.at(5))) });
    }
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE, "
                                                         "RDB$PACKAGE_BODY_SOURCE from RDB$PACKAGES"))
                                     .rows) {
        const QString name = Name(r.at(0));
        out.push_back({ QStringLiteral("Paket %1").arg(name),
            QStringLiteral("package|%1|%2|%3").arg(name, Normalized(r.at(1)), Normalized(r.at(2))) });
    }
    return out;
}

// What a column is, as far as the rows read from it depend on it: type,
// sub-type, length in bytes and scale.
std::map<QString, QString> ColumnTypes(fb::Database& db, const QString& table)
{
    std::map<QString, QString> out;
    // Keys are the trimmed column names. A NULL type, sub-type, length or scale reads as 0, so
    // NULL and 0 there match.
    for (const QVariantList& r :
        db.query(QStringLiteral("select f.RDB$FIELD_NAME, d.RDB$FIELD_TYPE, d.RDB$FIELD_SUB_TYPE, d.RDB$FIELD_LENGTH, "
                                "d.RDB$FIELD_SCALE from RDB$RELATION_FIELDS f "
                                "join RDB$FIELDS d on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE where f.RDB$RELATION_NAME = ?"),
              { table })
            .rows)
        out[Name(r.at(0))] = QStringLiteral("%1|%2|%3|%4")
                                 .arg(r.at(1).toInt())
                                 .arg(r.at(2).toInt())
                                 .arg(r.at(3).toInt())
                                 .arg(r.at(4).toInt());
    return out;
}

// Rights granted in the database; those of an object's owner on it count
// as the owner's, whoever that is.
QStringList Privileges(fb::Database& db)
{
    QStringList out;
    // Each right becomes one '|'-joined line of user, privilege, grant option, object, column,
    // user type and object type, so identical rights in two databases give identical lines.
    for (const QVariantList& r : db.query(QStringLiteral(
                                              "select p.RDB$USER, p.RDB$PRIVILEGE, coalesce(p.RDB$GRANT_OPTION, 0), "
                                              "p.RDB$RELATION_NAME, p.RDB$FIELD_NAME, p.RDB$USER_TYPE, "
                                              "p.RDB$OBJECT_TYPE, r.RDB$OWNER_NAME from RDB$USER_PRIVILEGES p "
                                              "left join RDB$RELATIONS r on r.RDB$RELATION_NAME = p.RDB$RELATION_NAME "
                                              "and p.RDB$OBJECT_TYPE = 0"))
                                     .rows) {
        const QString user = Name(r.at(0));
        // User type 8 is compared against the relation's owner. The left join finds an owner only
        // for object type 0, so only rights on tables and views are written as "<owner>". A table
        // owner's rights then match whichever user owns the table in either database.
        const bool owner = r.at(5).toInt() == 8 && !r.at(7).isNull() && user == Name(r.at(7));
        out << QStringList { owner ? QStringLiteral("<owner>") : user, Name(r.at(1)), QString::number(r.at(2).toInt()),
            Name(r.at(3)), Name(r.at(4)), QString::number(r.at(5).toInt()), QString::number(r.at(6).toInt()) }
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Formats findings for a refusal: duplicates go, at most twelve are shown as "- " lines, and the
// rest are counted. For example, 15 distinct findings give 12 lines and "… und 3 weitere".
QString RefusalList(QStringList findings)
{
    findings.removeDuplicates();
    constexpr int kShown = 12;
    QStringList shown = findings.mid(0, kShown);
    if (findings.size() > kShown)
        shown << QStringLiteral("… und %1 weitere").arg(findings.size() - kShown);
    return QStringLiteral("- ") + shown.join(QStringLiteral("\n- "));
}

// The objects a database defines, as "<object type of the rights>|<name>"
// (tables and views 0, procedures 5, exceptions 7, domains 9, roles 13,
// counters 14, functions 15, packages 18): one name may stand for objects
// of several kinds (a domain "RDB$1" and a counter "RDB$1").
QSet<QString> ObjectNames(fb::Database& db)
{
    // Every kind is read from its own system table, the engine's own objects included, so the set
    // holds every name the database defines.
    QSet<QString> out;
    const std::pair<int, const char*> kinds[] = { { 0, "select RDB$RELATION_NAME from RDB$RELATIONS" },
        { 5, "select RDB$PROCEDURE_NAME from RDB$PROCEDURES" }, { 7, "select RDB$EXCEPTION_NAME from RDB$EXCEPTIONS" },
        { 9, "select RDB$FIELD_NAME from RDB$FIELDS" }, { 13, "select RDB$ROLE_NAME from RDB$ROLES" },
        { 14, "select RDB$GENERATOR_NAME from RDB$GENERATORS" }, { 15, "select RDB$FUNCTION_NAME from RDB$FUNCTIONS" },
        { 18, "select RDB$PACKAGE_NAME from RDB$PACKAGES" } };
    for (const auto& [type, sql] : kinds)
        for (const QVariantList& r : db.query(QLatin1String(sql)).rows)
            out.insert(QStringLiteral("%1|%2").arg(type).arg(Name(r.at(0))));
    return out;
}

// A right of the file that the reference lacks, in the user's terms: the
// object it comes with when that object is not the schema's ("eine
// zusätzliche Tabelle T6_EXT"), else who may do what with which object.
// Empty for the rights on the type the engine makes by itself for a
// column: the column's table has a line of its own. `right` holds the fields of
// Privileges.
QString RightLine(fb::Database& file, const QStringList& right, const QSet<QString>& ownObjects)
{
    // The fields come in the order Privileges writes them: user, privilege, grant option, object,
    // column, user type, object type.
    const QString user = right.at(0);
    const QString privilege = right.at(1);
    const QString object = right.at(3);
    const int objectType = right.at(6).toInt();
    // Rights on other kinds of objects (the database itself, a column) are
    // judged by the right alone.
    static const QSet<int> kinds { 0, 5, 7, 9, 13, 14, 15, 18 };
    // A right on an object the reference does not define reports the object, not the right. A
    // foreign table with several rights thus yields one repeated line, which RefusalList folds
    // into one.
    if (kinds.contains(objectType) && !ownObjects.contains(QStringLiteral("%1|%2").arg(objectType).arg(object))) {
        switch (objectType) {
        case 0: {
            // Views and tables share object type 0; a relation with a compiled view text is called
            // a view.
            const bool view = !file.query(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ? "
                                                         "and RDB$VIEW_BLR is not null"),
                                      { object })
                                   .rows.empty();
            return (view ? QStringLiteral("eine zusätzliche Sicht %1") : QStringLiteral("eine zusätzliche Tabelle %1"))
                .arg(object);
        }
        case 5:
            return QStringLiteral("eine zusätzliche Prozedur %1").arg(object);
        case 7:
            return QStringLiteral("eine zusätzliche Ausnahme %1").arg(object);
        case 13:
            return QStringLiteral("eine zusätzliche Rolle %1").arg(object);
        case 14:
            // A counter named RDB$… is reported as an identity column's counter, without its
            // numbered name.
            return object.startsWith(QLatin1String("RDB$"))
                ? QStringLiteral("ein zusätzlicher Zähler einer Identitätsspalte")
                : QStringLiteral("ein zusätzlicher Zähler %1").arg(object);
        case 9:
            // The engine's own names are the types of single columns.
            return object.startsWith(QLatin1String("RDB$")) ? QString()
                                                              : QStringLiteral("ein zusätzlicher Datentyp %1").arg(object);
        case 15:
            return QStringLiteral("eine zusätzliche Funktion %1").arg(object);
        case 18:
            return QStringLiteral("ein zusätzliches Paket %1").arg(object);
        default:
            return object.startsWith(QLatin1String("RDB$")) ? QString()
                                                              : QStringLiteral("ein zusätzliches Objekt %1").arg(object);
        }
    }
    // Single-letter privilege codes mapped to German verbs; a code missing from the map is shown
    // as "nutzen".
    static const std::map<QString, QString> verbs { { "S", "lesen" }, { "I", "ergänzen" }, { "U", "ändern" },
        { "D", "löschen" }, { "R", "als Verweis nutzen" }, { "X", "ausführen" }, { "G", "verwenden" },
        { "M", "als Rolle nutzen" }, { "A", "verändern" }, { "L", "entfernen" }, { "C", "anlegen" },
        { "O", "entfernen" } };
    const auto verb = verbs.find(privilege);
    const QString who = user == QLatin1String("<owner>") ? QStringLiteral("der Eigentümer") : user;
    QString what = object;
    // Only tables, procedures, counters and functions get a noun phrase; other kinds show the bare
    // object name.
    if (objectType == 0)
        what = QStringLiteral("die Tabelle %1").arg(object);
    else if (objectType == 5)
        what = QStringLiteral("die Prozedur %1").arg(object);
    else if (objectType == 14)
        what = QStringLiteral("den Zähler %1").arg(object);
    else if (objectType == 15)
        what = QStringLiteral("die Funktion %1").arg(object);
    return QStringLiteral("ein zusätzliches Recht: %1 darf %2 %3")
        .arg(who, what, verb == verbs.end() ? QStringLiteral("nutzen") : verb->second);
}

// A trigger without a table is a database trigger and is named as such.
QString TriggerLine(const Trigger& t)
{
    if (t.table.isEmpty())
        return QStringLiteral("Datenbank-Trigger %1").arg(t.name);
    return QStringLiteral("Trigger %1 der Tabelle %2").arg(t.name, t.table);
}

} // namespace

// Builds the findings in a fixed order: for each read table its kind and computed columns, then
// the dialect, column types, BLOB filters, shadow files, rights, routines and triggers. Only
// `file` is judged; `reference` is the database created from the schema and serves as the measure.
QStringList ForeignObjects(fb::Database& file, fb::Database& reference, const QStringList& tablesRead)
{
    QStringList findings;
    for (const QString& table : tablesRead) {
        const fb::ResultSet rs
            = file.query(QStringLiteral("select coalesce(RDB$RELATION_TYPE, 0), RDB$VIEW_BLR, RDB$EXTERNAL_FILE "
                                        "from RDB$RELATIONS where RDB$RELATION_NAME = ?"),
                { table });
        // A table the file lacks gives no finding here.
        if (rs.rows.empty())
            continue;
        const QVariantList& r = rs.rows.front();
        const int type = r.at(0).toInt();
        // RDB$RELATION_TYPE 1 is a view and 2 an external table. A compiled view or a file name
        // counts even when the type says otherwise, and only the first matching kind is reported.
        if (!r.at(1).isNull() || type == 1)
            findings << QStringLiteral("Sicht %1 anstelle einer Tabelle").arg(table);
        else if (!r.at(2).isNull() || type == 2)
            findings << QStringLiteral("externe Tabelle %1").arg(table);
        else if (type != 0)
            findings << QStringLiteral("Tabelle %1 ist keine gewöhnliche Tabelle").arg(table);
        // Any column with a computed expression in a read table is a finding, whatever its table.
        for (const QVariantList& c :
            file.query(QStringLiteral("select f.RDB$FIELD_NAME from RDB$RELATION_FIELDS f "
                                      "join RDB$FIELDS d on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
                                      "where f.RDB$RELATION_NAME = ? "
                                      "and (d.RDB$COMPUTED_BLR is not null or d.RDB$COMPUTED_SOURCE is not null)"),
                    { table })
                .rows)
            findings << QStringLiteral("berechnete Spalte %1 der Tabelle %2").arg(Name(c.at(0)), table);
    }

    const int dialect = file.queryValue(QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE")).toInt();
    const int ownDialect = reference.queryValue(QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE")).toInt();
    // Both dialects come from MON$DATABASE of the attached database; a mismatch is reported with
    // both numbers.
    if (dialect != ownDialect)
        findings << QStringLiteral("SQL-Dialekt %1 statt %2").arg(dialect).arg(ownDialect);

    // A column of another type than the schema gives it (a widened text,
    // another number type) would not fit where its rows go.
    for (const QString& table : tablesRead) {
        // Only columns present in both databases are compared; a column that only the file has
        // gives no finding here.
        const std::map<QString, QString> own = ColumnTypes(reference, table);
        for (const auto& [column, type] : ColumnTypes(file, table)) {
            const auto it = own.find(column);
            // For example, a text column 40 bytes long in the reference and 80 in the file gives
            // "…|40|…" against "…|80|…" and one finding.
            if (it != own.end() && it->second != type)
                findings << QStringLiteral("Spalte %1 der Tabelle %2 hat einen anderen Typ als in Tremora 6")
                                .arg(column, table);
        }
    }

    // Every BLOB filter and every shadow file of the file is a finding, whatever the reference
    // holds.
    for (const QVariantList& r : file.query(QStringLiteral("select RDB$FUNCTION_NAME, RDB$MODULE_NAME from RDB$FILTERS")).rows)
        findings << QStringLiteral("BLOB-Filter %1 aus %2").arg(Name(r.at(0)), Name(r.at(1)));
    for (const QVariantList& r : file.query(QStringLiteral("select distinct RDB$FILE_NAME from RDB$FILES "
                                                           "where coalesce(RDB$SHADOW_NUMBER, 0) <> 0"))
                                     .rows)
        findings << QStringLiteral("Schattendatei %1").arg(Name(r.at(0)));

    {
        // Rights are compared as whole lines; each line of the file that the reference lacks is
        // turned into a finding by RightLine.
        const QStringList own = Privileges(reference);
        const QSet<QString> ownSet(own.begin(), own.end());
        const QSet<QString> ownObjects = ObjectNames(reference);
        for (const QString& p : Privileges(file))
            if (!ownSet.contains(p))
                findings << RightLine(file, p.split(QLatin1Char('|')), ownObjects);
        // RightLine returns empty text for rights on the engine's own column types; those are
        // dropped here.
        findings.removeAll(QString());
    }

    // Routines and then triggers are matched by key alone. A changed routine or trigger of the
    // schema therefore shows as foreign, while one that only the reference holds is never
    // reported.
    QSet<QString> known;
    for (const Routine& r : Routines(reference))
        known.insert(r.key);
    for (const Routine& r : Routines(file))
        if (!known.contains(r.key))
            findings << r.line;

    // Cleared so that trigger keys are matched only against the reference's triggers.
    known.clear();
    for (const Trigger& t : Triggers(reference))
        known.insert(t.key);
    for (const Trigger& t : Triggers(file))
        if (!known.contains(t.key))
            findings << TriggerLine(t);
    return findings;
}

namespace {

// A value as text that keeps its type apart (a NULL from an empty text, a
// number from its spelling); BLOBs by digest.
QString ValueText(const QVariant& v)
{
    // NULL gives "\N" and every other value a tag and a colon, so nothing else collides with it.
    // An empty text gives "s:", the text "5" gives "s:5", and an integer 5 gives "<type id>:5".
    if (v.isNull())
        return QStringLiteral("\\N");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("b:") + Digest(v);
    case QMetaType::QString:
        return QStringLiteral("s:") + v.toString();
    case QMetaType::QDateTime:
        // Date-times keep their milliseconds, so values that differ only there still differ.
        return QStringLiteral("t:") + v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return QStringLiteral("h:") + v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to tell any two doubles apart.
        return QStringLiteral("f:") + QString::number(v.toDouble(), 'g', 17);
    default:
        // Other types are tagged with their Qt type id, so equal numbers held in different integer
        // types differ.
        return QStringLiteral("%1:").arg(v.typeId()) + v.toString();
    }
}

// The ordinary system tables (system flag 1, relation type 0), sorted by name, so two databases'
// lists compare directly.
QStringList SystemTables(fb::Database& db)
{
    QStringList names;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                                         "where RDB$SYSTEM_FLAG = 1 and coalesce(RDB$RELATION_TYPE, 0) = 0 "
                                                         "order by RDB$RELATION_NAME"))
                                     .rows)
        names << Name(r.at(0));
    return names;
}

// The columns of a table as the engine defines them.
QStringList ColumnsOf(fb::Database& db, const QString& table)
{
    // Ordered by field position, so column lists and select lists follow the table's own order.
    QStringList names;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS "
                                                         "where RDB$RELATION_NAME = ? order by RDB$FIELD_POSITION"),
                                       { table })
                                     .rows)
        names << Name(r.at(0));
    return names;
}

// Names that the engine numbers as it makes objects, each by what it
// stands for: the NOT NULL constraints (INTEG_n) by their column, the
// security classes (SQL$n, SQL$DEFAULTn) by the objects that name them. The
// engine hands the numbers out in the order it makes the objects: a
// database whose NOT NULLs were set again (as a restore readies a copy)
// numbers them apart from one created from the schema, and two restores of
// one backup number the tables' security classes in whatever order the
// engine's deferred work takes the tables.
struct NumberedNames {
    // Maps a numbered name to the sorted, comma-joined list of what refers to it, as built by
    // NumberedNamesOf.
    std::map<QString, QString> label;
    QString operator()(const QString& column, const QString& name) const
    {
        // Only these columns hold numbered names that are translated; values of any other column,
        // even ones that look numbered, are left to ValueText.
        static const QStringList named { QStringLiteral("RDB$CONSTRAINT_NAME"), QStringLiteral("RDB$SECURITY_CLASS"),
            QStringLiteral("RDB$DEFAULT_CLASS") };
        // For example, INTEG_12, SQL$5 and SQL$DEFAULT7 match with their kind captured; a name
        // chosen by the schema does not.
        static const QRegularExpression numbered(QStringLiteral("^(INTEG_|SQL\\$DEFAULT|SQL\\$)\\d+$"));
        if (!named.contains(column))
            return {};
        const QRegularExpressionMatch m = numbered.match(name);
        if (!m.hasMatch())
            return {};
        // For example, INTEG_12 in RDB$CONSTRAINT_NAME, labelled as the NOT NULL of column C of
        // table T, gives "=NOT NULL T.C". The leading '=' keeps the result apart from ValueText's
        // tagged values.
        const auto it = label.find(name);
        // One that nothing names stands for nothing but its kind.
        return QStringLiteral("=") + (it != label.end() ? it->second : m.captured(1) + QLatin1Char('#'));
    }
};

// Those of `db`; which columns there are to read the reference says.
NumberedNames NumberedNamesOf(fb::Database& db, fb::Database& reference)
{
    // Collects, for each numbered name of `db`, every object that refers to it.
    NumberedNames out;
    std::map<QString, QStringList> users;
    // For a NOT NULL constraint, RDB$CHECK_CONSTRAINTS holds the column name in RDB$TRIGGER_NAME,
    // so each INTEG_n is labelled by its table and column.
    for (const QVariantList& r :
        db.query(QStringLiteral("select c.RDB$CONSTRAINT_NAME, c.RDB$RELATION_NAME, k.RDB$TRIGGER_NAME "
                                "from RDB$RELATION_CONSTRAINTS c join RDB$CHECK_CONSTRAINTS k "
                                "on k.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                                "where c.RDB$CONSTRAINT_TYPE = 'NOT NULL'"))
            .rows)
        users[Name(r.at(0))] << QStringLiteral("NOT NULL %1.%2").arg(Name(r.at(1)), Name(r.at(2)));
    // The system tables whose rows name a security class, by the columns
    // that name the row; those of this engine that have the column.
    static const std::vector<std::pair<QString, QStringList>> owners {
        { QStringLiteral("RDB$DATABASE"), {} },
        { QStringLiteral("RDB$RELATIONS"), { QStringLiteral("RDB$RELATION_NAME") } },
        { QStringLiteral("RDB$RELATION_FIELDS"), { QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("RDB$FIELD_NAME") } },
        { QStringLiteral("RDB$FIELDS"), { QStringLiteral("RDB$FIELD_NAME") } },
        { QStringLiteral("RDB$PROCEDURES"), { QStringLiteral("RDB$PACKAGE_NAME"), QStringLiteral("RDB$PROCEDURE_NAME") } },
        { QStringLiteral("RDB$FUNCTIONS"), { QStringLiteral("RDB$PACKAGE_NAME"), QStringLiteral("RDB$FUNCTION_NAME") } },
        { QStringLiteral("RDB$PACKAGES"), { QStringLiteral("RDB$PACKAGE_NAME") } },
        { QStringLiteral("RDB$GENERATORS"), { QStringLiteral("RDB$GENERATOR_NAME") } },
        { QStringLiteral("RDB$EXCEPTIONS"), { QStringLiteral("RDB$EXCEPTION_NAME") } },
        { QStringLiteral("RDB$CHARACTER_SETS"), { QStringLiteral("RDB$CHARACTER_SET_NAME") } },
        { QStringLiteral("RDB$COLLATIONS"), { QStringLiteral("RDB$COLLATION_NAME") } },
        { QStringLiteral("RDB$ROLES"), { QStringLiteral("RDB$ROLE_NAME") } },
    };
    // The columns are taken from the reference's layout, so both databases are read with the same
    // select.
    for (const auto& [table, keys] : owners) {
        const QStringList columns = ColumnsOf(reference, table);
        for (const QString& classColumn : { QStringLiteral("RDB$SECURITY_CLASS"), QStringLiteral("RDB$DEFAULT_CLASS") }) {
            // A table whose layout lacks the class column or one of the key columns is skipped
            // rather than queried.
            if (!columns.contains(classColumn)
                || !std::all_of(keys.begin(), keys.end(), [&](const QString& k) { return columns.contains(k); }))
                continue;
            QStringList selected { classColumn };
            for (const QString& k : keys)
                selected << QStringLiteral("coalesce(%1, '')").arg(k);
            for (const QVariantList& r :
                db.query(QStringLiteral("select %1 from %2 where %3 is not null")
                             .arg(selected.join(QStringLiteral(", ")), table, classColumn))
                    .rows) {
                QStringList key;
                for (int i = 1; i < r.size(); ++i)
                    key << Name(r.at(i));
                users[Name(r.at(0))] << QStringLiteral("%1 %2 %3").arg(classColumn, table, key.join(QLatin1Char('.')));
            }
        }
    }
    // Sorting the referrers makes each label independent of row order, so a class referred to
    // alike in two databases gets one label.
    for (auto& [name, who] : users) {
        who.sort();
        out.label[name] = who.join(QStringLiteral(", "));
    }
    return out;
}

// The rows of one table as sorted lines, read by the columns named; a name
// the engine numbered is written as what it stands for.
QStringList TableLines(fb::Database& db, const QString& table, const QStringList& columns,
    const NumberedNames& numbered = {})
{
    // Reads all rows of `table` in the given columns; names go into the statement unquoted, and
    // the callers here pass only plain identifiers.
    QStringList lines;
    const fb::ResultSet rs
        = db.query(QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), table));
    for (const QVariantList& r : rs.rows) {
        QStringList cells;
        for (int c = 0; c < r.size(); ++c) {
            // A non-NULL cell is first offered to `numbered`. An empty answer means it is no
            // numbered name of a known column, and the typed ValueText is used instead.
            QString value = r.at(c).isNull() ? QString() : numbered(columns.value(c), Name(r.at(c)));
            if (value.isEmpty())
                value = ValueText(r.at(c));
            // Each cell carries its column name, as in "RDB$RELATION_NAME=s:T", so a difference
            // line shows which column holds which value.
            cells << columns.value(c) + QLatin1Char('=') + value;
        }
        lines << cells.join(QLatin1Char('|'));
    }
    // Sorting makes the lines independent of the order in which the engine returns rows;
    // SortedDifferences needs both lists sorted.
    lines.sort();
    return lines;
}

// Settings of the database itself, compared last through MON$DATABASE.
const QString kSettings = QStringLiteral(
    "MON$SQL_DIALECT, MON$OWNER, MON$READ_ONLY, MON$PAGE_BUFFERS, MON$SWEEP_INTERVAL, MON$RESERVE_SPACE");

// What the engine fills itself as it restores and uses a database, not what
// the backup defines: the numbers it gives relations, fields, indexes and
// counters as it creates them, an index's selectivity (computed from the
// rows whenever the index is built), the record formats of the tables, the
// summary of a table's columns that it writes from the rows of
// RDB$RELATION_FIELDS and RDB$FIELDS (compared there) together with the
// field numbers it gave them, and the next relation number. They may differ
// between two restores of the same archive and run no code; comparing them
// would make the choice between readying a copy in place and rebuilding it
// depend on the engine's timing instead of the archive. An empty column
// list leaves out the whole table.
const std::map<QString, QStringList>& EngineFilled()
{
    // RDB$FORMATS is left out whole (empty list); each other table loses only the columns listed.
    static const std::map<QString, QStringList> filled {
        { QStringLiteral("RDB$FORMATS"), {} },
        { QStringLiteral("RDB$INDICES"), { QStringLiteral("RDB$STATISTICS"), QStringLiteral("RDB$INDEX_ID") } },
        { QStringLiteral("RDB$INDEX_SEGMENTS"), { QStringLiteral("RDB$STATISTICS") } },
        { QStringLiteral("RDB$RELATIONS"),
            { QStringLiteral("RDB$RELATION_ID"), QStringLiteral("RDB$FORMAT"), QStringLiteral("RDB$FIELD_ID"),
                QStringLiteral("RDB$RUNTIME") } },
        { QStringLiteral("RDB$RELATION_FIELDS"), { QStringLiteral("RDB$FIELD_ID") } },
        { QStringLiteral("RDB$GENERATORS"), { QStringLiteral("RDB$GENERATOR_ID") } },
        { QStringLiteral("RDB$DATABASE"), { QStringLiteral("RDB$RELATION_ID") } },
    };
    return filled;
}

} // namespace

namespace {

// The lines of two sorted lists that only one holds ("- " what `theirs`
// lacks, "+ " what it has beyond), each after `prefix`; repeated lines
// count.
QStringList SortedDifferences(const QStringList& theirs, const QStringList& own, const QString& prefix = {})
{
    // Walks both lists once, in step. Each time, the smaller head is a line that only its own list
    // holds at that point.
    QStringList out;
    qsizetype i = 0, j = 0;
    while (i < theirs.size() || j < own.size()) {
        // A line of `theirs` that sorts before the head of `own`, or any line left once `own` is
        // used up, is one that `own` lacks and gets "+ ".
        if (j >= own.size() || (i < theirs.size() && theirs.at(i) < own.at(j)))
            out << prefix + QStringLiteral("+ ") + theirs.at(i++);
        else if (i >= theirs.size() || own.at(j) < theirs.at(i))
            out << prefix + QStringLiteral("- ") + own.at(j++);
        else
            ++i, ++j;
    }
    return out;
}

} // namespace

// Returns difference lines, each after its table's name: "+ " for what `file` holds beyond the
// reference and "- " for what it lacks. Empty means the system tables agree in every compared
// column.
QStringList MetadataDifferences(fb::Database& file, fb::Database& reference)
{
    // Only the reference says which tables and columns are read: a column
    // that a file added to a system table (a computed one, say) is never
    // named and so never evaluated; it shows as a row of
    // RDB$RELATION_FIELDS that the reference lacks.
    const QStringList tables = SystemTables(reference);
    const QStringList theirTables = SystemTables(file);
    // When the sets of system tables differ, the difference of their names is the whole answer and
    // no rows are read.
    if (theirTables != tables)
        return SortedDifferences(theirTables, tables, QStringLiteral("RDB$RELATIONS (Systemtabellen): "));
    // Tables, columns and domains first: a file that differs there is not
    // read further.
    const QStringList structure { QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_FIELDS"),
        QStringLiteral("RDB$FIELDS") };
    // The order is RDB$RELATIONS, RDB$RELATION_FIELDS, RDB$FIELDS, then every other system table
    // by name.
    QStringList order = structure;
    for (const QString& t : tables)
        if (!order.contains(t))
            order << t;
    // Each side labels its numbered names from its own rows, with the columns both read from the
    // reference, so the two labellings are comparable.
    const NumberedNames fileNumbered = NumberedNamesOf(file, reference);
    const NumberedNames referenceNumbered = NumberedNamesOf(reference, reference);
    QStringList differences;
    for (const QString& table : order) {
        // Where the engine keeps a table's pages depends on the rows.
        if (table == QLatin1String("RDB$PAGES") || !fb::IsPlainIdentifier(table))
            continue;
        const auto filled = EngineFilled().find(table);
        if (filled != EngineFilled().end() && filled->second.isEmpty())
            continue;
        const QStringList left = filled != EngineFilled().end() ? filled->second : QStringList();
        // Columns that are not plain identifiers or that the engine fills itself are dropped; a
        // table left with none is skipped. A table that is not a plain identifier is skipped above
        // for the same reason, since names go in unquoted.
        QStringList columns = ColumnsOf(reference, table);
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                          [&](const QString& c) { return !fb::IsPlainIdentifier(c) || left.contains(c); }),
            columns.end());
        if (columns.isEmpty())
            continue;
        // Both sides read the same columns and sort their lines, so each row held by only one side
        // is reported after the table name, as in "RDB$GENERATORS: + RDB$GENERATOR_NAME=s:X|…".
        const QStringList lines = SortedDifferences(TableLines(file, table, columns, fileNumbered),
            TableLines(reference, table, columns, referenceNumbered), table + QStringLiteral(": "));
        if (!lines.isEmpty()) {
            differences << lines;
            // A difference in tables, columns or domains stops the comparison at once and returns
            // only what has been found so far.
            if (structure.contains(table))
                return differences;
        }
    }
    const QStringList settings = kSettings.split(QStringLiteral(", "));
    differences << SortedDifferences(TableLines(file, QStringLiteral("MON$DATABASE"), settings),
        TableLines(reference, QStringLiteral("MON$DATABASE"), settings), QStringLiteral("MON$DATABASE: "));
    return differences;
}

void DropDatabaseIfExists(const fb::ConnectionParams& database)
{
    // Database triggers stay off, so attaching runs none of the file's own code.
    fb::ConnectionParams p = database;
    p.noDatabaseTriggers = true;
    fb::Database db;
    try {
        db.connect(p);
    } catch (const DatabaseError& e) {
        // A broken connection is passed on; any other failure to attach is taken to mean there is
        // nothing to drop.
        if (e.kind() == DatabaseError::Kind::ConnectionLost)
            throw;
        return;
    }
    // Dropping needs an attachment, so an existing database is attached first and then dropped.
    db.dropDatabase();
}

void RequireOnlyOwnObjects(fb::Database& file, const fb::ConnectionParams& referenceAt, const QString& schemaScript,
    const QStringList& tablesRead, const QString& what, const QString& outcome, const QString& keptFolder)
{
    QStringList findings;
    // Any database already at the reference's place is dropped first, so the creation in the
    // callback does not meet an existing file.
    DropDatabaseIfExists(referenceAt);
    {
        fb::Database reference;
        try {
            // The callback builds the reference from the schema script, commits it and leaves it
            // disconnected, so the connect below attaches afresh.
            KeptReferences(keptFolder).Place(referenceAt, QStringLiteral("created"), schemaScript, [&] {
                reference.create(referenceAt);
                fb::RunScript(reference, schemaScript);
                reference.commit();
                reference.disconnect();
            });
            reference.connect(referenceAt);
            // The reference is dropped as soon as the findings are known, before any refusal is
            // thrown.
            findings = ForeignObjects(file, reference, tablesRead);
            reference.dropDatabase();
        } catch (...) {
            try {
                if (reference.isConnected())
                    reference.dropDatabase();
                else
                    DropDatabaseIfExists(referenceAt);
            } catch (const DatabaseError&) {
            }
            throw;
        }
    }
    // The refusal comes only after the reference's block has closed.
    RefuseFindings(findings, what, outcome);
}

void RefuseFindings(QStringList findings, const QString& what, const QString& outcome)
{
    // With no findings, the file is accepted and nothing is thrown.
    if (findings.isEmpty())
        return;
    // The message is `what`, a German explanation, the list of findings and `outcome`, with blank
    // lines between the parts.
    throw RunError(what
        + QStringLiteral("\nDie Datei enthält Bestandteile, die Tremora 6 selbst nicht anlegt (Programmcode, Rechte, "
                         "abweichende Spalten oder Zähler); sie wird deshalb nicht verwendet:\n")
        + RefusalList(findings) + QStringLiteral("\n\n") + outcome);
}

namespace {

// A name that the engine numbers itself, by what it stands for.
QString Unnumbered(const QVariant& v)
{
    // For example, "RDB$PRIMARY3" becomes "RDB$PRIMARY#" and "INTEG_12" becomes "INTEG_#", while a
    // name chosen by the schema stays as it is.
    static const QRegularExpression numbered(QStringLiteral("^(INTEG_|RDB\\$PRIMARY|RDB\\$FOREIGN|RDB\\$|CHECK_)\\d+$"));
    QString name = Name(v);
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch())
        name = m.captured(1) + QLatin1Char('#');
    return name;
}

QString Line(const QVariantList& r, int from = 0)
{
    // NULL is written "<null>", apart from an empty text; other values are normalized, so blanks
    // and line ends do not count.
    QStringList cells;
    for (int i = from; i < r.size(); ++i)
        cells << (r.at(i).isNull() ? QStringLiteral("<null>") : Normalized(r.at(i)));
    return cells.join(QLatin1Char('|'));
}

QStringList Lines(fb::Database& db, const QString& kind, const QString& sql)
{
    QStringList out;
    // Every row of `sql` becomes one line led by `kind`.
    for (const QVariantList& r : db.query(sql).rows)
        out << kind + QLatin1Char('|') + Line(r);
    return out;
}

// The schema of a database as lines; what the match leaves open is
// written as "?".
QStringList SchemaLines(fb::Database& db, SchemaMatch match)
{
    // Before activation the copy's NOT NULL flags and index states are not yet the schema's. They
    // are written as "?" on both sides and so never differ.
    const bool open = match == SchemaMatch::BeforeActivation;
    // %1 takes a table alias ("t.") or nothing, so one template limits each query to objects not
    // flagged as the system's.
    const QString user = QStringLiteral("coalesce(%1RDB$SYSTEM_FLAG, 0) = 0");
    QStringList out;
    out << Lines(db, QStringLiteral("database"),
        QStringLiteral("select MON$SQL_DIALECT, (select RDB$CHARACTER_SET_NAME from RDB$DATABASE) from MON$DATABASE"));
    out << Lines(db, QStringLiteral("table"),
        QStringLiteral("select RDB$RELATION_NAME, coalesce(RDB$RELATION_TYPE, 0), iif(RDB$VIEW_BLR is null, 0, 1), "
                       "RDB$EXTERNAL_FILE from RDB$RELATIONS where ")
            + user.arg(QString()));
    for (const QVariantList& r :
        db.query(QStringLiteral(
                     "select f.RDB$RELATION_NAME, f.RDB$FIELD_NAME, f.RDB$FIELD_POSITION, d.RDB$FIELD_TYPE, "
                     "coalesce(d.RDB$FIELD_SUB_TYPE, 0), d.RDB$FIELD_LENGTH, coalesce(d.RDB$FIELD_SCALE, 0), "
                     "coalesce(d.RDB$FIELD_PRECISION, 0), coalesce(d.RDB$CHARACTER_LENGTH, 0), "
                     "coalesce(f.RDB$COLLATION_ID, d.RDB$COLLATION_ID, 0), coalesce(d.RDB$CHARACTER_SET_ID, 0), "
                     "coalesce(d.RDB$SEGMENT_LENGTH, 0), coalesce(d.RDB$DIMENSIONS, 0), f.RDB$DEFAULT_SOURCE, "
                     "d.RDB$DEFAULT_SOURCE, iif(f.RDB$DEFAULT_VALUE is null and d.RDB$DEFAULT_VALUE is null, 0, 1), "
                     "d.RDB$COMPUTED_SOURCE, iif(d.RDB$COMPUTED_BLR is null, 0, 1), d.RDB$VALIDATION_SOURCE, "
                     "iif(d.RDB$VALIDATION_BLR is null, 0, 1), f.RDB$FIELD_SOURCE, "
                     "coalesce(f.RDB$NULL_FLAG, d.RDB$NULL_FLAG, 0) "
                     "from RDB$RELATION_FIELDS f join RDB$FIELDS d on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
                     "join RDB$RELATIONS t on t.RDB$RELATION_NAME = f.RDB$RELATION_NAME where ")
            + user.arg(QStringLiteral("t.")))
            .rows) {
        // The last two fields are the column's domain and its NOT NULL flag. The domain name is
        // unnumbered, since the engine names a column's own domain RDB$n.
        QVariantList cells = r.mid(0, r.size() - 2);
        cells << Unnumbered(r.at(r.size() - 2));
        const QString notNull = open ? QStringLiteral("?") : QString::number(r.last().toInt());
        out << QStringLiteral("column|") + Line(cells) + QStringLiteral("|not null ") + notNull;
    }
    // Domains of their own name (the engine's are named RDB$n).
    out << Lines(db, QStringLiteral("domain"),
        QStringLiteral("select RDB$FIELD_NAME from RDB$FIELDS where ") + user.arg(QString())
            + QStringLiteral(" and RDB$FIELD_NAME not starting with 'RDB$'"));

    // The columns of each index in position order, so each index line ends with its columns as one
    // comma list.
    std::map<QString, QStringList> segments;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$INDEX_NAME, RDB$FIELD_NAME from RDB$INDEX_SEGMENTS "
                                                         "order by RDB$INDEX_NAME, RDB$FIELD_POSITION"))
                                     .rows)
        segments[Name(r.at(0))] << Name(r.at(1));
    for (const QVariantList& r :
        db.query(QStringLiteral("select RDB$INDEX_NAME, RDB$RELATION_NAME, coalesce(RDB$UNIQUE_FLAG, 0), "
                                "coalesce(RDB$INDEX_TYPE, 0), RDB$FOREIGN_KEY, RDB$EXPRESSION_SOURCE, "
                                "iif(RDB$EXPRESSION_BLR is null, 0, 1), coalesce(RDB$INDEX_INACTIVE, 0) "
                                "from RDB$INDICES where ")
            + user.arg(QString()))
            .rows) {
        // RDB$INDEX_INACTIVE, left open as "?" before activation.
        const QString state = open ? QStringLiteral("?") : QString::number(r.at(7).toInt());
        // Index and foreign-key names pass through Unnumbered, so RDB$PRIMARY3 in one database
        // matches RDB$PRIMARY7 in the other when table, flags and columns agree.
        out << QStringLiteral("index|%1|%2|%3|%4|%5|%6|%7|inactive %8")
                   .arg(Unnumbered(r.at(0)), Name(r.at(1)), QString::number(r.at(2).toInt()),
                       QString::number(r.at(3).toInt()), Unnumbered(r.at(4)), Normalized(r.at(5)),
                       QString::number(r.at(6).toInt()), state)
                + QLatin1Char('|') + segments[Name(r.at(0))].join(QLatin1Char(','));
    }
    // The left join keeps constraints that have no check row; for a NOT NULL constraint the check
    // row supplies the column.
    for (const QVariantList& r :
        db.query(QStringLiteral("select c.RDB$CONSTRAINT_NAME, c.RDB$CONSTRAINT_TYPE, c.RDB$RELATION_NAME, "
                                "c.RDB$INDEX_NAME, k.RDB$TRIGGER_NAME, c.RDB$DEFERRABLE, c.RDB$INITIALLY_DEFERRED "
                                "from RDB$RELATION_CONSTRAINTS c "
                                "left join RDB$CHECK_CONSTRAINTS k on k.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                                "join RDB$RELATIONS t on t.RDB$RELATION_NAME = c.RDB$RELATION_NAME where ")
            + user.arg(QStringLiteral("t.")))
            .rows)
        out << QStringLiteral("constraint|%1|%2|%3|%4|%5|%6|%7")
                   .arg(Unnumbered(r.at(0)), Name(r.at(1)), Name(r.at(2)), Unnumbered(r.at(3)), Unnumbered(r.at(4)),
                       Name(r.at(5)), Name(r.at(6)));
    // Reference rules are read from every row of RDB$REF_CONSTRAINTS, with both constraint names
    // unnumbered.
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$CONSTRAINT_NAME, RDB$CONST_NAME_UQ, "
                                                         "RDB$MATCH_OPTION, RDB$UPDATE_RULE, RDB$DELETE_RULE "
                                                         "from RDB$REF_CONSTRAINTS"))
                                     .rows)
        out << QStringLiteral("reference|%1|%2|%3|%4|%5")
                   .arg(Unnumbered(r.at(0)), Unnumbered(r.at(1)), Name(r.at(2)), Name(r.at(3)), Name(r.at(4)));
    // Only database triggers and triggers of relations not flagged as system are read.
    for (const QVariantList& r :
        db.query(QStringLiteral("select RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                                "coalesce(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_SOURCE, "
                                "coalesce(RDB$SYSTEM_FLAG, 0), RDB$ENGINE_NAME, RDB$ENTRYPOINT, RDB$TRIGGER_BLR "
                                "from RDB$TRIGGERS where RDB$RELATION_NAME is null or RDB$RELATION_NAME in "
                                "(select RDB$RELATION_NAME from RDB$RELATIONS where ")
            + user.arg(QString()) + QStringLiteral(")"))
            .rows) {
        // The schema's own triggers by name and source; those the engine
        // makes for a constraint by their compiled form.
        const bool own = r.at(6).toInt() == 0;
        // Trigger sequence and inactive flag are part of the line, so a reordered or switched-off
        // trigger is a difference.
        out << QStringLiteral("trigger|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(Unnumbered(r.at(0)), Name(r.at(1)), QString::number(r.at(2).toLongLong()),
                       QString::number(r.at(3).toInt()), QString::number(r.at(4).toInt()),
                       own ? Normalized(r.at(5)) : Digest(r.at(9)), QString::number(r.at(6).toInt()), Name(r.at(7)),
                       Name(r.at(8)));
    }
    // Counters, exceptions, roles and collations are compared by name, and exceptions also by
    // message, for those not flagged as system.
    out << Lines(db, QStringLiteral("generator"),
        QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where ") + user.arg(QString()));
    out << Lines(db, QStringLiteral("exception"),
        QStringLiteral("select RDB$EXCEPTION_NAME, RDB$MESSAGE from RDB$EXCEPTIONS where ") + user.arg(QString()));
    out << Lines(db, QStringLiteral("role"),
        QStringLiteral("select RDB$ROLE_NAME from RDB$ROLES where ") + user.arg(QString()));
    out << Lines(db, QStringLiteral("collation"),
        QStringLiteral("select RDB$COLLATION_NAME from RDB$COLLATIONS where ") + user.arg(QString()));
    // Filters and files are listed without any restriction, so one present in either database is a
    // difference.
    out << Lines(db, QStringLiteral("filter"), QStringLiteral("select RDB$FUNCTION_NAME, RDB$MODULE_NAME from RDB$FILTERS"));
    out << Lines(db, QStringLiteral("file"), QStringLiteral("select RDB$FILE_NAME, RDB$SHADOW_NUMBER from RDB$FILES"));
    // Routines and rights enter as the same keys and lines that ForeignObjects compares.
    for (const Routine& r : Routines(db))
        if (!r.line.isEmpty())
            out << QStringLiteral("routine|") + r.key;
    for (const QString& p : Privileges(db))
        out << QStringLiteral("right|") + p;
    // Sorted, so SchemaDifferences can merge the two lists.
    out.sort();
    return out;
}

} // namespace

QStringList SchemaDifferences(fb::Database& file, fb::Database& created, SchemaMatch match)
{
    // Both sorted: a merge finds what either lacks, repeated lines included.
    return SortedDifferences(SchemaLines(file, match), SchemaLines(created, match));
}

namespace {

// The refusal for data: it always throws, with `what`, the German reason, the list of findings and
// `outcome`.
[[noreturn]] void RefuseKeys(const QStringList& findings, const QString& what, const QString& outcome)
{
    throw RunError(what
        + QStringLiteral("\nDie Datei enthält Daten, die Tremora 6 selbst nie so schreibt (fehlende, doppelte oder "
                         "ungültige Schlüssel oder Zähler); sie wird deshalb nicht verwendet:\n")
        + RefusalList(findings) + QStringLiteral("\n\n") + outcome);
}

} // namespace

// Readies a copy restored with inactive indexes so that it enforces what `created` enforces: the
// NOT NULL flags first, then the remaining indexes. Each statement is committed on its own, and
// the first that fails refuses the copy with a reason that names the table.
void ActivateLikeCreated(fb::Database& copy, fb::Database& created, const QString& what, const QString& outcome)
{
    // DDL is committed statement by statement below, so a transaction the caller left open is
    // committed first.
    if (copy.inTransaction())
        copy.commit();
    // Throws a RunError with `what`, the reason, `outcome` and the engine's text; it never returns
    // normally.
    auto refuse = [&](const QString& reason, const DatabaseError& e) {
        throw RunError(what + QLatin1Char('\n') + reason + QStringLiteral(" Sie wird deshalb nicht verwendet.\n\n")
            + outcome + QStringLiteral("\n\n") + e.text());
    };
    // Each change is committed at once, so the next statement sees it; after a failure, the
    // changes made before it stay committed.
    auto ddl = [&](const QString& statement) {
        copy.execute(statement);
        copy.commit();
    };

    // The NOT NULLs of the schema. The restore kept the constraints that
    // record them but not the flags that the engine checks: each such
    // constraint goes and the flag is set anew, which checks every row. A
    // primary key over the column goes first and is made again after, which
    // builds its index and checks its keys.
    const fb::ResultSet notNull = created.query(QStringLiteral(
        "select f.RDB$RELATION_NAME, f.RDB$FIELD_NAME from RDB$RELATION_FIELDS f "
        "join RDB$RELATIONS t on t.RDB$RELATION_NAME = f.RDB$RELATION_NAME "
        "join RDB$FIELDS d on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
        "where coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and coalesce(f.RDB$NULL_FLAG, d.RDB$NULL_FLAG, 0) = 1 "
        "order by 1, 2"));
    // The NOT NULL columns of user tables in `created`, ordered by table and column. For example,
    // for T.COUNTER under the primary key PK_T: drop PK_T, drop the NOT NULL constraints on
    // COUNTER, set COUNTER NOT NULL, then add PK_T (COUNTER) again.
    for (const QVariantList& r : notNull.rows) {
        const QString table = Name(r.at(0));
        const QString column = Name(r.at(1));
        // Names go into DDL unquoted, so any name that is not a plain identifier is skipped.
        if (!fb::IsPlainIdentifier(table) || !fb::IsPlainIdentifier(column))
            continue;
        // A column that the copy already flags NOT NULL needs nothing.
        if (copy.queryValue(QStringLiteral("select coalesce(f.RDB$NULL_FLAG, d.RDB$NULL_FLAG, 0) "
                                           "from RDB$RELATION_FIELDS f join RDB$FIELDS d "
                                           "on d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
                                           "where f.RDB$RELATION_NAME = ? and f.RDB$FIELD_NAME = ?"),
                {table, column})
                .toInt()
            == 1)
            continue;
        // The primary key over the column, as the schema makes it.
        QString key;
        QStringList keyColumns;
        // The primary key of `created` on this table, its columns in position order. When it does
        // not cover the column, or a name is not plain, `key` is cleared, and no key is dropped or
        // remade.
        const fb::ResultSet pk = created.query(
            QStringLiteral("select c.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
                           "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                           "where c.RDB$RELATION_NAME = ? and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                           "order by s.RDB$FIELD_POSITION"),
            { table });
        for (const QVariantList& k : pk.rows) {
            key = Name(k.at(0));
            keyColumns << Name(k.at(1));
        }
        if (!keyColumns.contains(column) || !fb::IsPlainIdentifier(key)
            || !std::all_of(keyColumns.begin(), keyColumns.end(), fb::IsPlainIdentifier))
            key.clear();
        try {
            // The key is dropped only when the copy has a constraint of that name.
            if (!key.isEmpty() && copy.queryValue(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS "
                                                                 "where RDB$CONSTRAINT_NAME = ?"),
                                      { key })
                                          .toInt()
                    > 0)
                ddl(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, key));
            // The copy's NOT NULL constraints on this column, found by table and column through
            // RDB$CHECK_CONSTRAINTS, are dropped one at a time.
            for (const QVariantList& c :
                copy.query(QStringLiteral("select c.RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS c "
                                          "join RDB$CHECK_CONSTRAINTS k on k.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                                          "where c.RDB$RELATION_NAME = ? and c.RDB$CONSTRAINT_TYPE = 'NOT NULL' "
                                          "and k.RDB$TRIGGER_NAME = ?"),
                        { table, column })
                    .rows)
                if (fb::IsPlainIdentifier(Name(c.at(0))))
                    ddl(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, Name(c.at(0))));
        } catch (const DatabaseError& e) {
            refuse(QStringLiteral("Die Tabelle %1 der Sicherung kann nicht vorbereitet werden.").arg(table), e);
        }
        try {
            // Setting the flag checks every existing row; a NULL in the column fails here and
            // refuses the copy.
            ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL").arg(table, column));
        } catch (const DatabaseError& e) {
            refuse(QStringLiteral("In der Tabelle %1 fehlen Werte der Spalte %2, die Tremora 6 immer füllt.")
                       .arg(table, column),
                e);
        }
        // The key is remade under its schema name and columns; building its index fails on
        // duplicate keys.
        if (!key.isEmpty()) {
            try {
                ddl(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                        .arg(table, key, keyColumns.join(QStringLiteral(", "))));
            } catch (const DatabaseError& e) {
                refuse(QStringLiteral("In der Tabelle %1 tragen mehrere Zeilen denselben Schlüssel %2.")
                           .arg(table, keyColumns.join(QStringLiteral(", "))),
                    e);
            }
        }
    }

    // The other indexes of the schema, restored inactive.
    const fb::ResultSet indexes = created.query(
        QStringLiteral("select RDB$INDEX_NAME, RDB$RELATION_NAME from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                       "and coalesce(RDB$INDEX_INACTIVE, 0) = 0 order by RDB$FOREIGN_KEY nulls first, RDB$INDEX_NAME"));
    // Indexes active in `created`, those without a foreign key first, then by name.
    for (const QVariantList& r : indexes.rows) {
        QString name = Name(r.at(0));
        const QString table = Name(r.at(1));
        // A unique constraint's index has a name the engine numbered: the
        // copy's index of the same table and columns stands for it.
        if (Unnumbered(name) != name) {
            // The schema index's columns as a comma list, such as "A,B"; the aggregate always
            // yields one row.
            const QString columns = created
                                        .query(QStringLiteral("select list(trim(RDB$FIELD_NAME)) from "
                                                              "(select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS "
                                                              "where RDB$INDEX_NAME = ? order by RDB$FIELD_POSITION)"),
                                            { name })
                                        .rows.front()
                                        .at(0)
                                        .toString();
            // The copy's inactive indexes on the same table are searched for a numbered one with
            // the same column list. If none matches, `name` stays empty; if several match, the
            // last one read is taken.
            name.clear();
            for (const QVariantList& c :
                copy.query(QStringLiteral("select i.RDB$INDEX_NAME, (select list(trim(RDB$FIELD_NAME)) from "
                                          "(select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = "
                                          "i.RDB$INDEX_NAME order by s.RDB$FIELD_POSITION)) from RDB$INDICES i "
                                          "where i.RDB$RELATION_NAME = ? and coalesce(i.RDB$INDEX_INACTIVE, 0) <> 0"),
                        { table })
                    .rows)
                if (c.at(1).toString() == columns && Unnumbered(c.at(0)) != Name(c.at(0)))
                    name = Name(c.at(0));
        }
        // Skipped when there is no name, when the name cannot go into DDL unquoted, or when the
        // copy's index is already active.
        if (name.isEmpty() || !fb::IsPlainIdentifier(name)
            || copy.queryValue(QStringLiteral("select coalesce(RDB$INDEX_INACTIVE, 0) from RDB$INDICES "
                                              "where RDB$INDEX_NAME = ?"),
                   { name })
                    .toInt()
                == 0)
            continue;
        try {
            // Activating builds the index. A unique index fails on duplicate values, and the
            // refusal names the index, or says "eindeutiger Name" for a numbered one.
            ddl(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
        } catch (const DatabaseError& e) {
            refuse(QStringLiteral("In der Tabelle %1 tragen mehrere Zeilen denselben Wert, den Tremora 6 nur einmal "
                                  "vergibt (Index %2).")
                       .arg(table, Unnumbered(name) == name ? name : QStringLiteral("eindeutiger Name")),
                e);
        }
    }
}

// Checks each table that has a COUNTER column for rows without a key, keys outside 0 to
// kLargestKey, and keys held by several rows. Tables that are absent, lack COUNTER or have no
// plain name are passed over.
QStringList KeyFindings(fb::Database& db, const QStringList& tables)
{
    QStringList findings;
    for (const QString& table : tables) {
        if (!fb::IsPlainIdentifier(table) || !db.hasTable(table) || !db.hasColumn(table, QStringLiteral("COUNTER")))
            continue;
        // count(*) - count(COUNTER) is the number of NULL keys. On an empty table, or one with
        // only NULL keys, min and max are NULL and the range test is skipped.
        const QVariantList r = db.query(QStringLiteral("select count(*) - count(COUNTER), min(COUNTER), max(COUNTER) "
                                                       "from %1")
                                            .arg(table))
                                   .rows.front();
        const qint64 missing = r.at(0).toLongLong();
        if (missing > 0)
            findings << QStringLiteral("Tabelle %1: %2 Zeile(n) ohne Schlüssel (COUNTER leer)").arg(table).arg(missing);
        // For example, keys from -1 to 9 give one finding that names -1 and 9.
        if (!r.at(1).isNull() && (r.at(1).toLongLong() < 0 || r.at(2).toLongLong() > kLargestKey))
            findings << QStringLiteral("Tabelle %1: Schlüssel (COUNTER) außerhalb von 0 bis %2 (kleinster %3, größter %4)")
                            .arg(table)
                            .arg(kLargestKey)
                            .arg(r.at(1).toLongLong())
                            .arg(r.at(2).toLongLong());
        // At most the three smallest doubled keys are named; with doubles 5, 7, 9 and 11 the
        // finding lists 5, 7, 9.
        const fb::ResultSet doubled = db.query(
            QStringLiteral("select first 3 COUNTER from %1 where COUNTER is not null group by COUNTER "
                           "having count(*) > 1 order by COUNTER")
                .arg(table));
        if (!doubled.rows.empty()) {
            QStringList keys;
            for (const QVariantList& d : doubled.rows)
                keys << QString::number(d.at(0).toLongLong());
            findings << QStringLiteral("Tabelle %1: derselbe Schlüssel (COUNTER) steht in mehreren Zeilen (%2)")
                            .arg(table, keys.join(QStringLiteral(", ")));
        }
    }
    return findings;
}

// Checks each of the program's counters that the database has, reading its value through `at`. A
// value below 0 or above kLargestCounter is a finding.
QStringList CounterFindings(const fb::ConnectionParams& at, fb::Database& db)
{
    QStringList findings;
    for (const CounterDef& c : OwnCounters()) {
        if (!db.hasGenerator(c.generator))
            continue;
        // A counter one past the last key is one whose every key was
        // given; the program refuses new rows then.
        const qint64 value = fb::WideGeneratorValue(at, c.generator);
        if (value < 0 || value > kLargestCounter)
            findings << QStringLiteral("Zähler %1 steht auf %2 (erlaubt sind 0 bis %3)")
                            .arg(c.generator)
                            .arg(value)
                            .arg(kLargestCounter);
    }
    return findings;
}

// Collects the key findings and, when `at` is given, the counter findings, then refuses the file
// if there are any; with `at` null the counters are not read.
void RequireSoundKeys(fb::Database& db, const QStringList& tables, const QString& what, const QString& outcome,
    const fb::ConnectionParams* at)
{
    QStringList findings = KeyFindings(db, tables);
    if (at)
        findings << CounterFindings(*at, db);
    if (!findings.isEmpty())
        RefuseKeys(findings, what, outcome);
}

// Raises each of the program's counters that exists to the highest key or reference at or below
// kLargestKey, then commits; a counter is never lowered.
void RaiseCountersToKeys(fb::Database& db)
{
    for (const CounterDef& c : OwnCounters()) {
        if (!db.hasGenerator(c.generator))
            continue;
        // Stays -1 when no row holds a usable value, which leaves any counter at 0 or above
        // untouched.
        qint64 highest = -1;
        auto raise = [&](const QString& table, const QStringList& columns) {
            // Columns the table lacks, or that cannot go into the statement unquoted, are left
            // out; a table left with none is not read.
            QStringList present;
            for (const QString& column : columns)
                if (fb::IsPlainIdentifier(column) && db.hasColumn(table, column))
                    present << column;
            if (present.isEmpty())
                return;
            // A reference past the last key names no row the program can
            // make: it leaves the counter alone.
            QStringList highestOf;
            // One aggregate per column, all in a single row; each yields the column's largest
            // value not above kLargestKey, or NULL when there is none.
            for (const QString& column : present)
                highestOf << QStringLiteral("max(iif(%1 <= %2, %1, null))").arg(column).arg(kLargestKey);
            const fb::ResultSet rs
                = db.query(QStringLiteral("select %1 from %2").arg(highestOf.join(QStringLiteral(", ")), table));
            for (const QVariant& v : rs.rows.front())
                if (!v.isNull())
                    highest = std::max(highest, v.toLongLong());
        };
        // References have the form "TABLE.COLUMN" and are split at the first dot. A table named
        // both in references and in tables is read once with all its columns.
        std::map<QString, QStringList> referring;
        for (const QString& reference : c.references)
            referring[reference.section(QLatin1Char('.'), 0, 0)] << reference.section(QLatin1Char('.'), 1);
        for (const QString& table : c.tables)
            referring[table] << QStringLiteral("COUNTER");
        for (const auto& [table, columns] : referring)
            if (fb::IsPlainIdentifier(table) && db.hasTable(table))
                raise(table, columns);
        // For example, with the counter at 10 and 57 as the largest usable value, the counter is
        // set to 57; at 80 it stays.
        if (highest > db.generatorValue(c.generator))
            db.setGenerator(c.generator, highest);
    }
    // One commit after all counters have been raised.
    db.commit();
}

} // namespace t6
