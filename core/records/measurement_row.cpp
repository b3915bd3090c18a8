/*
 * Turns a run into one MESSUNGEN row and stores it. BlobsFromStreams packs consecutive stream
 * slots into the DATEN and HEADER blobs, and PlatformMeasurementRow copies a window's values into
 * the columns. WriteMeasurementRow then checks the row by reading it back through
 * ReadStoredMeasurement before the sink is touched, looks up the device and inserts the row.
 */
#include "core/records/measurement_row.h"

#include <algorithm>
#include <exception>

#include "core/data/keys.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"

namespace t6 {

TrialBlobs BlobsFromStreams(const StreamTable& data, const StreamTable& headers, int firstSlot, int count)
{
    std::vector<QByteArray> trials;
    std::vector<QByteArray> heads;
    for (int k = 0; k < count; ++k) {
        const int slot = firstSlot + k;
        // A slot outside the table ends the loop, so the blobs hold only the trials before it,
        // never a shortened count with gaps.
        if (slot < 0 || slot >= kStreamSlots)
            break;
        trials.push_back(data[static_cast<std::size_t>(slot)].data());
        // Data and header are pushed together, so HEADER entry k always pairs with DATEN trial k.
        heads.push_back(headers[static_cast<std::size_t>(slot)].data());
    }
    return TrialBlobs{EncodeDatenBlob(trials), EncodeHeaderBlob(heads)};
}

MeasurementRow PlatformMeasurementRow(const PlatformRunValues& v, const TrialBlobs& blobs, const QDateTime& now)
{
    MeasurementRow row;
    row.Datum = now;
    row.Patient = v.Patient;
    row.Typ = v.Typ;
    row.Schmerzen = v.PainScaleValue;
    row.Fehler = v.RepeatCount;
    row.Messdauer = v.DurationSec;
    // With one trial PAUSE stays unset and is stored as NULL.
    if (v.TrialCount > 1)
        row.Pause = v.PauseSec;
    row.Riegeleinstellung = v.LatchIndex;
    row.Daten = blobs.Daten;
    row.Header = blobs.Header;
    return row;
}

RowWriteResult WriteMeasurementRow(MeasurementRowSink& sink, MeasurementRow row,
                                   const std::optional<QString>& deviceName)
{
    RowWriteResult result;
    if (row.Patient <= 0) {
        result.Error = QStringLiteral("Die Messung wurde nicht gespeichert: Es ist kein Patient gewählt.");
        return result;
    }
    // What is stored must read back: a row the readers would refuse is not
    // written at all, so the run stays in the window.
    const StoredMeasurementResult check =
        ReadStoredMeasurement(row.Typ, row.Daten, row.Header.value_or(QByteArray()));
    if (!check.ok()) {
        result.Error = QStringLiteral("Die Messung wurde nicht gespeichert. %1").arg(check.Error);
        return result;
    }
    // A measurement without a single recorded sample block is no
    // measurement (the coordination check stores its points instead).
    if (row.Typ != TypeKoordinationCheck) {
        const std::vector<StoredTrial>& trials = check.Measurement->Trials;
        const bool recorded
            = std::any_of(trials.begin(), trials.end(), [](const StoredTrial& t) { return !t.Blocks.isEmpty(); });
        // An empty trial list, or trials that are all empty, lands here.
        if (!recorded) {
            result.Error = QStringLiteral("Die Messung wurde nicht gespeichert: Sie enthält keine Messdaten.");
            return result;
        }
    }
    try {
        if (deviceName) {
            const std::vector<std::int32_t> counters = sink.DeviceCountersByName(*deviceName);
            // No match or several matches leave GERAET NULL rather than picking one.
            if (counters.size() == 1)
                row.Geraet = counters.front();
        }
        result.Counter = sink.InsertMeasurement(row);
        result.Ok = true;
    } catch (const KeysExhausted& e) {
        result.Error = e.reason()
            + QStringLiteral("\nDie Messung wurde nicht gespeichert und bleibt im Fenster; die Datenbank ist "
                             "unverändert.\n")
            + e.advice();
    } catch (const std::exception& e) {
        result.Error = QStringLiteral("Die Messung konnte nicht gespeichert werden: %1").arg(QString::fromUtf8(e.what()));
    }
    return result;
}

}  // namespace t6
