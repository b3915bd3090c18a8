// A child program for the ending tests: tremora6 as app/main.cpp starts it,
// which backs its database up through the backup window and then restores
// it while the database engine may start no thread at all (its calls to
// pthread_create fail as on a machine out of threads), or with the argument
// n only the engine's n-th thread of the restore, and then closes its main
// window. It prints every message it would show ("MESSAGE <text>", the
// text on one line) and "CLOSING" before it closes. The test checks that the
// program names the refusal and ends by itself.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

#include "app/tform1.h"
#include "child_program.h"
#include "restore_child.h"
#include "core/transfer/backup_windows.h"
#include "platform/common/messages.h"
#include "tests/support/refuse_engine_threads.h"

namespace {

void Restore(t6::TBack_Rest& w)
{
    t6test::g_refuseEngineThreads = true;
    w.rkGlassButton2Click();
    t6test::g_refuseEngineThreads = false;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef T6_NO_STAND_IN
    std::puts("UNSUPPORTED");
    return 0;
#endif
    if (argc > 1)
        t6test::g_refusedEngineThread = std::atoi(argv[1]);
    return RunRestoreChild(argc, argv, Restore);
}
