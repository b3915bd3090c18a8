#pragma once
// What the child programs that run a restore through the backup window
// share: the messages they print in place of boxes, and the backup that
// they restore.
#include <QDir>
#include <QLineEdit>
#include <QString>

#include <QTimer>

#include <cstdio>

#include "app/tform1.h"
#include "child_program.h"
#include "core/transfer/backup_windows.h"
#include "platform/common/messages.h"

// Every message the program would show is printed ("MESSAGE <text>", the
// text on one line) and answered with OK or Yes.
inline void PrintMessagesInsteadOfBoxes()
{
    t6::SetMessageHandler([](t6::MessageKind, const QString& text, t6::MessageButtons buttons) {
        std::printf("MESSAGE %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        std::fflush(stdout);
        return buttons == t6::MessageButtons::Ok ? t6::MessageAnswer::Ok : t6::MessageAnswer::Yes;
    });
}

// Backs the database up through the backup window into the temporary
// folder and chooses that archive for the restore; the window's restore
// button (rkGlassButton2Click) then runs it.
inline t6::TBack_Rest& BackedUpForRestore(t6::Tremora& tremora)
{
    t6::TBack_Rest& w = *tremora.Backup->BackRest;
    const QString archive = QDir::tempPath() + QStringLiteral("/sicherung.bkp");
    w.findChild<QLineEdit*>(QStringLiteral("LMDFileSaveEdit1"))->setText(archive);
    w.rkGlassButton1Click();
    w.findChild<QLineEdit*>(QStringLiteral("LMDFileOpenEdit1"))->setText(archive);
    return w;
}

namespace restore_child {
inline t6::Tremora* tremora = nullptr;
inline void (*restore)(t6::TBack_Rest&) = nullptr;

inline void Drive()
{
    // The timer may fire while the start still processes messages.
    if (!tremora || !tremora->Form1->isVisible()) {
        QTimer::singleShot(100, Drive);
        return;
    }
    restore(BackedUpForRestore(*tremora));
    std::puts("CLOSING");
    std::fflush(stdout);
    tremora->Form1->close();
}
} // namespace restore_child

// Runs the program with its messages printed (PrintMessagesInsteadOfBoxes);
// once its main window shows, backs its database up (BackedUpForRestore),
// hands the backup window to `restore`, prints "CLOSING" and closes the
// main window.
inline int RunRestoreChild(int argc, char** argv, void (*restore)(t6::TBack_Rest&))
{
    restore_child::restore = restore;
    PrintMessagesInsteadOfBoxes();
    return RunTremoraChild(argc, argv, restore_child::Drive, [](t6::StartOptions& o) {
        o.messageBoxes = false;
        o.running = [](t6::Tremora& t) { restore_child::tremora = &t; };
    });
}
