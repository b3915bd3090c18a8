#pragma once
// A busy machine for the length of a test: busy loops (three per core by
// default) and writers that write a file and flush it to the disk after
// every megabyte, as other work beside the program does. All of it runs on
// threads of the test process and ends when the object goes. The writers'
// files (at most 64 MB each) lie in a folder of their own below /var/tmp,
// which is on the disk where the temporary folder may be in memory, and go
// at the end.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace t6test {

class BusyLoad {
public:
    explicit BusyLoad(int loopsPerCore = 3, int writers = 4)
    {
        const QString folder = dir_.isValid() ? dir_.path() : fallback_.path();
        const int cores = int(qMax(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < loopsPerCore * cores; ++i)
            threads_.emplace_back([this] {
                unsigned spin = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    spin = spin * 1664525u + 1013904223u;
                sink_.fetch_add(spin, std::memory_order_relaxed);
            });
        for (int i = 0; i < writers; ++i) {
            const QByteArray file = QFile::encodeName(folder + QStringLiteral("/busy-writer-%1").arg(i));
            threads_.emplace_back([this, file] { write(file); });
        }
    }
    ~BusyLoad()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    void write(const QByteArray& file)
    {
        constexpr int kChunk = 1 << 20;
        constexpr int kChunksPerFile = 64;
        const QByteArray chunk(kChunk, 'x');
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        int written = 0;
        while (!stop_) {
            if (written == kChunksPerFile) {
                if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                    break;
                written = 0;
            }
            if (::write(fd, chunk.constData(), size_t(kChunk)) != kChunk)
                break;
            ::fsync(fd);
            ++written;
        }
        ::close(fd);
        ::unlink(file.constData());
    }

    QTemporaryDir dir_ { QStringLiteral("/var/tmp/t6-busy-XXXXXX") };
    QTemporaryDir fallback_;
    std::atomic<bool> stop_ { false };
    std::atomic<unsigned> sink_ { 0 };
    std::vector<std::thread> threads_;
};

} // namespace t6test
