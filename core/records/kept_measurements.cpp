/*
 * Keeps unsaved measurement rows as single files in folders.keptDir and reads them back. Each file
 * is a QDataStream record written by Encode and checked by Decode. It carries the row, a device
 * name and a KeptDatabase; ResolveKeptDatabase builds that identity from the connection text plus
 * the resolved host addresses and port, and SameDatabase compares two of them. KeepMeasurement
 * writes through a temporary name and a hard link, then drops this run's earlier file for the same
 * measurement. The process-wide list from KeptByThisRun is what MeasurementsKeptThisRun,
 * KeptThisRun and RemoveKeptMeasurement consult, while ReadKeptMeasurements scans the folder and
 * SetKeptFileAside moves undecodable files out of its *.t6m pattern.
 */
#include "core/records/kept_measurements.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/database.h"

namespace t6 {
namespace {

// Every file starts with this value followed by a version; Decode refuses any file whose first
// word differs.
constexpr quint32 kMagic = 0x54364B4D;  // "T6KM"
// Version 1 named its database by the connection text only; version 2 adds
// the database as the server resolved it and the device name.
constexpr quint32 kVersionTextOnly = 1;
// Encode always writes this version; Decode accepts it and kVersionTextOnly.
constexpr quint32 kVersion = 2;
// Files larger than this (1 GiB) are reported as unreadable without being read into memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
const QString kSuffix = QStringLiteral(".t6m");
// Appended by SetKeptFileAside, so the renamed file no longer matches the *.t6m filter of
// ReadKeptMeasurements.
const QString kAsideSuffix = QStringLiteral(".unlesbar");

// What this process kept and has not removed yet.
std::vector<KeptMeasurement>& KeptByThisRun()
{
    // Only code in this file can reach the list: KeepMeasurement appends to it and replaces
    // entries, and RemoveKeptMeasurement erases from it.
    static std::vector<KeptMeasurement> kept;
    return kept;
}

void WriteOptional(QDataStream& out, const std::optional<std::int32_t>& v)
{
    // A presence flag, then the value with 0 written for an empty optional, so every optional
    // takes the same space and Decode reads them in a fixed order.
    out << bool(v) << qint32(v.value_or(0));
}

bool ReadOptional(QDataStream& in, std::optional<std::int32_t>* v)
{
    bool has = false;
    qint32 value = 0;
    in >> has >> value;
    *v = has ? std::optional<std::int32_t>(value) : std::nullopt;
    return in.status() == QDataStream::Ok;
}

QByteArray Encode(const KeptMeasurement& kept)
{
    const MeasurementRow& row = kept.row;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Encode and Decode must set the same stream version, or QString and QDateTime would not read
    // back as written.
    out.setVersion(QDataStream::Qt_6_4);
    // This field order is the file format, and Decode reads the same sequence. Port, addresses,
    // file and the device fields are what version 2 added.
    out << kMagic << kVersion << kept.database.text << kept.database.port << kept.database.addresses
        << kept.database.file << bool(kept.deviceName) << kept.deviceName.value_or(QString()) << row.Datum
        << qint32(row.Patient) << qint32(row.Typ);
    for (const auto* v : {&row.Schmerzen, &row.Fehler, &row.Messdauer, &row.Pause, &row.Geraet,
                          &row.Riegeleinstellung})
        WriteOptional(out, *v);
    out << row.Daten << bool(row.Header) << row.Header.value_or(QByteArray());
    return bytes;
}

bool Decode(const QByteArray& bytes, KeptMeasurement* kept)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    // A foreign file or an unknown version is reported as unreadable.
    if (magic != kMagic || (version != kVersion && version != kVersionTextOnly))
        return false;
    in >> kept->database.text;
    // Version 1 files leave port, addresses and file empty, so SameDatabase compares them by
    // connection text only.
    if (version == kVersion) {
        bool hasDevice = false;
        QString device;
        in >> kept->database.port >> kept->database.addresses >> kept->database.file >> hasDevice >> device;
        kept->deviceName = hasDevice ? std::optional<QString>(device) : std::nullopt;
    }
    qint32 patient = 0, typ = 0;
    in >> kept->row.Datum >> patient >> typ;
    kept->row.Patient = patient;
    kept->row.Typ = typ;
    for (auto* v : {&kept->row.Schmerzen, &kept->row.Fehler, &kept->row.Messdauer, &kept->row.Pause,
                    &kept->row.Geraet, &kept->row.Riegeleinstellung})
        if (!ReadOptional(in, v))
            return false;
    bool hasHeader = false;
    QByteArray header;
    in >> kept->row.Daten >> hasHeader >> header;
    kept->row.Header = hasHeader ? std::optional<QByteArray>(header) : std::nullopt;
    // Besides a clean read, the whole buffer must be consumed, the patient must be positive, the
    // time valid and the database text non-empty. A file with trailing bytes counts as unreadable.
    return in.status() == QDataStream::Ok && in.atEnd() && patient > 0 && kept->row.Datum.isValid()
        && !kept->database.text.isEmpty();
}

// The numeric addresses of a host name; the name itself when it does not
// resolve, so that at least the same spelling still matches.
QStringList AddressesOf(const QString& host)
{
    QStringList addresses;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Every address family is asked for, and each result is turned back into numeric text.
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next) {
            char text[NI_MAXHOST];
            if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
                addresses << QString::fromLatin1(text);
        }
        ::freeaddrinfo(found);
    }
    if (addresses.isEmpty())
        addresses << host.toLower();
    // The same address can come back more than once; unique and sorted lists of one host compare
    // equal.
    addresses.removeDuplicates();
    addresses.sort();
    return addresses;
}

// The port of "host/port": the default 3050 of the server when none is
// given, a service name as the system's services list gives it.
QString PortOf(const QString& port)
{
    if (port.isEmpty())
        return QStringLiteral("3050");
    bool number = false;
    const int value = port.toInt(&number);
    // Numbers are normalized, e.g. "03050" becomes "3050".
    if (number)
        return QString::number(value);
    if (const servent* s = ::getservbyname(port.toLatin1().constData(), "tcp"))
        return QString::number(ntohs(quint16(s->s_port)));
    // An unknown service name is kept in lower case, so at least the same spelling matches.
    return port.toLower();
}

}  // namespace

KeptDatabase ResolveKeptDatabase(const QString& text, const QString& file)
{
    KeptDatabase d;
    d.text = text;
    d.file = file;
    fb::ConnectionParams connection;
    connection.database = text;
    const QString host = connection.host();
    // No host means a file of this workstation: port and addresses stay empty.
    if (host.isEmpty())
        return d;
    // A host of "localhost/3050" splits into the name "localhost" and the port "3050"; without a
    // slash the default port is used.
    const int slash = host.indexOf(QLatin1Char('/'));
    d.port = PortOf(slash < 0 ? QString() : host.mid(slash + 1));
    d.addresses = AddressesOf(slash < 0 ? host : host.left(slash));
    return d;
}

bool SameDatabase(const KeptDatabase& a, const KeptDatabase& b)
{
    // An unresolved side, including every version 1 file, matches only by exact connection text.
    if (a.file.isEmpty() || b.file.isEmpty())
        return a.text == b.text;
    if (a.file != b.file || a.port != b.port)
        return false;
    if (a.addresses.isEmpty() || b.addresses.isEmpty())
        return a.addresses.isEmpty() && b.addresses.isEmpty();
    return std::any_of(a.addresses.begin(), a.addresses.end(),
                       [&b](const QString& address) { return b.addresses.contains(address); });
}

bool SameMeasurement(const MeasurementRow& a, const MeasurementRow& b)
{
    // Datum and the optional columns are not compared, so two attempts with different times match.
    // An absent Header equals an empty one.
    return a.Patient == b.Patient && a.Typ == b.Typ && a.Daten == b.Daten
        && a.Header.value_or(QByteArray()) == b.Header.value_or(QByteArray());
}

QString KeptMeasurementText(const QString& file)
{
    return QStringLiteral("Die aufgenommene Messung ist in %1 aufbewahrt und wird beim nächsten Start zum Speichern "
                          "angeboten.")
        .arg(QuotedPath(QDir::toNativeSeparators(file)));
}

QString KeepMeasurement(const DataFolders& folders, const KeptDatabase& database, const MeasurementRow& row,
                        const std::optional<QString>& deviceName, QString* error)
{
    const QString dir = EnsurePrivateDir(folders.keptDir, error);
    if (dir.isEmpty())
        return {};
    // The device name is stored only when the row has no Geraet; the file path is filled in after
    // writing.
    KeptMeasurement kept { {}, database, row, row.Geraet ? std::nullopt : deviceName };
    const QByteArray bytes = Encode(kept);
    // Names sort by time, e.g. patient 42 gives Messung-<yyyyMMdd-HHmmss>-P42.t6m, then -P42-1.t6m
    // and so on when a name is taken.
    const QString stem = dir + QStringLiteral("/Messung-")
        + row.Datum.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-P%1").arg(row.Patient);
    for (int n = 0; n < 1000; ++n) {
        const QString target = stem + (n ? QStringLiteral("-%1").arg(n) : QString()) + kSuffix;
        if (QFileInfo::exists(target))
            continue;
        const QByteArray temp = QFile::encodeName(target + QStringLiteral(".tmp"));
        // O_EXCL sends an existing .tmp of the same name on to the next number; mode 0600 keeps
        // the file private to the user.
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        // errno is saved after each step because later calls may change it, and the message must
        // show the failing step's cause.
        const int openErr = errno;
        // fsync comes before the link, so the final name appears only for content already on disk.
        bool ok = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
        const int writeErr = errno;
        if (fd >= 0 && ::close(fd) != 0)
            ok = false;
        // link() refuses an existing target, so no other file is replaced.
        if (ok && ::link(temp.constData(), QFile::encodeName(target).constData()) != 0)
            ok = false;
        ::unlink(temp.constData());
        // The .tmp name was unlinked either way, so on success only the target name holds the
        // data.
        if (ok) {
            // An earlier attempt at the same measurement is replaced only
            // now that this one is on disk.
            std::vector<KeptMeasurement>& ours = KeptByThisRun();
            // Matching uses SameDatabase, so a file kept under another spelling of the same
            // database is replaced too.
            for (auto it = ours.begin(); it != ours.end();) {
                if (SameDatabase(it->database, database) && SameMeasurement(it->row, row)) {
                    QFile::remove(it->file);
                    it = ours.erase(it);
                } else {
                    ++it;
                }
            }
            kept.file = target;
            ours.push_back(std::move(kept));
            return target;
        }
        // Any failure other than a name clash ends the loop. The message uses the errno from open
        // when nothing was opened, and the errno from writing otherwise.
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(QuotedPath(target), PathErrorText(target, fd < 0 ? openErr : writeErr));
        return {};
    }
    if (error)
        *error = QStringLiteral("Im Ordner %1 ist kein freier Dateiname.").arg(QuotedPath(dir));
    return {};
}

std::vector<KeptMeasurement> ReadKeptMeasurements(const DataFolders& folders, QStringList* unreadable)
{
    std::vector<KeptMeasurement> kept;
    // Symbolic links and non-matching names are skipped; QDir::Name fixes the order before the
    // time sort.
    const QFileInfoList files = QDir(folders.keptDir)
                                    .entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::NoSymLinks,
                                                   QDir::Name);
    for (const QFileInfo& info : files) {
        QFile f(info.absoluteFilePath());
        KeptMeasurement k;
        k.file = info.absoluteFilePath();
        // Oversized, unopenable and undecodable files all go to *unreadable and stay on disk.
        if (info.size() <= kMaxFileBytes && f.open(QIODevice::ReadOnly) && Decode(f.readAll(), &k)) {
            kept.push_back(std::move(k));
        } else if (unreadable) {
            unreadable->append(k.file);
        }
    }
    // stable_sort keeps name order among rows with equal times.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const KeptMeasurement& a, const KeptMeasurement& b) { return a.row.Datum < b.row.Datum; });
    return kept;
}

QStringList MeasurementsKeptThisRun()
{
    QStringList files;
    for (const KeptMeasurement& k : KeptByThisRun())
        files << k.file;
    return files;
}

std::optional<KeptMeasurement> KeptThisRun(const QString& database, const MeasurementRow& row)
{
    // Compares the connection text only, unlike KeepMeasurement, which uses SameDatabase.
    for (const KeptMeasurement& k : KeptByThisRun())
        if (k.database.text == database && SameMeasurement(k.row, row))
            return k;
    return std::nullopt;
}

void RemoveKeptMeasurement(const QString& file)
{
    // A file from an earlier run is only deleted, since the list has no entry for it.
    QFile::remove(file);
    std::vector<KeptMeasurement>& ours = KeptByThisRun();
    ours.erase(std::remove_if(ours.begin(), ours.end(), [&file](const KeptMeasurement& k) { return k.file == file; }),
               ours.end());
}

QString SetKeptFileAside(const QString& file, QString* error)
{
    for (int n = 0; n < 1000; ++n) {
        const QString target = file + (n ? QStringLiteral("-%1").arg(n) : QString()) + kAsideSuffix;
        // link() refuses an existing target; the kept file goes only once
        // its new name is there.
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0) {
            ::unlink(QFile::encodeName(file).constData());
            return target;
        }
        // Any failure other than an existing name stops trying and is reported with that errno.
        if (errno != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("Die Datei %1 kann nicht umbenannt werden: %2")
                     .arg(QuotedPath(QDir::toNativeSeparators(file)), PathErrorText(file, errno));
    return {};
}

}  // namespace t6
