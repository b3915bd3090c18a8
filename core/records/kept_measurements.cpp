#include "core/records/kept_measurements.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/private_dir.h"

namespace t6 {
namespace {

constexpr quint32 kMagic = 0x54364B4D;  // "T6KM"
constexpr quint32 kVersion = 1;
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
const QString kSuffix = QStringLiteral(".t6m");

QStringList& KeptThisRun()
{
    static QStringList files;
    return files;
}

void WriteOptional(QDataStream& out, const std::optional<std::int32_t>& v)
{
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

QByteArray Encode(const QString& database, const MeasurementRow& row)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << database << row.Datum << qint32(row.Patient) << qint32(row.Typ);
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
    if (magic != kMagic || version != kVersion)
        return false;
    qint32 patient = 0, typ = 0;
    in >> kept->database >> kept->row.Datum >> patient >> typ;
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
    return in.status() == QDataStream::Ok && in.atEnd() && patient > 0 && kept->row.Datum.isValid()
        && !kept->database.isEmpty();
}

}  // namespace

QString KeptMeasurementText(const QString& file)
{
    return QStringLiteral("Die aufgenommene Messung ist in %1 aufbewahrt und wird beim nächsten Start zum Speichern "
                          "angeboten.")
        .arg(QDir::toNativeSeparators(file));
}

QString KeepMeasurement(const DataFolders& folders, const QString& database, const MeasurementRow& row,
                        QString* error)
{
    const QString dir = EnsurePrivateDir(folders.keptDir, error);
    if (dir.isEmpty())
        return {};
    const QByteArray bytes = Encode(database, row);
    const QString stem = dir + QStringLiteral("/Messung-")
        + row.Datum.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-P%1").arg(row.Patient);
    for (int n = 0; n < 1000; ++n) {
        const QString target = stem + (n ? QStringLiteral("-%1").arg(n) : QString()) + kSuffix;
        if (QFileInfo::exists(target))
            continue;
        const QByteArray temp = QFile::encodeName(target + QStringLiteral(".tmp"));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        const int openErr = errno;
        bool ok = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
        const int writeErr = errno;
        if (fd >= 0 && ::close(fd) != 0)
            ok = false;
        // link() refuses an existing target, so no other file is replaced.
        if (ok && ::link(temp.constData(), QFile::encodeName(target).constData()) != 0)
            ok = false;
        ::unlink(temp.constData());
        if (ok) {
            KeptThisRun().append(target);
            return target;
        }
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(target, SystemText(fd < 0 ? openErr : writeErr));
        return {};
    }
    if (error)
        *error = QStringLiteral("Im Ordner %1 ist kein freier Dateiname.").arg(dir);
    return {};
}

std::vector<KeptMeasurement> ReadKeptMeasurements(const DataFolders& folders, QStringList* unreadable)
{
    std::vector<KeptMeasurement> kept;
    const QFileInfoList files = QDir(folders.keptDir)
                                    .entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::NoSymLinks,
                                                   QDir::Name);
    for (const QFileInfo& info : files) {
        QFile f(info.absoluteFilePath());
        KeptMeasurement k;
        k.file = info.absoluteFilePath();
        if (info.size() <= kMaxFileBytes && f.open(QIODevice::ReadOnly) && Decode(f.readAll(), &k)) {
            kept.push_back(std::move(k));
        } else if (unreadable) {
            unreadable->append(k.file);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const KeptMeasurement& a, const KeptMeasurement& b) { return a.row.Datum < b.row.Datum; });
    return kept;
}

const QStringList& MeasurementsKeptThisRun()
{
    return KeptThisRun();
}

void DiscardMeasurementsKeptThisRun()
{
    for (const QString& file : KeptThisRun())
        QFile::remove(file);
    KeptThisRun().clear();
}

}  // namespace t6
