#include "child_process.h"

#include <QFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

extern char** environ;

namespace t6 {
namespace {

std::atomic<int> g_markingForTests { int(DescriptorMarking::Range) };

// The marking runs in a child that QProcess starts on a small stack of its
// own which shares this process's memory: raw system calls only (no
// sanitizer interceptors, which need more stack than the child has), and
// no sanitizer instrumentation of the frames.
#define T6_CHILD_SIDE __attribute__((no_sanitize("address", "undefined")))

T6_CHILD_SIDE void MarkCloseOnExec(int fd) noexcept
{
    const long flags = ::syscall(SYS_fcntl, fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::syscall(SYS_fcntl, fd, F_SETFD, flags | FD_CLOEXEC);
}

// The descriptors that are open, read from /proc/self/fd with the raw
// system call (no allocation: this runs in a forked child). False when the
// folder cannot be read.
T6_CHILD_SIDE bool MarkListedDescriptors() noexcept
{
    const int dir = int(::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir < 0)
        return false;
    // Small: QProcess runs its child modifier on a stack of a few KB of
    // its own (a vfork-like clone that shares this process's memory), so a
    // larger buffer would write over the parent. A number's entry takes 32
    // bytes at most.
    alignas(8) char buffer[512];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            int fd = 0;
            bool number = entry->d_name[0] != '\0';
            for (const char* c = entry->d_name; *c; ++c) {
                if (*c < '0' || *c > '9') {
                    number = false;
                    break;
                }
                fd = fd * 10 + (*c - '0');
            }
            if (number && fd > 2 && fd != dir)
                MarkCloseOnExec(fd);
        }
    }
    ::syscall(SYS_close, dir);
    return true;
}

// What the started child reports through the pipe: the middle process the
// child's pid, the child an error before its exec.
struct StartReport {
    int kind;   // kPid or kError
    int value;  // the pid or errno
};
constexpr int kPid = 1;
constexpr int kError = 2;

// The program's file (a bare name looked up on PATH; empty when not found)
// and its argument vector, made before any fork (a child may not allocate).
struct Command {
    Command(const QString& program, const QStringList& arguments)
    {
        if (program.isEmpty())
            return;
        const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return;
        file = QFile::encodeName(path);
        texts.reserve(size_t(arguments.size()) + 1);
        texts.push_back(QFile::encodeName(program));
        for (const QString& a : arguments)
            texts.push_back(a.toLocal8Bit());
        argv.reserve(texts.size() + 1);
        for (QByteArray& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
    }
    QByteArray file;
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
};

void Report(int fd, int kind, int value) noexcept
{
    const StartReport report { kind, value };
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

// In the detached child before its exec: signals as a new program expects
// them, standard channels on /dev/null.
void ResetChildState() noexcept
{
    sigset_t all;
    ::sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        ::signal(sig, SIG_DFL);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        if (null > 2)
            ::close(null);
    }
}

}  // namespace

T6_CHILD_SIDE void KeepNoDescriptorsAcrossExec() noexcept
{
    const int way = g_markingForTests.load(std::memory_order_relaxed);
#ifdef CLOSE_RANGE_CLOEXEC
    if (way == int(DescriptorMarking::Range) && ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    if (way <= int(DescriptorMarking::ListedInProc) && MarkListedDescriptors())
        return;
    // Neither the kernel's range call nor /proc: every possible number, up to
    // a bound that keeps a huge limit from taking minutes.
    struct rlimit limit { };
    rlim_t last = 65536;
    if (::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < last)
        last = limit.rlim_cur;
    for (rlim_t fd = 3; fd < last; ++fd)
        MarkCloseOnExec(int(fd));
}

void MarkDescriptorsForTests(DescriptorMarking way)
{
    g_markingForTests = int(way);
}

ChildProcess::ChildProcess(QObject* parent)
    : QProcess(parent)
{
    QProcess::setChildProcessModifier([] { KeepNoDescriptorsAcrossExec(); });
}

void ChildProcess::setChildProcessModifier(const std::function<void(void)>& modifier)
{
    if (!modifier) {
        QProcess::setChildProcessModifier([] { KeepNoDescriptorsAcrossExec(); });
        return;
    }
    QProcess::setChildProcessModifier([modifier] {
        modifier();
        KeepNoDescriptorsAcrossExec();
    });
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir, qint64* pid)
{
    // Everything the children need is made here: after the fork they may
    // not allocate (another thread may hold the allocator's lock).
    Command command(program, arguments);
    if (command.file.isEmpty())
        return false;
    const QByteArray folder = QFile::encodeName(workingDir);

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return false;
    }
    if (middle == 0) {
        // The middle process: a session of its own, the program's parent for
        // an instant; it ends at once, so that the system reaps the program.
        ::close(channel[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child < 0) {
            Report(channel[1], kError, errno);
            ::_exit(1);
        }
        if (child == 0) {
            ResetChildState();
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
                Report(channel[1], kError, errno);
                ::_exit(127);
            }
            KeepNoDescriptorsAcrossExec();
            ::execve(command.file.constData(), command.argv.data(), environ);
            Report(channel[1], kError, errno);
            ::_exit(127);
        }
        Report(channel[1], kPid, int(child));
        ::_exit(0);
    }
    ::close(channel[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Both children's reports, until the program's exec closes the pipe.
    pid_t started = 0;
    bool failed = false;
    StartReport report { };
    for (;;) {
        const ssize_t n = ::read(channel[0], &report, sizeof report);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof report))
            break;
        if (report.kind == kPid)
            started = pid_t(report.value);
        else
            failed = true;
    }
    ::close(channel[0]);
    if (failed || started <= 0)
        return false;
    if (pid)
        *pid = started;
    return true;
}

pid_t StartWaitable(const QString& program, const QStringList& arguments, const QStringList& environment, int input,
    int output, int error)
{
    Command command(program, arguments);
    if (command.file.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<QByteArray> variables;
    std::vector<char*> envp;
    for (const QString& v : environment)
        variables.push_back(v.toLocal8Bit());
    for (QByteArray& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int rc = ::posix_spawn_file_actions_init(&actions)) {
        errno = rc;
        return -1;
    }
    if (const int rc = ::posix_spawnattr_init(&attributes)) {
        ::posix_spawn_file_actions_destroy(&actions);
        errno = rc;
        return -1;
    }
    const int channels[3] = { input, output, error };
    int rc = 0;
    for (int fd = 0; fd <= 2 && rc == 0; ++fd) {
        rc = channels[fd] >= 0 ? ::posix_spawn_file_actions_adddup2(&actions, channels[fd], fd)
                               : ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(&attributes, &all);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (rc == 0)
        rc = ::posix_spawn(&pid, command.file.constData(), &actions, &attributes, command.argv.data(),
            environment.isEmpty() ? environ : envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

}  // namespace t6
