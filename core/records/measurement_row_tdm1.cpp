#include "core/records/measurement_row_tdm1.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <map>

#include "core/data/lost_answer.h"
#include "core/data/tdm1.h"
#include "core/records/kept_measurements.h"
#include "core/records/type_codes.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"

namespace t6 {

StoredMeasurementResult ReadCurrentMeasurement(Dataset& messungen)
{
    try {
        const std::int32_t typ = messungen.field(QStringLiteral("TYP")).toInt();
        const QByteArray daten = messungen.field(QStringLiteral("DATEN")).toByteArray();
        const QByteArray header =
            typ == TypeKoordinationCheck ? QByteArray() : messungen.field(QStringLiteral("HEADER")).toByteArray();
        return ReadStoredMeasurement(typ, daten, header);
    } catch (const std::exception& e) {
        StoredMeasurementResult r;
        r.Error = QStringLiteral("Die Messung konnte nicht gelesen werden: %1").arg(QString::fromUtf8(e.what()));
        return r;
    }
}

std::vector<std::int32_t> Tdm1MeasurementSink::DeviceCountersByName(const QString& name)
{
    Dataset& g = dm_.Geraete;
    g.close();
    g.setSql(QStringLiteral("Select * from Geraete where Name = :NAME"));
    g.setParam(QStringLiteral("NAME"), name);
    g.open();
    std::vector<std::int32_t> counters;
    for (g.first(); !g.eof(); g.next())
        counters.push_back(g.field(QStringLiteral("COUNTER")).toInt());
    return counters;
}

std::int32_t Tdm1MeasurementSink::InsertMeasurement(const MeasurementRow& row)
{
    Dataset& m = dm_.Messungen;
    if (!m.active())
        m.open();
    m.append();
    try {
        auto set = [&](const char* field, const std::optional<std::int32_t>& v) {
            if (v)
                m.setField(QLatin1String(field), *v);
        };
        m.setField(QStringLiteral("DATUM"), row.Datum);
        m.setField(QStringLiteral("PATIENT"), row.Patient);
        m.setField(QStringLiteral("TYP"), row.Typ);
        set("SCHMERZEN", row.Schmerzen);
        set("FEHLER", row.Fehler);
        set("MESSDAUER", row.Messdauer);
        set("PAUSE", row.Pause);
        set("GERAET", row.Geraet);
        set("RIEGELEINSTELLUNG", row.Riegeleinstellung);
        m.setField(QStringLiteral("DATEN"), row.Daten);
        if (row.Header)
            m.setField(QStringLiteral("HEADER"), *row.Header);
        const std::int32_t counter = m.field(QStringLiteral("COUNTER")).toInt();
        m.post();
        dm_.CommitRetaining();
        return counter;
    } catch (...) {
        if (m.state() == Dataset::State::Insert)
            m.cancel();
        throw;
    }
}

namespace {
const QString kSavepoint = QStringLiteral("SAVEPOINT T6_MESSUNG_SPEICHERN");
const QString kRollbackSavepoint = QStringLiteral("ROLLBACK TO SAVEPOINT T6_MESSUNG_SPEICHERN");

bool IsLoss(const fb::DatabaseError& e)
{
    return e.kind() == fb::DatabaseError::Kind::ConnectionLost;
}

// The databases resolved so far, by their connection text: a save that
// meets a broken connection keeps its measurement for the database as it
// was read while the server still answered.
std::map<QString, KeptDatabase>& ResolvedDatabases()
{
    static std::map<QString, KeptDatabase> resolved;
    return resolved;
}

KeptDatabase KnownKeptDatabase(const TDM1& dm)
{
    const auto it = ResolvedDatabases().find(dm.DatabaseFile());
    return it != ResolvedDatabases().end() ? it->second : ResolveKeptDatabase(dm.DatabaseFile(), QString());
}

// The database of dm as its server names it (read once per connection text).
KeptDatabase ReadKeptDatabase(TDM1& dm)
{
    const auto it = ResolvedDatabases().find(dm.DatabaseFile());
    if (it != ResolvedDatabases().end())
        return it->second;
    QString file;
    try {
        file = dm.IBDatabase1.queryValue(QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"))
                   .toString()
                   .trimmed();
    } catch (const fb::DatabaseError& e) {
        // Not knowing the server's name of the file costs only the match
        // under other spellings; a lost connection ends the caller's work.
        if (IsLoss(e))
            throw;
        return ResolveKeptDatabase(dm.DatabaseFile(), QString());
    }
    return ResolvedDatabases().emplace(dm.DatabaseFile(), ResolveKeptDatabase(dm.DatabaseFile(), file)).first->second;
}

// The counter of a row of MESSUNGEN that holds the measurement `row` and
// was stored at its time or later (a later attempt to save it), if any.
std::optional<std::int32_t> StoredCounterOf(TDM1& dm, const MeasurementRow& row)
{
    const fb::ResultSet found = dm.IBDatabase1.query(
        QStringLiteral("select COUNTER, DATEN, HEADER from MESSUNGEN where PATIENT = ? and TYP = ? and DATUM >= ?"),
        {row.Patient, row.Typ, row.Datum});
    for (const QVariantList& stored : found.rows) {
        MeasurementRow candidate = row;
        candidate.Daten = stored.at(1).toByteArray();
        candidate.Header = stored.at(2).toByteArray();
        if (SameMeasurement(candidate, row))
            return stored.at(0).toInt();
    }
    return std::nullopt;
}
}  // namespace

template <class Step>
auto SavepointMeasurementSink::Guarded(Step step) -> decltype(step())
{
    // Over a broken connection there is nothing to undo: the server drops
    // what it had not committed.
    const auto undo = [this] {
        try {
            dm_.IBDatabase1.execute(kRollbackSavepoint);
        } catch (...) {
            try {
                dm_.IBDatabase1.rollback();
            } catch (...) {
            }
        }
    };
    try {
        // The save counts as a pending change from its first call on (the
        // device look-up too), so a connection lost anywhere in it is
        // reported as a change not saved.
        if (!begun_) {
            dm_.IBDatabase1.noteChangePending();
            ReadKeptDatabase(dm_);
            dm_.IBDatabase1.execute(kSavepoint);
            begun_ = true;
        }
        return step();
    } catch (const fb::DatabaseError& e) {
        lost_ = lost_ || IsLoss(e);
        if (!lost_ && begun_)
            undo();
        throw;
    } catch (...) {
        if (begun_)
            undo();
        throw;
    }
}

std::vector<std::int32_t> SavepointMeasurementSink::DeviceCountersByName(const QString& name)
{
    return Guarded([&] { return inner_.DeviceCountersByName(name); });
}

std::int32_t SavepointMeasurementSink::InsertMeasurement(const MeasurementRow& row)
{
    attempted_ = row;
    // Undo the insert so the pending row is never committed with the next
    // writer's commit; the caller keeps the run and shows the error.
    return Guarded([&] {
        // An earlier attempt whose commit reached the server before the
        // connection broke is not stored a second time.
        if (earlier_)
            if (const std::optional<std::int32_t> counter = StoredCounterOf(dm_, *earlier_)) {
                dm_.CommitRetaining();
                return *counter;
            }
        return inner_.InsertMeasurement(row);
    });
}

namespace {

RowWriteResult WriteThroughSavepoint(TDM1& dm, const MeasurementRow& row, const std::optional<QString>& deviceName,
                                     bool keepOnLoss)
{
    const std::optional<KeptMeasurement> earlier = KeptThisRun(dm.DatabaseFile(), row);
    Tdm1MeasurementSink inner(dm);
    SavepointMeasurementSink sink(dm, inner);
    if (earlier)
        sink.SetEarlierAttempt(earlier->row);
    // A connection lost on the way is this save's to tell, after it has
    // looked whether the row got there.
    LostConnectionScope lost;
    RowWriteResult result = WriteMeasurementRow(sink, row, deviceName);
    if (result.Ok) {
        // Its row is in the database now: what was kept of it goes.
        if (earlier)
            RemoveKeptMeasurement(earlier->file);
        return result;
    }
    if (!sink.ConnectionLost())
        return result;
    const MeasurementRow attempted = sink.Attempted().value_or(row);
    QString kept;
    QString file;
    if (keepOnLoss) {
        // Kept before anything else: should the server not answer again,
        // the measurement is offered at the next start.
        QString error;
        file = KeepMeasurement(dm.Folders(), KnownKeptDatabase(dm), attempted, deviceName, &error);
        kept = file.isEmpty() ? QStringLiteral("Die Messung konnte auch nicht aufbewahrt werden. %1").arg(error)
                              : KeptMeasurementText(file);
    }
    const auto withKept = [&kept](QString text) { return kept.isEmpty() ? text : text + QLatin1Char('\n') + kept; };
    if (!lost.Reconnect(dm)) {
        // The program ends; the kept file is looked at at the next start.
        result.Error = withKept(result.Error);
        return result;
    }
    if (lost.CommitOpen()) {
        // The kept file stays: a later save, or the next start, looks for
        // the row before it stores the measurement again.
        result.Error = withKept(ReconnectedText() + QLatin1Char(' ') + CommitOpenText()
            + QStringLiteral(" Sehen Sie in einigen Minuten in der Messungsliste des Patienten nach, ob die Messung "
                             "dort steht, bevor Sie sie noch einmal speichern."));
        return result;
    }
    std::optional<std::int32_t> stored;
    try {
        stored = StoredCounterOf(dm, attempted);
    } catch (const fb::DatabaseError&) {
        lost.HandOver();
        result.Error = withKept(ReconnectedText() + QLatin1Char(' ') + NotLookedAtText());
        return result;
    }
    if (stored) {
        // The commit got through; only its answer was lost.
        if (!file.isEmpty())
            RemoveKeptMeasurement(file);
        if (earlier)
            RemoveKeptMeasurement(earlier->file);
        ShowInfo(ReconnectedText()
            + QStringLiteral(" In der Datenbank nachgesehen: Die Messung ist vollständig gespeichert; speichern Sie "
                             "sie nicht noch einmal."));
        result.Ok = true;
        result.Counter = *stored;
        result.Error.clear();
        return result;
    }
    result.Error = withKept(ReconnectedText()
        + QStringLiteral(" In der Datenbank nachgesehen: Die Messung wurde nicht gespeichert. Speichern Sie sie "
                         "bitte erneut."));
    return result;
}

QString AskSetAsideText(const QString& file)
{
    return QStringLiteral("Die aufbewahrte Messung %1 kann nicht gelesen werden. Soll die Datei beiseitegelegt "
                          "werden? Sie wird dann in %2 umbenannt und nicht mehr angeboten.\n(Nein: Sie bleibt, wo "
                          "sie ist, und wird beim nächsten Start wieder gemeldet.)")
        .arg(QuotedPath(QDir::toNativeSeparators(file)), QuotedPath(QFileInfo(file).fileName() + QStringLiteral(".unlesbar")));
}

}  // namespace

RowWriteResult WriteMeasurementRowSafely(TDM1& dm, MeasurementRow row, const std::optional<QString>& deviceName)
{
    return WriteThroughSavepoint(dm, row, deviceName, true);
}

int OfferKeptMeasurements(TDM1& dm)
{
    QStringList unreadable;
    const std::vector<KeptMeasurement> kept = ReadKeptMeasurements(dm.Folders(), &unreadable);
    for (const QString& file : unreadable) {
        if (!AskYesNo(AskSetAsideText(file)))
            continue;
        QString error;
        if (SetKeptFileAside(file, &error).isEmpty())
            ShowError(error);
    }
    int saved = 0;
    try {
        const KeptDatabase database = ReadKeptDatabase(dm);
        for (const KeptMeasurement& k : kept) {
            if (!SameDatabase(k.database, database))
                continue;
            const MeasurementRow& row = k.row;
            const QString when = row.Datum.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
            if (StoredCounterOf(dm, row)) {
                RemoveKeptMeasurement(k.file);
                continue;
            }
            const fb::ResultSet patient = dm.IBDatabase1.query(
                QStringLiteral("select VORNAME, NAME from PATIENTEN where COUNTER = ?"), {row.Patient});
            if (patient.rows.empty()) {
                if (AskYesNo(QStringLiteral("Eine Messung vom %1 wurde nicht gespeichert, weil die Verbindung zum "
                                            "Datenbankserver unterbrochen war. Ihr Patient ist nicht mehr in der "
                                            "Datenbank. Soll die Messung verworfen werden?\n(Nein: Sie wird beim "
                                            "nächsten Start wieder angeboten.)")
                                 .arg(when)))
                    RemoveKeptMeasurement(k.file);
                continue;
            }
            const QString name = (patient.value(0, QStringLiteral("VORNAME")).toString() + QLatin1Char(' ')
                                  + patient.value(0, QStringLiteral("NAME")).toString())
                                     .trimmed();
            const MessageAnswer answer = ShowMessage(
                MessageKind::Confirmation,
                QStringLiteral("Die Messung vom %1 für %2 wurde nicht gespeichert, weil die Verbindung zum "
                               "Datenbankserver unterbrochen war. Soll sie jetzt gespeichert werden?\n(Nein: "
                               "verwerfen; Abbrechen: beim nächsten Start wieder fragen.)")
                    .arg(when, name),
                MessageButtons::YesNoCancel);
            if (answer == MessageAnswer::No) {
                if (AskYesNoDefaultNo(QStringLiteral("Die Messung vom %1 für %2 wirklich verwerfen?").arg(when, name)))
                    RemoveKeptMeasurement(k.file);
                continue;
            }
            if (answer != MessageAnswer::Yes)
                continue;
            const RowWriteResult result = WriteThroughSavepoint(dm, row, k.deviceName, false);
            if (!result.Ok) {
                ShowError(result.Error);
                continue;
            }
            RemoveKeptMeasurement(k.file);
            ++saved;
        }
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    return saved;
}

}  // namespace t6
