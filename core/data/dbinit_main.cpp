// tremora6_dbinit: creates an empty database with the current schema where
// none exists yet, as an installer does. The database is the one of the
// installation settings (see core/data/folders.h) or the path given as the
// only argument; it is created as the login of those settings, which thereby
// owns it (the program then works with that login). An existing database is
// left untouched.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <sys/stat.h>

#include "core/data/folders.h"
#include "core/data/schema.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/database.h"

int main(int argc, char** argv)
{
    // Before the database engine is first used: it reads FIREBIRD_LOCK once.
    t6::UsePrivateEngineLockDir();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith(QLatin1Char('-')))) {
        err << "Aufruf: tremora6_dbinit [Datenbank]\n"
               "Legt die Datenbank mit dem aktuellen Schema an, wenn es sie noch nicht gibt.\n";
        return 2;
    }
    const t6::DataFolders folders = t6::MakeDataFolders();
    QString settingsError;
    QString settingsNotice;
    t6::fb::ConnectionParams params = t6::LoadConnectionSettings(folders, &settingsError, &settingsNotice);
    if (!settingsError.isEmpty()) {
        err << settingsError << "\n";
        return 1;
    }
    if (!settingsNotice.isEmpty())
        err << settingsNotice << "\n";
    if (!args.isEmpty())
        params.database = args[0];

    try {
        if (!params.isRemote()) {
            if (QFileInfo::exists(params.database)) {
                out << "Die Datenbank " << params.database << " besteht bereits; sie bleibt unverändert.\n";
                return 0;
            }
            QString error;
            if (!t6::CreateDatabaseDir(QFileInfo(params.database).absolutePath(), &error)) {
                err << error << "\n";
                return 1;
            }
        } else {
            t6::fb::Database probe;
            try {
                probe.connect(params);
                out << "Die Datenbank " << params.database << " besteht bereits; sie bleibt unverändert.\n";
                return 0;
            } catch (const t6::fb::DatabaseError& e) {
                // A refused login or a server out of reach says so; else the
                // database is not there yet and is created below.
                if (e.kind() == t6::fb::DatabaseError::Kind::LoginRefused
                    || e.kind() == t6::fb::DatabaseError::Kind::ConnectionLost)
                    throw;
            }
        }
        try {
            t6::CreateCurrentDatabase(params);
        } catch (const t6::fb::DatabaseError& e) {
            if (params.isRemote() && e.kind() == t6::fb::DatabaseError::Kind::Other)
                err << "Die Datenbank konnte als Anmeldung " << params.user << " nicht angelegt werden. Ist der "
                    << "Server erreichbar, und hat die Anmeldung dort das Recht, Datenbanken anzulegen (GRANT CREATE "
                    << "DATABASE TO USER " << params.user << ", siehe README)?\n";
            throw;
        }
        out << "Die Datenbank " << params.database << " wurde angelegt; sie gehört der Anmeldung " << params.user
            << ".\n";
        return 0;
    } catch (const t6::fb::DatabaseError& e) {
        if (e.kind() == t6::fb::DatabaseError::Kind::LoginRefused)
            err << "Der Server hat die Anmeldung " << params.user << " abgewiesen: Benutzername oder Passwort "
                << "stimmen nicht.\n";
        err << e.text() << "\n";
        return 1;
    }
}
