#pragma once
// The child programs of the tests that end tremora6 from outside: the
// program as app/main.cpp starts it, with `drive` run once its message loop
// runs (it then finds the windows and works them as a user would).
#include <QApplication>
#include <QTimer>

#include "app/startup.h"
#include "platform/common/private_dir.h"

// `drive` may be null (the program only starts); `adjust` changes the start's
// options before it runs (the splash window's pause is 0 unless it sets one).
inline int RunTremoraChild(int argc, char** argv, void (*drive)(), void (*adjust)(t6::StartOptions&) = nullptr)
{
    // Before the database engine is first used: it reads FIREBIRD_LOCK once.
    t6::UsePrivateEngineLockDir();
    QApplication app(argc, argv);
    t6::NameTremoraProgram();
    t6::StartOptions options;
    options.programDir = QStringLiteral(T6_BINARY_DIR "/bin/");
    // No pause after the splash window: no test of these children is about
    // it (the one that is sets its own); the real program's tests keep it.
    options.splashPauseMs = 0;
    if (adjust)
        adjust(options);
    if (drive)
        QTimer::singleShot(0, drive);
    const int code = t6::RunTremora(std::move(options));
    t6::ShutdownDatabaseEngine(code);
    return code;
}
