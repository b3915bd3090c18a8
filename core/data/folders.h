#pragma once
// The program's folders and the installation's database connection.
//
// Data root: $TREMORA_DATA_ROOT, else the user's data folder
// (QStandardPaths::GenericDataLocation, e.g. ~/.local/share). Below it:
//   Kessmar/Tremora/DB/Tremora.gdb   the database (created by tremora6_dbinit)
//   Kessmar/Tremora/Export/          default export folder
//   Kessmar/Tremora/Ungespeichert/   measurements kept when the database
//                                    server went away (0700, files 0600)
//   Kessmar/Tremora/tremora.ini      installation settings, see below
// The temporary folder is private to the user (0700, never a link) and is
// emptied at every start.
//
// tremora.ini (installation settings; keep it readable by the practice only,
// e.g. mode 0640, since it may hold the database password):
//   [Database]
//   Path=/srv/tremora/Tremora.gdb    ; or "host:/path/Tremora.gdb" for a
//                                    ; Firebird server shared by several
//                                    ; workstations; empty: the file above
//   User=sysdba
//   Password=                        ; the embedded engine does not check it
//   CallTimeout=20                   ; seconds a call to a server may go
//                                    ; without answer before it is ended
//                                    ; (0: no bound)
// The environment overrides each value: TREMORA_DB_PATH, TREMORA_DB_USER,
// TREMORA_DB_PASSWORD, TREMORA_DB_CALL_TIMEOUT.
#include <QString>

#include "platform/firebird/database.h"

namespace t6 {

struct DataFolders {
    QString dataRoot; // without trailing separator
    QString databaseDir; // ends with '/'
    QString exportDir; // ends with '/'
    // Measurements that could not be stored when the database server went
    // away, private to the user; ends with '/'.
    QString keptDir;
    QString tempDir; // ends with '/'
    QString databaseFile; // databaseDir + "Tremora.gdb"
    QString settingsFile; // the installation settings (tremora.ini)
};

// $TREMORA_DATA_ROOT or the user's data folder.
QString DefaultDataRoot();
// The private temporary folder of the program below the user's temporary
// directory.
QString DefaultTempDir();

DataFolders MakeDataFolders(const QString& dataRoot = DefaultDataRoot(), const QString& tempDir = DefaultTempDir());

// Creates the folder of a local database file with every missing parent,
// each new one with mode 0770 (owner and practice group) whatever the umask;
// existing folders stay as they are. False, with error, when it fails.
bool CreateDatabaseDir(const QString& dir, QString* error = nullptr);

// The database login of the installation: the settings file, then the
// environment; without a path, the local database file of folders.
fb::ConnectionParams LoadConnectionSettings(const DataFolders& folders);

} // namespace t6
