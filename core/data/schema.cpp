/*
 * Defines the program's tables as column lists and builds Firebird scripts from them: a base
 * schema, an upgrade that adds groups, devices, recycler tables, keys, counters and delete
 * triggers, and the indexes. A new database runs all three as one script; an existing one gets
 * MissingUpgradeScript, which probes each object and feeds only the missing ones into the same
 * UpgradeScript through a Missing record. The column lists also yield the counters' table map, the
 * recycler triggers and a dataset's refresh, update, insert and delete statements.
 */
#include "core/data/schema.h"

#include "platform/firebird/database.h"
#include "platform/firebird/script.h"

#include <QRegularExpression>

namespace t6 {

namespace {

const QString kBlob1 = QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 1");
const QString kBlob80 = QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80");
const QString kSmallint0 = QStringLiteral("SMALLINT DEFAULT 0");

// The base columns stand first and the upgrade's after them: BaseSchemaScript creates the first
// kBasePatientenColumns and the upgrade adds the rest, so the split depends on this order.
std::vector<ColumnDef> BuildPatienten()
{
    std::vector<ColumnDef> c = {
        { "COUNTER", "INTEGER NOT NULL" },
        { "NAME", "VARCHAR(50)" },
        { "VORNAME", "VARCHAR(50)" },
        { "STRASSE", "VARCHAR(50)" },
        { "HAUSNUMMER", "VARCHAR(10)" },
        { "PLZ", "VARCHAR(15)" },
        { "ORT", "VARCHAR(50)" },
        { "NUMMER", "VARCHAR(15)" },
        { "GESCHLECHT", "VARCHAR(20)" },
        { "GEBURTSJAHR", "DATE" },
        { "GROESSE", "INTEGER" },
        { "GEWICHT", "INTEGER" },
        { "DIAGNOSEN", kBlob80 },
        { "BEHANDLUNGSVERLAUF", kBlob80 },
        { "ABSCHLUSSBERICHT", kBlob80 },
        { "SCHMERZSKALA", kBlob1 },
        { "LETZTER_ZUGRIFF", "DATE" },
        { "SEHHILFE_LINKS", kSmallint0 },
        { "SEHHILFE_RECHTS", kSmallint0 },
        { "SCHUHEINLAGE_LINKS", kSmallint0 },
        { "SCHUHEINLAGE_RECHTS", kSmallint0 },
        { "HOERHILFE_LINKS", kSmallint0 },
        { "HOERHILFE_RECHTS", kSmallint0 },
        { "AUFBISSBEHELF", kSmallint0 },
        { "SENSORISCHE_HILFEN", "VARCHAR(50)" },
        { "TELEFON_VORWAHL", "VARCHAR(20)" },
        { "TELEFON_RUFNUMMER", "VARCHAR(30)" },
        { "KRANKENVERSICHERUNG", "VARCHAR(50)" },
        { "GESETZLICH_PRIVAT", kSmallint0 },
        { "VNUMMER", "VARCHAR(50)" },
        { "SVNUMMER", "VARCHAR(50)" },
        { "HAENDIGKEIT", kSmallint0 },
    };
    // The 45 generated columns follow the 32 listed ones, 77 in all: GRUPPE1 to GRUPPE10,
    // MEDIKATION1 to MEDIKATION5 and the intake slots.
    for (int i = 1; i <= 10; ++i)
        c.push_back({ QStringLiteral("GRUPPE%1").arg(i), "INTEGER DEFAULT 0" });
    for (int i = 1; i <= 5; ++i)
        c.push_back({ QStringLiteral("MEDIKATION%1").arg(i), "VARCHAR(50)" });
    // Names run by time of day, then slot: EINNAHME_MORGENS_1 to EINNAHME_MORGENS_5, then
    // EINNAHME_MITTAGS_1, up to EINNAHME_BEDARF_5.
    for (const char* when : { "MORGENS", "MITTAGS", "NACHMITTAGS", "ABENDS", "NACHTS", "BEDARF" })
        for (int i = 1; i <= 5; ++i)
            c.push_back({ QStringLiteral("EINNAHME_%1_%2").arg(QLatin1String(when)).arg(i), kSmallint0 });
    return c;
}

// With prefix ":" the names become parameters, e.g. ":COUNTER, :NAME" for an insert's values.
QString ColumnList(const std::vector<ColumnDef>& columns, const QString& prefix = {})
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names.append(prefix + c.name);
    return names.join(QStringLiteral(", "));
}

// Takes the first count columns, at most all of them; BaseSchemaScript passes the base counts, the
// upgrade each list's full size.
QString CreateTable(const QString& table, const std::vector<ColumnDef>& columns, size_t count)
{
    QStringList defs;
    for (size_t i = 0; i < count && i < columns.size(); ++i)
        defs.append(QStringLiteral("  %1 %2").arg(columns[i].name, columns[i].type));
    return QStringLiteral("CREATE TABLE %1 (\n%2);\n").arg(table, defs.join(QStringLiteral(",\n")));
}

// The script that creates the recycler triggers (with switched terminator).
QString RecyclerTriggers()
{
    QString s;
    s += QStringLiteral("SET TERM ^ ;\n");
    // Each trigger body holds ';' inside it, so the script switches the terminator to '^' and ends
    // each trigger with it; UpgradeScript cuts one trigger out by its text up to END^.
    for (const TriggerDef& t : OwnTriggers())
        s += t.create + QStringLiteral("^\n");
    s += QStringLiteral("SET TERM ; ^\nCOMMIT WORK;\n");
    return s;
}

// One seed row of GERAETE; a negative flag field is written as NULL by SeedInsert.
struct Seed {
    int counter;
    const char* name;
    int typ, riegel, messung2d, dsvg, skt, messung2fach;
};

// In the order in which the upgrade inserts them.
const Seed kSeeds[] = {
    { 0, "", -1, -1, -1, -1, -1, -1 },
    { 10000, "Stavolin 515", 0, 1, 1, 1, 1, 0 },
    { 10002, "Stavolin Vesk", 0, 1, 1, 0, 0, 0 },
    { 10001, "Quilmar", 0, 0, 1, 0, 1, 0 },
    { 10003, "Dovrana1", 1, 0, 1, 0, 0, 1 },
    { 10004, "Dovrana2", 1, 0, 1, 0, 0, 1 },
};

QString SeedInsert(const Seed& s)
{
    // The first seed becomes VALUES (0, '', NULL, NULL, NULL, NULL, NULL, NULL).
    auto v = [](int x) { return x < 0 ? QStringLiteral("NULL") : QString::number(x); };
    return QStringLiteral("INSERT INTO GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D, DSVG, SKT, MESSUNG2FACH) "
                          "VALUES (%1, '%2', %3, %4, %5, %6, %7, %8);\n")
        .arg(s.counter)
        .arg(QLatin1String(s.name))
        .arg(v(s.typ), v(s.riegel), v(s.messung2d), v(s.dsvg), v(s.skt), v(s.messung2fach));
}

// What the upgrade finds in place; everything true for a base database
// except nothing.
struct Missing {
    std::vector<ColumnDef> patientColumns;
    std::vector<ColumnDef> messungColumns;
    bool gruppenTable = true;
    bool gruppenRow0 = true;
    bool pkGruppen = true;
    bool genGruppen = true;
    bool setGenGruppen = true;
    bool geraeteTable = true;
    // All seeds by default; MissingUpgradeScript narrows this to those whose COUNTER is not yet in
    // GERAETE.
    std::vector<Seed> seeds { std::begin(kSeeds), std::end(kSeeds) };
    bool pkGeraete = true;
    bool genGeraete = true;
    bool setGenGeraete = true;
    bool pkPatienten = true;
    bool patientenRecycler = true;
    bool messungenRecycler = true;
    bool patientenTrigger = true;
    bool messungenTrigger = true;
};

QString AddColumns(const QString& table, const std::vector<ColumnDef>& columns)
{
    // An empty list writes no ALTER TABLE at all.
    if (columns.empty())
        return {};
    QStringList adds;
    for (const ColumnDef& c : columns)
        adds.append(QStringLiteral("  ADD %1 %2").arg(c.name, c.type));
    return QStringLiteral("ALTER TABLE %1\n%2;\n").arg(table, adds.join(QStringLiteral(",\n")));
}

// Writes the steps in a fixed order and commits DDL before any statement that uses it: GRUPPEN
// exists before its row 0 is inserted, a generator before it is set, GERAETE before its seeds.
// Each step is written only when its Missing flag or list calls for it, so an upgrade that stopped
// partway is finished by the same function given what is still missing.
QString UpgradeScript(const Missing& m)
{
    QString s;
    // 1, 2: the new columns of PATIENTEN and MESSUNGEN.
    s += AddColumns(QStringLiteral("PATIENTEN"), m.patientColumns);
    s += AddColumns(QStringLiteral("MESSUNGEN"), m.messungColumns);
    // 3: the groups.
    if (m.gruppenTable) {
        s += QStringLiteral("CREATE TABLE GRUPPEN (\n  COUNTER INTEGER NOT NULL,\n  NAME VARCHAR(50) UNIQUE,\n"
                            "  REIHENFOLGE SMALLINT,\n  BESCHREIBUNG BLOB SUB_TYPE 0 SEGMENT SIZE 1);\n");
    }
    // Commits only if a step above wrote something, so no lone COMMIT is written.
    if (!s.isEmpty())
        s += QStringLiteral("COMMIT WORK;\n");
    // 4: group row 0 stands for "no group".
    if (m.gruppenRow0)
        s += QStringLiteral("INSERT INTO GRUPPEN (COUNTER, NAME, REIHENFOLGE) VALUES (0, '', 0);\nCOMMIT WORK;\n");
    // 5: key and counter of the groups.
    if (m.pkGruppen)
        s += QStringLiteral("ALTER TABLE GRUPPEN ADD CONSTRAINT PK_GRUPPEN PRIMARY KEY (COUNTER);\n");
    if (m.genGruppen)
        s += QStringLiteral("CREATE GENERATOR GEN_GRUPPEN_ID;\n");
    if (m.pkGruppen || m.genGruppen)
        s += QStringLiteral("COMMIT WORK;\n");
    // The groups' counter stands at 10000, so new group keys come after it, well apart from row 0.
    if (m.setGenGruppen)
        s += QStringLiteral("SET GENERATOR GEN_GRUPPEN_ID TO 10000;\n");
    // 6: the devices with their seed rows.
    if (m.geraeteTable) {
        // The whole GERAETE column list; the table has no base part.
        s += CreateTable(QStringLiteral("GERAETE"), GeraeteColumns(), GeraeteColumns().size());
        s += QStringLiteral("COMMIT WORK;\n");
    }
    if (!m.seeds.empty()) {
        for (const Seed& seed : m.seeds)
            s += SeedInsert(seed);
        s += QStringLiteral("COMMIT WORK;\n");
    }
    // 7: key and counter of the devices.
    if (m.pkGeraete)
        s += QStringLiteral("ALTER TABLE GERAETE ADD CONSTRAINT PK_Geraete PRIMARY KEY (COUNTER);\n");
    if (m.genGeraete)
        s += QStringLiteral("CREATE GENERATOR GEN_Geraete_ID;\n");
    if (m.pkGeraete || m.genGeraete)
        s += QStringLiteral("COMMIT WORK;\n");
    // 10005 lies above the highest seed key 10004, so new devices do not collide with a seed row.
    if (m.setGenGeraete)
        s += QStringLiteral("SET GENERATOR GEN_Geraete_ID TO 10005;\n");
    // 8: key of the patients.
    if (m.pkPatienten)
        s += QStringLiteral("ALTER TABLE PATIENTEN ADD CONSTRAINT PK_PATIENTEN PRIMARY KEY (COUNTER);\n");
    // 9: the recycler tables.
    if (m.patientenRecycler)
        s += CreateTable(QStringLiteral("PATIENTEN_RECYCLER"), PatientenColumns(), PatientenColumns().size());
    if (m.messungenRecycler)
        s += CreateTable(QStringLiteral("MESSUNGEN_RECYCLER"), MessungenColumns(), MessungenColumns().size());
    if (m.pkPatienten || m.patientenRecycler || m.messungenRecycler || m.setGenGeraete)
        s += QStringLiteral("COMMIT WORK;\n");
    // 10: the triggers that keep deleted rows. They are the last objects,
    // so their presence marks a finished upgrade.
    if (m.patientenTrigger || m.messungenTrigger) {
        // When only one trigger is missing, the other's text is cut out from its CREATE TRIGGER to
        // its END^ line; the non-greedy match stops at that trigger's own end.
        QString triggers = RecyclerTriggers();
        if (!m.patientenTrigger)
            triggers.remove(QRegularExpression(QStringLiteral("CREATE TRIGGER PATIENTEN_BD0.*?END\\^\\n"),
                QRegularExpression::DotMatchesEverythingOption));
        if (!m.messungenTrigger)
            triggers.remove(QRegularExpression(QStringLiteral("CREATE TRIGGER MESSUNGEN_BD0.*?END\\^\\n"),
                QRegularExpression::DotMatchesEverythingOption));
        s += triggers;
    }
    return s;
}

struct IndexDef {
    const char* name;
    const char* table;
    const char* column;
};

// Created by IndexScript on a new database and by MissingIndexScript where the index name is not
// found.
const IndexDef kIndexes[] = {
    { "IDX_MESSUNGEN_PATIENT", "MESSUNGEN", "PATIENT" },
    { "IDX_PATIENTEN_NAME", "PATIENTEN", "NAME" },
};

QString CreateIndex(const IndexDef& i)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3);\n")
        .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.column));
}

} // namespace

const std::vector<CounterDef>& OwnCounters()
{
    // Each entry: a generator, the tables whose COUNTER it keys, and the columns elsewhere that
    // hold those keys; groupSlots are the 20 GRUPPE1 to GRUPPE10 columns of PATIENTEN and
    // PATIENTEN_RECYCLER.
    static const std::vector<CounterDef> counters = [] {
        QStringList groupSlots;
        for (const char* table : { "PATIENTEN", "PATIENTEN_RECYCLER" })
            for (int slot = 1; slot <= 10; ++slot)
                groupSlots << QStringLiteral("%1.GRUPPE%2").arg(QLatin1String(table)).arg(slot);
        return std::vector<CounterDef> {
            { QStringLiteral("PATIENT_COUNTER"), { QStringLiteral("PATIENTEN"), QStringLiteral("PATIENTEN_RECYCLER") },
                { QStringLiteral("MESSUNGEN.PATIENT"), QStringLiteral("MESSUNGEN_RECYCLER.PATIENT") } },
            { QStringLiteral("MESSUNG_COUNTER"), { QStringLiteral("MESSUNGEN"), QStringLiteral("MESSUNGEN_RECYCLER") },
                {} },
            { QStringLiteral("GEN_GRUPPEN_ID"), { QStringLiteral("GRUPPEN") }, groupSlots },
            { QStringLiteral("GEN_GERAETE_ID"), { QStringLiteral("GERAETE") },
                { QStringLiteral("MESSUNGEN.GERAET"), QStringLiteral("MESSUNGEN_RECYCLER.GERAET") } },
        };
    }();
    return counters;
}

const QStringList& KeyedTables()
{
    // Every counter's tables in OwnCounters order: PATIENTEN, PATIENTEN_RECYCLER, MESSUNGEN,
    // MESSUNGEN_RECYCLER, GRUPPEN, GERAETE.
    static const QStringList tables = [] {
        QStringList out;
        for (const CounterDef& c : OwnCounters())
            out << c.tables;
        return out;
    }();
    return tables;
}

const std::vector<TriggerDef>& OwnTriggers()
{
    static const std::vector<TriggerDef> triggers = [] {
        // The recycler tables have the same names and types; no defaults
        // other than those of the original columns.
        const QString patientCopy = QStringLiteral(
            "COUNTER, NAME, VORNAME, STRASSE, HAUSNUMMER, PLZ, ORT, NUMMER, GESCHLECHT, GEBURTSJAHR, GROESSE, "
            "GEWICHT, DIAGNOSEN, BEHANDLUNGSVERLAUF, ABSCHLUSSBERICHT, SCHMERZSKALA");
        const QString patientTail = QStringLiteral(
            "SEHHILFE_LINKS, SEHHILFE_RECHTS, SCHUHEINLAGE_LINKS, SCHUHEINLAGE_RECHTS, HOERHILFE_LINKS, "
            "HOERHILFE_RECHTS, SENSORISCHE_HILFEN, TELEFON_VORWAHL, TELEFON_RUFNUMMER, KRANKENVERSICHERUNG, "
            "GESETZLICH_PRIVAT, VNUMMER, SVNUMMER, HAENDIGKEIT");
        // Prefixes each name of a ", " list: "COUNTER, NAME" becomes "OLD.COUNTER, OLD.NAME".
        auto old = [](const QString& list) {
            QStringList out;
            for (const QString& n : list.split(QStringLiteral(", ")))
                out.append(QStringLiteral("OLD.") + n);
            return out.join(QStringLiteral(", "));
        };
        // The recycled patient's ten group slots are written as 0, not copied.
        QStringList groups, zeros;
        for (int i = 1; i <= 10; ++i) {
            groups.append(QStringLiteral("GRUPPE%1").arg(i));
            zeros.append(QStringLiteral("0"));
        }
        const QString messCopy = QStringLiteral("COUNTER, DATUM, DATEN, TYP, PATIENT");
        const QString messTail = QStringLiteral("HEADER, GERAET, RIEGELEINSTELLUNG, FEHLER");

        // Each trigger fires before a delete at position 0, with body appended to that header.
        auto make = [](const char* name, const char* table, const QString& body) {
            TriggerDef t;
            t.name = QLatin1String(name);
            t.create = QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE DELETE POSITION 0 ")
                           .arg(t.name, QLatin1String(table))
                + body;
            return t;
        };
        std::vector<TriggerDef> out;
        // The copy of a deleted patient: the listed columns from OLD, LETZTER_ZUGRIFF as the time
        // of deletion, GRUPPE1 to GRUPPE10 as 0; columns not named take their default or NULL in
        // the recycler row.
        out.push_back(make("PATIENTEN_BD0", "PATIENTEN",
            QStringLiteral("AS\n"
                           "BEGIN\n"
                           "  INSERT INTO PATIENTEN_RECYCLER (%1, LETZTER_ZUGRIFF, %2, %3)\n"
                           "  VALUES (%4, CURRENT_TIMESTAMP, %5, %6);\n"
                           "END")
                .arg(patientCopy, patientTail, groups.join(QStringLiteral(", ")), old(patientCopy), old(patientTail),
                    zeros.join(QStringLiteral(", ")))));
        // The same for measurements: nine columns from OLD and LETZTER_ZUGRIFF as the time of
        // deletion.
        out.push_back(make("MESSUNGEN_BD0", "MESSUNGEN",
            QStringLiteral("AS\n"
                           "BEGIN\n"
                           "  INSERT INTO MESSUNGEN_RECYCLER (%1, LETZTER_ZUGRIFF, %2)\n"
                           "  VALUES (%3, CURRENT_TIMESTAMP, %4);\n"
                           "END")
                .arg(messCopy, messTail, old(messCopy), old(messTail))));
        return out;
    }();
    return triggers;
}

void RecompileOwnTriggers(fb::Database& db)
{
    // Open work is committed first, so that it is not part of the transactions of the DDL below.
    if (db.inTransaction())
        db.commit();
    for (const TriggerDef& t : OwnTriggers()) {
        // Only triggers already present are rebuilt; a missing one stays missing here and is left
        // to the upgrade.
        if (!db.hasTrigger(t.name))
            continue;
        // Dropped and created again from OwnTriggers' current text, each step committed before the
        // next.
        db.execute(QStringLiteral("DROP TRIGGER %1").arg(t.name));
        db.commit();
        db.execute(t.create);
        db.commit();
    }
}

QString IndexScript()
{
    QString s;
    for (const IndexDef& i : kIndexes)
        s += CreateIndex(i);
    return s + QStringLiteral("COMMIT WORK;\n");
}

QString MissingIndexScript(fb::Database& db)
{
    QString s;
    for (const IndexDef& i : kIndexes)
        if (!db.hasIndex(QLatin1String(i.name)))
            s += CreateIndex(i);
    // Without a missing index the script is empty, with no lone COMMIT.
    return s.isEmpty() ? s : s + QStringLiteral("COMMIT WORK;\n");
}

const std::vector<ColumnDef>& PatientenColumns()
{
    static const std::vector<ColumnDef> columns = BuildPatienten();
    return columns;
}

const std::vector<ColumnDef>& MessungenColumns()
{
    static const std::vector<ColumnDef> columns = {
        { "COUNTER", "INTEGER NOT NULL" },
        { "DATUM", "DATE" },
        { "DATEN", kBlob1 },
        { "TYP", "INTEGER" },
        { "PATIENT", "INTEGER" },
        { "LETZTER_ZUGRIFF", "DATE" },
        { "HEADER", kBlob1 },
        { "GERAET", "INTEGER DEFAULT 0" },
        { "RIEGELEINSTELLUNG", "SMALLINT" },
        { "FEHLER", "SMALLINT" },
        { "SCHMERZEN", "SMALLINT" },
        { "MESSDAUER", "SMALLINT" },
        { "PAUSE", "SMALLINT" },
    };
    return columns;
}

const std::vector<ColumnDef>& GruppenColumns()
{
    static const std::vector<ColumnDef> columns = {
        { "COUNTER", "INTEGER NOT NULL" },
        { "NAME", "VARCHAR(50) UNIQUE" },
        { "REIHENFOLGE", "SMALLINT" },
        { "BESCHREIBUNG", kBlob1 },
    };
    return columns;
}

const std::vector<ColumnDef>& GeraeteColumns()
{
    static const std::vector<ColumnDef> columns = {
        { "COUNTER", "INTEGER NOT NULL" },
        { "NAME", "VARCHAR(50)" },
        { "TYP", "SMALLINT" },
        { "RIEGEL", "SMALLINT" },
        { "MESSUNG2D", "SMALLINT" },
        { "DSVG", "SMALLINT" },
        { "SKT", "SMALLINT" },
        { "MESSUNG2FACH", "SMALLINT" },
        { "BESCHREIBUNG", kBlob1 },
    };
    return columns;
}

int TextColumnLength(const std::vector<ColumnDef>& columns, const QString& name)
{
    // Reads the length from a type starting with CHAR(n) or VARCHAR(n): "VARCHAR(50) UNIQUE" gives
    // 50.
    static const QRegularExpression text(QStringLiteral("^(?:VAR)?CHAR\\((\\d+)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const ColumnDef& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch m = text.match(c.type.trimmed());
        // A column of another type, such as INTEGER, gives 0; so does a name not in the list.
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    return 0;
}

QString BaseSchemaScript()
{
    QString s;
    // The base schema: its two counters and the first kBasePatientenColumns and
    // kBaseMessungenColumns columns, with no keys, indexes or triggers.
    s += QStringLiteral("CREATE GENERATOR PATIENT_COUNTER;\nCREATE GENERATOR MESSUNG_COUNTER;\n");
    s += CreateTable(QStringLiteral("PATIENTEN"), PatientenColumns(), kBasePatientenColumns);
    s += CreateTable(QStringLiteral("MESSUNGEN"), MessungenColumns(), kBaseMessungenColumns);
    s += QStringLiteral("COMMIT WORK;\n");
    return s;
}

QString FullUpgradeScript()
{
    Missing m;
    // Missing starts with every object and seed flagged; only the columns after the base counts
    // are added here.
    m.patientColumns.assign(PatientenColumns().begin() + kBasePatientenColumns, PatientenColumns().end());
    m.messungColumns.assign(MessungenColumns().begin() + kBaseMessungenColumns, MessungenColumns().end());
    return UpgradeScript(m);
}

QString CurrentSchemaScript()
{
    // A new database takes the same statements as an old one upgraded in full, so both end with
    // the same objects.
    return BaseSchemaScript() + FullUpgradeScript() + IndexScript();
}

void CreateCurrentDatabase(const fb::ConnectionParams& params)
{
    fb::Database db;
    db.create(params);
    fb::RunScript(db, CurrentSchemaScript());
    db.commit();
    db.disconnect();
}

QString MissingUpgradeScript(fb::Database& db)
{
    Missing m;
    // Each upgrade column is added only where PATIENTEN lacks it by name; the same for MESSUNGEN
    // below.
    for (size_t i = kBasePatientenColumns; i < PatientenColumns().size(); ++i)
        if (!db.hasColumn(QStringLiteral("PATIENTEN"), PatientenColumns()[i].name))
            m.patientColumns.push_back(PatientenColumns()[i]);
    for (size_t i = kBaseMessungenColumns; i < MessungenColumns().size(); ++i)
        if (!db.hasColumn(QStringLiteral("MESSUNGEN"), MessungenColumns()[i].name))
            m.messungColumns.push_back(MessungenColumns()[i]);

    m.gruppenTable = !db.hasTable(QStringLiteral("GRUPPEN"));
    // Without the table, row 0 is needed anyway; with it, only when no row has COUNTER 0.
    m.gruppenRow0 = m.gruppenTable
        || db.queryValue(QStringLiteral("select count(*) from GRUPPEN where COUNTER = 0")).toInt() == 0;
    m.pkGruppen = !db.hasConstraint(QStringLiteral("PK_GRUPPEN"));
    m.genGruppen = !db.hasGenerator(QStringLiteral("GEN_GRUPPEN_ID"));
    // A counter below 10000 is set up to it; one already past it is left alone.
    m.setGenGruppen = m.genGruppen || db.generatorValue(QStringLiteral("GEN_GRUPPEN_ID")) < 10000;

    m.geraeteTable = !db.hasTable(QStringLiteral("GERAETE"));
    // With GERAETE present, only seeds whose COUNTER is absent go into the script; without it
    // every seed does.
    if (!m.geraeteTable) {
        m.seeds.clear();
        for (const Seed& seed : kSeeds)
            if (db.queryValue(QStringLiteral("select count(*) from GERAETE where COUNTER = ?"), { seed.counter })
                    .toInt()
                == 0)
                m.seeds.push_back(seed);
    }
    m.pkGeraete = !db.hasConstraint(QStringLiteral("PK_GERAETE"));
    m.genGeraete = !db.hasGenerator(QStringLiteral("GEN_GERAETE_ID"));
    m.setGenGeraete = m.genGeraete || db.generatorValue(QStringLiteral("GEN_GERAETE_ID")) < 10005;
    m.pkPatienten = !db.hasConstraint(QStringLiteral("PK_PATIENTEN"));
    m.patientenRecycler = !db.hasTable(QStringLiteral("PATIENTEN_RECYCLER"));
    m.messungenRecycler = !db.hasTable(QStringLiteral("MESSUNGEN_RECYCLER"));
    // These decide which of the two triggers of RecyclerTriggers stay in the script.
    m.patientenTrigger = !db.hasTrigger(QStringLiteral("PATIENTEN_BD0"));
    m.messungenTrigger = !db.hasTrigger(QStringLiteral("MESSUNGEN_BD0"));
    // Missing indexes follow the upgrade, after its triggers.
    return UpgradeScript(m) + MissingIndexScript(db);
}

SchemaState ProbeSchema(fb::Database& db)
{
    // SEHHILFE_LINKS marks the upgrade's first step, the two delete triggers its last.
    const bool first = db.hasColumn(QStringLiteral("PATIENTEN"), QStringLiteral("SEHHILFE_LINKS"));
    const bool last = db.hasTrigger(QStringLiteral("PATIENTEN_BD0")) && db.hasTrigger(QStringLiteral("MESSUNGEN_BD0"));
    if (first && last)
        return SchemaState::Current;
    // Old only when not one of the upgrade's objects is found; any mix of present and missing is
    // Incomplete.
    if (!first && !db.hasColumn(QStringLiteral("MESSUNGEN"), QStringLiteral("GERAET"))
        && !db.hasTable(QStringLiteral("GRUPPEN")) && !db.hasTable(QStringLiteral("GERAETE"))
        && !db.hasTable(QStringLiteral("PATIENTEN_RECYCLER")) && !db.hasTable(QStringLiteral("MESSUNGEN_RECYCLER"))
        && !db.hasTrigger(QStringLiteral("PATIENTEN_BD0")) && !db.hasTrigger(QStringLiteral("MESSUNGEN_BD0")))
        return SchemaState::Old;
    return SchemaState::Incomplete;
}

// Statements keyed by COUNTER with one parameter per column named after it; for GRUPPEN, modify
// reads "update GRUPPEN set COUNTER = :COUNTER, NAME = :NAME, REIHENFOLGE = :REIHENFOLGE,
// BESCHREIBUNG = :BESCHREIBUNG where COUNTER = :OLD_COUNTER".
UpdateSql MakeUpdateSql(const QString& table, const std::vector<ColumnDef>& columns)
{
    QStringList sets;
    for (const ColumnDef& c : columns)
        sets.append(QStringLiteral("%1 = :%1").arg(c.name));
    UpdateSql u;
    u.refresh = QStringLiteral("Select %1 from %2 where COUNTER = :COUNTER").arg(ColumnList(columns), table);
    // modify and remove find the row by :OLD_COUNTER, its key before the edit, so a changed
    // COUNTER still addresses the stored row.
    u.modify
        = QStringLiteral("update %1 set %2 where COUNTER = :OLD_COUNTER").arg(table, sets.join(QStringLiteral(", ")));
    u.insert = QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(table, ColumnList(columns), ColumnList(columns, QStringLiteral(":")));
    u.remove = QStringLiteral("delete from %1 where COUNTER = :OLD_COUNTER").arg(table);
    return u;
}

} // namespace t6
