/*
 * Writes and reads the media container. BuildMediaContainer lays out the 64-byte header followed
 * by the length-prefixed entries. ParseMediaContainer checks bytes in that same layout and splits
 * them into entries. ReadMediaContainer loads a file, caps its size, hands the bytes to the parser
 * and puts the file name in front of any reason. Every number goes through the two little-endian
 * helpers, so the layout does not depend on the machine's byte order.
 */
#include "media_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace t6 {
namespace {

void AppendU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Reads the four bytes at pos as little-endian; callers must first make sure that four bytes
// remain there.
quint32 U32At(const QByteArray& data, qint64 pos) { return qFromLittleEndian<quint32>(data.constData() + pos); }


}  // namespace

QByteArray BuildMediaContainer(const char* signature, const std::vector<QByteArray>& entries)
{
    // The header starts zero-filled, so the reserved bytes and any signature bytes past its length
    // stay zero.
    QByteArray out(kMediaHeaderSize, '\0');
    // Copies at most eight bytes, so a seven-character signature leaves byte 7 zero.
    std::memcpy(out.data(), signature, std::min<size_t>(std::strlen(signature), 8));
    const quint32 n = static_cast<quint32>(entries.size());
    qToLittleEndian(n, out.data() + 8);
    for (const QByteArray& e : entries) {
        AppendU32(out, static_cast<quint32>(e.size()));
        out.append(e);
    }
    return out;
}

bool ParseMediaContainer(const QByteArray& data, const char* signature, std::vector<QByteArray>* entries,
                         QString* error)
{
    entries->clear();
    auto fail = [&](const QString& why) {
        entries->clear();
        if (error)
            *error = why;
        return false;
    };
    if (data.size() < kMediaHeaderSize)
        return fail(QCoreApplication::translate("MediaFiles", "Die Datei ist zu kurz."));
    // The expected signature is padded with zeros the same way Build writes it, so all eight
    // header bytes are compared.
    char expected[8] = {};
    std::memcpy(expected, signature, std::min<size_t>(std::strlen(signature), 8));
    if (std::memcmp(data.constData(), expected, 8) != 0)
        return fail(QCoreApplication::translate("MediaFiles", "Die Datei hat nicht das erwartete Format."));
    const quint32 count = U32At(data, 8);
    // The count is checked before reserve, so a damaged count cannot make the vector allocate room
    // for a huge list.
    if (count > static_cast<quint32>(kMaxMediaEntries))
        return fail(QCoreApplication::translate("MediaFiles", "Die Datei nennt zu viele Einträge (%1).").arg(count));
    qint64 pos = kMediaHeaderSize;
    const qint64 size = data.size();
    entries->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return fail(QCoreApplication::translate("MediaFiles", "Eintrag %1 ist unvollständig.").arg(i));
        const qint64 len = U32At(data, pos);
        pos += 4;
        // Written as len > size - pos, so no sum is formed that could grow past the file size.
        // Example: count 2 with entries of 3 and 0 bytes gives 64 + 4 + 3 + 4 = 75 bytes, and pos
        // ends at exactly 75.
        if (len > kMaxMediaEntrySize || len > size - pos)
            return fail(QCoreApplication::translate("MediaFiles", "Eintrag %1 ist unvollständig.").arg(i));
        entries->push_back(data.mid(pos, len));
        pos += len;
    }
    // Bytes after the last entry make the whole file count as damaged, not just the trailing part.
    if (pos != size)
        return fail(QCoreApplication::translate("MediaFiles", "Die Datei enthält nach dem letzten Eintrag weitere Daten."));
    return true;
}

bool ReadMediaContainer(const QString& path, const char* signature, std::vector<QByteArray>* entries,
                        QString* error)
{
    entries->clear();
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QCoreApplication::translate("MediaFiles", "Die Datei „%1“ fehlt oder kann nicht gelesen werden.").arg(shown);
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxMediaFileSize) {
        if (error)
            *error = QCoreApplication::translate("MediaFiles", "Die Datei „%1“ ist beschädigt: Sie ist zu groß.").arg(shown);
        return false;
    }
    const QByteArray data = file.readAll();
    QString why;
    if (!ParseMediaContainer(data, signature, entries, &why)) {
        if (error)
            *error = QCoreApplication::translate("MediaFiles", "Die Datei „%1“ ist beschädigt: %2").arg(shown, why);
        return false;
    }
    return true;
}

}  // namespace t6
