#pragma once
// The row sink of the measurement windows over the data module: the device
// look-up through DM1.Geraete with the name as a bound parameter, the new
// row through DM1.Messungen (COUNTER from its generator, its after-post
// event), and the commit with retained context.
#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"

namespace t6 {

class Dataset;
class TDM1;

// The stored measurement on the current row of a dataset over MESSUNGEN
// (TYP, DATEN, HEADER; NULL blobs read as empty), through the one reader.
// A database error is returned as the refusal's text.
StoredMeasurementResult ReadCurrentMeasurement(Dataset& messungen);

class Tdm1MeasurementSink : public MeasurementRowSink {
public:
    explicit Tdm1MeasurementSink(TDM1& dm) : dm_(dm) {}

    // Leaves DM1.Geraete on the query "Select * from Geraete where Name = :NAME".
    std::vector<std::int32_t> DeviceCountersByName(const QString& name) override;
    // Opens DM1.Messungen when it is closed; a failed post is cancelled, so
    // the dataset is ready for the next attempt.
    std::int32_t InsertMeasurement(const MeasurementRow& row) override;

private:
    TDM1& dm_;
};

// A row sink that undoes its insert in the shared transaction when anything
// after it fails (the post, its event or the commit), so no half-saved row
// is committed later by another writer. Uses a savepoint of the connection.
// It notes when a step failed because the connection to the server broke.
class SavepointMeasurementSink : public MeasurementRowSink {
public:
    SavepointMeasurementSink(TDM1& dm, MeasurementRowSink& inner) : dm_(dm), inner_(inner) {}
    std::vector<std::int32_t> DeviceCountersByName(const QString& name) override;
    std::int32_t InsertMeasurement(const MeasurementRow& row) override;

    bool ConnectionLost() const { return lost_; }
    // The row as it was to be inserted (with its device), once it got there.
    const std::optional<MeasurementRow>& Attempted() const { return attempted_; }

private:
    TDM1& dm_;
    MeasurementRowSink& inner_;
    bool lost_ = false;
    std::optional<MeasurementRow> attempted_;
};

// WriteMeasurementRow into dm's MESSUNGEN through a savepoint, so that a
// failure leaves no pending row behind. When the connection to the server
// broke on the way, the row is kept in a private file (KeepMeasurement) to
// be offered at the next start, and the error says where.
RowWriteResult WriteMeasurementRowSafely(TDM1& dm, MeasurementRow row, const std::optional<QString>& deviceName);

// Offers every kept measurement meant for dm's database: saved (to the
// patient it was taken for) or, asked twice, discarded; cancel keeps it for
// the next start. A kept row already in MESSUNGEN (its commit got through
// before the connection broke) is removed without asking. Returns the number
// of rows saved.
int OfferKeptMeasurements(TDM1& dm);

}  // namespace t6
