// The folders the installer's tool creates for the database.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include "core/data/folders.h"
#include "test_support.h"
#include "platform/common/child_process.h"

namespace {

// Uses lstat, so a symlink is judged by its own mode. Only the permission bits (07777) are kept. A
// failed lstat gives 0xFFFF, which never equals an expected mode, so a missing path fails the
// check.
unsigned Mode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// Whatever the umask, the folders it creates are open to owner and group
// only, and a folder that exists keeps its mode.
TEST(DatabaseFolder, CreatedForOwnerAndGroupWhateverTheUmask)
{
    // The masks range from none to 0077, which would strip every group bit, so the tool must set
    // the modes itself.
    for (const mode_t mask : { mode_t(0), mode_t(0022), mode_t(0077) }) {
        SCOPED_TRACE(mask);
        t6test::TempDir tmp;
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
        t6::ChildProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DATA_ROOT", tmp.path());
        tool.setProcessEnvironment(env);
        // The umask is set only in the child before it runs, so the test process keeps its own.
        tool.setChildProcessModifier([mask] { ::umask(mask); });
        tool.start(QStringLiteral(T6_BINARY_DIR "/core/data/tremora6_dbinit"), {});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        const t6::DataFolders folders = t6::MakeDataFolders(tmp.path());
        for (const QString& dir : { tmp.path() + "/Kessmar", tmp.path() + "/Kessmar/Tremora", folders.databaseDir })
            EXPECT_EQ(Mode(dir), 0770u) << dir.toStdString();
        EXPECT_EQ(Mode(tmp.path()), 0755u);
        EXPECT_EQ(Mode(folders.databaseFile), 0660u);
    }
}

TEST(DatabaseFolder, AFileInTheWayIsNamed)
{
    t6test::TempDir tmp;
    // A plain file named "Kessmar" stands where the first folder must go, so creation fails there.
    QFile blocker(tmp.file("Kessmar"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(t6::CreateDatabaseDir(tmp.path() + "/Kessmar/Tremora/DB", &error));
    EXPECT_TRUE(error.contains("Kessmar")) << error.toStdString();
}

} // namespace
