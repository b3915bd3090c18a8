// Runs a restore of the program's database and stops for good at the step
// named on the command line after printing "at <step>", so that a test can
// kill it there: restore_helper <data root> <temp folder> <archive> <step>.
// The step "service" stops while the restore service runs; the step "open"
// only starts the data module as the program does and prints the number of
// patients ("opened <n>").
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include "core/data/folders.h"
#include "core/data/tdm1.h"
#include "core/transfer/backup_restore.h"

namespace {

[[noreturn]] void StopHere(const char* step)
{
    std::printf("at %s\n", step);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString stopAt = QString::fromLocal8Bit(argv[4]);
    const t6::DataFolders folders
        = t6::MakeDataFolders(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    t6::TDM1 dm;
    QString error;
    const t6::fb::ConnectionParams login = t6::LoadConnectionSettings(folders, &error);
    if (!error.isEmpty() || !dm.DataModuleCreate(folders, login))
        return 3;
    if (stopAt == QLatin1String("open")) {
        std::printf("opened %d\n", dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from PATIENTEN")).toInt());
        return 0;
    }
    t6::RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (stopAt == QLatin1String(step))
            StopHere(step);
    };
    hooks.poll = [&] {
        if (stopAt == QLatin1String("service"))
            StopHere("service");
    };
    try {
        t6::RunRestore(dm, QString::fromLocal8Bit(argv[3]), hooks);
    } catch (const t6::RunError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
