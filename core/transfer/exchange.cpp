#include "core/transfer/exchange.h"

#include "core/data/keys.h"
#include "core/data/lost_answer.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/transfer/foreign_check.h"
#include "core/transfer/work_folder.h"
#include "platform/common/threads.h"
#include "platform/common/numbers.h"
#include "platform/common/path_text.h"
#include "platform/firebird/script.h"
#include "platform/firebird/services.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <map>
#include <set>

namespace t6 {

using fb::DatabaseError;

QString RunFailureText(const std::exception& e)
{
    if (IsRefusedThread(e))
        return RefusedThreadCause(e) + QLatin1Char(' ') + NoThreadAdvice();
    if (auto* d = dynamic_cast<const DatabaseError*>(&e))
        return d->text();
    if (auto* r = dynamic_cast<const RunError*>(&e))
        return r->text();
    if (auto* c = dynamic_cast<const cab::CabinetError*>(&e))
        return c->text();
    return QString::fromLocal8Bit(e.what());
}

namespace {

QStringList Names(const std::vector<ColumnDef>& columns)
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names.append(c.name);
    return names;
}

const ColumnDef& Def(const std::vector<ColumnDef>& columns, const QString& name)
{
    for (const ColumnDef& c : columns)
        if (c.name == name)
            return c;
    throw std::logic_error("unknown column");
}

// The exchange tables keep the local column types; PATIENTEN has
// AUFBISSBEHELF after the group columns and GERAETE its description second.
std::vector<ColumnDef> ExchangePatientenDefs()
{
    std::vector<ColumnDef> defs;
    const auto& local = PatientenColumns();
    for (const ColumnDef& c : local) {
        if (c.name == QLatin1String("AUFBISSBEHELF"))
            continue;
        defs.push_back(c);
        if (c.name == QLatin1String("GRUPPE10"))
            defs.push_back(Def(local, QStringLiteral("AUFBISSBEHELF")));
    }
    return defs;
}

std::vector<ColumnDef> ExchangeGeraeteDefs()
{
    const auto& local = GeraeteColumns();
    std::vector<ColumnDef> defs;
    for (const char* n :
        { "COUNTER", "NAME", "BESCHREIBUNG", "TYP", "RIEGEL", "MESSUNG2D", "DSVG", "SKT", "MESSUNG2FACH" })
        defs.push_back(Def(local, QLatin1String(n)));
    return defs;
}

QString CreateTable(const QString& table, const std::vector<ColumnDef>& columns)
{
    QStringList defs;
    for (const ColumnDef& c : columns)
        defs.append(QStringLiteral("  %1 %2").arg(c.name, c.type));
    return QStringLiteral("CREATE TABLE %1 (\n%2);\n").arg(table, defs.join(QStringLiteral(",\n")));
}

QString Marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m.append(QStringLiteral("?"));
    return m.join(QStringLiteral(", "));
}

QString InsertSql(const QString& table, const QStringList& columns)
{
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), Marks(int(columns.size())));
}

bool IsBlobId(const QVariant& v)
{
    return v.userType() == qMetaTypeId<fb::BlobId>();
}

// A value read with deferred blobs, with its blob content fetched.
QVariant Resolve(fb::Database& db, const QVariant& v)
{
    return IsBlobId(v) ? db.readBlob(v.value<fb::BlobId>()) : v;
}

std::vector<std::int32_t> Unique(const std::vector<std::int32_t>& in)
{
    std::vector<std::int32_t> out;
    std::set<std::int32_t> seen;
    for (std::int32_t c : in)
        if (seen.insert(c).second)
            out.push_back(c);
    return out;
}

// Runs fn(sqlInList, params) for each chunk of counters.
template <typename Fn> void ForEachChunk(const std::vector<std::int32_t>& counters, Fn&& fn)
{
    for (size_t at = 0; at < counters.size(); at += kSelectionChunk) {
        const size_t end = std::min(counters.size(), at + size_t(kSelectionChunk));
        QVariantList params;
        for (size_t i = at; i < end; ++i)
            params.append(int(counters[i]));
        fn(QStringLiteral("(%1)").arg(Marks(int(params.size()))), params);
    }
}

// A reference to a row that was not copied travels as "none" (null).
QVariant KeptReference(const QVariant& v, const std::set<int>& copied)
{
    if (v.isNull() || !copied.count(v.toInt()))
        return QVariant();
    return v;
}

void CopyTable(
    fb::Database& from, fb::Database& to, const QString& table, const QStringList& columns, const QString& where = {})
{
    const fb::ResultSet rs
        = from.query(QStringLiteral("select %1 from %2 %3").arg(columns.join(QStringLiteral(", ")), table, where));
    const QString insert = InsertSql(table, columns);
    for (const QVariantList& row : rs.rows)
        to.execute(insert, row);
}

// The tables of the exchange database whose COUNTER names a row: the list
// and the merge take a patient, a group or a device by it.
const QStringList& ExchangeKeyedTables()
{
    static const QStringList tables { "PATIENTEN", "GRUPPEN", "GERAETE" };
    return tables;
}

std::set<int> Counters(fb::Database& db, const QString& table)
{
    std::set<int> out;
    for (const QVariantList& row : db.query(QStringLiteral("select COUNTER from %1").arg(table)).rows)
        out.insert(row.at(0).toInt());
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Tdm2 and the schema

Tdm2::Tdm2(QString databaseDir)
    : folder_(std::move(databaseDir))
{
}

Tdm2::~Tdm2()
{
    RemoveWorkFiles();
}

void Tdm2::NewWorkFolder(const QString& what)
{
    RemoveWorkFiles();
    // What killed runs left in the folder goes before a new run begins.
    RemoveLeftoverWorkFolders(folder_);
    work_ = std::make_unique<WorkFolder>(folder_, what);
}

void Tdm2::WriteBeside(const QString& target, const std::function<void(const QString& file)>& write)
{
    if (work_)
        work_->WriteBeside(target, write);
    else
        write(target);
}

QString Tdm2::WorkFile(const char* name) const
{
    return work_ ? work_->file(QLatin1String(name)) : QString();
}

QString Tdm2::DatabaseFile() const
{
    return WorkFile("Tremora_exp.gdb");
}

QString Tdm2::BackupFile() const
{
    return WorkFile(kExchangeMember);
}

QString Tdm2::ReferenceFile() const
{
    return WorkFile("Tremora_exp_ref.gdb");
}

fb::ConnectionParams Tdm2::Params() const
{
    fb::ConnectionParams p = login_;
    p.database = DatabaseFile();
    // An exchange database may come from anywhere: nothing of it runs here.
    p.noDatabaseTriggers = true;
    return p;
}

void Tdm2::Create()
{
    Disconnect();
    IBDatabase1.create(Params());
    fb::RunScript(IBDatabase1, ExchangeSchemaScript());
    IBDatabase1.commit();
}

void Tdm2::Connect()
{
    if (IBDatabase1.isConnected())
        return;
    if (!work_)
        throw DatabaseError(QStringLiteral("Es ist keine Exportdatei eingelesen."));
    IBDatabase1.connect(Params());
}

void Tdm2::Disconnect()
{
    if (!IBDatabase1.isConnected())
        return;
    try {
        IBDatabase1.disconnect();
    } catch (const DatabaseError&) {
        // A connection that cannot commit is dropped with its work.
        try {
            IBDatabase1.rollback();
            IBDatabase1.disconnect();
        } catch (const DatabaseError&) {
        }
    }
}

void Tdm2::RemoveWorkFiles()
{
    Disconnect();
    work_.reset();
}

QString ExchangeSchemaScript()
{
    QString s;
    s += CreateTable(QStringLiteral("GERAETE"), ExchangeGeraeteDefs());
    s += QStringLiteral("ALTER TABLE GERAETE ADD CONSTRAINT PK_GERAETE PRIMARY KEY (COUNTER);\n");
    s += CreateTable(QStringLiteral("GRUPPEN"), GruppenColumns());
    s += QStringLiteral("ALTER TABLE GRUPPEN ADD CONSTRAINT PK_GRUPPEN PRIMARY KEY (COUNTER);\n");
    s += CreateTable(QStringLiteral("PATIENTEN"), ExchangePatientenDefs());
    s += QStringLiteral("ALTER TABLE PATIENTEN ADD CONSTRAINT PK_PATIENTEN PRIMARY KEY (COUNTER);\n");
    for (int i = 1; i <= 10; ++i)
        s += QStringLiteral("ALTER TABLE PATIENTEN ADD CONSTRAINT FK_PATIENTEN%1 FOREIGN KEY (GRUPPE%1) "
                            "REFERENCES GRUPPEN (COUNTER) ON DELETE SET DEFAULT ON UPDATE CASCADE;\n")
                 .arg(i);
    s += CreateTable(QStringLiteral("MESSUNGEN"), MessungenColumns());
    s += QStringLiteral("ALTER TABLE MESSUNGEN ADD CONSTRAINT FK_MESSUNGEN FOREIGN KEY (PATIENT) "
                        "REFERENCES PATIENTEN (COUNTER);\n");
    s += QStringLiteral("ALTER TABLE MESSUNGEN ADD CONSTRAINT FK_MESSUNGEN1 FOREIGN KEY (GERAET) "
                        "REFERENCES GERAETE (COUNTER) ON DELETE SET DEFAULT ON UPDATE CASCADE;\n");
    s += QStringLiteral("COMMIT WORK;\n");
    return s;
}

const QStringList& ExchangeGruppenColumns()
{
    static const QStringList c { "COUNTER", "NAME", "REIHENFOLGE", "BESCHREIBUNG" };
    return c;
}

const QStringList& ExchangeGeraeteColumns()
{
    static const QStringList c { "BESCHREIBUNG", "COUNTER", "MESSUNG2D", "MESSUNG2FACH", "NAME", "SKT", "DSVG",
        "RIEGEL", "TYP" };
    return c;
}

const QStringList& ExchangePatientenColumns()
{
    static const QStringList c = [] {
        QStringList names = Names(PatientenColumns());
        std::sort(names.begin(), names.end());
        return names;
    }();
    return c;
}

const QStringList& ExchangeMessungenColumns()
{
    static const QStringList c { "COUNTER", "DATEN", "DATUM", "FEHLER", "GERAET", "HEADER", "LETZTER_ZUGRIFF",
        "MESSDAUER", "PATIENT", "PAUSE", "RIEGELEINSTELLUNG", "SCHMERZEN", "TYP" };
    return c;
}

// ---------------------------------------------------------------------------
// Export

void RunExport(
    TDM1& dm, Tdm2& dm2, const std::vector<std::int32_t>& chosen, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Der Export nach %1 ist fehlgeschlagen.").arg(QuotedPath(archive));
    const std::vector<std::int32_t> patients = Unique(chosen);
    fb::Database& local = dm.IBDatabase1;
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    RemoveLeftovers(dm);
    try {
        // Work files of an earlier run never reach this archive.
        dm2.NewWorkFolder(what);
        dm2.Create();
        fb::Database& x = dm2.IBDatabase1;

        CopyTable(local, x, QStringLiteral("GRUPPEN"), ExchangeGruppenColumns(), QStringLiteral("where COUNTER > 0"));
        x.commitRetaining();
        CopyTable(local, x, QStringLiteral("GERAETE"), ExchangeGeraeteColumns());
        x.commitRetaining();
        const std::set<int> groups = Counters(x, QStringLiteral("GRUPPEN"));
        const std::set<int> devices = Counters(x, QStringLiteral("GERAETE"));

        const QStringList& pc = ExchangePatientenColumns();
        const QString patientInsert = InsertSql(QStringLiteral("PATIENTEN"), pc);
        std::vector<int> groupIndexes;
        for (int i = 0; i < pc.size(); ++i)
            if (pc[i].startsWith(QLatin1String("GRUPPE")))
                groupIndexes.push_back(i);
        ForEachChunk(patients, [&](const QString& in, const QVariantList& params) {
            const fb::ResultSet rs = local.query(
                QStringLiteral("select %1 from PATIENTEN where COUNTER in %2").arg(pc.join(QStringLiteral(", ")), in),
                params);
            for (QVariantList row : rs.rows) {
                for (int i : groupIndexes)
                    row[i] = KeptReference(row[i], groups);
                x.execute(patientInsert, row);
            }
        });
        x.commitRetaining();

        const QStringList& mc = ExchangeMessungenColumns();
        const QString measurementInsert = InsertSql(QStringLiteral("MESSUNGEN"), mc);
        const int deviceIndex = int(mc.indexOf(QStringLiteral("GERAET")));
        ForEachChunk(patients, [&](const QString& in, const QVariantList& params) {
            const fb::ResultSet rs = local.query(
                QStringLiteral("select %1 from MESSUNGEN where PATIENT in %2").arg(mc.join(QStringLiteral(", ")), in),
                params, fb::Blobs::Defer);
            for (const QVariantList& stored : rs.rows) {
                QVariantList row;
                for (const QVariant& v : stored)
                    row.append(Resolve(local, v));
                row[deviceIndex] = KeptReference(row[deviceIndex], devices);
                x.execute(measurementInsert, row);
                if (hooks.poll)
                    hooks.poll();
            }
            x.commitRetaining();
        });
        x.commit();
        dm2.Disconnect();

        // The service's time grows with the data: the window keeps
        // painting meanwhile.
        WhilePolling(
            hooks, [&](const RunHooks& quiet) { fb::BackupDatabase(dm2.Params(), dm2.BackupFile(), quiet.poll); });
        if (QFileInfo(dm2.BackupFile()).size() <= 0)
            throw RunError(what + QStringLiteral("\nDer Datenbankdienst hat keine Sicherung geschrieben."));
        dm2.WriteBeside(archive, [&](const QString& file) {
            cab::WriteSingleMemberCabinet(file, dm2.BackupFile(), QLatin1String(kExchangeMember), hooks.progress, 0660);
        });
    } catch (const std::exception& e) {
        dm2.RemoveWorkFiles();
        // What happened and why, then that nothing was written and what to
        // do (for a refused thread in place of its own advice).
        const bool thread = IsRefusedThread(e);
        const QString text = HideWorkFiles(
            thread ? RefusedThreadCause(e) : RunFailureText(e), { dm2.Folder(), QFileInfo(archive).absolutePath() });
        throw RunError((text.startsWith(what) ? text : what + QLatin1Char('\n') + text) + QStringLiteral("\n\n")
                + NothingWrittenState(archive, kExportRun) + QLatin1Char(' ') + RunAgainText(kExportRun, thread),
            true);
    }
    dm2.RemoveWorkFiles();
}

// ---------------------------------------------------------------------------
// Import

namespace {

// Checks the exchange database just restored: the exchange tables, nothing
// beyond what the exchange schema makes, and a key of its own for every
// patient, group and device. Throws RunError.
QString NothingTaken()
{
    return QStringLiteral("Es wurden keine Daten übernommen.");
}

void CheckExchangeDatabase(Tdm2& dm2, const QString& what)
{
    dm2.Connect();
    for (const char* table : { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE" })
        if (!dm2.IBDatabase1.hasTable(QLatin1String(table)))
            throw RunError(what + QStringLiteral("\nDie Datei enthält keine Patientendaten zum Importieren."));
    fb::ConnectionParams reference = dm2.Params();
    reference.database = dm2.ReferenceFile();
    RequireOnlyOwnObjects(dm2.IBDatabase1, reference, ExchangeSchemaScript(),
        { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE" }, what, NothingTaken(), dm2.KeptReferenceFolder());
    // Every patient, group and device is listed and taken as itself.
    RequireSoundKeys(dm2.IBDatabase1, ExchangeKeyedTables(), what, NothingTaken());
}

} // namespace

void ReadExchangeArchive(Tdm2& dm2, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Datei %1 kann nicht eingelesen werden.").arg(QuotedPath(archive));
    try {
        dm2.RemoveWorkFiles();
        if (!cab::IsCabinetFile(archive))
            throw RunError(what + QStringLiteral("\nDie Datei ist keine Exportdatei."));
        dm2.NewWorkFolder(what);
        // Nothing the archive defines runs or is created while it is
        // restored, and its indexes are never built: it is only read.
        WhilePolling(hooks,
            [&](const RunHooks& quiet) { RestoreArchiveMember(archive, dm2.Params(), dm2.BackupFile(), quiet); });
        if (hooks.step)
            hooks.step("extracted");
        // The check keeps the window painting.
        WhilePolling(hooks, [&](const RunHooks&) { CheckExchangeDatabase(dm2, what); });
        dm2.Disconnect();
    } catch (const std::exception& e) {
        dm2.RemoveWorkFiles();
        // A read only looks at the file: whatever stopped it, nothing
        // reached the practice's database.
        if (IsRefusedThread(e))
            throw RunError(what + QLatin1Char('\n') + RefusedThreadCause(e) + QLatin1Char('\n') + NothingTaken()
                + QLatin1Char(' ') + NoThreadAdvice());
        QString text = HideWorkFiles(RunFailureText(e), { dm2.Folder() });
        if (!text.startsWith(what))
            text = what + QLatin1Char('\n') + text;
        if (!text.contains(NothingTaken()))
            text += QStringLiteral("\n") + NothingTaken();
        throw RunError(text);
    }
}

std::vector<ExchangePatient> ListExchangePatients(Tdm2& dm2, const QString& nameSearch, const QString& numberSearch)
{
    dm2.Connect();
    QString sql = QStringLiteral("select COUNTER, VORNAME, NAME, NUMMER, LETZTER_ZUGRIFF from PATIENTEN");
    QVariantList params;
    if (!nameSearch.isEmpty()) {
        const QString pattern = QStringLiteral("%") + nameSearch + QStringLiteral("%");
        sql += QStringLiteral(" where ((NAME like ?) or (VORNAME like ?))");
        params = { pattern, pattern };
    } else if (!numberSearch.isEmpty()) {
        sql += QStringLiteral(" where (NUMMER like ?)");
        params = { QStringLiteral("%") + numberSearch + QStringLiteral("%") };
    }
    sql += QStringLiteral(" order by NAME");
    std::vector<ExchangePatient> out;
    for (const QVariantList& row : dm2.IBDatabase1.query(sql, params).rows) {
        ExchangePatient p;
        p.counter = row.at(0).toInt();
        p.caption = QStringLiteral("%1 %2").arg(row.at(1).toString(), row.at(2).toString());
        p.number = row.at(3).toString();
        p.lastAccess = row.at(4).isNull() ? QString() : FormatDate(row.at(4).toDateTime().date());
        out.push_back(std::move(p));
    }
    return out;
}

namespace {

struct NamedRow {
    QString name;
    QVariant description;
};

std::map<int, NamedRow> ExchangeRows(fb::Database& x, const QString& table)
{
    std::map<int, NamedRow> rows;
    const fb::ResultSet rs
        = x.query(QStringLiteral("select COUNTER, NAME, BESCHREIBUNG from %1 where COUNTER > 0").arg(table));
    for (const QVariantList& r : rs.rows)
        rows[r.at(0).toInt()] = { r.at(1).toString(), r.at(2) };
    return rows;
}

// Local rows by exact name (the first row of a name wins).
std::map<QString, int> LocalRows(fb::Database& db, const QString& table)
{
    std::map<QString, int> rows;
    const fb::ResultSet rs
        = db.query(QStringLiteral("select COUNTER, NAME from %1 where COUNTER > 0 order by COUNTER").arg(table));
    for (const QVariantList& r : rs.rows)
        rows.emplace(r.at(1).toString(), r.at(0).toInt());
    return rows;
}

QSet<QString> LocalColumns(fb::Database& db, const QString& table)
{
    QSet<QString> out;
    for (const QString& c : db.columnsOf(QStringLiteral("select * from %1").arg(table)))
        out.insert(c.toUpper());
    return out;
}

// "Vorname Name" of each exchange patient, in the given order.
QStringList ExchangeNames(fb::Database& x, const std::vector<std::int32_t>& counters)
{
    QStringList names;
    for (std::int32_t c : counters) {
        const fb::ResultSet rs
            = x.query(QStringLiteral("select VORNAME, NAME from PATIENTEN where COUNTER = ?"), { c });
        names.append(rs.rows.empty()
                ? QStringLiteral("Nr. %1").arg(c)
                : QStringLiteral("%1 %2").arg(rs.rows[0].at(0).toString(), rs.rows[0].at(1).toString()).trimmed());
    }
    return names;
}

// What an import broken off by a lost connection took, and whom it left
// (`left`, with what to do about them).
QString TakenAndLeftText(fb::Database& x, const MergeResult& taken, size_t chosen, const std::vector<std::int32_t>& left)
{
    const QString text = QStringLiteral("Übernommen sind %1 der %2 ausgewählten Patienten mit %3 Messungen")
                             .arg(taken.patients)
                             .arg(chosen)
                             .arg(taken.measurements);
    if (left.empty())
        return text + QLatin1Char('.');
    return text
        + QStringLiteral("; nicht übernommen: %1. Um sie zu importieren, wählen Sie nur diese Patienten aus; die "
                         "übernommenen würden sonst doppelt angelegt.")
              .arg(ExchangeNames(x, left).join(QStringLiteral(", ")));
}

// The merge lost its connection to the server while it took the chosen
// patients[taken->patients] (local counter `writing` once its row was
// written, with `written` measurements). Each patient is one transaction:
// its commit may have got through although its answer was lost, so the
// database is looked at once connected again. A patient found there counts
// as taken. Returns the one message (what happened, what was taken, what
// to do); *complete when every chosen patient is taken.
QString LostDuringMerge(TDM1& dm, fb::Database& x, LostConnectionScope& lost, const std::vector<std::int32_t>& chosen,
    MergeResult* taken, std::int32_t writing, int written, bool* complete)
{
    *complete = false;
    const std::int32_t current = chosen.at(size_t(taken->patients));
    const QString progress = QStringLiteral("Zuvor übernommene Patienten: %1.").arg(taken->patients);
    if (!lost.Reconnect(dm)) {
        // The server does not answer: what was taken is what the merge saw
        // committed, named patient by patient, as the database cannot be
        // looked at. A patient whose commit lost its answer is open.
        const bool open = writing != 0 && lost.AnswerLost();
        const auto names = [&x](auto from, auto to) {
            return ExchangeNames(x, std::vector<std::int32_t>(from, to)).join(QStringLiteral(", "));
        };
        const auto done = chosen.begin() + taken->patients;
        QString text = QStringLiteral("Der Import ist abgebrochen: Die Verbindung zum Datenbankserver ist unterbrochen.");
        if (taken->patients == 0)
            text += QStringLiteral(" Es wurde kein Patient übernommen.");
        else
            text += QStringLiteral(" Übernommen sind %1 der %2 ausgewählten Patienten: %3.")
                        .arg(taken->patients)
                        .arg(chosen.size())
                        .arg(names(chosen.begin(), done));
        if (open)
            text += QStringLiteral(" Ob %1 übernommen ist, ist offen: Die Antwort des Servers auf das Speichern ist "
                                   "ausgeblieben.")
                        .arg(names(done, done + 1));
        if (done + (open ? 1 : 0) != chosen.end())
            text += QStringLiteral(" Nicht übernommen: %1.").arg(names(done + (open ? 1 : 0), chosen.end()));
        return text
            + QStringLiteral(" Sehen Sie in der Patientenliste nach, sobald der Datenbankserver wieder antwortet, und "
                             "importieren Sie dann nur die Patienten, die dort fehlen; die übernommenen würden sonst "
                             "doppelt angelegt.");
    }
    if (writing != 0 && lost.CommitOpen()) {
        // The patient's commit may still land or be dropped: it is named
        // apart, neither as taken nor as to be imported again.
        const QString open = ExchangeNames(x, { current }).value(0);
        const std::vector<std::int32_t> left(chosen.begin() + taken->patients + 1, chosen.end());
        return ReconnectedText() + QLatin1Char(' ') + CommitOpenText() + QLatin1Char(' ')
            + TakenAndLeftText(x, *taken, chosen.size(), left)
            + QStringLiteral(" Ob %1 übernommen ist, ist offen: sehen Sie in einigen Minuten in der Patientenliste "
                             "nach und importieren Sie ihn nur, wenn er dort fehlt.")
                  .arg(open);
    }
    bool stored = false;
    if (writing != 0) {
        try {
            fb::Database& db = dm.IBDatabase1;
            const auto count = [&](const char* sql) { return db.queryValue(QLatin1String(sql), { writing }).toInt(); };
            stored = count("select count(*) from PATIENTEN where COUNTER = ?") == 1
                && count("select count(*) from MESSUNGEN where PATIENT = ?") == written;
        } catch (const DatabaseError&) {
            lost.HandOver();
            return QStringLiteral("Der Import ist beim Patienten Nr. %1 der Exportdatei abgebrochen. %2 %3")
                .arg(current)
                .arg(progress, NotLookedAtText());
        }
    }
    if (stored) {
        ++taken->patients;
        taken->measurements += written;
    }
    const QString text = ReconnectedText() + QStringLiteral(" In der Datenbank nachgesehen: ");
    if (taken->patients == int(chosen.size())) {
        *complete = true;
        return text
            + QStringLiteral("Der Import ist vollständig. Wiederholen Sie ihn nicht, sonst werden die Patienten "
                             "doppelt angelegt.");
    }
    const std::vector<std::int32_t> left(chosen.begin() + taken->patients, chosen.end());
    return text + QStringLiteral("Der Import ist unvollständig. ") + TakenAndLeftText(x, *taken, chosen.size(), left);
}

} // namespace

MergeResult MergeExchangePatients(TDM1& dm, Tdm2& dm2, const std::vector<std::int32_t>& chosen)
{
    const std::vector<std::int32_t> patients = Unique(chosen);
    fb::Database& db = dm.IBDatabase1;
    MergeResult result;
    try {
        dm2.Connect();
    } catch (const DatabaseError& e) {
        throw RunError(e.text());
    }
    fb::Database& x = dm2.IBDatabase1;
    std::int32_t current = 0;
    // A connection to the server lost on the way is told by the merge
    // itself, with what it found in the database once connected again.
    LostConnectionScope lost;
    try {
        // The archive's measurements whose patient it lacks belong to no
        // one that can be chosen: they are left out, and counted.
        const std::set<int> xPatients = Counters(x, QStringLiteral("PATIENTEN"));
        for (const QVariantList& row : x.query(QStringLiteral("select PATIENT from MESSUNGEN")).rows)
            if (row.at(0).isNull() || !xPatients.count(row.at(0).toInt()))
                ++result.measurementsWithoutPatient;
        // Every chosen patient and measurement needs a key: an import that
        // the counters cannot serve whole takes nothing.
        qint64 measurementsNeeded = 0;
        for (std::int32_t source : patients)
            measurementsNeeded
                += x.queryValue(QStringLiteral("select count(*) from MESSUNGEN where PATIENT = ?"), { source })
                       .toLongLong();
        const std::pair<const char*, qint64> needs[]
            = { { kPatientCounter, qint64(patients.size()) }, { kMeasurementCounter, measurementsNeeded } };
        for (const auto& [generator, needed] : needs) {
            const qint64 left = KeysLeft(db, QLatin1String(generator));
            if (needed > left)
                throw RunError(KeysExhaustedReason(QLatin1String(generator), needed, left)
                    + QStringLiteral("\nEs wurden keine Daten übernommen.\n") + KeysExhaustedAdvice());
        }
    } catch (const RunError&) {
        dm2.Disconnect();
        throw;
    } catch (const DatabaseError& e) {
        dm2.Disconnect();
        // Nothing was written yet.
        if (lost.Lost() && lost.Reconnect(dm))
            throw RunError(ReconnectedText()
                + QStringLiteral(" Der Import hatte noch nichts übernommen; Sie können ihn erneut starten."));
        throw RunError(e.text());
    }
    // The patient being merged: its local counter once its row is written,
    // and its measurements written so far.
    std::int32_t writing = 0;
    int written = 0;
    try {
        const std::map<int, NamedRow> xGroups = ExchangeRows(x, QStringLiteral("GRUPPEN"));
        const std::map<int, NamedRow> xDevices = ExchangeRows(x, QStringLiteral("GERAETE"));
        const QSet<QString> patientColumns = LocalColumns(db, QStringLiteral("PATIENTEN"));
        const QSet<QString> measurementColumns = LocalColumns(db, QStringLiteral("MESSUNGEN"));

        for (std::int32_t source : patients) {
            current = source;
            // Read again for every patient: a rolled-back patient takes the
            // groups and devices it created with it.
            std::map<QString, int> groups = LocalRows(db, QStringLiteral("GRUPPEN"));
            std::map<QString, int> devices = LocalRows(db, QStringLiteral("GERAETE"));
            int groupCount = db.queryValue(QStringLiteral("select count(*) from GRUPPEN where COUNTER > 0")).toInt();

            const fb::ResultSet pr = x.query(QStringLiteral("select * from PATIENTEN where COUNTER = ?"), { source });
            // The read refused missing and doubled keys; a patient that is
            // not there once is never taken silently, nor another in its place.
            if (pr.rows.size() != 1)
                throw RunError(pr.rows.empty()
                        ? QStringLiteral("Der Patient Nr. %1 steht nicht in der Exportdatei.").arg(source)
                        : QStringLiteral("Der Patient Nr. %1 steht %2-mal in der Exportdatei.")
                              .arg(source)
                              .arg(pr.rows.size()));
            const std::int32_t patient = NextKey(db, QLatin1String(kPatientCounter));
            writing = 0;
            written = 0;
            QStringList columns { QStringLiteral("COUNTER") };
            QVariantList values { patient };
            for (int i = 0; i < pr.columns.size(); ++i) {
                const QString column = pr.columns[i].toUpper();
                if (column == QLatin1String("COUNTER") || !fb::IsPlainIdentifier(column)
                    || !patientColumns.contains(column))
                    continue;
                QVariant value = pr.rows[0].at(i);
                if (column.startsWith(QLatin1String("GRUPPE"))) {
                    // A group that cannot be taken over leaves the slot empty
                    // (null), not the column's default 0.
                    const auto g = value.isNull() ? xGroups.end() : xGroups.find(value.toInt());
                    value = QVariant();
                    if (g != xGroups.end()) {
                        const auto local = groups.find(g->second.name);
                        if (local != groups.end()) {
                            value = local->second;
                        } else if (groupCount < 10) {
                            const std::int32_t counter = NextKey(db, QLatin1String(kGroupCounter));
                            db.execute(
                                QStringLiteral("insert into GRUPPEN (COUNTER, NAME, BESCHREIBUNG) values (?, ?, ?)"),
                                { counter, g->second.name, g->second.description });
                            groups.emplace(g->second.name, counter);
                            ++groupCount;
                            value = counter;
                        }
                    }
                }
                columns.append(column);
                values.append(value);
            }
            db.execute(InsertSql(QStringLiteral("PATIENTEN"), columns), values);
            writing = patient;

            const fb::ResultSet mr
                = x.query(QStringLiteral("select * from MESSUNGEN where PATIENT = ?"), { source }, fb::Blobs::Defer);
            for (const QVariantList& row : mr.rows) {
                QStringList mcols { QStringLiteral("COUNTER"), QStringLiteral("PATIENT") };
                QVariantList mvals { NextKey(db, QLatin1String(kMeasurementCounter)), patient };
                for (int i = 0; i < mr.columns.size(); ++i) {
                    const QString column = mr.columns[i].toUpper();
                    if (column == QLatin1String("COUNTER") || column == QLatin1String("PATIENT")
                        || !fb::IsPlainIdentifier(column) || !measurementColumns.contains(column))
                        continue;
                    QVariant value = row.at(i);
                    if (column == QLatin1String("GERAET")) {
                        // No device, or one the archive does not list: the
                        // column stays empty (null), not the default 0.
                        const auto d = value.isNull() ? xDevices.end() : xDevices.find(value.toInt());
                        value = QVariant();
                        if (d != xDevices.end()) {
                            const auto local = devices.find(d->second.name);
                            if (local != devices.end()) {
                                value = local->second;
                            } else {
                                const std::int32_t counter = NextKey(db, QLatin1String(kDeviceCounter));
                                db.execute(QStringLiteral(
                                               "insert into GERAETE (COUNTER, NAME, BESCHREIBUNG) values (?, ?, ?)"),
                                    { counter, d->second.name, d->second.description });
                                devices.emplace(d->second.name, counter);
                                value = counter;
                            }
                        }
                    } else {
                        value = Resolve(x, value);
                    }
                    mcols.append(column);
                    mvals.append(value);
                }
                db.execute(InsertSql(QStringLiteral("MESSUNGEN"), mcols), mvals);
                ++written;
            }
            // On a server the window keeps painting while the commit
            // waits, and shows the wait once its answer is overdue.
            dm.CommitRetaining();
            writing = 0;
            ++result.patients;
            result.measurements += written;
        }
    } catch (const std::exception& e) {
        if (lost.Lost()) {
            bool complete = false;
            QString text;
            try {
                text = LostDuringMerge(dm, x, lost, patients, &result, writing, written, &complete);
            } catch (const std::exception& again) {
                text = RunFailureText(again);
            }
            dm2.Disconnect();
            if (!complete)
                throw RunError(text);
            result.notice = text;
            return result;
        }
        QString text = RunFailureText(e);
        // Patients taken before stay: the refusal says what happened and
        // what to do; the lead below says what was taken.
        if (const auto* keys = dynamic_cast<const KeysExhausted*>(&e))
            text = keys->reason() + QLatin1Char('\n') + keys->advice();
        try {
            db.rollback();
        } catch (const DatabaseError&) {
        }
        dm2.Disconnect();
        text = QStringLiteral("Der Import ist beim Patienten Nr. %1 der Exportdatei abgebrochen; dieser Patient "
                              "wurde nicht übernommen. Zuvor übernommene Patienten: %2.\n")
                   .arg(current)
                   .arg(result.patients)
            + text;
        throw RunError(text);
    }
    dm2.Disconnect();
    return result;
}

} // namespace t6
