#pragma once
// Writing one measurement row: the values of MESSUNGEN's columns, the blobs
// built from the stream tables, and the save sequence over a row sink that
// the data module provides (device look-up, insert, commit). The device
// name only ever reaches the database as a bound parameter.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/memory_stream.h"

namespace t6 {

// The columns a measurement window writes. An empty optional stays NULL.
struct MeasurementRow {
    QDateTime Datum;                              // DATUM: date and time of saving
    std::int32_t Patient = 0;                     // PATIENT
    std::int32_t Typ = 0;                         // TYP
    std::optional<std::int32_t> Schmerzen;        // SCHMERZEN: -1 none, else 0..10
    std::optional<std::int32_t> Fehler;           // FEHLER: repeated trials
    std::optional<std::int32_t> Messdauer;        // MESSDAUER, seconds
    std::optional<std::int32_t> Pause;            // PAUSE, seconds (series only)
    std::optional<std::int32_t> Geraet;           // GERAET: COUNTER of the device row
    std::optional<std::int32_t> Riegeleinstellung;  // RIEGELEINSTELLUNG: -1 none, 0..2
    QByteArray Daten;                             // DATEN
    std::optional<QByteArray> Header;             // HEADER (NULL for the coordination check)
};

// What the row writer needs of the database. Implementations throw an
// exception derived from std::exception on a database error.
class MeasurementRowSink {
public:
    virtual ~MeasurementRowSink() = default;
    // COUNTER of every row of GERAETE whose NAME equals name exactly.
    virtual std::vector<std::int32_t> DeviceCountersByName(const QString& name) = 0;
    // Inserts the row with a new COUNTER from the table's generator, commits
    // with retained context and returns that COUNTER.
    virtual std::int32_t InsertMeasurement(const MeasurementRow& row) = 0;
};

// DATEN and HEADER of a run whose trial k lies in slot firstSlot + k - 1 of
// both tables (k = 1..count): the XY window's slots 1..N.
struct TrialBlobs {
    QByteArray Daten;
    QByteArray Header;
};
TrialBlobs BlobsFromStreams(const StreamTable& data, const StreamTable& headers, int firstSlot, int count);

// The values of the XY window's row (type 100 and the windows that store
// like it). PAUSE is written only when the row holds more than one trial.
struct PlatformRunValues {
    std::int32_t Patient = 0;
    std::int32_t Typ = 100;
    std::int32_t PainScaleValue = -1;
    std::int32_t RepeatCount = 0;
    std::int32_t DurationSec = 0;
    std::int32_t PauseSec = 0;
    std::int32_t LatchIndex = -1;
    int TrialCount = 0;
};
MeasurementRow PlatformMeasurementRow(const PlatformRunValues& values, const TrialBlobs& blobs,
                                      const QDateTime& now);

struct RowWriteResult {
    bool Ok = false;
    std::int32_t Counter = 0;  // COUNTER of the new row
    QString Error;             // German text when nothing was stored
};

// The save sequence after the patient is known: GERAET := the one device
// row named deviceName (left NULL when none or several match; no look-up at
// all when deviceName is unset), then insert and commit. Refuses a row
// without patient, with a DATEN blob that does not read back, or (every
// kind but the coordination check) without one recorded sample block. A database
// failure gives Ok false with its text; the caller keeps the run.
RowWriteResult WriteMeasurementRow(MeasurementRowSink& sink, MeasurementRow row,
                                   const std::optional<QString>& deviceName);

}  // namespace t6
