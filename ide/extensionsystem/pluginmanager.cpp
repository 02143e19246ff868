/*
 * Finds plugin libraries in a folder, decides which can run, and takes them through start and
 * shutdown. loadPlugins() fills m_entries, lets resolveDependencies() build m_queue from the
 * usable ones with dependencies first, then walks that queue in separate passes to load,
 * initialize and, in reverse, call extensionsInitialized(). Each pass tests the entry's state or
 * error, so a plugin that fails midway stays queued but is skipped. m_delayedTimer later runs
 * delayedInitialize() for one plugin per shot. m_entries owns the entries, and both queues only
 * point into it. Built-in plugins must be added before loadPlugins() to count as dependencies.
 */
#include "pluginmanager.h"

#include "iplugin.h"
#include "pluginentry.h"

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
    // Plugins are deleted here while their entries still exist; after an explicit shutdown() this
    // returns at once.
    shutdown();
    // A manager that has been replaced must not clear the pointer to its successor.
    if (s_instance == this)
        s_instance = nullptr;
}

PluginManager *PluginManager::instance()
{
    return s_instance;
}

Utils::QtcSettings *PluginManager::settings()
{
    // The fallback is created on the first call that finds no host settings; setSettings(nullptr)
    // brings it back into use.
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

PluginEntry *PluginManager::addBuiltinPlugin(const QString &id, const QString &name,
                                            const QString &version,
                                            const QString &compatVersion, const QString &vendor)
{
    auto entry = std::unique_ptr<PluginEntry>(new PluginEntry);
    entry->m_builtin = true;
    entry->m_id = id;
    entry->m_name = name;
    entry->m_version = version;
    entry->m_compatVersion = compatVersion;
    entry->m_vendor = vendor;
    // Running from the start and without a plugin object, so the load, initialize and shutdown
    // passes all skip it.
    entry->m_state = PluginEntry::Running;
    PluginEntry *result = entry.get();
    // Built-in plugins come before every library, also in the listing.
    const auto firstLibrary = std::find_if(m_entries.begin(), m_entries.end(),
                                           [](const auto &s) { return !s->isBuiltin(); });
    // Inserting before the first library keeps built-ins in the order they were added: with [core,
    // libA], a new one gives [core, new, libA].
    m_entries.insert(firstLibrary, std::move(entry));
    return result;
}

QList<PluginEntry *> PluginManager::plugins() const
{
    QList<PluginEntry *> result;
    for (const auto &entry : m_entries)
        result.append(entry.get());
    return result;
}

PluginEntry *PluginManager::plugin(const QString &id) const
{
    for (const auto &entry : m_entries) {
        if (entry->id() == id && !entry->hasError())
            return entry.get();
    }
    return nullptr;
}

bool PluginManager::hasErrors() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const auto &entry) { return entry->hasError(); });
}

void PluginManager::loadPlugins(const QString &pluginDirectory, const QStringList &arguments)
{
    if (m_loaded) {
        qWarning("ExtensionSystem: plugins are loaded once; ignoring %s",
                 qPrintable(pluginDirectory));
        return;
    }
    // Set before any work, so a repeated call is refused even if it comes from a plugin's
    // initialize().
    m_loaded = true;

    readPlugins(pluginDirectory);
    resolveDependencies();
    for (PluginEntry *entry : std::as_const(m_queue))
        loadLibrary(entry);
    for (PluginEntry *entry : std::as_const(m_queue))
        initializePlugin(entry, arguments);
    // Dependents come first here: if B needs A, the queue is A, B and B is called before A.
    // m_delayedQueue takes the same reversed order.
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it) {
        PluginEntry *entry = *it;
        if (entry->m_state != PluginEntry::Initialized)
            continue;
        entry->m_plugin->extensionsInitialized();
        entry->m_state = PluginEntry::Running;
        m_delayedQueue.append(entry);
    }
    if (!m_delayedQueue.isEmpty())
        m_delayedTimer.start(0);
}

void PluginManager::readPlugins(const QString &pluginDirectory)
{
    const QDir dir(pluginDirectory);
    // Sorting by name settles which of two libraries with one id wins: the earlier file name keeps
    // it.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        auto entry = std::unique_ptr<PluginEntry>(new PluginEntry);
        entry->readLibrary(file.absoluteFilePath());
        if (!entry->hasError()) {
            // The lookup runs before the entry joins m_entries, so it cannot find itself.
            if (PluginEntry *other = plugin(entry->id())) {
                entry->setError(PluginEntry::tr("a plugin with the id \"%1\" is already loaded "
                                              "from %2")
                                   .arg(entry->id(),
                                        other->isBuiltin() ? PluginEntry::tr("the IDE itself")
                                                           : other->filePath()));
            }
        }
        // Refused entries are kept as well, so that plugins() can show their reason.
        m_entries.push_back(std::move(entry));
    }
}

// Skipping entries with an error means that refusing a plugin also withdraws it from its
// dependents at their next check.
PluginEntry *PluginManager::usableProvider(const QString &id) const
{
    for (const auto &entry : m_entries) {
        if (entry->id() == id && !entry->hasError())
            return entry.get();
    }
    return nullptr;
}

// Marks the plugin refused when a required dependency is missing, refused or too old/new.
bool PluginManager::checkDependencies(PluginEntry *entry)
{
    for (const PluginDependency &dependency : entry->m_dependencies) {
        if (dependency.type != PluginDependency::Required)
            continue;
        PluginEntry *provider = usableProvider(dependency.id);
        if (!provider) {
            // Tells a plugin that is present but refused from one that is absent, only to word the
            // reason.
            const bool refused = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto &s) {
                return s->id() == dependency.id;
            });
            if (refused) {
                entry->setError(PluginEntry::tr("it requires the plugin \"%1\", which was not "
                                              "loaded")
                                   .arg(dependency.id));
            } else {
                entry->setError(PluginEntry::tr("it requires the plugin \"%1\" %2, which is not "
                                              "installed")
                                   .arg(dependency.id, dependency.version));
            }
            return false;
        }
        if (!provider->provides(dependency.id, dependency.version)) {
            entry->setError(PluginEntry::tr("it requires the plugin \"%1\" %2, but version %3 "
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
bool PluginManager::orderPlugins(PluginEntry *entry, QList<PluginEntry *> &stack,
                                 QList<PluginEntry *> &queue, QSet<PluginEntry *> &done)
{
    if (done.contains(entry))
        return true;
    // The stack is the path from the starting plugin down to here, so meeting an entry on it again
    // closes a cycle. With A, B, C on the stack and C depending on B, onStack is 1 and the text
    // reads "B -> C -> B"; A merely leads there and is not refused. Optional dependencies count
    // towards cycles too.
    const qsizetype onStack = stack.indexOf(entry);
    if (onStack >= 0) {
        QStringList ids;
        for (qsizetype i = onStack; i < stack.size(); ++i)
            ids.append(stack.at(i)->id());
        ids.append(entry->id());
        const QString cycle = ids.join(" -> ");
        for (qsizetype i = onStack; i < stack.size(); ++i)
            stack.at(i)->setError(PluginEntry::tr("its dependencies form a cycle: %1").arg(cycle));
        return false;
    }
    stack.append(entry);
    bool ok = true;
    for (const PluginDependency &dependency : std::as_const(entry->m_dependencies)) {
        if (dependency.type == PluginDependency::Test)
            continue;
        PluginEntry *provider = usableProvider(dependency.id);
        if (!provider || !provider->provides(dependency.id, dependency.version))
            continue; // an optional one that is not there; required ones were checked
        // The remaining dependencies are still visited after a failure, which lets one pass find
        // further cycles.
        if (!orderPlugins(provider, stack, queue, done))
            ok = false;
    }
    // Removed on failure too, or a later visit would mistake this entry for an ancestor.
    stack.removeLast();
    if (ok) {
        done.insert(entry);
        queue.append(entry);
    }
    return ok;
}

void PluginManager::resolveDependencies()
{
    // A refusal can make a dependent unusable, so repeat until nothing changes.
    forever {
        bool changed = false;
        for (const auto &entry : m_entries) {
            // Entry order does not follow dependencies, hence the repeats. If C is listed before
            // B, C needs B and B needs a missing A, the first round refuses only B and the second
            // refuses C. Each repeat follows a new refusal, so the loop ends.
            if (!entry->hasError() && !entry->isBuiltin() && !checkDependencies(entry.get()))
                changed = true;
        }
        if (changed)
            continue;

        QList<PluginEntry *> queue;
        QSet<PluginEntry *> done;
        bool acyclic = true;
        for (const auto &entry : m_entries) {
            // Each start gets its own path, while queue and done are shared, so a common
            // dependency is queued once. After a cycle the whole queue is dropped and rebuilt,
            // because dependents of its members must be checked again.
            QList<PluginEntry *> stack;
            if (!entry->hasError() && !orderPlugins(entry.get(), stack, queue, done))
                acyclic = false;
        }
        if (!acyclic)
            continue;

        m_queue = queue;
        for (PluginEntry *entry : std::as_const(m_queue)) {
            if (!entry->isBuiltin())
                entry->m_state = PluginEntry::Resolved;
        }
        return;
    }
}

void PluginManager::loadLibrary(PluginEntry *entry)
{
    if (entry->isBuiltin() || entry->hasError())
        return;
    if (!entry->m_loader->load()) {
        entry->setError(PluginEntry::tr("it cannot be loaded: %1")
                           .arg(entry->m_loader->errorString()));
        return;
    }
    QObject *object = entry->m_loader->instance();
    auto plugin = qobject_cast<IPlugin *>(object);
    // instance() can return null; the cast then gives null as well, and deleting null does
    // nothing, so one branch serves both cases.
    if (!plugin) {
        entry->setError(PluginEntry::tr("its plugin object is not an ExtensionSystem::IPlugin"));
        delete object;
        return;
    }
    entry->m_plugin = plugin;
    entry->m_state = PluginEntry::Loaded;
}

void PluginManager::initializePlugin(PluginEntry *entry, const QStringList &arguments)
{
    if (entry->m_state != PluginEntry::Loaded)
        return;
    // A dependency may have failed to load or initialize after it was resolved.
    if (!checkDependencies(entry)) {
        // checkDependencies() has already recorded the reason. The plugin goes without
        // initialize() having been called.
        deletePlugin(entry);
        return;
    }
    QString errorString;
    if (!entry->m_plugin->initialize(arguments, &errorString)) {
        if (errorString.isEmpty())
            errorString = PluginEntry::tr("no reason given");
        entry->setError(PluginEntry::tr("its initialization failed: %1").arg(errorString));
        // The error set above remains, so dependents, which come later in the queue, fail their
        // own check.
        deletePlugin(entry);
        return;
    }
    entry->m_state = PluginEntry::Initialized;
}

// The library stays loaded (QPluginLoader loads plugins so that they cannot be unloaded
// anyway): what it registered with Qt or with libraries it pulled in, such as QtcSsh's post
// routine, may still point into its code until the application object is gone.
void PluginManager::deletePlugin(PluginEntry *entry)
{
    if (!entry->m_plugin)
        return;
    delete entry->m_plugin;
    // Makes a second call do nothing and keeps PluginEntry::plugin() from returning a dangling
    // pointer.
    entry->m_plugin = nullptr;
    entry->m_state = PluginEntry::Deleted;
}

void PluginManager::nextDelayedInitialize()
{
    if (m_delayedQueue.isEmpty())
        return;
    PluginEntry *entry = m_delayedQueue.takeFirst();
    bool pause = false;
    if (entry->m_state == PluginEntry::Running && entry->m_plugin)
        pause = entry->m_plugin->delayedInitialize();
    // The queue is looked at after the call, since a plugin that triggers shutdown() empties it.
    // Even a delay of 0 returns to the event loop between two plugins.
    if (!m_delayedQueue.isEmpty())
        m_delayedTimer.start(pause ? DelayedInitializePauseMs : 0);
}

void PluginManager::shutdown()
{
    if (m_shutDown)
        return;
    // Set first because the event loop below can deliver another shutdown request, which must
    // return at once.
    m_shutDown = true;
    // Otherwise the waiting loop below could still run delayedInitialize() on plugins already told
    // to stop.
    m_delayedTimer.stop();
    m_delayedQueue.clear();

    QList<IPlugin *> pending;
    QEventLoop loop;
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it) {
        PluginEntry *entry = *it;
        IPlugin *plugin = entry->m_plugin;
        if (!plugin)
            continue;
        if (plugin->aboutToShutdown() == IPlugin::AsynchronousShutdown) {
            pending.append(plugin);
            // With loop as the context the connection ends when loop is destroyed, and pending,
            // declared earlier, outlives it, so the captured references stay valid. If the last
            // plugin reports before exec(), quit() has no effect, but pending is empty and the
            // wait is skipped.
            connect(plugin, &IPlugin::asynchronousShutdownFinished, &loop, [&, plugin] {
                pending.removeOne(plugin);
                if (pending.isEmpty())
                    loop.quit();
            });
        }
        entry->m_state = PluginEntry::Stopped;
    }
    if (!pending.isEmpty()) {
        // One limit shared by all pending plugins, not one for each.
        QTimer::singleShot(AsynchronousShutdownTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!pending.isEmpty())
            qWarning("ExtensionSystem: %d plugin(s) did not finish shutting down in time",
                     int(pending.size()));
    }
    // Deletion waits until every plugin has been asked, so a dependent can still use its
    // dependencies while stopping. Plugins that missed the timeout are deleted too.
    for (auto it = m_queue.crbegin(); it != m_queue.crend(); ++it)
        deletePlugin(*it);
}

} // namespace ExtensionSystem
