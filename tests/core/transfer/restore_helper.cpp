// Runs a restore of the program's database and stops for good at the step
// named on the command line after printing "at <step>", so that a test can
// kill it there: restore_helper <data root> <temp folder> <archive> <step>.
// The step "service" stops while the restore service runs, "replacing"
// while a server replaces the database, "saving-again" while a server saves
// the database a second time under the run's shutdown (another attachment
// begins transactions as the first save ends, so that it does); the step
// "open"
// only starts the data module as the program does and prints the number of
// patients ("opened <n>"). The step "module" runs the whole restore, prints
// "refused" or "restored" and whether the file T6_CANARY_FILE exists then
// ("canary yes" or "canary no"), and then calls the function T6_KANARIE of
// the database T6_MODULE_DB directly ("called" when the engine loaded its
// module), which shows whether this process's configuration lets the
// engine load modules at all. The step "slow" runs the whole restore with
// the unpacking slowed (each chunk held back for T6_SLOW_UNPACK_MS), so that
// the restore service waits for it, and prints "done <n> rewound <m>": how
// often the run reached its step "restoring", and how often the reported
// progress went back (a second pass over the backup). The step "limited"
// runs it with files limited to T6_FILE_LIMIT bytes, as on a full disk.
// The step "refuse-at-reopen" runs the whole restore while the engine may
// start no thread from the moment the restored database is unlocked until
// the run has found that it did not open again (its calls to
// pthread_create fail as on a machine out of threads), prints "restored"
// or "not reopened: <the run's text on one line>" and ends at once (the
// engine waits for good for the thread it could not start); "unsupported"
// where the sanitizers own pthread_create.
#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/data/folders.h"
#include "core/data/tdm1.h"
#include "core/transfer/backup_restore.h"
#include "core/transfer/half_restore.h"
#include "platform/cabinet/member_stream.h"
#include "platform/common/file_holders.h"
#include "platform/common/left_behind.h"
#include "platform/firebird/database.h"
#include "tests/support/refuse_engine_threads.h"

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
    // A refused run may leave its reference work behind (it ends on its
    // own); as the program does, this process waits for it before it ends,
    // so that no such work runs on while the process takes itself down.
    struct WaitAtEnd {
        ~WaitAtEnd() { t6::WaitForWorkLeftBehind(); }
    } waitAtEnd;
    QString error;
    const t6::fb::ConnectionParams login = t6::LoadConnectionSettings(folders, &error);
    if (!error.isEmpty() || !dm.DataModuleCreate(folders, login))
        return 3;
    if (stopAt == QLatin1String("open")) {
        std::printf("opened %d\n", dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from PATIENTEN")).toInt());
        return 0;
    }
    t6::RunHooks hooks;
    int pollsAfterSaved = -1;
    bool savingAgain = false;
    // The restore service reads the archive (reported from a helper thread).
    std::atomic<bool> serviceRuns { false };
    hooks.step = [&](const char* step) {
        if (qstrcmp(step, "restoring") == 0)
            serviceRuns = true;
        if (stopAt == QLatin1String(step) && stopAt != QLatin1String("saving-again"))
            StopHere(step);
        if (qstrcmp(step, "saved") == 0)
            pollsAfterSaved = 0;
        if (qstrcmp(step, "saved") == 0 && stopAt == QLatin1String("saving-again")) {
            t6::fb::Database other;
            other.connect(login);
            for (int i = 0; i < 6; ++i) {
                other.queryValue(QStringLiteral("select 1 from RDB$DATABASE"));
                other.commit();
            }
            other.disconnect();
        }
        if (qstrcmp(step, "saving-again") == 0)
            savingAgain = true;
    };
    hooks.poll = [&] {
        if (stopAt == QLatin1String("service") && serviceRuns)
            StopHere("service");
        if (stopAt == QLatin1String("saving-again") && savingAgain)
            StopHere("saving-again");
        // On a server: while the server replaces the database with the one
        // this process sends (the marker of the replace is written, and the
        // server has the database file open: its replace has begun). A
        // server that has not yet taken what was sent would otherwise begin
        // the replace after the kill, in its own time, under the test's look.
        if (stopAt == QLatin1String("replacing") && pollsAfterSaved >= 0
            && QFileInfo::exists(t6::RestoreMarkerFile(folders, login)) && ++pollsAfterSaved >= 3
            && !t6::HoldersOfFile(login.pathOnServer()).empty())
            StopHere("replacing");
    };
    if (stopAt == QLatin1String("refuse-at-reopen")) {
#ifdef T6_NO_STAND_IN
        std::puts("unsupported");
        return 0;
#endif
        hooks.step = [](const char* step) {
            if (qstrcmp(step, "unlocked") == 0)
                t6test::g_refuseEngineThreads = true;
            if (qstrcmp(step, "not-reopened") == 0)
                t6test::g_refuseEngineThreads = false;
        };
        try {
            t6::RunRestore(dm, QString::fromLocal8Bit(argv[3]), hooks);
            std::printf("restored\n");
        } catch (const t6::RunError& e) {
            std::printf(
                "not reopened: %s\n", qPrintable(QString(e.text()).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (stopAt == QLatin1String("module")) {
        try {
            t6::RunRestore(dm, QString::fromLocal8Bit(argv[3]), hooks);
            std::printf("restored\n");
        } catch (const t6::RunError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            std::printf("refused\n");
        }
        std::printf("canary %s\n", QFileInfo::exists(qEnvironmentVariable("T6_CANARY_FILE")) ? "yes" : "no");
        t6::fb::ConnectionParams p = login;
        p.database = qEnvironmentVariable("T6_MODULE_DB");
        try {
            t6::fb::Database db;
            db.connect(p);
            db.queryValue(QStringLiteral("select T6_KANARIE(1) from RDB$DATABASE"));
            std::printf("called\n");
        } catch (const t6::fb::DatabaseError& e) {
            std::printf("not called: %s\n", qPrintable(e.text().simplified()));
        }
        return 0;
    }
    int restoring = 0;
    int rewound = 0;
    if (stopAt == QLatin1String("slow")) {
        t6::cab::SlowUnpackingForTests(qEnvironmentVariableIntValue("T6_SLOW_UNPACK_MS"));
        hooks.step = [&](const char* step) { restoring += qstrcmp(step, "restoring") == 0; };
        std::int64_t last = -1;
        hooks.progress = [&](std::int64_t done, std::int64_t) {
            rewound += done < last;
            last = done;
        };
    } else if (stopAt == QLatin1String("limited")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(qEnvironmentVariable("T6_FILE_LIMIT").toLongLong());
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    try {
        t6::RunRestore(dm, QString::fromLocal8Bit(argv[3]), hooks);
    } catch (const t6::RunError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    if (stopAt == QLatin1String("slow"))
        std::printf("done %d rewound %d\n", restoring, rewound);
    else
        std::printf("done\n");
    return 0;
}
