#pragma once
// The schema of the local database "Tremora.gdb": the tables as they were
// before the upgrade (base), the upgrade to the current schema, and the
// update statements of the data module's datasets.
#include <QString>
#include <QStringList>

#include <vector>

namespace t6::fb {
class Database;
struct ConnectionParams;
}

namespace t6 {

struct ColumnDef {
    QString name;
    QString type; // SQL type with default, as in CREATE/ALTER TABLE
};

// The columns of each table in their order.
const std::vector<ColumnDef>& PatientenColumns();
const std::vector<ColumnDef>& MessungenColumns();
const std::vector<ColumnDef>& GruppenColumns();
const std::vector<ColumnDef>& GeraeteColumns();

// The length of a text column (VARCHAR(n) or CHAR(n): n) of the given
// columns, found by name without regard to case; 0 for a column that is not
// text or not there. Edits bound to a column take no more than this.
int TextColumnLength(const std::vector<ColumnDef>& columns, const QString& name);

// Number of leading columns that the tables had before the upgrade
// (PATIENTEN up to LETZTER_ZUGRIFF, MESSUNGEN up to HEADER).
constexpr int kBasePatientenColumns = 17;
constexpr int kBaseMessungenColumns = 7;

// A database that needs the upgrade: PATIENTEN and MESSUNGEN with their base
// columns and the generators PATIENT_COUNTER and MESSUNG_COUNTER.
QString BaseSchemaScript();

// The upgrade as one script, for a database that has only the base schema.
QString FullUpgradeScript();

// The upgrade steps that the given database still lacks, as one script
// (empty when nothing is missing). On an old database this is the whole
// upgrade; on one whose upgrade stopped part-way it finishes the rest. It
// never lowers a generator and never inserts a seed row twice.
QString MissingUpgradeScript(fb::Database& db);

enum class SchemaState { Current, Old, Incomplete };

// Current when the first column of the upgrade and the last objects it
// creates (the two delete triggers) exist; Old when none of the upgrade's
// objects exists; Incomplete otherwise.
SchemaState ProbeSchema(fb::Database& db);

// The indexes that make the lists fast: MESSUNGEN by PATIENT (the
// measurements of one patient) and PATIENTEN by NAME (the patient list in
// name order). They change no column and no row; a database without them
// counts as current and receives them at start.
QString IndexScript();
// The indexes the given database still lacks, as one script ending with a
// commit (empty when none is missing).
QString MissingIndexScript(fb::Database& db);

// The whole current schema for a new database: base plus upgrade plus
// indexes.
QString CurrentSchemaScript();

// Creates a new database with the current schema (what an installer does)
// and closes it again. Throws fb::DatabaseError when that fails.
void CreateCurrentDatabase(const fb::ConnectionParams& params);

// The counters (generators) of the schema, the tables whose COUNTER they
// give and the columns ("TABLE.COLUMN") that refer to those keys: a
// counter must stand at least at the highest key of its tables, the
// recycler tables included, and at the highest key a row refers to, so
// that no new row takes a key that was given before, nor one that a row
// already names (a measurement whose patient is missing would otherwise
// become the next new patient's).
struct CounterDef {
    QString generator;
    QStringList tables;
    QStringList references;
};
const std::vector<CounterDef>& OwnCounters();

// The tables whose COUNTER a counter gives, the recycler tables included:
// each row has a key of its own in the range the counters give.
const QStringList& KeyedTables();

// The triggers of the schema (they keep deleted rows in the recycler
// tables): name and the whole create statement.
struct TriggerDef {
    QString name;
    QString create;
};
const std::vector<TriggerDef>& OwnTriggers();

// Drops each of those triggers that the database holds and creates it again
// from the text above, so that what runs is compiled from this program's
// own text (a database from outside may carry a matching source text over
// other compiled code). Commits.
void RecompileOwnTriggers(fb::Database& db);

// Update statements of a dataset over table (IBX style named parameters):
// refresh selects the row whose COUNTER is :COUNTER, modify sets every
// column where COUNTER = :OLD_COUNTER, insert lists every column, delete
// removes the row whose COUNTER is :OLD_COUNTER.
struct UpdateSql {
    QString refresh;
    QString modify;
    QString insert;
    QString remove;
};
UpdateSql MakeUpdateSql(const QString& table, const std::vector<ColumnDef>& columns);

} // namespace t6
