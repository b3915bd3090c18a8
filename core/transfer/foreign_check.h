#pragma once
// The check of a database that came from outside (the exchange database of
// an archive, the copy restored from a backup) before a single row of it is
// read: it may hold nothing that runs code beyond what this program's own
// schema creates. The comparison is made against a database that the same
// engine has created from that schema (just now, or kept unchanged since
// an earlier run, see kept_reference.h), so that the engine's own system
// triggers and the triggers of the schema's foreign keys match exactly;
// nothing is judged by a list of suspicious words.
//
// The checked file is restored with fb::RestoreOptions::foreign (nothing of
// it ran or was created while it was restored) and opened with
// ConnectionParams::noDatabaseTriggers, so that nothing of it runs while it
// is attached; the check reads system tables only.
#include <QString>
#include <QStringList>

#include "platform/firebird/database.h"

namespace t6 {

// What the checked file holds beyond the reference, one German line each
// (empty when nothing):
// - the tables that are read (those of `tablesRead` that exist) must be
//   plain tables: no view, no external table, no temporary table, no
//   computed column;
// - every stored procedure, function (PSQL, UDF or external engine) and
//   package must exist in the reference with the same name and source;
// - every trigger (database trigger, table trigger, the engine's own and
//   those of constraints) must exist in the reference: a trigger of the
//   schema by name, table, kind, state and source text; every other by its
//   table, kind, origin and compiled form;
// - the SQL dialect, and the type of every column of the tables read that
//   the reference has, must be the reference's;
// - no BLOB filter, no shadow and no right beyond the reference's (the
//   rights of an object's owner on it excepted).
// The counters are judged by CounterFindings.
QStringList ForeignObjects(fb::Database& file, fb::Database& reference, const QStringList& tablesRead);

// Creates the reference at `referenceAt` (a database that must not exist;
// one left by an earlier run is dropped first) from `schemaScript`, or
// copies the one kept in `keptFolder` where that holds (kept_reference.h;
// empty: none is kept), runs ForeignObjects and drops the reference again.
// Throws RunError with `what`, the findings and `outcome` (what became of
// the user's data) when the file holds anything foreign, and
// fb::DatabaseError when the check cannot be made.
void RequireOnlyOwnObjects(fb::Database& file, const fb::ConnectionParams& referenceAt, const QString& schemaScript,
    const QStringList& tablesRead, const QString& what, const QString& outcome, const QString& keptFolder = {});

// What sets a file apart from a reference made the same way (both restored
// with fb::RestoreOptions::foreign by this engine): every row of every
// system table, all columns and the content of their BLOBs, and the
// database's own settings (dialect, owner, read-only, page buffers, sweep
// interval, reserved space). Left aside is only what the engine fills
// itself and no backup defines: where it records its own pages, the record
// formats, index selectivity, and the numbers it gives relations, fields,
// indexes and counters as it creates them. The tables and columns read
// are the reference's. Returns
// one line per row that only one of them holds, "<table>: - <row>" for
// what the file lacks and "<table>: + <row>" for what it has beyond
// (MON$DATABASE for the settings), empty when the file defines exactly
// what the reference defines.
QStringList MetadataDifferences(fb::Database& file, fb::Database& reference);

// How SchemaDifferences treats what a restore of a backup from outside
// leaves undone: its indexes inactive and its NOT NULL flags off.
enum class SchemaMatch {
    Exact, // everything as the schema makes it
    BeforeActivation, // indexes may be inactive and NOT NULL flags missing
};

// What a database defines differently from `created`, a database that
// this engine has just made from the schema script: tables, columns (type,
// position, NOT NULL, default, computed and check expressions, domain),
// indexes (columns, unique, descending, active), constraints (primary
// keys, unique, NOT NULL, checks, foreign keys), triggers by source,
// generators, routines, packages, exceptions, roles, filters, shadows,
// rights, domains, SQL dialect and character set. The names that the
// engine numbers itself (INTEG_n, RDB$n, RDB$PRIMARYn, CHECK_n) count by
// what they stand for, since a restore and the schema's own statements may
// number them otherwise. One line per difference ("-" what the file lacks,
// "+" what it has beyond), empty when alike.
QStringList SchemaDifferences(fb::Database& file, fb::Database& created, SchemaMatch match);

// Gives `copy`, restored from a backup from outside and alike to `created`
// by SchemaDifferences(BeforeActivation), what the restore left undone, so
// that it then defines exactly what `created` defines: every NOT NULL of
// `created` is set (the engine checks the rows when it sets one) and every
// index of `created` is built (a unique one checks its keys). A key that
// is missing or doubled ends it with RunError (what, table and column,
// `outcome`); the copy is then not to be used.
void ActivateLikeCreated(fb::Database& copy, fb::Database& created, const QString& what, const QString& outcome);

// The keys of rows that the program cannot have written, in each of
// `tables` (see KeyedTables in core/data/schema.h) that the database holds
// with a COUNTER column: a row without key, a key on several rows, a
// negative key or one above 2147483646 (the largest a counter gives; the
// seed rows, group 0 and device 0 among them, have keys in that range).
// One German line each, naming the table.
QStringList KeyFindings(fb::Database& db, const QStringList& tables);

// The counters of the schema (OwnCounters) that the database `at` holds
// and that stand outside 0..2147483647 (kLargestCounter: every key up to
// kLargestKey given, so that the program refuses new rows), which the
// program's connection would read as another value; read with all 64 bits
// (fb::WideGeneratorValue). One German line each.
QStringList CounterFindings(const fb::ConnectionParams& at, fb::Database& db);

// The check of keys of a restore and of the exchange import: throws
// RunError with `what` (which names the archive), the findings of
// KeyFindings for `tables` (and of CounterFindings when `at` is given) and
// `outcome` when there are any.
void RequireSoundKeys(fb::Database& db, const QStringList& tables, const QString& what, const QString& outcome,
    const fb::ConnectionParams* at = nullptr);

// Raises every counter of the schema that the database holds to the
// highest key of its tables and to the highest key that a row refers to
// (CounterDef::references: a measurement's patient, a patient's groups, a
// measurement's device), when it stands below: a new row would otherwise
// take a key given before, and a new patient would "have" the
// measurements of a patient that is missing. A reference past kLargestKey
// is left aside (no new row can take it). Commits.
void RaiseCountersToKeys(fb::Database& db);

// Throws RunError with `what`, the findings and `outcome` when `findings`
// is not empty (the message of RequireOnlyOwnObjects).
void RefuseFindings(QStringList findings, const QString& what, const QString& outcome);

// Removes a database (a file of an earlier run that was killed); nothing
// when there is none. It is attached with its triggers switched off.
// Throws fb::DatabaseError only when the server cannot be reached.
void DropDatabaseIfExists(const fb::ConnectionParams& database);

} // namespace t6
