/*
 * Builds the measurement picker's query and reads its rows. PickerConditions turns patient, Tag,
 * kind and search text into condition lines, and FillSQLForMessungen wraps them with the filter's
 * date range and the sort. LoadPickerRows runs that statement on dm.Messungen and turns each row
 * into display texts. The date search compares against DateSearchExpression, so it matches the
 * same dd.MM.yyyy text the list shows.
 */
#include "core/queries/measurement_list.h"

#include <QDateTime>

#include "core/data/tdm1.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "core/records/type_codes.h"
#include "platform/common/numbers.h"

namespace t6 {

QString DateSearchExpression()
{
    // Each part is zero-padded, so day 5 of month 3 gives "05.03." followed by the four-digit
    // year, and a search for "05.03" finds that row.
    return QStringLiteral(
        "(lpad(cast(extract(day from Datum) as varchar(2)), 2, '0') || '.' || "
        "lpad(cast(extract(month from Datum) as varchar(2)), 2, '0') || '.' || "
        "lpad(cast(extract(year from Datum) as varchar(4)), 4, '0'))");
}

ConditionList PickerConditions(std::int32_t currentPatient, int tag, std::int32_t measurementType,
                               const QString& search)
{
    ConditionList lines;
    lines.add(QStringLiteral("Patient = ?"), {int(currentPatient)});
    if (tag == kPickerTagEvaluation)
        lines.add(QStringLiteral("and Typ <> ? and Typ <> ? and Typ <> ?"),
                  {int(TypeStavolinSSM), int(TypeKoordinationCheck), int(TypeSitzTachometer)});
    else
        lines.add(QStringLiteral("and Typ = ?"), {int(measurementType)});
    if (!search.isEmpty())
        lines.add(QStringLiteral("and (%1 containing ?)").arg(DateSearchExpression()), {search});
    return lines;
}

std::vector<PickerRow> LoadPickerRows(TDM1& dm, const AcquisitionState& state, bool filterOn, int tag,
                                      const QString& search)
{
    // Closed first so that the statement and its parameters can be replaced before the dataset is
    // reopened.
    dm.Messungen.close();
    const ConditionList lines = PickerConditions(state.CurrentPatient, tag, state.MeasurementType, search);
    ApplyQuery(dm.Messungen, FillSQLForMessungen(state.FilterCriteria, filterOn, lines, QStringLiteral("Datum desc")));
    dm.Messungen.open();

    std::vector<PickerRow> rows;
    for (dm.Messungen.first(); !dm.Messungen.eof(); dm.Messungen.next()) {
        PickerRow r;
        r.dateText = FormatDate(dm.Messungen.field(QStringLiteral("DATUM")).toDateTime().date());
        r.typ = dm.Messungen.field(QStringLiteral("TYP")).toInt();
        r.counter = dm.Messungen.field(QStringLiteral("COUNTER")).toInt();
        const QVariant access = dm.Messungen.field(QStringLiteral("LETZTER_ZUGRIFF"));
        // A null LETZTER_ZUGRIFF stays empty instead of formatting an invalid date.
        r.lastAccess = access.isNull() ? QString() : FormatDate(access.toDateTime().date());
        TMessHeader h;
        // Only Typ is set, because MeasurementTitle without the device reads nothing else from the
        // header.
        h.Typ = r.typ;
        r.typeName = MeasurementTitle(h, state.Labels, false);
        rows.push_back(std::move(r));
    }
    // Leaves dm.Messungen on its first row after the walk.
    dm.Messungen.first();
    return rows;
}

}  // namespace t6
