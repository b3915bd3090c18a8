#include "core/patients/patient_search.h"

#include <QDateTime>

#include "core/data/tdm1.h"
#include "core/settings/db_filter.h"
#include "platform/common/numbers.h"

namespace t6 {

ConditionList PatientSearchConditions(const QString& nameSearch, const QString& numberSearch, const QLocale& locale)
{
    ConditionList lines;
    if (!nameSearch.isEmpty()) {
        const QString pattern = QStringLiteral("%") + locale.toUpper(nameSearch) + QStringLiteral("%");
        // The collation upper-cases the letters of Windows-1252 beyond ASCII
        // (umlauts) as the locale does; the cast lets it apply to columns of
        // older databases that were created without a character set.
        lines.add(
            QStringLiteral("((upper(cast(Name as varchar(50) character set WIN1252) collate PXW_INTL) like ?) or "
                           "(upper(cast(Vorname as varchar(50) character set WIN1252) collate PXW_INTL) like ?))"),
            { pattern, pattern });
    } else if (!numberSearch.isEmpty()) {
        lines.add(QStringLiteral("(Nummer like ?)"), { QStringLiteral("%") + numberSearch + QStringLiteral("%") });
    }
    return lines;
}

std::vector<PatientListRow> LoadPatientList(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const QString& nameSearch, const QString& numberSearch)
{
    dm.Patienten.close();
    ApplyQuery(dm.Patienten,
        FillSQLForPatienten(
            criteria, filterOn, PatientSearchConditions(nameSearch, numberSearch), QStringLiteral("Name")));
    dm.Patienten.open();
    std::vector<PatientListRow> rows;
    for (dm.Patienten.first(); !dm.Patienten.eof(); dm.Patienten.next()) {
        PatientListRow r;
        r.counter = dm.Patienten.field(QStringLiteral("COUNTER")).toInt();
        r.caption = QStringLiteral("%1 %2").arg(dm.Patienten.field(QStringLiteral("VORNAME")).toString(),
            dm.Patienten.field(QStringLiteral("NAME")).toString());
        r.number = dm.Patienten.field(QStringLiteral("NUMMER")).toString();
        const QVariant last = dm.Patienten.field(QStringLiteral("LETZTER_ZUGRIFF"));
        r.lastAccess = last.isNull() ? QString() : FormatDate(last.toDateTime().date());
        rows.push_back(std::move(r));
    }
    dm.Patienten.first();
    return rows;
}

bool PatientPassesFilter(TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t counter)
{
    ConditionList lines;
    lines.add(QStringLiteral("Counter = ?"), { int(counter) });
    Dataset& q = dm.Patienten_Suche;
    ApplyQuery(q, FillSQLForPatienten(criteria, filterOn, lines));
    q.open();
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

} // namespace t6
