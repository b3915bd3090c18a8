// tremora6: the main program of the Tremora 6 suite.
//
// Environment: TREMORA_DATA_ROOT (data root of the database folder),
// TREMORA_CONFIG_DIR (folder of the settings store), TREMORA_DEVICES
// ("library", "library:<folder>", "simulator", "simulator:<file>" or
// "none"; unset: the maker's libraries beside the program, else the
// simulator), TREMORA_DB_PATH / _USER /
// _PASSWORD (database connection), TREMORA_UPDATE_URL (update server).
#include <QApplication>

#include "app/startup.h"
#include "platform/common/private_dir.h"

int main(int argc, char** argv)
{
    // Before the database engine is first used: it reads FIREBIRD_LOCK once.
    t6::UsePrivateEngineLockDir();
    QApplication app(argc, argv);
    t6::NameTremoraProgram();
    const int code = t6::RunTremora(t6::StartOptions {});
    t6::ShutdownDatabaseEngine(code);
    return code;
}
