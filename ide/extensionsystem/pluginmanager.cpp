#include "pluginmanager.h"

#include "iplugin.h"
#include "pluginspec.h"

#include <utils/qtcsettings.h>

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QLibrary>
#include <QPluginLoader>

namespace ExtensionSystem {

static PluginManager *s_instance = nullptr;
static Utils::QtcSettings *s_settings = nullptr;

// A plugin answering AsynchronousShutdown gets this long to report that it is done.
const int AsynchronousShutdownTimeoutMs = 10000;
// After a delayedInitialize() that asked for it, the next plugin waits this long.
const int DelayedInitializePauseMs = 20;

PluginManager::PluginManager(QObject *parent)
    : QObject(parent)
{
    if (s_instance)
        qWarning("ExtensionSystem: a second PluginManager replaces the first");
    s_instance = this;
    m_delayedTimer.setSingleShot(true);
    connect(&m_delayedTimer, &QTimer::timeout, this, &PluginManager::nextDelayedInitialize);
}

PluginManager::~PluginManager()
{
    shutdown();
    if (s_instance == this)
        s_instance = nullptr;
}

PluginManager *PluginManager::instance()
{
    return s_instance;
}

Utils::QtcSettings *PluginManager::settings()
{
    if (!s_settings) {
        static Utils::QtcSettings fallback(QSettings::IniFormat, QSettings::UserScope,
                                           "VessanSDK", "vessan-ide");
        return &fallback;
    }
    return s_settings;
}

void PluginManager::setSettings(Utils::QtcSettings *settings)
{
    s_settings = settings;
}

PluginSpec *PluginManager::addBuiltinPlugin(const QString &id, const QString &name,
                                            const QString &version,
                                            const QString &compatVersion, const QString &vendor)
{
    auto spec = std::unique_ptr<PluginSpec>(new PluginSpec);
    spec->m_builtin = true;
    spec->m_id = id;
    spec->m_name = name;
    spec->m_version = version;
    spec->m_compatVersion = compatVersion;
    spec->m_vendor = vendor;
    spec->m_state = PluginSpec::Running;
    PluginSpec *result = spec.get();
    // Built-in plugins come before every library, also in the listing.
    const auto firstLibrary = std::find_if(m_specs.begin(), m_specs.end(),
                                           [](const auto &s) { return !s->isBuiltin(); });
    m_specs.insert(firstLibrary, std::move(spec));
    return result;
}

QList<PluginSpec *> PluginManager::plugins() const
{
    QList<PluginSpec *> result;
    for (const auto &spec : m_specs)
        result.append(spec.get());
    return result;
}

PluginSpec *PluginManager::plugin(const QString &id) const
{
    for (const auto &spec : m_specs) {
        if (spec->id() == id && !spec->hasError())
            return spec.get();
    }
    return nullptr;
}

bool PluginManager::hasErrors() const
{
    return std::any_of(m_specs.begin(), m_specs.end(),
                       [](const auto &spec) { return spec->hasError(); });
}

void PluginManager::loadPlugins(const QString &pluginDirectory, const QStringList &arguments)
{
    if (m_loaded) {
        qWarning("ExtensionSystem: plugins are loaded once; ignoring %s",
                 qPrintable(pluginDirectory));
        return;
    }
    m_loaded = true;

    readPlugins(pluginDirectory);
    resolveDependencies();
    for (PluginSpec *spec : std::as_const(m_queue))
        loadLibrary(spec);
    for (PluginSpec *spec : std::as_const(m_queue))
        initializePlugin(spec, arguments);
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it) {
        PluginSpec *spec = *it;
        if (spec->m_state != PluginSpec::Initialized)
            continue;
        spec->m_plugin->extensionsInitialized();
        spec->m_state = PluginSpec::Running;
        m_delayedQueue.append(spec);
    }
    if (!m_delayedQueue.isEmpty())
        m_delayedTimer.start(0);
}

void PluginManager::readPlugins(const QString &pluginDirectory)
{
    const QDir dir(pluginDirectory);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        auto spec = std::unique_ptr<PluginSpec>(new PluginSpec);
        spec->readLibrary(file.absoluteFilePath());
        if (!spec->hasError()) {
            if (PluginSpec *other = plugin(spec->id())) {
                spec->setError(PluginSpec::tr("a plugin with the id \"%1\" is already loaded "
                                              "from %2")
                                   .arg(spec->id(),
                                        other->isBuiltin() ? PluginSpec::tr("the IDE itself")
                                                           : other->filePath()));
            }
        }
        m_specs.push_back(std::move(spec));
    }
}

PluginSpec *PluginManager::usableProvider(const QString &id) const
{
    for (const auto &spec : m_specs) {
        if (spec->id() == id && !spec->hasError())
            return spec.get();
    }
    return nullptr;
}

// Marks the plugin refused when a required dependency is missing, refused or too old/new.
bool PluginManager::checkDependencies(PluginSpec *spec)
{
    for (const PluginDependency &dependency : spec->m_dependencies) {
        if (dependency.type != PluginDependency::Required)
            continue;
        PluginSpec *provider = usableProvider(dependency.id);
        if (!provider) {
            const bool refused = std::any_of(m_specs.begin(), m_specs.end(), [&](const auto &s) {
                return s->id() == dependency.id;
            });
            if (refused) {
                spec->setError(PluginSpec::tr("it requires the plugin \"%1\", which was not "
                                              "loaded")
                                   .arg(dependency.id));
            } else {
                spec->setError(PluginSpec::tr("it requires the plugin \"%1\" %2, which is not "
                                              "installed")
                                   .arg(dependency.id, dependency.version));
            }
            return false;
        }
        if (!provider->provides(dependency.id, dependency.version)) {
            spec->setError(PluginSpec::tr("it requires the plugin \"%1\" %2, but version %3 "
                                          "(compatible back to %4) is installed")
                               .arg(dependency.id, dependency.version, provider->version(),
                                    provider->compatVersion()));
            return false;
        }
    }
    return true;
}

// Depth first: a plugin enters the queue after everything it depends on. Returns false when
// a cycle was found (its members are then refused).
bool PluginManager::orderPlugins(PluginSpec *spec, QList<PluginSpec *> &stack,
                                 QList<PluginSpec *> &queue, QSet<PluginSpec *> &done)
{
    if (done.contains(spec))
        return true;
    const qsizetype onStack = stack.indexOf(spec);
    if (onStack >= 0) {
        QStringList ids;
        for (qsizetype i = onStack; i < stack.size(); ++i)
            ids.append(stack.at(i)->id());
        ids.append(spec->id());
        const QString cycle = ids.join(" -> ");
        for (qsizetype i = onStack; i < stack.size(); ++i)
            stack.at(i)->setError(PluginSpec::tr("its dependencies form a cycle: %1").arg(cycle));
        return false;
    }
    stack.append(spec);
    bool ok = true;
    for (const PluginDependency &dependency : std::as_const(spec->m_dependencies)) {
        if (dependency.type == PluginDependency::Test)
            continue;
        PluginSpec *provider = usableProvider(dependency.id);
        if (!provider || !provider->provides(dependency.id, dependency.version))
            continue; // an optional one that is not there; required ones were checked
        if (!orderPlugins(provider, stack, queue, done))
            ok = false;
    }
    stack.removeLast();
    if (ok) {
        done.insert(spec);
        queue.append(spec);
    }
    return ok;
}

void PluginManager::resolveDependencies()
{
    // A refusal can make a dependent unusable, so repeat until nothing changes.
    forever {
        bool changed = false;
        for (const auto &spec : m_specs) {
            if (!spec->hasError() && !spec->isBuiltin() && !checkDependencies(spec.get()))
                changed = true;
        }
        if (changed)
            continue;

        QList<PluginSpec *> queue;
        QSet<PluginSpec *> done;
        bool acyclic = true;
        for (const auto &spec : m_specs) {
            QList<PluginSpec *> stack;
            if (!spec->hasError() && !orderPlugins(spec.get(), stack, queue, done))
                acyclic = false;
        }
        if (!acyclic)
            continue;

        m_queue = queue;
        for (PluginSpec *spec : std::as_const(m_queue)) {
            if (!spec->isBuiltin())
                spec->m_state = PluginSpec::Resolved;
        }
        return;
    }
}

void PluginManager::loadLibrary(PluginSpec *spec)
{
    if (spec->isBuiltin() || spec->hasError())
        return;
    if (!spec->m_loader->load()) {
        spec->setError(PluginSpec::tr("it cannot be loaded: %1")
                           .arg(spec->m_loader->errorString()));
        return;
    }
    QObject *object = spec->m_loader->instance();
    auto plugin = qobject_cast<IPlugin *>(object);
    if (!plugin) {
        spec->setError(PluginSpec::tr("its plugin object is not an ExtensionSystem::IPlugin"));
        delete object;
        return;
    }
    spec->m_plugin = plugin;
    spec->m_state = PluginSpec::Loaded;
}

void PluginManager::initializePlugin(PluginSpec *spec, const QStringList &arguments)
{
    if (spec->m_state != PluginSpec::Loaded)
        return;
    // A dependency may have failed to load or initialize after it was resolved.
    if (!checkDependencies(spec)) {
        deletePlugin(spec);
        return;
    }
    QString errorString;
    if (!spec->m_plugin->initialize(arguments, &errorString)) {
        if (errorString.isEmpty())
            errorString = PluginSpec::tr("no reason given");
        spec->setError(PluginSpec::tr("its initialization failed: %1").arg(errorString));
        deletePlugin(spec);
        return;
    }
    spec->m_state = PluginSpec::Initialized;
}

// The library stays loaded (QPluginLoader loads plugins so that they cannot be unloaded
// anyway): what it registered with Qt or with libraries it pulled in, such as QtcSsh's post
// routine, may still point into its code until the application object is gone.
void PluginManager::deletePlugin(PluginSpec *spec)
{
    if (!spec->m_plugin)
        return;
    delete spec->m_plugin;
    spec->m_plugin = nullptr;
    spec->m_state = PluginSpec::Deleted;
}

void PluginManager::nextDelayedInitialize()
{
    if (m_delayedQueue.isEmpty())
        return;
    PluginSpec *spec = m_delayedQueue.takeFirst();
    bool pause = false;
    if (spec->m_state == PluginSpec::Running && spec->m_plugin)
        pause = spec->m_plugin->delayedInitialize();
    if (!m_delayedQueue.isEmpty())
        m_delayedTimer.start(pause ? DelayedInitializePauseMs : 0);
}

void PluginManager::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_delayedTimer.stop();
    m_delayedQueue.clear();

    QList<IPlugin *> pending;
    QEventLoop loop;
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it) {
        PluginSpec *spec = *it;
        IPlugin *plugin = spec->m_plugin;
        if (!plugin)
            continue;
        if (plugin->aboutToShutdown() == IPlugin::AsynchronousShutdown) {
            pending.append(plugin);
            connect(plugin, &IPlugin::asynchronousShutdownFinished, &loop, [&, plugin] {
                pending.removeOne(plugin);
                if (pending.isEmpty())
                    loop.quit();
            });
        }
        spec->m_state = PluginSpec::Stopped;
    }
    if (!pending.isEmpty()) {
        QTimer::singleShot(AsynchronousShutdownTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!pending.isEmpty())
            qWarning("ExtensionSystem: %d plugin(s) did not finish shutting down in time",
                     int(pending.size()));
    }
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it)
        deletePlugin(*it);
}

} // namespace ExtensionSystem
