#pragma once
// The devices of the live simulator as the program ships them: the
// simulator file beside the sources.
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/devices/live_config.h"

namespace t6test {

// Reads the shipped file; a file that cannot be read and lines that do not
// parse are named in *problems.
inline t6::LiveDeviceConfig ShippedSimulatorConfig(QStringList* problems)
{
    QFile file(QStringLiteral(T6_SOURCE_DIR "/platform/devices/") + QLatin1String(t6::kLiveDeviceConfigName));
    if (!file.open(QIODevice::ReadOnly)) {
        problems->append(QStringLiteral("%1 cannot be read").arg(file.fileName()));
        return {};
    }
    return t6::ParseLiveDeviceConfig(QString::fromUtf8(file.readAll()), problems);
}

}  // namespace t6test
