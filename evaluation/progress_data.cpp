/*
 * Reads the device table and the filtered measurement rows that the progress window works from,
 * through the datasets held by TDM1. Device rows turn their flag columns into bools. Measurement
 * rows are copied field by field into a ProgressRow and converted by ProgressEntry with the given
 * pipeline settings.
 */
#include "evaluation/progress_data.h"

#include "core/data/tdm1.h"
#include "core/settings/db_filter.h"

namespace t6 {

namespace {

// Only a non-null value whose trimmed text is "1" counts as set; null, empty or any other text
// gives false.
bool Flag(Dataset& d, const char* column)
{
    const QVariant v = d.field(QLatin1String(column));
    return !v.isNull() && v.toString().trimmed() == QLatin1String("1");
}

ProgressDeviceRow DeviceOf(Dataset& d)
{
    ProgressDeviceRow r;
    r.Counter = d.field(QStringLiteral("COUNTER")).toInt();
    r.Name = d.field(QStringLiteral("NAME")).toString();
    r.Messung2D = Flag(d, "MESSUNG2D");
    r.DSVG = Flag(d, "DSVG");
    r.SKT = Flag(d, "SKT");
    r.Messung2fach = Flag(d, "MESSUNG2FACH");
    return r;
}

} // namespace

std::vector<ProgressDeviceRow> ReadProgressDevices(TDM1& dm)
{
    Dataset& g = dm.Geraete;
    // Setting new SQL replaces whatever query the shared Geraete dataset held before.
    g.setSql(QStringLiteral("Select * from Geraete where Counter > 0"));
    g.open();
    std::vector<ProgressDeviceRow> out;
    for (g.first(); !g.eof(); g.next())
        out.push_back(DeviceOf(g));
    return out;
}

std::optional<ProgressDeviceRow> ReadProgressDevice(TDM1& dm, const QString& name)
{
    Dataset& g = dm.Geraete;
    g.setSql(QStringLiteral("Select * from Geraete where Name = :NAME"));
    g.setParam(QStringLiteral("NAME"), name);
    g.open();
    // No matching name gives nullopt. With several matches the first row is used.
    if (g.isEmpty())
        return std::nullopt;
    g.first();
    return DeviceOf(g);
}

std::vector<TMessHeader> ReadProgressEntries(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const ConditionList& lines, const PipelineConfig& base)
{
    Dataset& m = dm.Messungen;
    // The WHERE and ORDER come from the filter, the condition lines and the on/off switch; the
    // rows are returned in the query's order.
    ApplyQuery(m, FillSQLForMessungen(criteria, filterOn, lines, QStringLiteral("Datum")));
    m.open();
    std::vector<TMessHeader> out;
    for (m.first(); !m.eof(); m.next()) {
        ProgressRow row;
        row.Counter = m.field(QStringLiteral("COUNTER")).toInt();
        row.Typ = m.field(QStringLiteral("TYP")).toInt();
        row.Datum = m.field(QStringLiteral("DATUM")).toDateTime();
        const QVariant pain = m.field(QStringLiteral("SCHMERZEN"));
        // A null SCHMERZEN leaves the row's default pain value, so an absent value stays
        // distinguishable from 0.
        if (!pain.isNull())
            row.Schmerzen = pain.toInt();
        row.Daten = m.field(QStringLiteral("DATEN")).toByteArray();
        row.Header = m.field(QStringLiteral("HEADER")).toByteArray();
        out.push_back(ProgressEntry(row, base));
    }
    return out;
}

} // namespace t6
