#pragma once
// The two query builders through which every list of patients and of
// measurements is read. They put the database filter's conditions first
// (while the filter is switched on), then the caller's condition lines, then
// the sort clause.
//
// The statement is kept as lines, with "?" in place of every value; the
// values travel beside it as parameters, so that no filter value, user text,
// group or patient counter ever becomes SQL text. ApplyQuery hands a built
// statement to a dataset of the data module.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace t6 {

class Dataset;
struct TDBFilter;

// One condition line: text with "?" for each value, and the values in order.
struct SqlCondition {
    QString text;
    QVariantList params;
};

// The caller's condition lines. The first line is a bare condition, every
// further line starts with "and" (for example "Patient = ?" then
// "and Typ = ?"). add() checks that the text holds as many "?" (outside
// quoted literals) as values are given and throws std::invalid_argument
// otherwise: a wrong count is a mistake in the calling code.
class ConditionList {
public:
    ConditionList() = default;
    ConditionList(std::initializer_list<SqlCondition> lines);

    ConditionList& add(const QString& text, const QVariantList& params = {});
    void clear() { lines_.clear(); }
    bool isEmpty() const { return lines_.empty(); }
    int count() const { return int(lines_.size()); }
    const std::vector<SqlCondition>& lines() const { return lines_; }

private:
    std::vector<SqlCondition> lines_;
};

// A built statement: its lines (joined with line breaks into one statement)
// and the values of its "?" in order.
struct BuiltQuery {
    QStringList lines;
    QVariantList params;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// Number of "?" placeholders outside quoted literals.
int CountPlaceholders(const QString& text);

// The sort clause must be column names, each optionally followed by "asc" or
// "desc", separated by commas (for example "Datum desc" or "Name, Vorname").
// Throws std::invalid_argument for anything else.
void CheckSortClause(const QString& sort);

// "Select * from Patienten", the filter's patient criteria while filterOn,
// the caller's lines and "Order by <sort>" when sort is not empty.
BuiltQuery FillSQLForPatienten(const TDBFilter& criteria, bool filterOn, const ConditionList& lines = {},
                               const QString& sort = {});

// "Select * from Messungen", the filter's measurement-date range while
// filterOn, the caller's lines and the sort clause.
BuiltQuery FillSQLForMessungen(const TDBFilter& criteria, bool filterOn, const ConditionList& lines = {},
                               const QString& sort = {});

// Sets the dataset's query text and parameter values from a built statement
// (each "?" becomes a named parameter :P1, :P2, ... of the dataset). Does not
// open the dataset.
void ApplyQuery(Dataset& dataset, const BuiltQuery& query);

// The stored sex texts of the filter dialog's list (entry 0 = any).
QString SexFilterText(int index);

}  // namespace t6
