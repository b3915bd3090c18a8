#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/common/private_dir.h"

int main(int argc, char** argv)
{
    // Before the database engine is first used: it reads FIREBIRD_LOCK once.
    t6::UsePrivateEngineLockDir();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
