// The baseline of the start benchmark: an empty Qt widget program that
// shows one maximized window and ends once the message loop is idle, as
// tremora6 does with TREMORA_BENCH_QUIT_WHEN_IDLE=1.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/bench_start.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.showMaximized();
    QTimer::singleShot(0, &window, [&window] {
        QTimer::singleShot(0, &window, [&window] {
            std::printf("idle-rss-kb %ld visible %d\n", t6::ResidentMemoryKiB(), window.isVisible() ? 1 : 0);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    return app.exec();
}
