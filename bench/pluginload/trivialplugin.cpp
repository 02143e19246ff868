#include <extensionsystem/iplugin.h>

// The baseline of bench_pluginload: a plugin that does nothing, loaded the same way.
class TrivialPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "trivial.json")
};

#include "trivialplugin.moc"
