#include "test_database.h"

#include <QDir>

#include "core/data/schema.h"

namespace t6test {

SchemaDatabase CreateSchemaDatabase(const QString& tempRoot)
{
    SchemaDatabase s;
    s.folders = t6::MakeDataFolders(tempRoot + "/root", tempRoot + "/temp/Kessmar");
    QDir().mkpath(s.folders.databaseDir);
    s.connection.database = s.folders.databaseFile;
    t6::CreateCurrentDatabase(s.connection);
    return s;
}

}  // namespace t6test
