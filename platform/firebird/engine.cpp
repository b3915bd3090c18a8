#include "platform/firebird/engine.h"

#include "platform/firebird/fb_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <ibase.h>

#include "platform/common/path_text.h"
#include "platform/common/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

EngineShutdown ShutdownEngine(int timeoutMs)
{
    if (detail::EngineThreadRefused())
        return EngineShutdown::Stuck;
    const unsigned bound = timeoutMs > 0 ? unsigned(timeoutMs) : 0u;
    const auto outcome
        = [](int result) { return result == kShutdownOk ? EngineShutdown::Done : EngineShutdown::Failed; };
    // The engine's own bound does not cover everything it waits for: the
    // shutdown runs on a thread of its own and is waited for here.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        int result = kShutdownRefused;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread shutdown;
    try {
        shutdown = StartThread([shared, bound] {
            const int result = fb_shutdown(bound, fb_shutrsn_app_stopped);
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = result;
            shared->done = true;
            shared->ended.notify_all();
        });
    } catch (const ThreadNotStarted&) {
        return outcome(fb_shutdown(bound, fb_shutrsn_app_stopped));
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The engine's bound, and as long again for what it does not count.
    if (!shared->ended.wait_for(lock, std::chrono::milliseconds(2 * qint64(bound) + 1000), [&] { return shared->done; })) {
        lock.unlock();
        shutdown.detach();
        return EngineShutdown::Stuck;
    }
    lock.unlock();
    shutdown.join();
    return outcome(shared->result);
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

// What a folder named as a UDR folder lets the engine load: nothing when
// it is missing or empty; else one German line. A folder that cannot be
// listed may still hold a module that the engine opens by its name.
QString JudgeUdrFolder(const QString& folder, const QString& where)
{
    if (folder.isEmpty())
        return QStringLiteral("%1 nennt einen leeren UDR-Ordner; Firebird sucht Module dann in den Bibliotheksordnern "
                              "des Systems")
            .arg(where);
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("%1 nennt den UDR-Ordner %2 ohne vollständigen Pfad; welcher Ordner gemeint ist, hängt "
                              "vom Arbeitsordner des Programms ab")
            .arg(where, QuotedPath(folder));
    const QFileInfo info(folder);
    if (!info.exists())
        return {};
    if (info.isDir() && !info.isReadable())
        return QStringLiteral("Der UDR-Ordner %1 (%2) kann nicht gelesen werden; ob er Module enthält, ist nicht "
                              "festzustellen")
            .arg(QuotedPath(folder), where);
    if (!QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return QStringLiteral("Der Ordner %1 enthält Module (UDR), die Firebird laden würde (%2)")
            .arg(QuotedPath(folder), where);
    return {};
}

// A configuration file read by the engine's own parser (with its
// "include" lines and its $(...) names), as the plugin manager reads it.
// Null with *failed set when the parser refuses it; an empty
// configuration when the file does not exist.
Firebird::IConfig* ReadConfigFile(const QString& file, bool* failed)
{
    detail::Status st;
    const QByteArray name = QFile::encodeName(file);
    Firebird::IConfig* config = detail::Master()->getPluginManager()->getConfig(&st, name.constData());
    *failed = st.failed();
    if (*failed && config) {
        config->release();
        return nullptr;
    }
    return config;
}

// Every "path" entry of a plugin's configuration, in order, as the UDR
// engine reads them. False when they cannot be read.
bool PathEntries(Firebird::IConfig* config, const QString& plugins, QStringList* out)
{
    if (!config)
        return true;
    detail::Status st;
    for (unsigned pos = 0;; ++pos) {
        Released<Firebird::IConfigEntry> entry { config->findPos(&st, "path", pos) };
        if (st.failed())
            return false;
        if (!entry.p)
            return true;
        const char* value = entry.p->getValue();
        QString path = value ? QString::fromLocal8Bit(value).trimmed() : QString();
        path.replace(QLatin1String("$(dir_plugins)"), plugins);
        *out << path;
    }
}

QString ConfigBesideModule(QString module)
{
    // The plugin manager names a plugin's default configuration file after
    // its module, with everything after the first dot of the file name
    // replaced by "conf".
    const qsizetype slash = module.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = module.indexOf(QLatin1Char('.'), slash + 1);
    if (dot < 0)
        module += QLatin1Char('.');
    else
        module.truncate(dot + 1);
    return module + QStringLiteral("conf");
}

} // namespace

QStringList ModuleLoadingAllowed(const QString& database)
{
    using namespace Firebird;
    QStringList out;
    IConfigManager* manager = detail::Master()->getConfigManager();
    if (!manager)
        return { QStringLiteral("Die Einstellungen des Datenbankprogramms (Firebird) können nicht gelesen werden.") };
    // The engine gives its folders with a closing "/": cleaned, every path
    // built from them is said as the folder it is.
    const QString plugins = QDir::cleanPath(QString::fromLocal8Bit(manager->getDirectory(IConfigManager::DIR_PLUGINS)));
    const QString confDir = QDir::cleanPath(QString::fromLocal8Bit(manager->getDirectory(IConfigManager::DIR_CONF)));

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

    // The folders from which an external engine may load modules. A
    // database names its engine by any name; the plugin manager then takes
    // the entry "Plugin = <name>" of plugins.conf (or the module of that
    // name in the plugins folder) and the entry's configuration: the
    // section that "Config" names, else the file that "ConfigFile" names,
    // else the file named after the module. Every plugin that the
    // configuration can reach is followed, whatever its module: which
    // module is an engine for external code is not known from outside.
    struct Source {
        QString where;
        QStringList paths;
    };
    std::vector<Source> sources;
    auto fromFile = [&](const QString& file, const QString& where) {
        bool failed = false;
        Released<IConfig> config { ReadConfigFile(file, &failed) };
        Source s { where, {} };
        if (failed || !PathEntries(config.p, plugins, &s.paths))
            out << QStringLiteral("%1 kann nicht gelesen werden; ob Firebird Module laden würde, ist nicht "
                                  "festzustellen")
                       .arg(where);
        sources.push_back(std::move(s));
    };

    const QString pluginsConf = confDir + QStringLiteral("/plugins.conf");
    bool failed = false;
    Released<IConfig> all { ReadConfigFile(pluginsConf, &failed) };
    if (failed)
        out << QStringLiteral("Die Datei %1 kann nicht gelesen werden; ob Firebird Module laden würde, ist nicht "
                              "festzustellen")
                   .arg(QuotedPath(pluginsConf));
    detail::Status st;
    auto value = [&](IConfig* config, const char* key) {
        QString v;
        if (!config)
            return v;
        Released<IConfigEntry> entry { config->find(&st, key) };
        if (entry.p && entry.p->getValue())
            v = QString::fromLocal8Bit(entry.p->getValue()).trimmed();
        return v;
    };
    for (unsigned pos = 0; all.p; ++pos) {
        Released<IConfigEntry> plugin { all.p->findPos(&st, "Plugin", pos) };
        if (st.failed() || !plugin.p)
            break;
        const QString name = QString::fromLocal8Bit(plugin.p->getValue() ? plugin.p->getValue() : "");
        Released<IConfig> body { plugin.p->getSubConfig(&st) };
        const QString where = QStringLiteral("Das Plugin %1 in %2").arg(name, QuotedPath(pluginsConf));
        QString module = value(body.p, "Module");
        if (module.isEmpty())
            module = plugins + QLatin1Char('/') + name;
        const QString section = value(body.p, "Config");
        if (!section.isEmpty()) {
            Released<IConfigEntry> found { all.p->findValue(&st, "Config", section.toLocal8Bit().constData()) };
            Released<IConfig> sub { found.p ? found.p->getSubConfig(&st) : nullptr };
            if (sub.p) {
                Source s { QStringLiteral("%1 (Config = %2)").arg(where, section), {} };
                if (!PathEntries(sub.p, plugins, &s.paths))
                    out << QStringLiteral("%1 kann nicht gelesen werden; ob Firebird Module laden würde, ist nicht "
                                          "festzustellen")
                               .arg(s.where);
                sources.push_back(std::move(s));
                continue;
            }
        }
        const QString file = value(body.p, "ConfigFile");
        if (!file.isEmpty())
            fromFile(file, QStringLiteral("%1 (ConfigFile = %2)").arg(where, QuotedPath(file)));
        else
            fromFile(ConfigBesideModule(module),
                QStringLiteral("%1 (%2)").arg(where, QuotedPath(ConfigBesideModule(module))));
    }
    if (st.failed())
        out << QStringLiteral("Die Datei %1 kann nicht gelesen werden; ob Firebird Module laden würde, ist nicht "
                              "festzustellen")
                   .arg(QuotedPath(pluginsConf));
    // A plugin without entry: the module of its name in the plugins folder
    // with the configuration file named after it.
    for (const QString& conf : QDir(plugins).entryList({ QStringLiteral("*.conf") }, QDir::Files))
        fromFile(plugins + QLatin1Char('/') + conf, QuotedPath(plugins + QLatin1Char('/') + conf));

    QSet<QString> said;
    for (const Source& s : sources)
        for (const QString& named : s.paths) {
            const QString folder = QDir::isAbsolutePath(named) ? QDir::cleanPath(named) : named;
            const QString line = JudgeUdrFolder(folder, s.where);
            if (!line.isEmpty() && !said.contains(folder)) {
                said.insert(folder);
                out << line;
            }
        }
    // The engine's own default folder, whatever the configuration says.
    const QString fallback = JudgeUdrFolder(plugins + QStringLiteral("/udr"), QStringLiteral("Vorgabe von Firebird"));
    if (!fallback.isEmpty() && !said.contains(plugins + QStringLiteral("/udr")))
        out << fallback;
    return out;
}

} // namespace t6::fb
