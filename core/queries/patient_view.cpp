/*
 * Builds the loaded patient's measurement headers and the main window's view of that patient.
 * ReadMessHeaders runs the measurement query on dm.Messungen, caches device names from dm.Geraete
 * and reads only the head of each DATEN blob to count trials. FillMessHeader stores the result in
 * state.MessHeaders. Ladepatient reads the names from dm.Patienten and lays the stored headers
 * onto four tiles through FillTiles and MeasurementTitle.
 */
#include "core/queries/patient_view.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <map>

#include "core/data/tdm1.h"
#include "core/queries/query_builder.h"
#include "core/records/acquisition_state.h"
#include "core/records/byte_codec.h"
#include "core/records/type_codes.h"
#include "platform/firebird/database.h"
#include "platform/common/numbers.h"
#include "platform/i18n/string_table.h"

namespace t6 {

namespace {

// Fills "%s" markers of a string-table text in order.
QString FillPercentS(QString text, const QStringList& values)
{
    // Each value replaces the first remaining "%s". Values left over when no marker remains are
    // dropped, and markers without a value stay in the text.
    for (const QString& v : values) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double DelphiDate(const QVariant& v)
{
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? ToDelphiDateTime(dt) : 0.0;
}

}  // namespace

std::int32_t TrialCountOfDaten(const QByteArray& head, qint64 length)
{
    LeReader r(head);
    const std::int32_t n = r.i32();
    // Gives 0 for a count that cannot be read, for a negative count, and for a blob too short to
    // hold the count itself.
    if (!r.ok() || n < 0 || length < 4)
        return 0;
    // Each trial needs at least its 32-bit length behind the count.
    if (qint64(n) > (length - 4) / 4)
        return 0;
    // For a 12-byte blob, (12 - 4) / 4 = 2, so a stored count of 2 passes and a count of 3 gives
    // 0.
    return n;
}

std::int32_t TrialCountOfDaten(const QByteArray& daten) { return TrialCountOfDaten(daten, daten.size()); }

std::vector<TMessHeader> ReadMessHeaders(TDM1& dm, const TDBFilter& criteria, bool filterOn,
                                         const ConditionList& lines)
{
    ApplyQuery(dm.Messungen, FillSQLForMessungen(criteria, filterOn, lines, QStringLiteral("Datum desc")));
    dm.Messungen.open();

    // One statement over the patient's rows (through the index on PATIENT).
    // The trial count is the first four bytes of each DATEN blob: only those
    // and the blob's length are read, never the recording. Each device is
    // looked up once; the devices query is left on the last row's device.
    std::map<int, QString> deviceNames;
    // Records which device dm.Geraete was last opened for, so that the end of the loop can tell
    // whether the dataset must be moved back.
    int lastLookup = -1;
    auto lookupDevice = [&](int device) {
        BuiltQuery q;
        q.lines << QStringLiteral("Select * from Geraete where Counter = ?");
        q.params << device;
        ApplyQuery(dm.Geraete, q);
        dm.Geraete.open();
        lastLookup = device;
        return dm.Geraete.isEmpty() ? QString() : Text(dm.Geraete.field(QStringLiteral("NAME")));
    };
    int lastDevice = -1;
    std::vector<TMessHeader> headers;
    for (dm.Messungen.first(); !dm.Messungen.eof(); dm.Messungen.next()) {
        TMessHeader h;
        h.Datum = DelphiDate(dm.Messungen.field(QStringLiteral("DATUM")));
        h.Typ = dm.Messungen.field(QStringLiteral("TYP")).toInt();
        h.Counter = dm.Messungen.field(QStringLiteral("COUNTER")).toInt();
        h.Checked = false;
        const QVariant geraet = dm.Messungen.field(QStringLiteral("GERAET"));
        const int device = geraet.isNull() ? kDefaultDeviceCounter : geraet.toInt();
        auto known = deviceNames.find(device);
        // Only an unseen device runs a query. Later rows with the same device take the cached
        // name, which is empty when Geraete has no such row.
        if (known == deviceNames.end())
            known = deviceNames.emplace(device, lookupDevice(device)).first;
        h.Geraet = known->second;
        lastDevice = device;
        // Koordinations-Check rows get no trial count from DATEN, and their AnzKurven is left as
        // constructed.
        if (h.Typ != TypeKoordinationCheck) {
            const QVariant daten = dm.Messungen.rawField(QStringLiteral("DATEN"));
            // A blob handle reads just four bytes plus the total length from the database. A value
            // already fetched as bytes is counted in memory. A null DATEN leaves the count unset.
            if (daten.userType() == qMetaTypeId<fb::BlobId>()) {
                qint64 length = 0;
                const QByteArray head = dm.IBDatabase1.readBlobHead(daten.value<fb::BlobId>(), 4, &length);
                h.AnzKurven = TrialCountOfDaten(head, length);
            } else if (!daten.isNull()) {
                h.AnzKurven = TrialCountOfDaten(daten.toByteArray());
            }
        }
        headers.push_back(std::move(h));
    }
    // Cached rows do not move dm.Geraete. With devices A, B, A the last query was for B, so A is
    // looked up once more. With no rows, dm.Geraete is left untouched.
    if (lastDevice >= 0 && lastDevice != lastLookup)
        lookupDevice(lastDevice);
    dm.Messungen.first();
    return headers;
}

void FillMessHeader(TDM1& dm, AcquisitionState& state, bool filterOn)
{
    ConditionList lines;
    lines.add(QStringLiteral("Patient = ?"), {int(state.CurrentPatient)});
    state.MessHeaders = ReadMessHeaders(dm, state.FilterCriteria, filterOn, lines);
}

QString MeasurementTitle(const TMessHeader& header, const LabelTables& labels, bool withDevice)
{
    if (header.Typ == TypeKoordinationCheck)
        return Str("Koordinations-Check");
    // Kinds 100 to 105 index TypeNames100 from 0, so kind 103 takes entry 3. Every other kind goes
    // through TypeName.
    const bool platform = header.Typ >= 100 && header.Typ <= 105;
    QString name = platform ? labels.TypeNames100[size_t(header.Typ - 100)] : TypeName(labels, header.Typ);
    if (platform && withDevice)
        name = QStringLiteral("%1 [%2]").arg(name, header.Geraet);
    return name;
}

std::array<TileView, 4> FillTiles(const std::vector<TMessHeader>& headers, const LabelTables& labels, int position)
{
    std::array<TileView, 4> tiles;
    const int count = int(headers.size());
    // A negative position counts as 0. Tiles whose entry lies past the list keep their hidden
    // defaults.
    position = std::max(0, position);
    for (int k = 0; k < 4; ++k) {
        const int i = position + k;
        TileView& t = tiles[size_t(k)];
        if (i >= count)
            continue;
        const TMessHeader& h = headers[size_t(i)];
        const QDateTime when = FromDelphiDateTime(h.Datum);
        t.visible = true;
        t.entry = i;
        t.title = MeasurementTitle(h, labels, true);
        t.dateText = QCoreApplication::translate("PatientView", "Datum: %1 %2")
                         .arg(FormatDate(when.date()), when.time().toString(QStringLiteral("hh:mm:ss")));
        // The colour follows the entry index, not the tile, so an entry keeps its colour while
        // scrolling. At position 1, the first tile shows entry 1 in the odd colour.
        t.color = (i % 2 == 0) ? kTileColorEven : kTileColorOdd;
    }
    return tiles;
}

int ClampScrollPosition(int requested, int count)
{
    // With 6 entries, a request of 5 gives min(5, 2) = 2. With 3 entries, count - 4 is -1 and the
    // result is 0.
    return std::max(0, std::min(requested, count - 4));
}

PatientView Ladepatient(TDM1& dm, const AcquisitionState& state, bool filterOn)
{
    PatientView v;
    // Without a patient, only the two texts are set: the links stay disabled, the tiles stay
    // hidden and no query runs.
    if (state.CurrentPatient < 1) {
        v.rowLinkText = Str("Angelegten Patient laden");
        v.listHeader = Str("Gespeicherte Messungen");
        return v;
    }
    ConditionList lines;
    lines.add(QStringLiteral("Counter = ?"), {int(state.CurrentPatient)});
    ApplyQuery(dm.Patienten, FillSQLForPatienten(state.FilterCriteria, filterOn, lines));
    dm.Patienten.open();
    if (!dm.Patienten.isEmpty()) {
        v.vorname = Text(dm.Patienten.field(QStringLiteral("VORNAME")));
        v.name = Text(dm.Patienten.field(QStringLiteral("NAME")));
    }
    // hasPatient is set even when the filter leaves dm.Patienten empty; the names are then empty.
    v.hasPatient = true;
    v.patientName = QStringLiteral("%1 %2").arg(v.vorname, v.name);
    v.linksEnabled = true;
    v.rowLinkText = Str("Anderen Patient laden");
    v.listHeader = FillPercentS(Str("Gespeicherte Messungen von %s %s"), {v.vorname, v.name});
    const int count = int(state.MessHeaders.size());
    v.scrollVisible = count > 4;
    // The bar appears only for more than four entries, with the entry count itself as its maximum.
    // The tiles always start at entry 0.
    v.scrollMax = v.scrollVisible ? count : 0;
    v.scrollPosition = 0;
    v.tiles = FillTiles(state.MessHeaders, state.Labels, 0);
    return v;
}

QString CurrentPatientName(TDM1& dm)
{
    QString vorname, name;
    // A closed or empty dataset is not read, so the result is just the separating space.
    if (dm.Patienten.active() && !dm.Patienten.isEmpty()) {
        vorname = Text(dm.Patienten.field(QStringLiteral("VORNAME")));
        name = Text(dm.Patienten.field(QStringLiteral("NAME")));
    }
    return QStringLiteral("%1 %2").arg(vorname, name);
}

}  // namespace t6
