#include "platform/firebird/engine.h"

#include "platform/firebird/fb_internal.h"

#include <QDir>
#include <QFile>

#include <ibase.h>

#include <atomic>

namespace t6::fb {
namespace {

// The engine's own success and failure codes of its shutdown functions.
constexpr int kShutdownOk = 0;
constexpr int kShutdownRefused = 1;

std::atomic<void (*)()> g_onSignal { nullptr };

int RefuseSignalShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return kShutdownOk;
    if (void (*onSignal)() = g_onSignal.load())
        onSignal();
    return kShutdownRefused;
}

} // namespace

void KeepEngineFromSignals(void (*onSignal)())
{
    void (*none)() = nullptr;
    if (!g_onSignal.compare_exchange_strong(none, onSignal))
        return;
    ISC_STATUS_ARRAY status {};
    fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
}

bool ShutdownEngine(int timeoutMs)
{
    return fb_shutdown(timeoutMs > 0 ? unsigned(timeoutMs) : 0u, fb_shutrsn_app_stopped) == kShutdownOk;
}

namespace {

template <typename T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->release();
    }
};

// UdfAccess as the configuration gives it ("None", "Full" or "Restrict"
// with folders); empty when it cannot be read.
QString UdfAccess(Firebird::IFirebirdConf* conf)
{
    if (!conf)
        return {};
    const unsigned key = conf->getKey("UdfAccess");
    const char* value = conf->asString(key);
    return value ? QString::fromLocal8Bit(value).trimmed() : QString();
}

bool FolderHoldsFiles(const QString& folder)
{
    return !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

QStringList ModuleLoadingAllowed(const QString& database)
{
    using namespace Firebird;
    QStringList out;
    IConfigManager* manager = detail::Master()->getConfigManager();
    if (!manager)
        return { QStringLiteral("Die Einstellungen des Datenbankprogramms (Firebird) können nicht gelesen werden.") };
    const QString plugins = QString::fromLocal8Bit(manager->getDirectory(IConfigManager::DIR_PLUGINS));

    auto judge = [&](IFirebirdConf* conf, const QString& where) {
        const QString access = UdfAccess(conf);
        if (access.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
            out << QStringLiteral("%1 erlaubt externe Funktionen (UdfAccess = %2)")
                       .arg(where, access.isEmpty() ? QStringLiteral("nicht lesbar") : access);
    };
    {
        Released<IFirebirdConf> conf { manager->getFirebirdConf() };
        judge(conf.p, QStringLiteral("Die Firebird-Konfiguration"));
    }
    {
        const QByteArray name = QFile::encodeName(database);
        Released<IFirebirdConf> conf { manager->getDatabaseConf(name.constData()) };
        if (conf.p)
            judge(conf.p, QStringLiteral("Der Eintrag der Datenbank in databases.conf"));
    }

    // The folders from which the UDR engine loads modules.
    QStringList folders;
    detail::Status st;
    Released<IConfig> udr { manager->getPluginConfig("UDR") };
    if (udr.p) {
        for (unsigned pos = 0;; ++pos) {
            Released<IConfigEntry> entry { udr.p->findPos(&st, "path", pos) };
            if (st.failed() || !entry.p)
                break;
            QString path = QString::fromLocal8Bit(entry.p->getValue());
            path.replace(QLatin1String("$(dir_plugins)"), plugins);
            folders << path;
        }
    }
    st.clear();
    if (folders.isEmpty())
        folders << plugins + QStringLiteral("/udr");
    for (const QString& folder : folders)
        if (FolderHoldsFiles(folder))
            out << QStringLiteral("Der Ordner %1 enthält Module (UDR), die Firebird laden würde").arg(folder);
    return out;
}

} // namespace t6::fb
