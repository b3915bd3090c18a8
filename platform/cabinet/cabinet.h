#pragma once
// Cabinet archives as the backup and the exchange write them: one cabinet,
// one folder, MSZIP compression, exactly one member without a folder part.
//
// A member is never extracted under the name the archive gives it: the
// caller names the file it wants, so that no path from an archive can reach
// the file system. Members must stay below 2 GiB (the format's limit as
// libgcab handles it).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace t6::cab {

class CabinetError : public std::runtime_error {
public:
    explicit CabinetError(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Called while data is packed or unpacked (bytes done, bytes in all).
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// The largest member we write or extract.
constexpr std::int64_t kMaxMemberSize = (std::int64_t(1) << 31) - 1;

// True when the file exists and starts with a cabinet header ("MSCF" and a
// plausible header size).
bool IsCabinetFile(const QString& path);

// A member name we accept: not empty, no folder part ('/' or '\\'), not
// "." or "..", no control characters.
bool IsPlainMemberName(const QString& name);

// Packs sourceFile as the single member `memberName` into `archive`. The
// archive is written to a temporary file beside it (mode `mode`) and
// renamed over `archive` only when complete; a failure leaves an existing
// archive as it was. Throws CabinetError with a German text. `tempCreated`
// learns the temporary file's name as soon as it exists, before anything
// is written into it (a caller records it, so that what a killed run left
// is known by name); when it throws, the file is removed again.
using TempCreated = std::function<void(const QString& tempFile)>;
void WriteSingleMemberCabinet(const QString& archive, const QString& sourceFile, const QString& memberName,
    const Progress& progress = {}, unsigned mode = 0660, const TempCreated& tempCreated = {});

// Names of the members, in archive order. Throws CabinetError.
QStringList ListMembers(const QString& archive);

// Extracts the archive's first member into targetFile (whatever its name
// in the archive), through a temporary file beside the target that gets
// mode `mode` and is renamed over targetFile only when complete. Further
// members are ignored. Throws CabinetError.
void ExtractFirstMember(
    const QString& archive, const QString& targetFile, const Progress& progress = {}, unsigned mode = 0660);

} // namespace t6::cab
