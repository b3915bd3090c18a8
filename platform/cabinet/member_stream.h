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
    // kMaxMemberSize, UnsupportedCabinet as above. Starts the unpacking thread
    // (ThreadNotStarted when the system starts none).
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

    // Waits at most `milliseconds` until read() has something to return
    // without waiting (bytes, the end, or the error); false when it still
    // would wait.
    bool wait(int milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// For tests: the unpacking thread waits this long before it hands on each
// chunk of 4 MB, so that the reader catches up with it (0: no wait).
void SlowUnpackingForTests(int millisecondsPerChunk);

} // namespace t6::cab
