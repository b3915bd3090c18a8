#include "core/records/measurement_row_tdm1.h"

#include <QVariant>

#include "core/data/tdm1.h"
#include "core/records/type_codes.h"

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

}  // namespace t6
