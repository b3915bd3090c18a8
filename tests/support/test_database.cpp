#include "test_database.h"

#include <QDir>

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/script.h"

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

bool CreateSeededDataModule(t6::TDM1& dm, const QString& tempRoot, const QString& seedScript)
{
    const SchemaDatabase created = CreateSchemaDatabase(tempRoot);
    {
        t6::fb::Database init;
        init.connect(created.connection);
        t6::fb::RunScript(init, seedScript);
        init.disconnect();
    }
    return dm.DataModuleCreate(created.folders, created.connection);
}

}  // namespace t6test
