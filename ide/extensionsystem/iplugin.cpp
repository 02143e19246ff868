/*
 * Gives each plugin hook a default, so a plugin overrides only those it needs.
 */
#include "iplugin.h"

namespace ExtensionSystem {

IPlugin::IPlugin() = default;

IPlugin::~IPlugin() = default;

// An override of this form replaces the forwarding: the initialize() without arguments then runs
// only if the override calls it. That one returns nothing, so the default cannot report failure.
bool IPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    initialize();
    return true;
}

void IPlugin::extensionsInitialized() {}

bool IPlugin::delayedInitialize()
{
    return false;
}

IPlugin::ShutdownFlag IPlugin::aboutToShutdown()
{
    return SynchronousShutdown;
}

QObject *IPlugin::remoteCommand(const QStringList &options, const QString &workingDirectory,
                                const QStringList &arguments)
{
    Q_UNUSED(options)
    Q_UNUSED(workingDirectory)
    Q_UNUSED(arguments)
    return nullptr;
}

void IPlugin::initialize() {}

} // namespace ExtensionSystem
