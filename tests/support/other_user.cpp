/*
 * Checks, by forking, whether the unprivileged user can run a program and reach given paths, and
 * makes a child process start as that user; both act only when the effective user is root.
 * DropUser is shared by the forked check and the child-process modifier. The forked child reports
 * its result only through its exit code, which the parent turns back into a message.
 */
#include "other_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/common/child_process.h"

namespace t6test {
namespace {

constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

bool DropUser()
{
    // Supplementary groups and the group must be dropped before the user: once setuid leaves root,
    // setgroups and setgid would be refused.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGid) == 0 && ::setuid(kOtherUid) == 0;
}

}  // namespace

bool DropsToOtherUser()
{
    return ::geteuid() == 0;
}

QString OtherUserCannotReach(const QString& program, const QStringList& paths)
{
    if (!DropsToOtherUser())
        return {};
    // Every name encoded before the fork: the child only calls functions
    // that are safe there.
    std::vector<QByteArray> names { QFile::encodeName(QFileInfo(program).absoluteFilePath()) };
    for (const QString& p : paths)
        names.push_back(QFile::encodeName(QFileInfo(p).absoluteFilePath()));
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("cannot fork to test what user %1 may reach").arg(kOtherUid);
    if (pid == 0) {
        if (!DropUser())
            ::_exit(100);
        if (::access(names[0].constData(), X_OK) != 0)
            ::_exit(101);
        // Path i fails with exit code 101 + i. The bound of 99 keeps that code at 199 or below,
        // within an exit status; paths after the 98th are not checked.
        for (std::size_t i = 1; i < names.size() && i < 99; ++i)
            if (::access(names[i].constData(), F_OK) != 0)
                ::_exit(int(101 + i));
        ::_exit(0);
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure gives up on the child.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return QStringLiteral("the reach test of user %1 was lost").arg(kOtherUid);
    if (!WIFEXITED(status))
        return QStringLiteral("the reach test of user %1 ended abnormally").arg(kOtherUid);
    const int code = WEXITSTATUS(status);
    if (code == 0)
        return {};
    if (code == 100)
        return QStringLiteral("cannot change to user %1 (nobody)").arg(kOtherUid);
    // Code 101 gives index 0, the program; code 102 gives index 1, the first of paths.
    const std::size_t index = std::size_t(code - 101);
    const QString what = index < names.size() ? QFile::decodeName(names[index]) : QString();
    return QStringLiteral("user %1 (nobody), as whom the child runs, cannot reach %2: the build or temporary "
                          "folder lies below a folder closed to others (for example root's home)")
        .arg(kOtherUid)
        .arg(what);
}

void RunAsOtherUser(t6::ChildProcess& process)
{
    if (!DropsToOtherUser())
        return;
    // The modifier runs in the child before the program is executed, so a failed drop ends the
    // child with code 3 instead of running it as root.
    process.setChildProcessModifier([] {
        if (!DropUser())
            ::_exit(3);
    });
}

}  // namespace t6test
