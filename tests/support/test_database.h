#pragma once
// A new embedded database with the current schema below a test's temporary
// folder, laid out as the program's folders expect it.
#include <QString>

#include "core/data/folders.h"
#include "platform/firebird/database.h"

namespace t6 {
class TDM1;
}

namespace t6test {

struct SchemaDatabase {
    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
};

// Creates root/root/... and the database file; throws fb::DatabaseError.
SchemaDatabase CreateSchemaDatabase(const QString& tempRoot);

// What t6::CreateCurrentDatabase(params) makes, as a copy of a database that
// it made once in this test program for the same login (on the embedded
// engine, or through the server when params name one on this machine):
// making one costs a second and more on a busy machine, a copy
// milliseconds. The file must not exist; throws fb::DatabaseError.
void CreateCurrentDatabaseCopy(const t6::fb::ConnectionParams& params);

// CreateSchemaDatabase, then seedScript run in it (ending with its commit),
// then dm opened on it: DataModuleCreate's answer.
bool CreateSeededDataModule(t6::TDM1& dm, const QString& tempRoot, const QString& seedScript);

}  // namespace t6test
