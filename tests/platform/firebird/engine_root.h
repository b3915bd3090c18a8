#pragma once
// A root of the engine of its own for a child process (see engine_child.cpp).
#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QString>

namespace t6test {

// A root of the engine (for FIREBIRD) that differs from this machine's only
// by its firebird.conf and plugins.conf (the character sets' folder is copied:
// the engine loads it only from below the root itself).
inline QString MakeEngineRoot(const QString& root, const QByteArray& firebirdConf, const QByteArray& pluginsConf)
{
    QDir().mkpath(root);
    const QString systemRoot
        = QString::fromLocal8Bit(Firebird::fb_get_master_interface()->getConfigManager()->getRootDirectory());
    for (const QString& entry : QDir(systemRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry == QLatin1String("firebird.conf") || entry == QLatin1String("plugins.conf"))
            continue;
        if (entry == QLatin1String("intl")) {
            QDir().mkpath(root + "/intl");
            for (const QString& file : QDir(systemRoot + "/intl").entryList(QDir::Files))
                QFile::copy(systemRoot + "/intl/" + file, root + "/intl/" + file);
            continue;
        }
        QFile::link(systemRoot + "/" + entry, root + "/" + entry);
    }
    QFile conf(root + "/firebird.conf");
    if (conf.open(QIODevice::WriteOnly))
        conf.write(firebirdConf);
    QFile plugins(root + "/plugins.conf");
    if (plugins.open(QIODevice::WriteOnly))
        plugins.write(pluginsConf);
    return root;
}

} // namespace t6test
