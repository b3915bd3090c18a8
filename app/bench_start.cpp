#include "app/bench_start.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace t6 {

bool BenchmarkQuitWhenIdleRequested()
{
    return qgetenv("TREMORA_BENCH_QUIT_WHEN_IDLE") == "1";
}

long ResidentMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void ArmBenchmarkQuitWhenIdle(QWidget& mainWindow)
{
    if (!BenchmarkQuitWhenIdleRequested())
        return;
    // A zero timer fires once the queued events (show, layout, first paint)
    // are done; the second one lets the paints that they posted run too.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        QTimer::singleShot(0, &mainWindow, [&mainWindow] {
            std::printf("idle-rss-kb %ld visible %d\n", ResidentMemoryKiB(), mainWindow.isVisible() ? 1 : 0);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

} // namespace t6
