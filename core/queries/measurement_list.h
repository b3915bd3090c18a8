#pragma once
// The list of the measurement picker ("Messung laden"): the statement for
// the loaded patient's measurements of one kind (or of every kind the
// evaluation can show) with the date search, and the rows as the picker
// shows them.
#include <QString>

#include <cstdint>
#include <vector>

#include "core/queries/query_builder.h"
#include "core/records/label_tables.h"

namespace t6 {

class TDM1;
struct AcquisitionState;

// Picker Tag values.
constexpr int kPickerTagCurrentType = 0;
constexpr int kPickerTagEvaluation = 100;

// The day of DATUM written dd.MM.yyyy by the database, so that the date
// search matches the text the list shows.
QString DateSearchExpression();

// Condition lines of the picker: "Patient = ?", then "and Typ = ?" with
// measurementType (Tag 0, and any Tag other than 100) or "and Typ <> ? and
// Typ <> ? and Typ <> ?" with 102, 200 and 154 (Tag 100), then, when search
// is not empty, the date search (the text is a bound value, searched as a
// plain substring, without wildcards).
ConditionList PickerConditions(std::int32_t currentPatient, int tag, std::int32_t measurementType,
                               const QString& search);

struct PickerRow {
    QString dateText;    // column "Datum": dd.MM.yyyy
    QString typeName;    // column "Messung"
    QString lastAccess;  // LETZTER_ZUGRIFF as dd.MM.yyyy, empty when null
    std::int32_t counter = 0;
    std::int32_t typ = 0;
};

// LadeMessDaten without the widgets: builds the statement, opens
// dm.Messungen on it (sorted "Datum desc", filter range applied while
// filterOn) and returns the rows newest first. Database errors propagate.
std::vector<PickerRow> LoadPickerRows(TDM1& dm, const AcquisitionState& state, bool filterOn, int tag,
                                      const QString& search);

}  // namespace t6
