/*
 * Works out where the program keeps its data and how it reaches its database. MakeDataFolders
 * derives each folder and file from one data root, and CreateDatabaseDir builds such a folder
 * chain with mode 0770. ReadIniSection turns one section of an ini text into a map with
 * lower-cased keys. LoadConnectionSettings reads the settings file's [Database] section and lets
 * TREMORA_DB_* environment variables override it. It refuses a password from a file that others
 * can access and falls back to the default database file and the login sysdba; invalid timeouts
 * become a notice, while an unreadable file or an exposed password becomes an error.
 */
#include "core/data/folders.h"

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"

#include <cerrno>
#include <optional>
#include <utility>
#include <sys/types.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace t6 {

namespace {

// Guarantees a trailing slash, so that callers can append file names directly.
QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// A bound of the database server, in seconds, as a settings text gives it:
// a whole number from 0 to 3600 (0 has the meaning the setting gives it).
bool TimeoutSeconds(const QString& text, int* seconds)
{
    bool ok = false;
    // The text is trimmed first: " 30 " gives 30, while "30s", "", "-1" or "4000" are refused.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 3600)
        return false;
    *seconds = value;
    return true;
}

// A bound of the database server: the environment variable over the value
// of [Database] (`setting`, e.g. "ConnectTimeout"), else `fallback`. A
// value that is no bound (an empty one too: "ConnectTimeout=" or a variable
// set to nothing) is said in `notes` (once, with the value that holds
// instead) and leaves the next one in that order to hold: an invalid
// variable never hides a valid setting. `fileText` is unset when the file
// has no such line.
int TimeoutSetting(const std::optional<QString>& fileText, const QString& settingsFile, const char* setting,
    const char* variable, int fallback, QStringList* notes)
{
    // Precedence runs fallback, then file, then environment; each valid value overwrites seconds
    // and holds. Example: file "abc", variable "20": the result is 20, and the note names the
    // file's value as invalid and the variable as the one that holds.
    int seconds = fallback;
    QString holds = QStringLiteral("die Vorgabe von %1 Sekunden").arg(fallback);
    QStringList bad;
    auto invalid = [](const QString& what, const QString& text) {
        return QStringLiteral("%1 = \"%2\" ist keine ganze Zahl von 0 bis 3600 (Sekunden)").arg(what, text);
    };
    if (fileText) {
        if (TimeoutSeconds(*fileText, &seconds))
            holds = QStringLiteral("%1 = %2 aus %3").arg(QLatin1String(setting)).arg(seconds).arg(QuotedPath(settingsFile));
        else
            bad << invalid(QStringLiteral("%1 in %2").arg(QLatin1String(setting), QuotedPath(settingsFile)), fileText->trimmed());
    }
    // A variable that is set but empty counts as set and is reported as invalid.
    if (qEnvironmentVariableIsSet(variable)) {
        const QString env = qEnvironmentVariable(variable);
        if (TimeoutSeconds(env, &seconds))
            holds = QStringLiteral("%1 = %2").arg(QLatin1String(variable)).arg(seconds);
        else
            bad << invalid(QStringLiteral("Die Umgebungsvariable %1").arg(QLatin1String(variable)), env.trimmed());
    }
    // All invalid values of one setting go into a single note.
    if (!bad.isEmpty() && notes)
        *notes << QStringLiteral("%1; es gilt %2.").arg(bad.join(QStringLiteral("; ")), holds);
    return seconds;
}

} // namespace

QString DefaultDataRoot()
{
    // An empty variable counts as unset.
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
    // Every folder and file below is fixed relative to this base; only the temporary folder lies
    // elsewhere.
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
    // The absolute path is walked from the root, creating each level that is missing: "/a/b" tries
    // "/a", then "/a/b". Existing directories are accepted; a level that exists as a file or
    // cannot be created ends the walk with its path in the error.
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
            *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QuotedPath(path));
        return false;
    }
    return true;
}

IniSection ReadIniSection(const QByteArray& content, const QString& section)
{
    IniSection values;
    bool inSection = false;
    // Lines are split on "\n" with a trailing "\r" removed, so CRLF files read the same. Sections
    // match without regard to case, a repeated header resumes the section, a later duplicate key
    // replaces the earlier one, and a line without "=" or starting with it is skipped.
    for (QByteArray raw : content.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // One pair of surrounding double quotes is removed: "\"a b\"" gives a b.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values[line.left(eq).trimmed().toLower()] = value;
    }
    return values;
}

namespace {

// A path as it can be pasted into a shell command line.
QString ShellWord(const QString& path)
{
    // A path made only of these characters is returned as is; any other is single-quoted with each
    // ' written as '\'', so "/x/it's" becomes '/x/it'\''s'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

fb::ConnectionParams LoadConnectionSettings(const DataFolders& folders, QString* error, QString* notice)
{
    // error must be non-null; notice may be null.
    error->clear();
    fb::ConnectionParams p;
    // The user is cleared, so that a user given neither by the file nor by the environment ends as
    // the default below.
    p.user.clear();
    // Decided first, so that a password in the file is neither used nor checked when the
    // environment supplies one.
    const bool passwordFromEnvironment = qEnvironmentVariableIsSet("TREMORA_DB_PASSWORD");
    std::optional<QString> callTimeout;
    std::optional<QString> connectTimeout;

    QFile file(folders.settingsFile);
    if (file.open(QIODevice::ReadOnly)) {
        // The mode of the file that was opened, not of whatever the name
        // points to a moment later.
        struct stat st {};
        const bool statted = ::fstat(file.handle(), &st) == 0;
        const IniSection ini = ReadIniSection(file.readAll(), QStringLiteral("Database"));
        p.database = ini.value(QStringLiteral("path"));
        p.user = ini.value(QStringLiteral("user"));
        // A timeout is stored only when its key is present, so a missing line and an empty value
        // are told apart.
        for (auto [key, value] : { std::pair { "calltimeout", &callTimeout }, { "connecttimeout", &connectTimeout } })
            if (ini.contains(QLatin1String(key)))
                *value = ini.value(QLatin1String(key));
        const QString password = ini.value(QStringLiteral("password"));
        if (!password.isEmpty() && !passwordFromEnvironment) {
            // As database clients treat their password files: a password
            // that others may read is no secret and is not used.
            if (!statted || (st.st_mode & S_IRWXO) != 0) {
                const QString mode = QString::asprintf("%04o", statted ? unsigned(st.st_mode & 07777) : 0u);
                const QString name = ShellWord(folders.settingsFile);
                *error = QStringLiteral(
                    "Die Datei %1 enthält das Passwort der Datenbank, ist aber auch für andere Benutzer "
                    "zugänglich (Modus %2). Das Passwort wird deshalb nicht verwendet.\n\n"
                    "Schützen Sie die Datei, so dass nur ihr Besitzer und die Gruppe der Praxis sie lesen:\n"
                    "  chmod 0640 %3\n"
                    "  chown root:GRUPPE %3\n"
                    "(GRUPPE ist die Benutzergruppe der Praxis.)")
                             .arg(QuotedPath(folders.settingsFile), mode, name);
            } else {
                p.password = password;
            }
        }
    } else if (file.exists()) {
        *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                     .arg(QuotedPath(folders.settingsFile), PathErrorText(folders.settingsFile, errno, false));
    }

    // A variable set to nothing empties the value, which then falls back to the default below.
    if (qEnvironmentVariableIsSet("TREMORA_DB_PATH"))
        p.database = qEnvironmentVariable("TREMORA_DB_PATH").trimmed();
    if (qEnvironmentVariableIsSet("TREMORA_DB_USER"))
        p.user = qEnvironmentVariable("TREMORA_DB_USER").trimmed();
    if (passwordFromEnvironment)
        p.password = qEnvironmentVariable("TREMORA_DB_PASSWORD");
    QStringList notes;
    // The timeout fields' own defaults serve as the fallback.
    p.callTimeoutSeconds = TimeoutSetting(
        callTimeout, folders.settingsFile, "CallTimeout", "TREMORA_DB_CALL_TIMEOUT", p.callTimeoutSeconds, &notes);
    p.connectTimeoutSeconds = TimeoutSetting(connectTimeout, folders.settingsFile, "ConnectTimeout",
        "TREMORA_DB_CONNECT_TIMEOUT", p.connectTimeoutSeconds, &notes);
    if (notice) {
        notice->clear();
        if (!notes.isEmpty())
            *notice = QStringLiteral("Eine Einstellung der Datenbankverbindung ist ungültig und wird nicht "
                                     "verwendet:\n- %1\n\nTremora 6 arbeitet damit weiter. Bitte korrigieren Sie "
                                     "den Wert.")
                          .arg(notes.join(QStringLiteral("\n- ")));
    }

    // The defaults come last, so that empty values from the file or the environment end here as
    // well.
    if (p.database.isEmpty())
        p.database = folders.databaseFile;
    if (p.user.isEmpty())
        p.user = QStringLiteral("sysdba");
    return p;
}

} // namespace t6
