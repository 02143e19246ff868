/*
 * Declares the plugin object that the IDE loads: it sets up the translations and the menu command,
 * and passes a trigger on to its run object if the SDK is configured.
 */
#pragma once

#include <extensionsystem/iplugin.h>

namespace VessanZULManagerPlugin {
namespace Internal {

class RunInIde;

class VessanZULManagerPluginPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "vessanzulmanager.json")

public:
    VessanZULManagerPluginPlugin();
    ~VessanZULManagerPluginPlugin() override;

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;
    ShutdownFlag aboutToShutdown() override;

private:
    void loadTranslations();
    void createMenuEntry();
    void onActionTriggered();
    bool sdkIsConfigured(); // if not, says why in a message box

    // Null until initialize() creates it; owned through its QObject parent.
    RunInIde *m_runInIde = nullptr;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
