#pragma once

#include "extensionsystem_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace ExtensionSystem {

// The base of every plugin object. The plugin manager calls, in this order:
// initialize() on each plugin after its dependencies, extensionsInitialized() in reverse order
// once all are initialized, delayedInitialize() later from the event loop, and at exit
// aboutToShutdown() (dependents first) before it deletes the plugin objects.
class EXTENSIONSYSTEM_EXPORT IPlugin : public QObject
{
    Q_OBJECT

public:
    enum ShutdownFlag { SynchronousShutdown, AsynchronousShutdown };

    IPlugin();
    ~IPlugin() override;

    // Returns false with *errorString set when the plugin cannot work; the default calls
    // the protected initialize() and succeeds.
    virtual bool initialize(const QStringList &arguments, QString *errorString);
    virtual void extensionsInitialized();
    // Returning true asks the manager to wait a little before the next plugin's turn.
    virtual bool delayedInitialize();
    // A plugin answering AsynchronousShutdown emits asynchronousShutdownFinished() when done.
    virtual ShutdownFlag aboutToShutdown();
    // Arguments handed over from another instance of the IDE; no answer object by default.
    virtual QObject *remoteCommand(const QStringList &options, const QString &workingDirectory,
                                   const QStringList &arguments);

signals:
    void asynchronousShutdownFinished();

protected:
    virtual void initialize();
};

} // namespace ExtensionSystem
