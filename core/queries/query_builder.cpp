/*
 * Builds parameterised SELECT statements as lists of lines plus values, and binds them to
 * datasets. Each FillSQL function starts a Builder with the select line, adds the filter's
 * conditions while the filter is on, then appends the caller's ConditionList and a checked sort
 * clause. Builder's connector chooses between "Where" and "and" from the number of lines so far.
 * ApplyQuery renumbers every "?" outside quoted literals across all lines as :P1, :P2, ... and
 * sets the matching values, while ConditionList::add checks the same count line by line.
 */
#include "core/queries/query_builder.h"

#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

#include "core/data/dataset.h"
#include "core/settings/db_filter.h"
#include "platform/common/numbers.h"

namespace t6 {

namespace {

// Calls visit(i) for each "?" outside '...' and "..." literals.
template <typename Visit>
void ForEachPlaceholder(const QString& text, Visit visit)
{
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside a literal only the matching quote matters, so the "?" in 'a?b' is text, not a
        // placeholder.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();  // a doubled quote closes and reopens: same result
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('?'))
            visit(i);
    }
}

// A filter date compares as that day at midnight.
QVariant DayAtMidnight(double delphiDate)
{
    const QDateTime value = FromDelphiDateTime(delphiDate);
    if (!value.isValid())
        return QVariant(QDateTime());  // the database layer rejects it with a clear message
    return QVariant(QDateTime(value.date(), QTime(0, 0)));
}

// Appends condition lines after the connector rule: "Where" while the
// statement is the select line alone, "and" after that.
class Builder {
public:
    explicit Builder(const QString& select) { q_.lines << select; }

    // While the select line is the only line, no condition exists yet, so the first connector is
    // "Where" and every later one is "and".
    void connector() { q_.lines << (q_.lines.size() == 1 ? QStringLiteral("Where") : QStringLiteral("and")); }
    void line(const QString& text, const QVariantList& params = {})
    {
        q_.lines << text;
        q_.params << params;
    }
    void condition(const QString& text, const QVariantList& params = {})
    {
        connector();
        line(text, params);
    }

    void finish(const ConditionList& lines, const QString& sort)
    {
        // The sort clause is written into the statement as text rather than bound as a value, so
        // its form is checked first.
        CheckSortClause(sort);
        if (!lines.isEmpty()) {
            // One connector serves the whole list: the first caller line follows it, and later
            // lines bring their own "and".
            connector();
            for (const SqlCondition& c : lines.lines())
                line(c.text, c.params);
        }
        if (!sort.isEmpty())
            q_.lines << QStringLiteral("Order by %1").arg(sort);
    }

    BuiltQuery take() { return std::move(q_); }

private:
    BuiltQuery q_;
};

void AddPatientCriteria(Builder& b, const TDBFilter& f)
{
    // This criterion writes its own lowercase "where", after which the line count exceeds one and
    // later conditions get "and". When it is off, the next condition gets "Where" from the
    // connector.
    if (f.Geb_von_aktiv)
        b.line(QStringLiteral("where ((Geburtsjahr) >= ?)"), {DayAtMidnight(f.Geb_von)});
    if (f.Geb_bis_aktiv)
        b.condition(QStringLiteral("((Geburtsjahr) <= ?)"), {DayAtMidnight(f.Geb_bis)});
    const QString sex = SexFilterText(f.Geschlecht);
    if (!sex.isEmpty())
        b.condition(QStringLiteral("((Geschlecht) = ?)"), {sex});
    // Only a positive value adds a condition; 0 and negative values leave handedness open.
    if (f.Haendigkeit > 0)
        b.condition(QStringLiteral("((Haendigkeit) = ?)"), {int(f.Haendigkeit)});
    // Heights and weights travel as the typed text; the database converts it
    // for the comparison with the integer column and rejects a text that is
    // not a number when the query is opened.
    if (!f.Groesse_von.isEmpty())
        b.condition(QStringLiteral("((Groesse) >= ?)"), {f.Groesse_von});
    if (!f.Groesse_bis.isEmpty())
        b.condition(QStringLiteral("((Groesse) <= ?)"), {f.Groesse_bis});
    if (!f.Gewicht_von.isEmpty())
        b.condition(QStringLiteral("((Gewicht) >= ?)"), {f.Gewicht_von});
    if (!f.Gewicht_bis.isEmpty())
        b.condition(QStringLiteral("((Gewicht) <= ?)"), {f.Gewicht_bis});
    // KV 1 also matches rows that store no value, KV 2 requires exactly 1, and any other value
    // adds nothing.
    if (f.KV == 1)
        b.condition(QStringLiteral("((gesetzlich_privat = 0) or (gesetzlich_privat is null))"));
    else if (f.KV == 2)
        b.condition(QStringLiteral("(gesetzlich_privat = 1)"));
    if (f.Sehhilfe_links)
        b.condition(QStringLiteral("((Sehhilfe_links) = 1)"));
    if (f.Sehhilfe_rechts)
        b.condition(QStringLiteral("((Sehhilfe_rechts) = 1)"));
    if (f.Sehhilfe_ohne)
        b.condition(QStringLiteral("(((Sehhilfe_rechts <> 1) or (Sehhilfe_rechts is null)) and "
                                   "((Sehhilfe_links <> 1) or (Sehhilfe_links is null)))"));
    if (f.Schuheinlagen_links)
        b.condition(QStringLiteral("((Schuheinlage_links) = 1)"));
    if (f.Schuheinlagen_rechts)
        b.condition(QStringLiteral("((Schuheinlage_rechts) = 1)"));
    if (f.Schuheinlagen_ohne)
        b.condition(QStringLiteral("(((Schuheinlage_rechts <> 1) or (Schuheinlage_rechts is null)) and "
                                   "((Schuheinlage_links is null) or (Schuheinlage_links <> 1)))"));
    if (f.Hoerhilfen_links)
        b.condition(QStringLiteral("((Hoerhilfe_links) = 1)"));
    if (f.Hoerhilfen_rechts)
        b.condition(QStringLiteral("((Hoerhilfe_rechts) = 1)"));
    if (f.Hoerhilfen_ohne)
        b.condition(QStringLiteral("(((Hoerhilfe_rechts is null) or (Hoerhilfe_rechts <> 1)) and "
                                   "((Hoerhilfe_links is null) or (Hoerhilfe_links <> 1)))"));
    if (f.Aufbissbehelf)
        b.condition(QStringLiteral("((Aufbissbehelf) = 1)"));
    if (f.Aufbissbehelf_ohne)
        b.condition(QStringLiteral("(((Aufbissbehelf) <> 1) or (Aufbissbehelf is null))"));

    // Group term: one parenthesised disjunction over the ten group columns
    // and every chosen group counter, one line per chosen slot.
    bool first = true;
    // Slots 1 to 10 are read, and a slot holding 0 is skipped.
    for (int slot = 1; slot <= 10; ++slot) {
        const int g = f.Gruppen[size_t(slot)];
        if (g == 0)
            continue;
        if (first)
            b.connector();
        QString text;
        QVariantList params;
        for (int column = 1; column <= 10; ++column) {
            // Example: chosen groups 5 and 7 give one line opening "((Gruppe1 = ?)" and continuing
            // with "or" terms up to Gruppe10, all bound to 5. A second line follows with ten "or"
            // terms bound to 7, then the closing ")". That makes 20 values in one disjunction.
            text += (first && column == 1) ? QStringLiteral("((Gruppe%1 = ?)").arg(column)
                                           : QStringLiteral("or (Gruppe%1 = ?)").arg(column);
            params << g;
        }
        b.line(text, params);
        first = false;
    }
    // The closing parenthesis is added only if some slot opened the group term.
    if (!first)
        b.line(QStringLiteral(")"));
}

}  // namespace

ConditionList::ConditionList(std::initializer_list<SqlCondition> lines)
{
    for (const SqlCondition& c : lines)
        add(c.text, c.params);
}

ConditionList& ConditionList::add(const QString& text, const QVariantList& params)
{
    // A mismatched line is rejected before it is stored, so the list never holds one.
    if (CountPlaceholders(text) != params.size())
        throw std::invalid_argument("condition line: placeholder count differs from the number of values");
    lines_.push_back({text, params});
    return *this;
}

int CountPlaceholders(const QString& text)
{
    int n = 0;
    ForEachPlaceholder(text, [&n](int) { ++n; });
    return n;
}

void CheckSortClause(const QString& sort)
{
    if (sort.isEmpty())
        return;
    // The pattern is built once, on first use. "Datum desc" and "Name, Vorname" match; other
    // punctuation, expressions, or keywords other than asc and desc do not.
    static const QRegularExpression form(
        QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_$]*(\\s+(asc|desc))?(\\s*,\\s*[A-Za-z_][A-Za-z0-9_$]*(\\s+(asc|desc))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(sort).hasMatch())
        throw std::invalid_argument("sort clause is not a list of column names");
}

QString SexFilterText(int index)
{
    // The texts as the patient window stores them.
    switch (index) {
    case 1:
        return QStringLiteral("weiblich");
    case 2:
        return QStringLiteral("männlich");
    default:
        return {};  // 0 (any) and values outside the list: no criterion
    }
}

BuiltQuery FillSQLForPatienten(const TDBFilter& criteria, bool filterOn, const ConditionList& lines,
                               const QString& sort)
{
    Builder b(QStringLiteral("Select * from Patienten"));
    // With the filter off, only the caller's lines and the sort remain.
    if (filterOn)
        AddPatientCriteria(b, criteria);
    b.finish(lines, sort);
    return b.take();
}

BuiltQuery FillSQLForMessungen(const TDBFilter& criteria, bool filterOn, const ConditionList& lines,
                               const QString& sort)
{
    Builder b(QStringLiteral("Select * from Messungen"));
    if (filterOn) {
        // The same rule applies as for the patient criteria: the start date writes "where" itself,
        // and the end date gets "Where" or "and" from the connector.
        if (criteria.Datum1_Aktiv)
            b.line(QStringLiteral("where (Datum >= ?)"), {DayAtMidnight(criteria.Datum_von)});
        if (criteria.Datum2_Aktiv)
            b.condition(QStringLiteral("(Datum <= ?)"), {DayAtMidnight(criteria.Datum_bis)});
    }
    b.finish(lines, sort);
    return b.take();
}

void ApplyQuery(Dataset& dataset, const BuiltQuery& query)
{
    QStringList lines;
    int n = 0;
    // Numbering runs across all lines, so "Patient = ?" followed by "and Typ <> ? and Typ <> ?"
    // becomes :P1, :P2 and :P3.
    for (const QString& line : query.lines) {
        QString out;
        int from = 0;
        ForEachPlaceholder(line, [&](int at) {
            out += line.mid(from, at - from);
            out += QStringLiteral(":P%1").arg(++n);
            from = at + 1;
        });
        out += line.mid(from);
        lines << out;
    }
    // Checked before setSql, so a mismatch leaves the dataset's statement and parameters
    // unchanged.
    if (n != query.params.size())
        throw std::invalid_argument("built query: placeholder count differs from the number of values");
    dataset.setSql(lines);
    // Names are 1-based to match the rewrite, so params[0] goes to P1.
    for (int i = 0; i < n; ++i)
        dataset.setParam(QStringLiteral("P%1").arg(i + 1), query.params[i]);
}

}  // namespace t6
