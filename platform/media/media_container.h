#pragma once
// The container of the picture, pictogram and sound lists beside the program.
//
// Layout (all numbers 32-bit little-endian):
//   offset  0: signature, 8 bytes: "T6PNL01\0" (pictures), "T6IML01\0"
//              (pictograms) or "T6WVL01\0" (sounds)
//   offset  8: entry count N (at most kMaxEntries)
//   offset 12: 52 reserved bytes, zero
//   offset 64: N times (length L, then L bytes: one PNG or one WAV file;
//              L = 0 leaves the index empty)
// The entries fill the file exactly. Index i of the list is the i-th entry.
#include <QByteArray>
#include <QString>
#include <vector>

namespace t6 {

inline constexpr int kMediaHeaderSize = 64;
inline constexpr int kMaxMediaEntries = 1024;
inline constexpr qint64 kMaxMediaEntrySize = 8 * 1024 * 1024;
inline constexpr qint64 kMaxMediaFileSize = 64 * 1024 * 1024;

inline constexpr char kPictureListSignature[] = "T6PNL01";
inline constexpr char kPictogramListSignature[] = "T6IML01";
inline constexpr char kSoundListSignature[] = "T6WVL01";

// Builds a container from its entries.
QByteArray BuildMediaContainer(const char* signature, const std::vector<QByteArray>& entries);

// Splits container bytes into entries. On a wrong signature, a count above
// the limit, an entry running past the end or bytes left over it returns false
// and a German reason in *error; entries is then left empty.
bool ParseMediaContainer(const QByteArray& data, const char* signature, std::vector<QByteArray>* entries,
                         QString* error);

// Reads and parses the file at path. Errors name the file: a missing or
// unreadable file, one larger than kMaxMediaFileSize, or a damaged container.
bool ReadMediaContainer(const QString& path, const char* signature, std::vector<QByteArray>* entries,
                        QString* error);

}  // namespace t6
