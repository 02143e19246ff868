#include <QObject>

// The right interface id, but the plugin object is no ExtensionSystem::IPlugin.
class NotIPluginPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "notiplugin.json")
};

#include "notipluginplugin.moc"
