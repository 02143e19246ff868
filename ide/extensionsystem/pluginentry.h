#pragma once

#include "extensionsystem_global.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QPluginLoader;
QT_END_NAMESPACE

namespace ExtensionSystem {

class IPlugin;
class PluginManager;

struct EXTENSIONSYSTEM_EXPORT PluginDependency
{
    // Required: the plugin is refused without it. Optional: used for the order when present.
    // Test: only for the plugin's own tests, ignored here.
    enum Type { Required, Optional, Test };

    QString id;
    QString version;
    Type type = Required;
};

// What the plugin manager knows about one plugin: its metadata, where it comes from, how far
// it got, and why it was refused if it was.
class EXTENSIONSYSTEM_EXPORT PluginEntry
{
    Q_DECLARE_TR_FUNCTIONS(ExtensionSystem::PluginEntry)

public:
    enum State { Invalid, Read, Resolved, Loaded, Initialized, Running, Stopped, Deleted };

    ~PluginEntry();

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString version() const { return m_version; }
    QString compatVersion() const { return m_compatVersion; }
    QString vendor() const { return m_vendor; }
    QString description() const { return m_description; }
    QList<PluginDependency> dependencies() const { return m_dependencies; }
    QJsonObject metaData() const { return m_metaData; }
    // The library's path; empty for a plugin the host provides itself.
    QString filePath() const { return m_filePath; }
    bool isBuiltin() const { return m_builtin; }

    State state() const { return m_state; }
    bool hasError() const { return !m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }
    IPlugin *plugin() const { return m_plugin; }

    // Whether this plugin meets a dependency on (id, version):
    // CompatVersion <= version <= Version.
    bool provides(const QString &id, const QString &version) const;

    static bool isValidVersion(const QString &version);
    // <0, 0, >0; trailing zero components do not count ("16.0" equals "16.0.0").
    static int versionCompare(const QString &a, const QString &b);

private:
    friend class PluginManager;

    PluginEntry();

    void readLibrary(const QString &filePath);
    bool readMetaData(const QJsonObject &metaData);
    void setError(const QString &reason);

    QString m_id;
    QString m_name;
    QString m_version;
    QString m_compatVersion;
    QString m_vendor;
    QString m_description;
    QList<PluginDependency> m_dependencies;
    QJsonObject m_metaData;
    QString m_filePath;
    bool m_builtin = false;
    State m_state = Invalid;
    QString m_errorString;
    IPlugin *m_plugin = nullptr;
    std::unique_ptr<QPluginLoader> m_loader;
};

} // namespace ExtensionSystem
