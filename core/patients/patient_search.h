#pragma once
// The patient picker's list without widgets: the search condition (name or
// number, one at a time, always a bound value) and the rows of the patients
// that pass the database filter.
#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/queries/query_builder.h"

namespace t6::fb {
class Cursor;
}

namespace t6 {

class TDM1;
struct TDBFilter;

// The name search: the upper-cased surname or first name contains the
// text (upper-cased with the locale); else the number search: NUMMER
// contains the text. The texts reach the database as values only; "%" and
// "_" typed by the user keep their wildcard meaning.
ConditionList PatientSearchConditions(
    const QString& nameSearch, const QString& numberSearch, const QLocale& locale = QLocale());

struct PatientListRow {
    std::int32_t counter = 0;
    QString caption; // "%s %s" of VORNAME and NAME
    QString number; // NUMMER
    QString lastAccess; // LETZTER_ZUGRIFF as dd.MM.yyyy, empty when null
};

// The rows of the patient list in list order, read from the database as
// they are asked for: only the five columns that the list shows, through a
// cursor of its own in the connection's transaction.
class PatientListSource {
public:
    PatientListSource(TDM1& dm, const BuiltQuery& listQuery);
    ~PatientListSource();
    // Up to `count` further rows (fewer at the end of the list).
    std::vector<PatientListRow> next(int count);
    bool atEnd() const { return atEnd_; }

private:
    std::unique_ptr<fb::Cursor> rows_;
    bool atEnd_ = false;
};

// Builds dm.Patienten from the search and the filter (sorted by surname) and
// opens it on its first row, and returns a source of the list's rows that
// reads them as they are shown. Database errors propagate.
std::unique_ptr<PatientListSource> OpenPatientList(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const QString& nameSearch, const QString& numberSearch);

// OpenPatientList, read whole.
std::vector<PatientListRow> LoadPatientList(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, const QString& nameSearch, const QString& numberSearch);

// True when the patient passes the database filter (always while it is off).
bool PatientPassesFilter(TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t counter);

} // namespace t6
