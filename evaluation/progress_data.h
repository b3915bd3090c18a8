#pragma once
// What the progress picker reads from the database: the devices, one device
// by its name, and the scored entries of the patient's measurements that
// the condition lines select. Every value travels as a bound parameter.
// Database errors propagate as fb::DatabaseError.
#include <optional>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/queries/query_builder.h"
#include "core/records/mess_header.h"
#include "evaluation/progress_model.h"

namespace t6 {

class TDM1;
struct TDBFilter;

// "Select * from Geraete where Counter > 0", in query order.
std::vector<ProgressDeviceRow> ReadProgressDevices(TDM1& dm);
// The device of that name; empty when there is none.
std::optional<ProgressDeviceRow> ReadProgressDevice(TDM1& dm, const QString& name);
// The measurements of the condition lines, oldest first (the filter's date
// range applied while filterOn), each scored by ProgressEntry.
std::vector<TMessHeader> ReadProgressEntries(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const ConditionList& lines, const PipelineConfig& base);

} // namespace t6
