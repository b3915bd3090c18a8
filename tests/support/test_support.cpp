/*
 * Implements the test helpers declared in the header. Each class changes process-wide state when
 * built or first used and restores it in its destructor, so the change lasts only for the object's
 * scope. The recorder swaps in its own message handler and puts the previous one back. The
 * environment guard and the file-size guard save the old value before changing it. ReadPosition
 * stands alone and reads Linux /proc entries.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace t6test {

TempDir::TempDir() : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/t6test-XXXXXX")) {}

QString TempDir::path() const { return dir_->path(); }

QString TempDir::file(const QString& name) const { return dir_->filePath(name); }

MessageRecorder::MessageRecorder()
{
    // Queued answers are used first in, first out: answers A then B go to the first and second
    // messages, and once the queue is empty DefaultAnswer(buttons) is returned.
    previous_ = t6::SetMessageHandler([this](t6::MessageKind kind, const QString& text, t6::MessageButtons buttons) {
        messages.push_back({kind, text, buttons});
        if (!answers_.empty()) {
            auto a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        }
        return t6::DefaultAnswer(buttons);
    });
}

MessageRecorder::~MessageRecorder() { t6::SetMessageHandler(previous_); }

void MessageRecorder::queueAnswer(t6::MessageAnswer answer) { answers_.push_back(answer); }

qint64 ReadPosition(const QString& file)
{
    // The canonical path is used because /proc/self/fd links resolve to real paths. A missing file
    // gives an empty path, and so -1.
    const QByteArray target = QFile::encodeName(QFileInfo(file).canonicalFilePath());
    if (target.isEmpty())
        return -1;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), link, sizeof link);
        // readlink adds no terminator, so only its first n bytes are compared. The first matching
        // descriptor whose fdinfo has a pos line decides.
        if (n <= 0 || QByteArray(link, int(n)) != target)
            continue;
        QFile info("/proc/self/fdinfo/" + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
    }
    return -1;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) { set(name, value); }

ScopedEnv::~ScopedEnv()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void ScopedEnv::set(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
}

void ScopedEnv::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

void ScopedEnv::remember(const char* name)
{
    // Only the first change of a name is saved. After set("X","1") then set("X","2"), X still
    // returns to its value from before the scope.
    for (const auto& s : saved_)
        if (s.first == name)
            return;
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    struct rlimit limit { };
    ::getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit_ = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    // Only the soft limit rlim_cur changes; the hard limit stays.
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit { };
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(savedLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedSignal_);
}

}  // namespace t6test
