#include "core/transfer/foreign_check.h"

#include "core/transfer/backup_restore.h"
#include "platform/firebird/script.h"

#include <QCryptographicHash>
#include <QDateTime>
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
    if (source.isNull())
        return {};
    const QString text
        = source.typeId() == QMetaType::QByteArray ? QString::fromLatin1(source.toByteArray()) : source.toString();
    return text.simplified();
}

QString Digest(const QVariant& blob)
{
    if (blob.isNull())
        return {};
    const QByteArray bytes = blob.typeId() == QMetaType::QString ? blob.toString().toUtf8() : blob.toByteArray();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString Name(const QVariant& v)
{
    return v.toString().trimmed();
}

struct Trigger {
    QString name;
    QString table; // empty for a database trigger
    qint64 type = 0;
    int systemFlag = 0;
    // What must match a trigger of the reference.
    QString key;
};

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
    QString key;
};

std::vector<Routine> Routines(fb::Database& db)
{
    std::vector<Routine> out;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$PROCEDURE_NAME, RDB$PACKAGE_NAME, "
                                                         "RDB$ENGINE_NAME, RDB$PROCEDURE_SOURCE from RDB$PROCEDURES"))
                                     .rows) {
        const QString name = Name(r.at(0));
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
    for (const QVariantList& r : db.query(QStringLiteral(
                                              "select p.RDB$USER, p.RDB$PRIVILEGE, coalesce(p.RDB$GRANT_OPTION, 0), "
                                              "p.RDB$RELATION_NAME, p.RDB$FIELD_NAME, p.RDB$USER_TYPE, "
                                              "p.RDB$OBJECT_TYPE, r.RDB$OWNER_NAME from RDB$USER_PRIVILEGES p "
                                              "left join RDB$RELATIONS r on r.RDB$RELATION_NAME = p.RDB$RELATION_NAME "
                                              "and p.RDB$OBJECT_TYPE = 0"))
                                     .rows) {
        const QString user = Name(r.at(0));
        const bool owner = r.at(5).toInt() == 8 && !r.at(7).isNull() && user == Name(r.at(7));
        out << QStringList { owner ? QStringLiteral("<owner>") : user, Name(r.at(1)), QString::number(r.at(2).toInt()),
            Name(r.at(3)), Name(r.at(4)), QString::number(r.at(5).toInt()), QString::number(r.at(6).toInt()) }
                   .join(QLatin1Char('|'));
    }
    return out;
}

// The objects a database defines, as "<object type of the rights>|<name>"
// (tables and views 0, procedures 5, exceptions 7, domains 9, roles 13,
// counters 14, functions 15, packages 18): one name may stand for objects
// of several kinds (a domain "RDB$1" and a counter "RDB$1").
QSet<QString> ObjectNames(fb::Database& db)
{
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
    const QString user = right.at(0);
    const QString privilege = right.at(1);
    const QString object = right.at(3);
    const int objectType = right.at(6).toInt();
    // Rights on other kinds of objects (the database itself, a column) are
    // judged by the right alone.
    static const QSet<int> kinds { 0, 5, 7, 9, 13, 14, 15, 18 };
    if (kinds.contains(objectType) && !ownObjects.contains(QStringLiteral("%1|%2").arg(objectType).arg(object))) {
        switch (objectType) {
        case 0: {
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
    static const std::map<QString, QString> verbs { { "S", "lesen" }, { "I", "ergänzen" }, { "U", "ändern" },
        { "D", "löschen" }, { "R", "als Verweis nutzen" }, { "X", "ausführen" }, { "G", "verwenden" },
        { "M", "als Rolle nutzen" }, { "A", "verändern" }, { "L", "entfernen" }, { "C", "anlegen" },
        { "O", "entfernen" } };
    const auto verb = verbs.find(privilege);
    const QString who = user == QLatin1String("<owner>") ? QStringLiteral("der Eigentümer") : user;
    QString what = object;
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

QString TriggerLine(const Trigger& t)
{
    if (t.table.isEmpty())
        return QStringLiteral("Datenbank-Trigger %1").arg(t.name);
    return QStringLiteral("Trigger %1 der Tabelle %2").arg(t.name, t.table);
}

} // namespace

QStringList ForeignObjects(fb::Database& file, fb::Database& reference, const QStringList& tablesRead)
{
    QStringList findings;
    for (const QString& table : tablesRead) {
        const fb::ResultSet rs
            = file.query(QStringLiteral("select coalesce(RDB$RELATION_TYPE, 0), RDB$VIEW_BLR, RDB$EXTERNAL_FILE "
                                        "from RDB$RELATIONS where RDB$RELATION_NAME = ?"),
                { table });
        if (rs.rows.empty())
            continue;
        const QVariantList& r = rs.rows.front();
        const int type = r.at(0).toInt();
        if (!r.at(1).isNull() || type == 1)
            findings << QStringLiteral("Sicht %1 anstelle einer Tabelle").arg(table);
        else if (!r.at(2).isNull() || type == 2)
            findings << QStringLiteral("externe Tabelle %1").arg(table);
        else if (type != 0)
            findings << QStringLiteral("Tabelle %1 ist keine gewöhnliche Tabelle").arg(table);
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
    if (dialect != ownDialect)
        findings << QStringLiteral("SQL-Dialekt %1 statt %2").arg(dialect).arg(ownDialect);

    // A column of another type than the schema gives it (a widened text,
    // another number type) would not fit where its rows go.
    for (const QString& table : tablesRead) {
        const std::map<QString, QString> own = ColumnTypes(reference, table);
        for (const auto& [column, type] : ColumnTypes(file, table)) {
            const auto it = own.find(column);
            if (it != own.end() && it->second != type)
                findings << QStringLiteral("Spalte %1 der Tabelle %2 hat einen anderen Typ als in Tremora 6")
                                .arg(column, table);
        }
    }

    for (const QVariantList& r : file.query(QStringLiteral("select RDB$FUNCTION_NAME, RDB$MODULE_NAME from RDB$FILTERS")).rows)
        findings << QStringLiteral("BLOB-Filter %1 aus %2").arg(Name(r.at(0)), Name(r.at(1)));
    for (const QVariantList& r : file.query(QStringLiteral("select distinct RDB$FILE_NAME from RDB$FILES "
                                                           "where coalesce(RDB$SHADOW_NUMBER, 0) <> 0"))
                                     .rows)
        findings << QStringLiteral("Schattendatei %1").arg(Name(r.at(0)));

    {
        const QStringList own = Privileges(reference);
        const QSet<QString> ownSet(own.begin(), own.end());
        const QSet<QString> ownObjects = ObjectNames(reference);
        for (const QString& p : Privileges(file))
            if (!ownSet.contains(p))
                findings << RightLine(file, p.split(QLatin1Char('|')), ownObjects);
        findings.removeAll(QString());
    }

    // The counters of the schema must leave room for the next key.
    for (const QVariantList& r :
        reference.query(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"))
            .rows) {
        const QString generator = Name(r.at(0));
        if (!fb::IsPlainIdentifier(generator) || !file.hasGenerator(generator))
            continue;
        const qint64 value = file.generatorValue(generator);
        if (value < 0 || value >= std::numeric_limits<qint32>::max())
            findings << QStringLiteral("Zähler %1 steht auf %2 (erlaubt sind 0 bis %3)")
                            .arg(generator)
                            .arg(value)
                            .arg(std::numeric_limits<qint32>::max() - 1);
    }

    QSet<QString> known;
    for (const Routine& r : Routines(reference))
        known.insert(r.key);
    for (const Routine& r : Routines(file))
        if (!known.contains(r.key))
            findings << r.line;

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
    if (v.isNull())
        return QStringLiteral("\\N");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("b:") + Digest(v);
    case QMetaType::QString:
        return QStringLiteral("s:") + v.toString();
    case QMetaType::QDateTime:
        return QStringLiteral("t:") + v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return QStringLiteral("h:") + v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("f:") + QString::number(v.toDouble(), 'g', 17);
    default:
        return QStringLiteral("%1:").arg(v.typeId()) + v.toString();
    }
}

// The rows of one table as sorted lines, read by the columns named.
QStringList TableLines(fb::Database& db, const QString& table, const QStringList& columns)
{
    QStringList lines;
    const fb::ResultSet rs
        = db.query(QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), table));
    for (const QVariantList& r : rs.rows) {
        QStringList cells;
        for (int c = 0; c < r.size(); ++c)
            cells << columns.value(c) + QLatin1Char('=') + ValueText(r.at(c));
        lines << cells.join(QLatin1Char('|'));
    }
    lines.sort();
    return lines;
}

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
    QStringList names;
    for (const QVariantList& r : db.query(QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS "
                                                         "where RDB$RELATION_NAME = ? order by RDB$FIELD_POSITION"),
                                       { table })
                                     .rows)
        names << Name(r.at(0));
    return names;
}

const QString kSettings = QStringLiteral(
    "MON$SQL_DIALECT, MON$OWNER, MON$READ_ONLY, MON$PAGE_BUFFERS, MON$SWEEP_INTERVAL, MON$RESERVE_SPACE");

} // namespace

QStringList MetadataDifferences(fb::Database& file, fb::Database& reference)
{
    // Only the reference says which tables and columns are read: a column
    // that a file added to a system table (a computed one, say) is never
    // named and so never evaluated; it shows as a row of
    // RDB$RELATION_FIELDS that the reference lacks.
    const QStringList tables = SystemTables(reference);
    if (SystemTables(file) != tables)
        return { QStringLiteral("RDB$RELATIONS") };
    // Tables, columns and domains first: a file that differs there is not
    // read further.
    const QStringList structure { QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_FIELDS"),
        QStringLiteral("RDB$FIELDS") };
    QStringList order = structure;
    for (const QString& t : tables)
        if (!order.contains(t))
            order << t;
    QStringList differences;
    for (const QString& table : order) {
        // Where the engine keeps a table's pages depends on the rows.
        if (table == QLatin1String("RDB$PAGES") || !fb::IsPlainIdentifier(table))
            continue;
        QStringList columns = ColumnsOf(reference, table);
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                          [](const QString& c) { return !fb::IsPlainIdentifier(c); }),
            columns.end());
        if (columns.isEmpty())
            continue;
        if (TableLines(file, table, columns) != TableLines(reference, table, columns)) {
            differences << table;
            if (structure.contains(table))
                return differences;
        }
    }
    const QStringList settings = kSettings.split(QStringLiteral(", "));
    const QStringList own = TableLines(reference, QStringLiteral("MON$DATABASE"), settings);
    const QStringList theirs = TableLines(file, QStringLiteral("MON$DATABASE"), settings);
    if (own != theirs)
        differences << QStringLiteral("MON$DATABASE");
    return differences;
}

void DropDatabaseIfExists(const fb::ConnectionParams& database)
{
    fb::ConnectionParams p = database;
    p.noDatabaseTriggers = true;
    fb::Database db;
    try {
        db.connect(p);
    } catch (const DatabaseError& e) {
        if (e.kind() == DatabaseError::Kind::ConnectionLost)
            throw;
        return;
    }
    db.dropDatabase();
}

void RequireOnlyOwnObjects(fb::Database& file, const fb::ConnectionParams& referenceAt, const QString& schemaScript,
    const QStringList& tablesRead, const QString& what, const QString& outcome)
{
    QStringList findings;
    DropDatabaseIfExists(referenceAt);
    {
        fb::Database reference;
        reference.create(referenceAt);
        try {
            fb::RunScript(reference, schemaScript);
            reference.commit();
            findings = ForeignObjects(file, reference, tablesRead);
            reference.dropDatabase();
        } catch (...) {
            try {
                reference.dropDatabase();
            } catch (const DatabaseError&) {
            }
            throw;
        }
    }
    RefuseFindings(findings, what, outcome);
}

void RefuseFindings(QStringList findings, const QString& what, const QString& outcome)
{
    if (findings.isEmpty())
        return;
    findings.removeDuplicates();
    constexpr int kShown = 12;
    QStringList shown = findings.mid(0, kShown);
    if (findings.size() > kShown)
        shown << QStringLiteral("… und %1 weitere").arg(findings.size() - kShown);
    throw RunError(what
        + QStringLiteral("\nDie Datei enthält Bestandteile, die Tremora 6 selbst nicht anlegt (Programmcode, Rechte, "
                         "abweichende Spalten oder Zähler); sie wird deshalb nicht verwendet:\n- ")
        + shown.join(QStringLiteral("\n- ")) + QStringLiteral("\n\n") + outcome);
}

} // namespace t6
