#pragma once
// Tests that run a child process as another user. As root, the child drops
// to the unprivileged user "nobody" (uid and gid 65534), so that file
// permissions apply to it; as any other user it runs as that user. The
// unprivileged user must be able to reach the program (and the build folder
// beside it) and the test's files: a build below root's home is closed to
// it, and such a test is skipped with the reason instead of failing.
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace t6 {
class ChildProcess;
}

namespace t6test {

// True when children started through RunAsOtherUser change their user.
bool DropsToOtherUser();

// Why the unprivileged user cannot run program or reach every one of paths;
// empty when it can, and always empty when the tests do not run as root.
QString OtherUserCannotReach(const QString& program, const QStringList& paths = {});

// Makes process start its child as the unprivileged user when the tests run
// as root (the child exits with code 3 when it cannot change its user). The
// child still keeps no descriptor of this process.
void RunAsOtherUser(t6::ChildProcess& process);

}  // namespace t6test

// Skips the current test, with the reason, when its child could not run as
// the unprivileged user.
#define T6_SKIP_UNLESS_OTHER_USER_REACHES(program, paths)                                 \
    do {                                                                                  \
        const QString t6Unreachable = t6test::OtherUserCannotReach((program), (paths));   \
        if (!t6Unreachable.isEmpty())                                                     \
            GTEST_SKIP() << t6Unreachable.toStdString();                                  \
    } while (false)
