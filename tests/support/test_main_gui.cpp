#include <QApplication>
#include <gtest/gtest.h>

#include "platform/common/left_behind.h"
#include "platform/common/private_dir.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the database engine is first used: it reads FIREBIRD_LOCK once.
    t6::UsePrivateEngineLockDir();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // What a refused or cancelled run left behind ends before the process
    // takes itself down, as in the program.
    t6::WaitForWorkLeftBehind();
    return result;
}
