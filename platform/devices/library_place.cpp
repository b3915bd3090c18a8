#include "platform/devices/library_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <climits>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace t6 {
namespace {

// Links followed on one path at most, as the system's own resolver allows.
constexpr int kMaxLinks = 40;

QString UserName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// What a link holds, as written (relative or absolute).
QString LinkText(const QString& link)
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    return QFile::decodeName(QByteArray(buffer.data(), n > 0 ? static_cast<qsizetype>(n) : 0));
}

// One place whose owner and mode decide what is loaded.
struct Place {
    QString path;
    // The library folder and each library: never open to others. Folders
    // above may be when sticky.
    bool strict = false;
    // How the message names it.
    QString what;
};

QString Tr(const char* text) { return QCoreApplication::translate("DeviceLibrary", text); }

// Every place a lookup of `named` goes through, links followed: the folders
// it looks names up in and what it arrives at. `isFolder`: `named` is the
// library folder. Stops where a name is missing.
std::vector<Place> PlacesOnTheWay(const QString& named, bool isFolder)
{
    std::vector<Place> places;
    QString link;  // the last link followed
    const auto onTheWay = [&](const QString& dir) {
        places.push_back({ dir, false,
            link.isEmpty() ? Tr("Der Ordner „%1“ auf dem Weg zu „%2“").arg(dir, named)
                           : Tr("Der Ordner „%1“, durch den die Verknüpfung „%2“ führt,").arg(dir, link) });
    };
    QString current = QStringLiteral("/");
    onTheWay(current);
    QStringList todo = QDir::cleanPath(named).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int links = 0;
    while (!todo.isEmpty()) {
        const QString name = todo.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            current = current == QLatin1String("/") ? current : QFileInfo(current).path();
            continue;
        }
        const QString next = current == QLatin1String("/") ? current + name : current + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(next).constData(), &st) != 0)
            return places;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return places;
            const QString target = LinkText(next);
            link = next;
            if (target.startsWith(QLatin1Char('/')))
                current = QStringLiteral("/");
            todo = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
            continue;
        }
        current = next;
        if (!todo.isEmpty()) {
            onTheWay(current);
        } else {
            // The folder that holds the library (or the library folder's
            // own parent) is as strict as the library itself when it is
            // where a link led.
            if (!isFolder && !places.empty())
                places.back().strict = true;
            QString what;
            if (isFolder)
                what = link.isEmpty() ? Tr("Der Ordner der Gerätebibliotheken „%1“").arg(current)
                                      : Tr("Der Ordner „%1“, auf den der Ordner der Gerätebibliotheken „%2“ "
                                           "verweist,")
                                            .arg(current, named);
            else
                what = link.isEmpty() ? Tr("Die Gerätebibliothek „%1“").arg(current)
                                      : Tr("Die Datei „%1“, auf die die Gerätebibliothek „%2“ verweist,")
                                            .arg(current, named);
            places.push_back({ current, true, what });
        }
    }
    return places;
}

// What is wrong with one place; nullopt when nothing.
struct Finding {
    QString line;          // the place and what is wrong with it
    QString foreignOwner;  // the place, when someone else owns it
    QString openToOthers;  // the place, when others may write it
};

std::optional<Finding> Judge(const Place& place)
{
    struct stat st {};
    if (::stat(QFile::encodeName(place.path).constData(), &st) != 0)
        return std::nullopt;
    const uid_t self = ::getuid();
    const bool foreignOwner = st.st_uid != self && st.st_uid != 0;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool stickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    const bool openToOthers = othersWrite && (place.strict || !stickyFolder);
    if (!foreignOwner && !openToOthers)
        return std::nullopt;
    Finding finding;
    QStringList wrong;
    if (foreignOwner) {
        wrong << Tr("gehört dem Benutzer „%1“").arg(UserName(st.st_uid));
        finding.foreignOwner = place.path;
    }
    if (openToOthers) {
        wrong << Tr("darf auch von anderen Benutzern verändert werden (Modus %1)")
                     .arg(QString::asprintf("%04o", unsigned(st.st_mode & 07777)));
        finding.openToOthers = place.path;
    }
    finding.line = QStringLiteral("- %1 %2.").arg(place.what, wrong.join(Tr(" und ")));
    return finding;
}

QString Quoted(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& p : paths)
        quoted << QLatin1Char('"') + p + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

}  // namespace

QString UnsafeLibraryPlaces(const QString& folder, const QStringList& files)
{
    QSet<QString> judged;
    std::vector<Place> places = PlacesOnTheWay(folder, true);
    for (const QString& file : files) {
        const std::vector<Place> more = PlacesOnTheWay(file, false);
        places.insert(places.end(), more.begin(), more.end());
    }
    // A place met twice is judged by its strictest role, named by its first.
    QStringList lines;
    QStringList giveAway;
    QStringList close;
    for (const Place& p : places) {
        if (judged.contains(p.path))
            continue;
        judged.insert(p.path);
        Place strictest = p;
        for (const Place& q : places)
            strictest.strict = strictest.strict || (q.path == p.path && q.strict);
        if (const auto finding = Judge(strictest)) {
            lines << finding->line;
            if (!finding->foreignOwner.isEmpty())
                giveAway << finding->foreignOwner;
            if (!finding->openToOthers.isEmpty())
                close << finding->openToOthers;
        }
    }
    if (lines.isEmpty())
        return {};
    // Who may own the places: root, and the program's user where that is
    // not root.
    const uid_t self = ::getuid();
    const QString user = UserName(self);
    const QString owners = self == 0 ? QStringLiteral("root") : Tr("root oder dem Benutzer „%1“").arg(user);
    QStringList text;
    text << Tr("Die Gerätebibliotheken werden nur aus Ordnern und Dateien geladen, die %1 gehören und die nur ihr "
               "Besitzer verändern darf; sonst könnte ein anderer Benutzer eine Gerätebibliothek austauschen. "
               "Das trifft hier nicht zu:")
                .arg(owners);
    text << lines;
    QStringList commands;
    if (!giveAway.isEmpty())
        commands << QStringLiteral("chown %1 %2").arg(user, Quoted(giveAway));
    if (!close.isEmpty())
        commands << QStringLiteral("chmod go-w %1").arg(Quoted(close));
    text << Tr("Abhilfe (als root): %1").arg(commands.join(QStringLiteral("; ")));
    return text.join(QLatin1Char('\n'));
}

}  // namespace t6
