#include "core/data/folders.h"

#include "platform/common/private_dir.h"

#include <cerrno>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace t6 {

namespace {

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The bound of one call to the database server, in seconds: "CallTimeout"
// of [Database], TREMORA_DB_CALL_TIMEOUT over it; 0 switches the bound off.
// A value that is not a whole number from 0 to 3600 keeps the default.
int CallTimeoutSetting(const DataFolders& folders, int fallback)
{
    QString text = QSettings(folders.settingsFile, QSettings::IniFormat)
                       .value(QStringLiteral("Database/CallTimeout"))
                       .toString();
    if (qEnvironmentVariableIsSet("TREMORA_DB_CALL_TIMEOUT"))
        text = qEnvironmentVariable("TREMORA_DB_CALL_TIMEOUT");
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    return ok && seconds >= 0 && seconds <= 3600 ? seconds : fallback;
}

} // namespace

QString DefaultDataRoot()
{
    const QString env = qEnvironmentVariable("TREMORA_DATA_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString DefaultTempDir()
{
    return WithSlash(DefaultPrivateTempDir(QStringLiteral("Kessmar")));
}

DataFolders MakeDataFolders(const QString& dataRoot, const QString& tempDir)
{
    DataFolders f;
    f.dataRoot = QDir::cleanPath(dataRoot);
    const QString base = f.dataRoot + QStringLiteral("/Kessmar/Tremora/");
    f.databaseDir = base + QStringLiteral("DB/");
    f.exportDir = base + QStringLiteral("Export/");
    f.keptDir = base + QStringLiteral("Ungespeichert/");
    f.tempDir = WithSlash(tempDir);
    f.databaseFile = f.databaseDir + QStringLiteral("Tremora.gdb");
    f.settingsFile = base + QStringLiteral("tremora.ini");
    return f;
}

bool CreateDatabaseDir(const QString& dir, QString* error)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray p = QFile::encodeName(path);
        if (::mkdir(p.constData(), 0770) == 0) {
            // mkdir applies the umask; the folder must not be open to all.
            if (::chmod(p.constData(), 0770) == 0)
                continue;
        } else if (errno == EEXIST && QFileInfo(path).isDir()) {
            continue;
        }
        if (error)
            *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(path);
        return false;
    }
    return true;
}

fb::ConnectionParams LoadConnectionSettings(const DataFolders& folders)
{
    fb::ConnectionParams p;
    QSettings ini(folders.settingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    p.database = ini.value(QStringLiteral("Path")).toString().trimmed();
    p.user = ini.value(QStringLiteral("User"), QStringLiteral("sysdba")).toString().trimmed();
    p.password = ini.value(QStringLiteral("Password")).toString();
    ini.endGroup();

    if (qEnvironmentVariableIsSet("TREMORA_DB_PATH"))
        p.database = qEnvironmentVariable("TREMORA_DB_PATH").trimmed();
    if (qEnvironmentVariableIsSet("TREMORA_DB_USER"))
        p.user = qEnvironmentVariable("TREMORA_DB_USER").trimmed();
    if (qEnvironmentVariableIsSet("TREMORA_DB_PASSWORD"))
        p.password = qEnvironmentVariable("TREMORA_DB_PASSWORD");
    p.callTimeoutSeconds = CallTimeoutSetting(folders, p.callTimeoutSeconds);

    if (p.database.isEmpty())
        p.database = folders.databaseFile;
    if (p.user.isEmpty())
        p.user = QStringLiteral("sysdba");
    return p;
}

} // namespace t6
