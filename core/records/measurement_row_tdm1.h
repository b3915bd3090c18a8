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

}  // namespace t6
