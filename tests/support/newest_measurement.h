#pragma once
// The measurement row saved last, read back through the record reader.

#include <gtest/gtest.h>

#include <QString>

#include "core/records/measurement_row_tdm1.h"

namespace t6test {

inline t6::StoredMeasurement NewestMeasurement(t6::Dataset& messungen)
{
    messungen.close();
    messungen.setSql(QStringLiteral("select * from MESSUNGEN order by COUNTER desc"));
    messungen.open();
    messungen.first();
    const t6::StoredMeasurementResult r = t6::ReadCurrentMeasurement(messungen);
    EXPECT_TRUE(r.ok()) << r.Error.toStdString();
    return r.Measurement.value_or(t6::StoredMeasurement());
}

} // namespace t6test
