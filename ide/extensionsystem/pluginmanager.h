#pragma once

#include "extensionsystem_global.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace Utils { class QtcSettings; }

namespace ExtensionSystem {

class PluginEntry;

// Finds the plugin libraries of a folder, refuses those it cannot run (wrong interface id,
// broken library, bad metadata, unmet or cyclic dependencies), and drives the others through
// their life: initialize in dependency order, extensionsInitialized, delayedInitialize,
// and at shutdown aboutToShutdown and deletion. Create one; it is the instance() while it lives.
class EXTENSIONSYSTEM_EXPORT PluginManager : public QObject
{
    Q_OBJECT

public:
    explicit PluginManager(QObject *parent = nullptr);
    ~PluginManager() override;

    static PluginManager *instance();

    // The IDE's settings. The host sets them before plugins load (not owned); without that,
    // the user's default vessan-ide settings are used.
    static Utils::QtcSettings *settings();
    static void setSettings(Utils::QtcSettings *settings);

    // A plugin the host itself provides and runs, e.g. "core"; others may depend on it.
    PluginEntry *addBuiltinPlugin(const QString &id, const QString &name, const QString &version,
                                 const QString &compatVersion, const QString &vendor = {});

    // Reads, checks, loads and initializes every plugin library of the folder. Refused plugins
    // keep their reason in PluginEntry::errorString(); the others are running afterwards.
    void loadPlugins(const QString &pluginDirectory, const QStringList &arguments = {});
    // Asks every running plugin to shut down (dependents first), then deletes them.
    void shutdown();

    // Built-in plugins first, then the libraries by file name.
    QList<PluginEntry *> plugins() const;
    // The order in which plugins were initialized (dependencies first).
    QList<PluginEntry *> loadQueue() const { return m_queue; }
    PluginEntry *plugin(const QString &id) const;
    bool hasErrors() const;

private:
    void readPlugins(const QString &pluginDirectory);
    void resolveDependencies();
    bool checkDependencies(PluginEntry *entry);
    bool orderPlugins(PluginEntry *entry, QList<PluginEntry *> &stack,
                      QList<PluginEntry *> &queue, QSet<PluginEntry *> &done);
    PluginEntry *usableProvider(const QString &id) const;
    void loadLibrary(PluginEntry *entry);
    void initializePlugin(PluginEntry *entry, const QStringList &arguments);
    void deletePlugin(PluginEntry *entry);
    void nextDelayedInitialize();

    std::vector<std::unique_ptr<PluginEntry>> m_entries;
    QList<PluginEntry *> m_queue;
    QList<PluginEntry *> m_delayedQueue;
    QTimer m_delayedTimer;
    bool m_loaded = false;
    bool m_shutDown = false;
};

} // namespace ExtensionSystem
