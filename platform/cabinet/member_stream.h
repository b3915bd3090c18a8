#pragma once
// The first member of a cabinet archive read as a stream: a thread of its
// own unpacks ahead into a bounded buffer while the caller consumes, so
// that unpacking and whatever reads the member (the restore service) run at
// the same time. The container is read here; MSZIP is inflated with zlib.
//
// Everything in the archive is treated as hostile until checked: sizes,
// offsets and counts are checked against the file and the format's limits,
// every data block's checksum is verified, and memory stays bounded
// whatever the archive claims.
#include "platform/cabinet/cabinet.h"

#include <cstdint>
#include <memory>

namespace t6::cab {

// A valid cabinet that this reader cannot stream (a compression other than
// none or MSZIP, a member spanning cabinets of a set, a member in a folder
// continued from another cabinet). The caller then unpacks with
// ExtractFirstMember instead.
class UnsupportedCabinet : public CabinetError {
public:
    using CabinetError::CabinetError;
};

// The archive's first member (the first file entry in archive order, the
// one ExtractFirstMember takes), read as a stream.
class MemberStream {
public:
    // Opens the archive and checks its headers: throws CabinetError (German
    // text) for a damaged or non-cabinet file or a member larger than
    // kMaxMemberSize, UnsupportedCabinet as above. Starts the unpacking thread.
    explicit MemberStream(const QString& archive, const Progress& progress = {});
    // Stops the thread, also when reading stopped half-way, and joins it.
    ~MemberStream();
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;

    // The member's size as the archive states it.
    std::int64_t size() const;

    // Copies up to maxBytes of the member into `out`, waiting for the
    // thread when nothing is ready; returns the count, 0 once the whole
    // member was delivered. Throws CabinetError when the reading reaches
    // damaged data (bytes delivered before were correct), or at the end
    // when the member does not hold as many bytes as the archive states.
    // The progress callback is called from here (never from the thread),
    // every few MB and at the end.
    std::int64_t read(char* out, std::int64_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The archive's first member written into a new file (mode 0600) by a
// thread of its own, so that whatever reads the file may begin before it is
// whole: the bytes below written() are final. The file is a run's work file
// and is not flushed to disk; it stays when the object goes.
class MemberUnpacking {
public:
    // Opens the archive (throws UnsupportedCabinet or CabinetError as
    // MemberStream does) and creates `file`, which must not exist yet
    // (CabinetError otherwise); then the thread starts writing.
    MemberUnpacking(const QString& archive, const QString& file);
    // Stops the thread where it is and waits for it.
    ~MemberUnpacking();
    MemberUnpacking(const MemberUnpacking&) = delete;
    MemberUnpacking& operator=(const MemberUnpacking&) = delete;

    // The member's size as the archive states it.
    std::int64_t size() const;
    // The bytes in the file so far.
    std::int64_t written() const;
    // True once the thread has ended, with the whole member or not.
    bool ended() const;
    // Waits until `bytes` are written or the thread has ended, at most for
    // `milliseconds`; returns written().
    std::int64_t waitFor(std::int64_t bytes, int milliseconds);
    // Lets the thread stop at its next piece.
    void stop();
    // Waits for the thread. Throws CabinetError (German text) when the
    // member is not in the file whole: a damaged archive, a full disk, a
    // stop.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace t6::cab
