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
#include "core/transfer/backup_windows.h"
#include "platform/common/messages.h"

namespace {

std::atomic<bool> g_refuseEngineThreads { false };
int g_refusedThread = 0; // 0: all
std::atomic<int> g_engineThreads { 0 };
t6::Tremora* g_tremora = nullptr;

void Drive()
{
    // The timer may fire while the start still processes messages.
    if (!g_tremora || !g_tremora->Form1->isVisible()) {
        QTimer::singleShot(100, Drive);
        return;
    }
    t6::TBack_Rest& w = *g_tremora->Backup->BackRest;
    const QString archive = QDir::tempPath() + QStringLiteral("/sicherung.bkp");
    w.findChild<QLineEdit*>(QStringLiteral("LMDFileSaveEdit1"))->setText(archive);
    w.rkGlassButton1Click();
    w.findChild<QLineEdit*>(QStringLiteral("LMDFileOpenEdit1"))->setText(archive);
    g_refuseEngineThreads = true;
    w.rkGlassButton2Click();
    g_refuseEngineThreads = false;
    std::puts("CLOSING");
    std::fflush(stdout);
    g_tremora->Form1->close();
}

} // namespace

// The sanitizers' runtimes own pthread_create: no stand-in under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define T6_NO_STAND_IN 1
#else
// Threads that the engine's library starts fail while the restore runs;
// every other thread starts as usual. (Defined here, the function takes the
// place of the system's for the whole process, the engine's library
// included.)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_refuseEngineThreads) {
        Dl_info caller {};
        if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname
            && std::strstr(caller.dli_fname, "libEngine")
            && (g_refusedThread == 0 || ++g_engineThreads == g_refusedThread))
            return EAGAIN;
    }
    return real(thread, attr, start, arg);
}
#endif

int main(int argc, char** argv)
{
#ifdef T6_NO_STAND_IN
    std::puts("UNSUPPORTED");
    return 0;
#endif
    if (argc > 1)
        g_refusedThread = std::atoi(argv[1]);
    t6::SetMessageHandler([](t6::MessageKind, const QString& text, t6::MessageButtons buttons) {
        std::printf("MESSAGE %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        std::fflush(stdout);
        return buttons == t6::MessageButtons::Ok ? t6::MessageAnswer::Ok : t6::MessageAnswer::Yes;
    });
    return RunTremoraChild(argc, argv, Drive, [](t6::StartOptions& o) {
        o.messageBoxes = false;
        o.running = [](t6::Tremora& t) { g_tremora = &t; };
    });
}
