#pragma once
// A measurement row as a measurement window stores it, for the server tests.
#include <QDateTime>

#include "core/records/measurement_record.h"
#include "core/records/records.h"
#include "platform/devices/sample_block.h"

namespace t6test {

// A type-100 row of one trial with one sample block, dated now.
inline t6::MeasurementRow RecordedRow(int patient)
{
    t6::SampleBlock block;
    block.bytes[5] = 5;
    block.setSample(0, t6::TXYZ { 7, -3, 0 });
    t6::TrialHeader header;
    header.SensorMask = 1;
    header.Axes = t6::WindowDefaultAxisConfig();
    header.DurationSec = 10;
    header.Zoom = 4;
    header.RateIndex = 4;
    t6::StreamTable data;
    t6::StreamTable headers;
    data[1].append(block.ToBytes());
    headers[1].append(t6::EncodeTrialHeader(header));
    t6::PlatformRunValues values;
    values.Patient = patient;
    values.DurationSec = 10;
    values.TrialCount = 1;
    return t6::PlatformMeasurementRow(values, t6::BlobsFromStreams(data, headers, 1, 1), QDateTime::currentDateTime());
}

} // namespace t6test
