#include "platform/cabinet/member_stream.h"

#include "platform/common/path_text.h"
#include "platform/common/file_io.h"
#include "platform/common/threads.h"

#include <QFile>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the checksum folds little-endian words");

namespace t6::cab {

namespace {

// A data block unpacks to at most this many bytes; MSZIP's history window
// has the same size.
constexpr std::size_t kBlockMax = 32768;
constexpr std::size_t kHistory = 32768;
// The unpacked member travels in chunks of this size (plus room for the
// history in front), at most kQueuedChunks of them waiting for the reader.
constexpr std::size_t kChunkData = std::size_t(4) << 20;
constexpr std::size_t kQueuedChunks = 4;
// The archive is read in pieces of this size.
constexpr std::size_t kReadBuffer = std::size_t(1) << 20;
constexpr std::int64_t kProgressStep = std::int64_t(4) << 20;

// Header layout (all little-endian).
constexpr std::size_t kHeaderSize = 36;
constexpr std::size_t kFolderSize = 8;
constexpr std::size_t kFileSize = 16;
constexpr std::size_t kDataHeaderSize = 8;
constexpr unsigned kFlagPrevCabinet = 0x0001;
constexpr unsigned kFlagNextCabinet = 0x0002;
constexpr unsigned kFlagReserve = 0x0004;
constexpr unsigned kFolderContinuedFromPrev = 0xFFFD;
constexpr unsigned kCompressNone = 0;
constexpr unsigned kCompressMszip = 1;
constexpr unsigned kCompressQuantum = 2;
constexpr unsigned kCompressLzx = 3;

unsigned Le16(const unsigned char* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The cabinet checksum: XOR of the little-endian 32-bit words, the last
// one to three bytes folded in with the first of them highest.
std::uint32_t Checksum(const unsigned char* p, std::size_t n, std::uint32_t seed)
{
    std::uint64_t wide = 0;
    const std::size_t wideCount = n / 8;
    for (std::size_t i = 0; i < wideCount; ++i) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * i, 8);
        wide ^= w;
    }
    std::uint32_t sum = seed ^ std::uint32_t(wide) ^ std::uint32_t(wide >> 32);
    p += 8 * wideCount;
    n -= 8 * wideCount;
    if (n >= 4) {
        sum ^= Le32(p);
        p += 4;
        n -= 4;
    }
    std::uint32_t tail = 0;
    for (std::size_t i = 0; i < n; ++i)
        tail |= std::uint32_t(p[i]) << (8 * (n - 1 - i));
    return sum ^ tail;
}

// What the unpacking thread found wrong; the reader turns it into a
// CabinetError once it reaches that point.
struct Damage {
    QString why;
};

struct ReadFailure {
    QString why;
};

// Reads up to n bytes at offset; 0 at the end of the file.
std::size_t ReadSome(int fd, std::uint64_t offset, unsigned char* out, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::pread(fd, out, n, off_t(offset));
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw ReadFailure { SystemText(errno) };
    }
}

// Reads the whole of [offset, offset + n) or returns false when the file
// ends before.
bool ReadAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t n)
{
    while (n > 0) {
        const std::size_t got = ReadSome(fd, offset, out, n);
        if (got == 0)
            return false;
        out += got;
        offset += got;
        n -= got;
    }
    return true;
}

// Sequential buffered reading of the archive from a start offset.
class SequentialReader {
public:
    SequentialReader(int fd, std::uint64_t offset)
        : fd_(fd)
        , next_(offset)
        , buf_(kReadBuffer)
    {
    }

    // The next n bytes (n below the buffer size), or nullptr when the file
    // ends before them.
    const unsigned char* take(std::size_t n)
    {
        if (end_ - begin_ < n) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            while (end_ < n) {
                const std::size_t got = ReadSome(fd_, next_, buf_.data() + end_, buf_.size() - end_);
                if (got == 0)
                    return nullptr;
                end_ += got;
                next_ += got;
            }
        }
        const unsigned char* p = buf_.data() + begin_;
        begin_ += n;
        return p;
    }

private:
    int fd_;
    std::uint64_t next_; // file offset of buf_[end_]
    std::vector<unsigned char> buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Unpacked bytes: the history the next block refers back to sits in front
// of them, [begin, end) is the part of the member for the reader.
struct Chunk {
    std::vector<unsigned char> buf = std::vector<unsigned char>(kHistory + kChunkData);
    std::size_t fill = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// zlib for a block that refers back to the blocks before it (it takes
// their history as a dictionary); libdeflate, about twice as fast, for one
// that stands alone.
struct Inflater {
    z_stream zs {};
    libdeflate_decompressor* alone = nullptr;
    bool ready = false;
    Inflater()
    {
        ready = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
        alone = libdeflate_alloc_decompressor();
        if (!alone && ready)
            inflateEnd(&zs);
        ready = ready && alone;
    }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&zs);
        if (alone)
            libdeflate_free_decompressor(alone);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// Threads that inflate the blocks of a chunk at the same time; the thread
// that calls run() takes part. A run ends when its last job has ended: a
// helper that the system has not woken by then is not waited for (on a
// busy machine that can take a while) and finds nothing left to do.
class DecodePool {
public:
    // Helpers that the system does not start leave their work to the
    // others (the calling thread at least).
    explicit DecodePool(unsigned helpers)
        : inflaters_(helpers + 1)
    {
        try {
            for (unsigned i = 0; i < helpers; ++i)
                threads_.push_back(StartThread([this, i] { serve(inflaters_[i + 1]); }));
        } catch (const ThreadNotStarted&) {
        }
    }
    ~DecodePool()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    bool ready() const
    {
        return std::all_of(inflaters_.begin(), inflaters_.end(), [](const Inflater& i) { return i.ready; });
    }
    // The calling thread's own.
    Inflater& inflater() { return inflaters_[0]; }

    // Calls job(i, inflater) for every i below n and returns once all ended.
    using Job = std::function<void(std::size_t, Inflater&)>;
    void run(std::size_t n, const Job& job)
    {
        if (n == 0)
            return;
        auto round = std::make_shared<Round>();
        round->job = job;
        round->count = n;
        round->left = n;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            round_ = round;
            ++rounds_;
        }
        work_.notify_all();
        take(*round, inflaters_[0]);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return round->left == 0; });
    }

private:
    struct Round {
        Job job;
        std::size_t count = 0;
        std::atomic<std::size_t> next { 0 };
        std::atomic<std::size_t> left { 0 };
    };

    void take(Round& round, Inflater& inflater)
    {
        for (std::size_t i = round.next++; i < round.count; i = round.next++) {
            round.job(i, inflater);
            if (--round.left == 0) {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    void serve(Inflater& inflater)
    {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Round> round;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return quit_ || rounds_ != seen; });
                if (quit_)
                    return;
                seen = rounds_;
                round = round_;
            }
            take(*round, inflater);
        }
    }

    std::vector<Inflater> inflaters_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::shared_ptr<Round> round_;
    std::uint64_t rounds_ = 0;
    bool quit_ = false;
};

// Helpers beside the unpacking thread: inflating is what limits the
// unpacking, and a few threads keep it ahead of the restore service even
// on a machine busy with other work.
unsigned DecodeHelpers()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
}

std::atomic<int> g_chunkDelayMs { 0 };

} // namespace

struct MemberStream::Impl {
    QString archive;
    Progress progress;
    int fd = -1;
    std::int64_t memberSize = 0;
    std::uint64_t memberStart = 0; // in the folder's unpacked stream
    std::uint64_t dataOffset = 0; // first data block in the file
    unsigned blockCount = 0;
    unsigned compression = 0;
    unsigned dataReserve = 0;

    std::mutex mutex;
    std::condition_variable dataReady;
    std::condition_variable spaceFree;
    std::deque<std::unique_ptr<Chunk>> queue;
    std::vector<std::unique_ptr<Chunk>> spare;
    bool finished = false;
    QString error;
    std::atomic<bool> stop { false };
    std::thread worker;

    // Reading side only.
    std::unique_ptr<Chunk> current;
    std::int64_t delivered = 0;
    std::int64_t reported = -1;

    QString damagedText(const QString& why) const
    {
        return QStringLiteral("Die Archivdatei %1 ist beschädigt.\n").arg(t6::QuotedPath(archive)) + why;
    }

    void openAndCheck();
    void unpack();
    void unpackBlocks(SequentialReader& in, DecodePool& pool, std::unique_ptr<Chunk>& chunk);
    std::unique_ptr<Chunk> nextChunk(const Chunk* previous);
    bool hand(std::unique_ptr<Chunk>& chunk);
    void finish(const QString& failure);
    void report(bool force);
};

void MemberStream::Impl::openAndCheck()
{
    const QString unreadable = QStringLiteral("Die Archivdatei %1 kann nicht gelesen werden.").arg(t6::QuotedPath(archive));
    const QString notCabinet = unreadable + QStringLiteral("\nDie Datei ist kein Cabinet-Archiv.");
    const QString unsupported
        = QStringLiteral("Die Archivdatei %1 kann nicht fortlaufend entpackt werden.\n").arg(t6::QuotedPath(archive));
    fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CabinetError(unreadable + QLatin1Char('\n') + SystemText(errno));
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw CabinetError(notCabinet);
    const std::uint64_t fileSize = std::uint64_t(st.st_size);

    // Reads header bytes that must lie inside the file.
    const auto headerBytes = [&](std::uint64_t offset, std::size_t n, unsigned char* out) {
        try {
            if (offset + n > fileSize || !ReadAt(fd, offset, out, n))
                throw CabinetError(damagedText(QStringLiteral("Die Kopfdaten des Archivs sind unvollständig.")));
        } catch (const ReadFailure& f) {
            throw CabinetError(unreadable + QLatin1Char('\n') + f.why);
        }
    };

    unsigned char h[kHeaderSize];
    if (fileSize < kHeaderSize)
        throw CabinetError(notCabinet);
    headerBytes(0, kHeaderSize, h);
    if (std::memcmp(h, "MSCF", 4) != 0 || h[25] != 1 || Le32(h + 8) < kHeaderSize)
        throw CabinetError(notCabinet);
    if (Le32(h + 8) > fileSize)
        throw CabinetError(damagedText(QStringLiteral("Das Archiv ist unvollständig.")));
    const std::uint32_t filesOffset = Le32(h + 16);
    const unsigned folderCount = Le16(h + 26);
    const unsigned fileCount = Le16(h + 28);
    const unsigned flags = Le16(h + 30);
    if (fileCount == 0)
        throw CabinetError(
            QStringLiteral("Die Archivdatei %1 kann nicht entpackt werden.\nDas Archiv ist leer.").arg(t6::QuotedPath(archive)));

    std::uint64_t pos = kHeaderSize;
    unsigned folderReserve = 0;
    if (flags & kFlagReserve) {
        unsigned char r[4];
        headerBytes(pos, 4, r);
        folderReserve = r[2];
        dataReserve = r[3];
        pos += 4 + Le16(r);
    }
    // The names of the previous and next cabinet: two strings each.
    const int names = ((flags & kFlagPrevCabinet) ? 2 : 0) + ((flags & kFlagNextCabinet) ? 2 : 0);
    for (int i = 0; i < names; ++i) {
        unsigned char s[256];
        const std::size_t n = std::size_t(std::min<std::uint64_t>(sizeof s, fileSize > pos ? fileSize - pos : 0));
        headerBytes(pos, n, s);
        const void* nul = n > 0 ? std::memchr(s, 0, n) : nullptr;
        if (!nul)
            throw CabinetError(damagedText(QStringLiteral("Die Kopfdaten des Archivs sind fehlerhaft.")));
        pos += std::uint64_t(static_cast<const unsigned char*>(nul) - s) + 1;
    }
    const std::uint64_t foldersOffset = pos;

    unsigned char f[kFileSize];
    headerBytes(filesOffset, kFileSize, f);
    const std::uint32_t size = Le32(f);
    memberStart = Le32(f + 4);
    const unsigned folderIndex = Le16(f + 8);
    if (folderIndex >= kFolderContinuedFromPrev)
        throw UnsupportedCabinet(unsupported + QStringLiteral("Die Datei im Archiv ist auf mehrere Archive verteilt."));
    if (folderIndex >= folderCount)
        throw CabinetError(damagedText(QStringLiteral("Die Datei im Archiv gehört zu keinem Ordner.")));
    // The first folder may continue data from the previous cabinet of a
    // set, the last one may continue into the next.
    if (((flags & kFlagPrevCabinet) && folderIndex == 0)
        || ((flags & kFlagNextCabinet) && folderIndex + 1 == folderCount))
        throw UnsupportedCabinet(unsupported + QStringLiteral("Die Datei im Archiv ist auf mehrere Archive verteilt."));
    if (std::int64_t(size) > kMaxMemberSize)
        throw CabinetError(QStringLiteral("Die Archivdatei %1 kann nicht entpackt werden.\n"
                                          "Die Datei im Archiv ist größer als 2 GB.")
                               .arg(t6::QuotedPath(archive)));
    memberSize = size;

    unsigned char folder[kFolderSize];
    headerBytes(foldersOffset + std::uint64_t(folderIndex) * (kFolderSize + folderReserve), kFolderSize, folder);
    dataOffset = Le32(folder);
    blockCount = Le16(folder + 4);
    compression = Le16(folder + 6) & 0x000F;
    if (compression == kCompressQuantum || compression == kCompressLzx)
        throw UnsupportedCabinet(unsupported
            + QStringLiteral("Das Archiv verwendet die Kompression %1.")
                  .arg(compression == kCompressLzx ? QStringLiteral("LZX") : QStringLiteral("Quantum")));
    if (compression != kCompressNone && compression != kCompressMszip)
        throw CabinetError(damagedText(QStringLiteral("Die Kompression des Archivs ist unbekannt.")));
}

std::unique_ptr<Chunk> MemberStream::Impl::nextChunk(const Chunk* previous)
{
    std::unique_ptr<Chunk> chunk;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!spare.empty()) {
            chunk = std::move(spare.back());
            spare.pop_back();
        }
    }
    if (!chunk)
        chunk = std::make_unique<Chunk>();
    chunk->fill = 0;
    if (previous) {
        const std::size_t keep = std::min(previous->fill, kHistory);
        std::memcpy(chunk->buf.data(), previous->buf.data() + previous->fill - keep, keep);
        chunk->fill = keep;
    }
    chunk->begin = chunk->end = chunk->fill;
    return chunk;
}

// Queues a chunk for the reader, waiting while the queue is full; false
// when the stream is being destroyed.
bool MemberStream::Impl::hand(std::unique_ptr<Chunk>& chunk)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (const int delay = g_chunkDelayMs)
        spaceFree.wait_for(lock, std::chrono::milliseconds(delay), [this] { return bool(stop); });
    spaceFree.wait(lock, [this] { return queue.size() < kQueuedChunks || stop; });
    if (stop)
        return false;
    if (chunk->end > chunk->begin) {
        queue.push_back(std::move(chunk));
        dataReady.notify_one();
    } else {
        spare.push_back(std::move(chunk));
    }
    return true;
}

void MemberStream::Impl::finish(const QString& failure)
{
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    error = failure;
    dataReady.notify_all();
}

void MemberStream::Impl::unpack()
{
    DecodePool pool(DecodeHelpers());
    if (!pool.ready())
        throw std::bad_alloc();
    SequentialReader in(fd, dataOffset);
    std::unique_ptr<Chunk> chunk = nextChunk(nullptr);
    try {
        unpackBlocks(in, pool, chunk);
    } catch (...) {
        // What was unpacked correctly before the damage still reaches the
        // reader; the error follows it.
        if (chunk)
            hand(chunk);
        throw;
    }
    if (chunk)
        hand(chunk);
}

// Inflates one MSZIP block (without its "CK") into out, which has room for
// kBlockMax bytes, with the history before out as its dictionary; returns
// the count.
std::size_t InflateBlock(Inflater& inflater, const unsigned char* packed, std::size_t packedSize, unsigned char* out,
    std::size_t history)
{
    z_stream& zs = inflater.zs;
    inflateReset(&zs);
    // Each block may refer back to the last 32 KB unpacked before it.
    if (history > 0)
        inflateSetDictionary(&zs, out - history, uInt(history));
    zs.next_in = const_cast<unsigned char*>(packed);
    zs.avail_in = uInt(packedSize);
    zs.next_out = out;
    zs.avail_out = uInt(kBlockMax);
    const int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
        if (zs.avail_out == 0)
            throw Damage { QStringLiteral("Ein Datenblock entpackt zu mehr als 32768 Bytes.") };
        throw Damage { QStringLiteral("Die komprimierten Daten sind fehlerhaft.") };
    }
    return kBlockMax - zs.avail_out;
}

void MemberStream::Impl::unpackBlocks(SequentialReader& in, DecodePool& pool, std::unique_ptr<Chunk>& chunk)
{
    const std::uint64_t memberEnd = memberStart + std::uint64_t(memberSize);
    std::uint64_t folderPos = 0; // unpacked bytes of the folder so far
    unsigned block = 0;
    // The blocks of one chunk are read and checked in order, then inflated
    // at the same time: a block that does not refer back to the ones before
    // it (as every block written by libgcab) needs nothing of them. One
    // that does fails alone (zlib refuses a distance before the start of
    // its output) and is inflated again in order, with its history.
    struct Pending {
        std::size_t packedAt; // in packed
        std::size_t packedSize;
        std::size_t outAt; // in the chunk
        unsigned unpacked; // as the block states
        bool alone; // inflated without its history
    };
    std::vector<Pending> batch;
    std::vector<unsigned char> packed;
    while (folderPos < memberEnd) {
        if (stop)
            return;
        if (chunk->buf.size() - chunk->fill < kBlockMax) {
            std::unique_ptr<Chunk> next = nextChunk(chunk.get());
            if (!hand(chunk))
                return;
            chunk = std::move(next);
        }

        // Reading and checking: a damaged block ends the batch, and its
        // error follows the blocks before it.
        batch.clear();
        packed.clear();
        std::optional<Damage> damage;
        std::uint64_t batchEnd = folderPos;
        std::size_t fill = chunk->fill;
        while (batchEnd < memberEnd && chunk->buf.size() - fill >= kBlockMax) {
            try {
                if (block == blockCount)
                    throw Damage { QStringLiteral("Die Datei im Archiv ist kürzer als angegeben.") };
                const unsigned char* head = in.take(kDataHeaderSize + dataReserve);
                if (!head)
                    throw Damage { QStringLiteral("Das Archiv endet vorzeitig.") };
                const std::uint32_t stated = Le32(head);
                const unsigned packedSize = Le16(head + 4);
                const unsigned unpacked = Le16(head + 6);
                const std::uint32_t sizes = Le32(head + 4);
                const unsigned char* data = in.take(packedSize);
                if (!data)
                    throw Damage { QStringLiteral("Das Archiv endet vorzeitig.") };
                if (stated != 0) {
                    unsigned char sizeBytes[4];
                    std::memcpy(sizeBytes, &sizes, 4);
                    if (Checksum(sizeBytes, 4, Checksum(data, packedSize, 0)) != stated)
                        throw Damage { QStringLiteral("Die Prüfsumme eines Datenblocks stimmt nicht.") };
                }
                if (unpacked > kBlockMax || unpacked == 0)
                    throw Damage { QStringLiteral("Ein Datenblock hat eine ungültige Größe.") };
                std::size_t skip = 0;
                if (compression == kCompressNone) {
                    if (packedSize != unpacked)
                        throw Damage { QStringLiteral("Ein Datenblock hat eine ungültige Größe.") };
                } else {
                    if (packedSize < 2 || data[0] != 'C' || data[1] != 'K')
                        throw Damage { QStringLiteral("Einem Datenblock fehlt die Kennung \"CK\".") };
                    skip = 2;
                }
                batch.push_back({ packed.size(), packedSize - skip, fill, unpacked, false });
                packed.insert(packed.end(), data + skip, data + packedSize);
            } catch (const Damage& d) {
                damage = d;
                break;
            }
            ++block;
            fill += batch.back().unpacked;
            batchEnd += batch.back().unpacked;
        }

        if (compression == kCompressNone) {
            for (const Pending& b : batch)
                std::memcpy(chunk->buf.data() + b.outAt, packed.data() + b.packedAt, b.unpacked);
        } else {
            pool.run(batch.size(), [&](std::size_t i, Inflater& inflater) {
                Pending& b = batch[i];
                // Never past its own place: the next block is written
                // meanwhile. A block that needs its history fails here
                // (a distance before the start of the output is refused).
                std::size_t produced = 0;
                b.alone = libdeflate_deflate_decompress(inflater.alone, packed.data() + b.packedAt, b.packedSize,
                              chunk->buf.data() + b.outAt, b.unpacked, &produced)
                        == LIBDEFLATE_SUCCESS
                    && produced == b.unpacked;
            });
        }

        // In order: the blocks that need their history, the sizes, and the
        // part of each block that belongs to the member.
        for (const Pending& b : batch) {
            unsigned char* out = chunk->buf.data() + b.outAt;
            std::size_t produced = b.unpacked;
            if (compression != kCompressNone && !b.alone)
                produced = InflateBlock(
                    pool.inflater(), packed.data() + b.packedAt, b.packedSize, out, std::min(b.outAt, kHistory));
            if (produced != b.unpacked)
                throw Damage { QStringLiteral("Ein Datenblock entpackt nicht zur angegebenen Größe.") };
            const std::uint64_t lo = std::max(folderPos, memberStart);
            const std::uint64_t hi = std::min(folderPos + produced, memberEnd);
            if (lo < hi) {
                if (chunk->end == chunk->begin)
                    chunk->begin = chunk->fill + std::size_t(lo - folderPos);
                chunk->end = chunk->fill + std::size_t(hi - folderPos);
            }
            chunk->fill += produced;
            folderPos += produced;
        }
        if (damage)
            throw *damage;
    }
}

void MemberStream::Impl::report(bool force)
{
    if (!progress || delivered == reported)
        return;
    if (force || reported < 0 || delivered - reported >= kProgressStep) {
        reported = delivered;
        progress(delivered, memberSize);
    }
}

MemberStream::MemberStream(const QString& archive, const Progress& progress)
    : d(std::make_unique<Impl>())
{
    d->archive = archive;
    d->progress = progress;
    try {
        d->openAndCheck();
    } catch (...) {
        if (d->fd >= 0)
            ::close(d->fd);
        throw;
    }
    Impl* impl = d.get();
    try {
        d->worker = StartThread([impl] {
            QString failure;
            try {
                impl->unpack();
            } catch (const Damage& damage) {
                failure = impl->damagedText(damage.why);
            } catch (const ReadFailure& f) {
                failure = QStringLiteral("Die Archivdatei %1 kann nicht gelesen werden.\n").arg(t6::QuotedPath(impl->archive)) + f.why;
            } catch (...) {
                failure = QStringLiteral(
                    "Die Archivdatei %1 kann nicht entpackt werden.\nDer Arbeitsspeicher reicht nicht aus.")
                              .arg(t6::QuotedPath(impl->archive));
            }
            impl->finish(failure);
        });
    } catch (const ThreadNotStarted&) {
        // Passed on as it is: the caller says that the computer, not the
        // archive, stopped the run.
        ::close(d->fd);
        throw;
    }
}

MemberStream::~MemberStream()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stop = true;
        d->spaceFree.notify_all();
    }
    if (d->worker.joinable())
        d->worker.join();
    ::close(d->fd);
}

std::int64_t MemberStream::size() const
{
    return d->memberSize;
}

bool MemberStream::wait(int milliseconds)
{
    const Chunk* cur = d->current.get();
    if (cur && cur->begin != cur->end)
        return true;
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->dataReady.wait_for(
        lock, std::chrono::milliseconds(milliseconds), [this] { return !d->queue.empty() || d->finished; });
}

void SlowUnpackingForTests(int millisecondsPerChunk)
{
    g_chunkDelayMs = millisecondsPerChunk;
}

std::int64_t MemberStream::read(char* out, std::int64_t maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    Chunk* cur = d->current.get();
    if (!cur || cur->begin == cur->end) {
        std::unique_lock<std::mutex> lock(d->mutex);
        if (d->current) {
            d->spare.push_back(std::move(d->current));
            // A chunk per queue place is enough to keep spare.
            if (d->spare.size() > 2)
                d->spare.pop_back();
        }
        d->dataReady.wait(lock, [this] { return !d->queue.empty() || d->finished; });
        if (d->queue.empty()) {
            const QString error = d->error;
            lock.unlock();
            if (!error.isEmpty())
                throw CabinetError(error);
            d->report(true);
            return 0;
        }
        d->current = std::move(d->queue.front());
        d->queue.pop_front();
        d->spaceFree.notify_one();
        cur = d->current.get();
    }
    const std::size_t n = std::min<std::size_t>(std::size_t(maxBytes), cur->end - cur->begin);
    std::memcpy(out, cur->buf.data() + cur->begin, n);
    cur->begin += n;
    d->delivered += std::int64_t(n);
    d->report(d->delivered == d->memberSize);
    return std::int64_t(n);
}

} // namespace t6::cab
