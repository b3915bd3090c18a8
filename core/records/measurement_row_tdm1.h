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
// is committed later by another writer. Uses a savepoint of the connection,
// set at its first call (the device look-up, when there is one). It notes
// when a step failed because the connection to the server broke.
class SavepointMeasurementSink : public MeasurementRowSink {
public:
    SavepointMeasurementSink(TDM1& dm, MeasurementRowSink& inner) : dm_(dm), inner_(inner) {}
    std::vector<std::int32_t> DeviceCountersByName(const QString& name) override;
    std::int32_t InsertMeasurement(const MeasurementRow& row) override;

    // An earlier attempt to save the same measurement, whose row may have
    // reached the database before the connection broke: when it is there,
    // its counter is the result and nothing is inserted.
    void SetEarlierAttempt(const MeasurementRow& row) { earlier_ = row; }

    bool ConnectionLost() const { return lost_; }
    // The row as it was to be inserted (with its device), once it got there.
    const std::optional<MeasurementRow>& Attempted() const { return attempted_; }

private:
    template <class Step>
    auto Guarded(Step step) -> decltype(step());

    TDM1& dm_;
    MeasurementRowSink& inner_;
    bool begun_ = false;
    bool lost_ = false;
    std::optional<MeasurementRow> attempted_;
    std::optional<MeasurementRow> earlier_;
};

// WriteMeasurementRow into dm's MESSUNGEN through a savepoint, so that a
// failure leaves no pending row behind. When the connection to the server
// broke on the way, the row is kept in a private file (KeepMeasurement) to
// be offered at the next start, and the error says where. The kept file
// stays until the same measurement is stored: a later save of it (from its
// window, after the connection was made again) removes it once its row is
// in, and does not store it twice when the earlier attempt got through.
RowWriteResult WriteMeasurementRowSafely(TDM1& dm, MeasurementRow row, const std::optional<QString>& deviceName);

// Offers every kept measurement meant for dm's database (the same database
// however its connection text spells the server): saved (to the patient it
// was taken for) or, asked twice, discarded; cancel keeps it for the next
// start. A kept measurement already in MESSUNGEN (its commit got through
// before the connection broke, or a later save of it did) is removed without
// asking. A kept file that cannot be read can be set aside (renamed, so it
// is no longer offered). Returns the number of rows saved.
int OfferKeptMeasurements(TDM1& dm);

}  // namespace t6
