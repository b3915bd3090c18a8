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

// CreateSchemaDatabase, then seedScript run in it (ending with its commit),
// then dm opened on it: DataModuleCreate's answer.
bool CreateSeededDataModule(t6::TDM1& dm, const QString& tempRoot, const QString& seedScript);

}  // namespace t6test
