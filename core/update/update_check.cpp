/*
 * Runs the update check: it downloads a small INI information file through GetInetFile into the
 * temporary folder, checks it, compares its version with the program's own and, once the user
 * agrees, hands the package address to a URL opener. Control runs through the event loop.
 * CheckForUpdates creates an UpdateCheck that owns the transfer, LoadInfoFile's callback makes
 * sure the file carries a version, and FinishCheck shows the messages, asks the question and opens
 * the address. A static QPointer tracks the running check, so a new check can drop one still
 * waiting for its download. The package text becomes an address only when PackageUrl accepts it as
 * a relative path on the same server.
 */
#include "core/update/update_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>

#include "core/update/inet_file.h"
#include "platform/shell/shell.h"
#include "platform/common/cp1252.h"
#include "platform/common/messages.h"
#include "platform/i18n/string_table.h"

namespace t6 {
namespace {

constexpr char kInfoPath[] = "Download/tremora6.txt";
constexpr char kInfoFileName[] = "tremora6.ini";
constexpr char kSection[] = "VersionCheck";
// The information file is a few lines; anything larger is not one.
constexpr qint64 kMaxInfoFileBytes = kInetFileMaxBytes;

QString MessageNotLoaded()
{
    return QCoreApplication::translate(
        "UpdateCheck",
        "Updateinformationen können nicht geladen werden. Bitte überprüfen Sie die Internetverbindung.");
}

// Rounds the limit up to whole seconds: 15000 ms shows 15 s and 15001 ms shows 16 s.
QString MessageTimedOut(int timeoutMs)
{
    return QCoreApplication::translate("UpdateCheck",
        "Der Update-Server antwortet nicht (Zeitüberschreitung nach %1 s). Bitte "
        "versuchen Sie es später noch einmal.")
        .arg((timeoutMs + 999) / 1000);
}

QString MessageUpToDate()
{
    return QCoreApplication::translate("UpdateCheck", "Die Anwendung ist bereits auf dem neuesten Stand.");
}

QString NormalizedBase(const QString& baseAddress)
{
    QString base = baseAddress.trimmed();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

bool IsHttpBase(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString DecodeText(QByteArray bytes)
{
    // A leading UTF-8 byte-order mark is dropped first. If the remaining bytes are not valid
    // UTF-8, the whole text goes through FromCp1252 instead, so a file in either encoding can be
    // read.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromCp1252(bytes);
}

// Section and key of an INI text, both matched without regard to case. The
// first occurrence counts; a value enclosed in double quotes loses them.
struct IniText {
    QStringList lines;

    QString value(const QString& section, const QString& key, bool* found = nullptr) const
    {
        // Lines before the first section header belong to no section and are skipped. Each new
        // header switches inSection on or off, so the key is searched in every section with the
        // given name, and the first match wins.
        bool inSection = false;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                const int close = line.indexOf(QLatin1Char(']'));
                // close > 0 requires a ']' after the '['. A line like '[abc' without one switches
                // the section off.
                inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            if (!inSection)
                continue;
            const int eq = line.indexOf(QLatin1Char('='));
            // eq <= 0 skips lines without '=' and lines with an empty key such as '=x'.
            if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            QString v = line.mid(eq + 1).trimmed();
            // Only a pair of quotes at both ends is removed: "1.2" in quotes gives 1.2, while a
            // lone quote character stays.
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            if (found)
                *found = true;
            return v;
        }
        // A missing key gives an empty string, the same as an empty value; callers that must tell
        // the two apart pass found.
        if (found)
            *found = false;
        return QString();
    }
};

bool ReadIni(const QString& fileName, IniText& ini)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit tells an oversized file from one of exactly the limit. An
    // oversized file is rejected as a whole rather than parsed in part.
    const QByteArray bytes = file.read(kMaxInfoFileBytes + 1);
    if (bytes.size() > kMaxInfoFileBytes)
        return false;
    QString text = DecodeText(bytes);
    // CR LF is replaced first and a lone CR second, so a CR LF pair becomes one line break and not
    // two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ini.lines = text.split(QLatin1Char('\n'));
    return true;
}

// Only base 10 is read; empty text, non-digits or a value outside the qint32 range make ok false.
bool ToInt(const QString& text, qint32& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

// Text before the first '.' (empty when there is none) and after it (all of
// the text when there is none).
void SplitAtDot(const QString& s, QString& head, QString& tail)
{
    const int dot = s.indexOf(QLatin1Char('.'));
    head = dot < 0 ? QString() : s.left(dot);
    tail = dot < 0 ? s : s.mid(dot + 1);
}

}  // namespace

UrlOpener DesktopUrlOpener()
{
    // Wraps OpenUrl so the check depends only on the UrlOpener type; a different opener can come
    // in through the context.
    return [](const QUrl& url) { return OpenUrl(url); };
}

QString OwnVersionText(int major, int minor, int release)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
}

qint32 VersionValue(const QString& text)
{
    // Unsigned arithmetic wraps like the 32-bit shifts the value is made of.
    quint32 value = 0;
    qint32 part = 0;
    QString head, s = text;

    // Example: '1.2.3' gives (1 << 24) + 2 * 65536 + 3 = 16908291. '1.2' gives 2, because the
    // empty second head resets the value before the last part is added. '1.x.3' gives 3.
    SplitAtDot(s, head, s);
    // The first part alone sets the value. A first part of 128 or more reaches the sign bit once
    // the value is cast back, so such versions compare as negative.
    value = ToInt(head, part) ? quint32(part) << 24 : 0;

    SplitAtDot(s, head, s);
    if (ToInt(head, part))
        value += quint32(part) * 65536u;
    else
        value = 0;

    if (ToInt(s, part))
        value += quint32(part);
    else
        value = 0;
    return qint32(value);
}

QUrl PackageUrl(const QString& baseAddress, const QString& package)
{
    const QString base = NormalizedBase(baseAddress);
    const QUrl baseUrl(base);
    if (!IsHttpBase(baseUrl))
        return QUrl();
    if (package.isEmpty() || package.startsWith(QLatin1Char('/')) || package.contains(QLatin1String("..")) ||
        package.contains(QLatin1String("//")) || package.contains(QLatin1Char('\\')))
        return QUrl();
    for (const QChar c : package)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QUrl();
    // A ':' in the first segment would make it a scheme ("javascript:",
    // "file:", "C:").
    if (package.section(QLatin1Char('/'), 0, 0).contains(QLatin1Char(':')) || !QUrl(package).isRelative())
        return QUrl();
    // The joined address is parsed again and compared with the base; a package text that still
    // changed the scheme, host, port or user info is refused.
    const QUrl url(base + package);
    if (!IsHttpBase(url) || url.scheme().compare(baseUrl.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host() != baseUrl.host() || url.port() != baseUrl.port() || url.userInfo() != baseUrl.userInfo())
        return QUrl();
    return url;
}

QObject* LoadInfoFile(const QString& UpdateInfoDatei, const UpdateCheckContext& context, InetDone done, QObject* owner)
{
    const QString base = NormalizedBase(context.baseAddress);
    // Without a server the address is empty and the download fails.
    const QString address = base.isEmpty() ? QString() : base + QLatin1String(kInfoPath);
    // The callback captures the file name by value because it runs after this call has returned. A
    // finished download counts only if the file reads and has a non-empty Version; otherwise Done
    // becomes Failed. TimedOut and Failed pass through unchanged.
    return GetInetFile(
        address, UpdateInfoDatei, context.timeoutMs, kMaxInfoFileBytes,
        [UpdateInfoDatei, done = std::move(done)](InetOutcome outcome) {
            if (outcome == InetOutcome::Done) {
                IniText ini;
                if (!ReadIni(UpdateInfoDatei, ini)
                    || ini.value(QLatin1String(kSection), QStringLiteral("Version")).isEmpty())
                    outcome = InetOutcome::Failed;
            }
            if (done)
                done(outcome);
        },
        owner);
}

bool CheckVersion(const QString& Datei, const QString& baseAddress, const QString& ownVersion,
                  QString& DownloadSource, QString& NewVersion)
{
    // Both outputs are cleared first, so a failed read leaves them empty rather than holding
    // values from an earlier call.
    DownloadSource.clear();
    NewVersion.clear();
    IniText ini;
    if (!ReadIni(Datei, ini))
        return false;
    NewVersion = ini.value(QLatin1String(kSection), QStringLiteral("Version"));
    const QString package = ini.value(QLatin1String(kSection), QStringLiteral("Package"));
    // The address is built from the normalized base and the raw package text that PackageUrl has
    // just accepted.
    if (PackageUrl(baseAddress, package).isValid())
        DownloadSource = NormalizedBase(baseAddress) + package;
    // The information file is removed once it has been read, whether or not a newer version is
    // found.
    QFile::remove(Datei);
    // The comparison is signed. An unreadable remote version gives 0 and counts as newer only when
    // the own version's value is below 0.
    return VersionValue(ownVersion) < VersionValue(NewVersion);
}

namespace {

// The rest of the check, once the information file is there (or not).
UpdateCheckResult FinishCheck(bool Silent, const UpdateCheckContext& context, const QString& file, InetOutcome loaded)
{
    // The time-out is checked before the other failures so that it gets its own message and
    // result.
    if (loaded == InetOutcome::TimedOut) {
        if (!Silent)
            ShowError(MessageTimedOut(context.timeoutMs));
        return UpdateCheckResult::TimedOut;
    }
    if (loaded != InetOutcome::Done) {
        if (!Silent)
            ShowError(MessageNotLoaded());
        return UpdateCheckResult::InfoUnavailable;
    }

    QString downloadSource, newVersion;
    if (!CheckVersion(file, context.baseAddress, context.ownVersion, downloadSource, newVersion)) {
        if (!Silent)
            ShowInfo(MessageUpToDate());
        return UpdateCheckResult::UpToDate;
    }
    // A newer version whose package is no plain path on the update server is
    // not offered: the browser gets nothing but addresses on that server.
    if (downloadSource.isEmpty()) {
        if (!Silent)
            ShowError(MessageNotLoaded());
        return UpdateCheckResult::InfoUnavailable;
    }

    // This point is reached only for a newer version with an acceptable address; the splash goes
    // before the question is shown.
    if (context.closeSplash)
        context.closeSplash();
    // Str returns a text with a '%s' placeholder, which is replaced here by the new version text.
    QString question = Str("Eine neue Programmversion (%s) von Tremora6 ist verfügbar. Möchten Sie diese herunterladen?");
    question.replace(QLatin1String("%s"), newVersion);
    if (!AskYesNo(question))
        return UpdateCheckResult::Declined;

    // An empty opener in the context falls back to the desktop's opener.
    const UrlOpener open = context.openUrl ? context.openUrl : DesktopUrlOpener();
    // The program ends whether or not the desktop took the address.
    open(QUrl(downloadSource));
    return UpdateCheckResult::EndProgram;
}

// One running check: the download belongs to it, so dropping the check
// drops the download.
class UpdateCheck : public QObject {
public:
    // The parent is the caller's owner, so deleting the owner deletes the check and with it the
    // transfer that LoadInfoFile parented to it.
    UpdateCheck(QObject* owner)
        : QObject(owner)
    {
    }
    // Set when the download callback starts. From then on a new CheckForUpdates leaves this check
    // alone, since deleting it would destroy the object whose callback is running.
    bool finishing = false;
};

QPointer<UpdateCheck>& RunningCheck()
{
    // Because it is a QPointer, it reads null once the check has been deleted by its owner or by
    // deleteLater.
    static QPointer<UpdateCheck> running;
    return running;
}

} // namespace

QObject* CheckForUpdates(bool Silent, const UpdateCheckContext& context, UpdateCheckDone done, QObject* owner)
{
    // A previous check still waiting for its download is deleted, which cancels its transfer
    // without calling its done; a finishing one is left to its deleteLater.
    if (UpdateCheck* previous = RunningCheck(); previous && !previous->finishing)
        delete previous;
    auto* check = new UpdateCheck(owner);
    RunningCheck() = check;
    // Every check uses the same file name in the temporary folder.
    const QString file = QDir(context.tempDir).filePath(QLatin1String(kInfoFileName));
    // ownerAlive notices an owner deleted while FinishCheck's dialogs ran. The raw owner is kept
    // to tell 'no owner given' apart from 'owner gone'.
    const QPointer<QObject> ownerAlive(owner);
    LoadInfoFile(
        file, context,
        [check, Silent, context, file, owner, ownerAlive, done = std::move(done)](InetOutcome loaded) {
            // Messages and the question may run their own loops: the check stays
            // until the event loop deletes it, even when the owner goes meanwhile.
            check->finishing = true;
            // Detaching from the owner keeps the owner's deletion from destroying the check while
            // its callback is still executing. deleteLater then frees it once control returns to
            // the event loop.
            check->setParent(nullptr);
            check->deleteLater();
            const UpdateCheckResult result = FinishCheck(Silent, context, file, loaded);
            if (done && (!owner || ownerAlive))
                done(result);
        },
        check);
    // The transfer is parented to the check, so deleting this returned object cancels the
    // download.
    return check;
}

}  // namespace t6
