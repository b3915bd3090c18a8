#pragma once
// The device libraries that tests/support builds against the program's C
// interface, put into a folder under the names the program looks for, and
// the sample blocks they play back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

#include "platform/devices/device_backend.h"
#include "platform/devices/sample_blocks.h"
#include "test_support.h"

namespace t6test {

// The built library of a target (t6_testdev_kabrix, t6_testdev_sendrix,
// t6_testdev_kabrix_no_inport, t6_testdev_sendrix_future, t6_testdev_kabrix_unmarked,
// t6_testdev_sendrix_needs_helper).
inline QString TestDeviceLibrary(const QString& target)
{
    return QStringLiteral(T6_BINARY_DIR "/tests/device_libraries/lib") + target + QStringLiteral(".so");
}

// Copies the two libraries into folder (made when missing) as libkabrix.so
// and libsendrix.so (an empty target leaves that one out), writable by their
// owner only as the loader demands, whatever the umask.
inline bool InstallTestDeviceLibraries(const QString& folder, const QString& kabrix = QStringLiteral("t6_testdev_kabrix"),
                                       const QString& sendrix = QStringLiteral("t6_testdev_sendrix"))
{
    constexpr QFile::Permissions kOwnerWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                               | QFile::ExeOther;
    QDir().mkpath(folder);
    if (!QFile::setPermissions(folder, kOwnerWrites))
        return false;
    for (const auto& [target, name] : {std::pair{kabrix, t6::kKabrixLibraryName}, std::pair{sendrix, t6::kSendrixLibraryName}}) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(file);
        if (target.isEmpty())
            continue;
        if (!QFile::copy(TestDeviceLibrary(target), file) || !QFile::setPermissions(file, kOwnerWrites))
            return false;
    }
    return true;
}

// The blocks the base station ("KABRIX") or the radio module ("SENDRIX")
// hands over from its next StartMeasurement on, one block per GetValues; the
// variable that names the file is set until `env` ends.
inline bool PlayBackBlocks(
    ScopedEnv& env, const char* library, const QString& file, const std::vector<t6::SampleBlock>& blocks)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(t6::BlockBytes(blocks));
    f.close();
    env.set((QByteArray("T6_TESTDEV_BLOCKS_") + library).constData(), QFile::encodeName(file));
    return true;
}

}  // namespace t6test
