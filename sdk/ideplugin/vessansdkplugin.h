#pragma once

#include <extensionsystem/iplugin.h>

namespace VessanSdk {
namespace Internal {

// The SDK's own part of the IDE: loads the SDK configuration at start, so that the SDK's
// plugins find its components, and owns the "Vessan SDK" submenu of Tools.
class VessanSdkPlugin final : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "vessansdk.json")

public:
    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;
    ShutdownFlag aboutToShutdown() override;

private:
    void loadTranslations();
    void loadSdk(const QStringList &arguments);
    void publishConfiguration(const QString &file, const QString &error);
    void createMenu();

    QObject *m_configuration = nullptr;
    QString m_loadError;
};

} // namespace Internal
} // namespace VessanSdk
