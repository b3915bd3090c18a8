#include "core/records/measurement_row_tdm1.h"

#include <QVariant>

#include "core/data/tdm1.h"
#include "core/records/kept_measurements.h"
#include "core/records/type_codes.h"
#include "platform/common/messages.h"

#include <QFile>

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
}  // namespace

std::vector<std::int32_t> SavepointMeasurementSink::DeviceCountersByName(const QString& name)
{
    try {
        return inner_.DeviceCountersByName(name);
    } catch (const fb::DatabaseError& e) {
        lost_ = lost_ || IsLoss(e);
        throw;
    }
}

std::int32_t SavepointMeasurementSink::InsertMeasurement(const MeasurementRow& row)
{
    attempted_ = row;
    dm_.IBDatabase1.noteChangePending();
    // Undo the insert so the pending row is never committed with the next
    // writer's commit; the caller keeps the run and shows the error. Over a
    // broken connection there is nothing to undo: the server drops what it
    // had not committed.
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
        dm_.IBDatabase1.execute(kSavepoint);
        return inner_.InsertMeasurement(row);
    } catch (const fb::DatabaseError& e) {
        lost_ = lost_ || IsLoss(e);
        if (!lost_)
            undo();
        throw;
    } catch (...) {
        undo();
        throw;
    }
}

namespace {

RowWriteResult WriteThroughSavepoint(TDM1& dm, const MeasurementRow& row, const std::optional<QString>& deviceName,
                                     bool keepOnLoss)
{
    Tdm1MeasurementSink inner(dm);
    SavepointMeasurementSink sink(dm, inner);
    RowWriteResult result = WriteMeasurementRow(sink, row, deviceName);
    if (result.Ok || !keepOnLoss || !sink.ConnectionLost())
        return result;
    QString error;
    const QString file = KeepMeasurement(dm.Folders(), dm.DatabaseFile(), sink.Attempted().value_or(row), &error);
    result.Error += QLatin1Char('\n')
        + (file.isEmpty() ? QStringLiteral("Die Messung konnte auch nicht aufbewahrt werden. %1").arg(error)
                          : KeptMeasurementText(file));
    return result;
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
    for (const QString& file : unreadable)
        ShowError(QStringLiteral("Die aufbewahrte Messung %1 kann nicht gelesen werden; sie bleibt, wo sie ist.")
                      .arg(file));
    int saved = 0;
    for (const KeptMeasurement& k : kept) {
        if (k.database != dm.DatabaseFile())
            continue;
        const MeasurementRow& row = k.row;
        const QString when = row.Datum.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        try {
            if (dm.IBDatabase1
                    .queryValue(QStringLiteral("select count(*) from MESSUNGEN where PATIENT = ? and TYP = ? and "
                                               "DATUM = ?"),
                                {row.Patient, row.Typ, row.Datum})
                    .toInt()
                > 0) {
                QFile::remove(k.file);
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
                    QFile::remove(k.file);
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
                if (AskYesNo(QStringLiteral("Die Messung vom %1 für %2 wirklich verwerfen?").arg(when, name)))
                    QFile::remove(k.file);
                continue;
            }
            if (answer != MessageAnswer::Yes)
                continue;
            const RowWriteResult result = WriteThroughSavepoint(dm, row, std::nullopt, false);
            if (!result.Ok) {
                ShowError(result.Error);
                continue;
            }
            QFile::remove(k.file);
            ++saved;
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
            return saved;
        }
    }
    return saved;
}

}  // namespace t6
