#pragma once
// File rights as an unprivileged user has them, for the calling thread
// alone. As root, the thread's file-system user becomes "nobody" (65534)
// while the guard lives, which takes away root's right to write into any
// folder, so that a folder without write rights refuses it as it refuses
// a practice's user; as any other user nothing changes. The thread then
// reaches only paths whose folders "nobody" may pass through.
#include <sys/fsuid.h>
#include <unistd.h>

namespace t6test {

class WithoutRootRights {
public:
    WithoutRootRights()
    {
        if (::geteuid() != 0)
            return;
        ::setfsuid(kNobody);
        // setfsuid answers with the user before the call: asked again, it
        // tells whether the change took.
        changed_ = ::setfsuid(kNobody) == static_cast<int>(kNobody);
    }
    ~WithoutRootRights()
    {
        if (changed_)
            ::setfsuid(0);
    }
    WithoutRootRights(const WithoutRootRights&) = delete;
    WithoutRootRights& operator=(const WithoutRootRights&) = delete;

    // False when the tests run as root and the change did not take.
    bool holds() const { return ::geteuid() != 0 || changed_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool changed_ = false;
};

}  // namespace t6test
