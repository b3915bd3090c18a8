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
// tremora.ini (installation settings):
//   [Database]
//   Path=/srv/tremora/Tremora.gdb     (or "host:/path/Tremora.gdb" for a
//                                     Firebird server shared by several
//                                     workstations; empty: the file above)
//   User=tremora                      (default sysdba)
//   Password=Kx7,pQ2mW9z              (the embedded engine does not check it)
//   CallTimeout=20                    (seconds a call to a server may go
//                                     without answer before it is ended;
//                                     0: no bound)
//   ConnectTimeout=15                 (seconds a server may take to answer
//                                     the connect; 0: the bound of the
//                                     Firebird client, ConnectionTimeout
//                                     of its firebird.conf, 180 unless set)
// Each bound is a whole number from 0 to 3600; another value is not used
// (the environment's valid value, else the file's, else the default holds)
// and is said once.
// Each value is taken as the line stands after the first '=', without the
// spaces around it; a value in double quotes loses the quotes (so that one
// may begin or end with spaces). Lines starting with ';' or '#' are comments.
// A password is read only from a file that others cannot read or write
// (owner and group may, e.g. mode 0640).
// The environment overrides each value: TREMORA_DB_PATH, TREMORA_DB_USER,
// TREMORA_DB_PASSWORD, TREMORA_DB_CALL_TIMEOUT, TREMORA_DB_CONNECT_TIMEOUT.
#include <QHash>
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

// The values of one section of an ini file as tremora.ini is read (see
// above); names in lower case, section and names matched without regard to
// case; the last of a name counts.
using IniSection = QHash<QString, QString>;
IniSection ReadIniSection(const QByteArray& content, const QString& section);

// The database login of the installation: the settings file, then the
// environment; without a path, the local database file of folders. *error
// gets a German text, and the login stays without password, when the
// settings file exists but cannot be read or holds a password while others
// may read it; else it is emptied. *notice (when given) gets one German
// text naming every bound that is not valid and what holds instead; the
// program shows it and goes on. Empty when all are valid.
fb::ConnectionParams LoadConnectionSettings(const DataFolders& folders, QString* error, QString* notice = nullptr);

} // namespace t6
