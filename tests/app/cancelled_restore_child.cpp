// A child program for the ending tests: tremora6 as app/main.cpp starts it,
// which backs its database up through the backup window, restores it and
// presses "Abbrechen" as soon as the restore runs, while every work the
// restore starts beside the window is held back for T6_SLOW_ASIDE_MS (as on
// a very busy machine: the run leaves that work behind), and then closes
// its main window. It prints every message it would show ("MESSAGE
// <text>", the text on one line), "LEFT <n>" (the works left behind) and
// "CLOSING" before it closes.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "app/tform1.h"
#include "child_program.h"
#include "restore_child.h"
#include "core/transfer/backup_windows.h"
#include "platform/common/left_behind.h"
#include "platform/common/messages.h"
#include "platform/common/threads.h"

namespace {

void Restore(t6::TBack_Rest& w)
{
    t6::SlowAsideWorkForTests(qEnvironmentVariableIntValue("T6_SLOW_ASIDE_MS"));
    // "Abbrechen" once the restore has started its work beside the window
    // (the references and the restore of the archive's member).
    const int before = t6::ThreadsStartedForTests();
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&w, before] {
        if (w.Running() && t6::ThreadsStartedForTests() >= before + 2)
            w.findChild<QPushButton*>(QStringLiteral("rkGlassButton3"))->click();
    });
    cancel.start(10);
    w.rkGlassButton2Click();
    cancel.stop();
    std::printf("LEFT %d\n", t6::WorkLeftBehindCount());
}

} // namespace

int main(int argc, char** argv)
{
    return RunRestoreChild(argc, argv, Restore);
}
