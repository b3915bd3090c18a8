/*
 * Builds the patient list's query from the database filter and an optional name or number search,
 * opens dm.Patienten on it, and reads the shown columns through a cursor of their own, page by
 * page. OpenPatientList closes and rebuilds dm.Patienten. The source it returns runs the same
 * built query with only its column line replaced, so the list rows and the dataset rows share
 * filter, search and order. PatientPassesFilter runs the filter for one counter on the separate
 * Patienten_Suche dataset.
 */
#include "core/patients/patient_search.h"

#include <QDateTime>

#include "core/data/tdm1.h"
#include "core/settings/db_filter.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"

namespace t6 {

ConditionList PatientSearchConditions(const QString& nameSearch, const QString& numberSearch, const QLocale& locale)
{
    ConditionList lines;
    if (!nameSearch.isEmpty()) {
        // With a name search the number search is ignored; "müller" becomes "%MÜLLER%" in a German
        // locale.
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

namespace {

const QString kListColumns = QStringLiteral("Select COUNTER, VORNAME, NAME, NUMMER, LETZTER_ZUGRIFF from Patienten");

} // namespace

PatientListSource::PatientListSource(TDM1& dm, const BuiltQuery& listQuery)
{
    BuiltQuery q = listQuery;
    q.lines[0] = kListColumns; // the same rows and order, five columns
    rows_ = dm.IBDatabase1.openCursor(q.text(), q.params);
}

PatientListSource::~PatientListSource() = default;

std::vector<PatientListRow> PatientListSource::next(int count)
{
    std::vector<PatientListRow> out;
    QVariantList row;
    // atEnd_ is set only when fetch finds no further row, so a page filled exactly leaves it
    // false; the next call then returns no rows and sets it.
    while (int(out.size()) < count && !atEnd_) {
        if (!rows_->fetch(&row)) {
            atEnd_ = true;
            break;
        }
        PatientListRow r;
        r.counter = row.value(0).toInt();
        // Null names give empty text, so a patient without a first name gets a caption starting
        // with a blank.
        r.caption = QStringLiteral("%1 %2").arg(row.value(1).toString(), row.value(2).toString());
        r.number = row.value(3).toString();
        const QVariant last = row.value(4);
        r.lastAccess = last.isNull() ? QString() : FormatDate(last.toDateTime().date());
        out.push_back(std::move(r));
    }
    return out;
}

std::unique_ptr<PatientListSource> OpenPatientList(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const QString& nameSearch, const QString& numberSearch)
{
    // Closed before ApplyQuery gives it the new SQL.
    dm.Patienten.close();
    const BuiltQuery q = FillSQLForPatienten(
        criteria, filterOn, PatientSearchConditions(nameSearch, numberSearch), QStringLiteral("Name"));
    ApplyQuery(dm.Patienten, q);
    dm.Patienten.open();
    return std::make_unique<PatientListSource>(dm, q);
}

std::vector<PatientListRow> LoadPatientList(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const QString& nameSearch, const QString& numberSearch)
{
    const auto source = OpenPatientList(dm, criteria, filterOn, nameSearch, numberSearch);
    std::vector<PatientListRow> rows;
    while (!source->atEnd()) {
        // Pages of 1000 rows until the source reports its end.
        std::vector<PatientListRow> more = source->next(1000);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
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
    // Closed again at once; only the answer is kept.
    q.close();
    return found;
}

} // namespace t6
