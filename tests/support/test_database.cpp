/*
 * Creates current-schema test databases by making one database for each login once, in a folder
 * kept for the whole test program, and copying it for every later request. CreateSchemaDatabase
 * lays out the folders below tempRoot and puts a copy at the database file. CreateSeededDataModule
 * then runs the seed script over its own connection before the data module opens the file.
 */
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/script.h"

namespace t6test {

void CreateCurrentDatabaseCopy(const t6::fb::ConnectionParams& params)
{
    // The made databases, one for each login, in a folder that lives as
    // long as the test program.
    struct Made {
        QTemporaryDir dir;
        std::map<QString, QString> files; // login -> file
    };
    static Made made;
    // For a remote connection, the file to check and copy is the server-side path.
    const QString target = params.isRemote() ? params.pathOnServer() : params.database;
    if (QFileInfo::exists(target))
        throw t6::fb::DatabaseError(QStringLiteral("Die Datei %1 besteht bereits.").arg(target));
    // Upper-casing the login lets names that differ only in case share one made database.
    const QString login = params.user.toUpper();
    auto found = made.files.find(login);
    if (found == made.files.end()) {
        // The count numbers the files: the first login gets current-0.gdb, the next current-1.gdb.
        const QString file = made.dir.filePath(QStringLiteral("current-%1.gdb").arg(made.files.size()));
        t6::fb::ConnectionParams at = params;
        // Keeps the part of params.database before its last target.size() characters, for example
        // "host:", and appends the new file.
        at.database = params.isRemote() ? params.database.left(params.database.size() - target.size()) + file : file;
        t6::CreateCurrentDatabase(at); // detached again: nothing holds the file
        found = made.files.emplace(login, file).first;
    }
    if (!QFile::copy(found->second, target))
        throw t6::fb::DatabaseError(QStringLiteral("Die Datenbank %1 kann nicht angelegt werden.").arg(target));
}

SchemaDatabase CreateSchemaDatabase(const QString& tempRoot)
{
    SchemaDatabase s;
    s.folders = t6::MakeDataFolders(tempRoot + "/root", tempRoot + "/temp/Kessmar");
    QDir().mkpath(s.folders.databaseDir);
    s.connection.database = s.folders.databaseFile;
    CreateCurrentDatabaseCopy(s.connection);
    return s;
}

bool CreateSeededDataModule(t6::TDM1& dm, const QString& tempRoot, const QString& seedScript)
{
    const SchemaDatabase created = CreateSchemaDatabase(tempRoot);
    {
        t6::fb::Database init;
        init.connect(created.connection);
        t6::fb::RunScript(init, seedScript);
        // The seeding connection is closed before DataModuleCreate opens the same file.
        init.disconnect();
    }
    return dm.DataModuleCreate(created.folders, created.connection);
}

}  // namespace t6test
