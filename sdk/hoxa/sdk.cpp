/*
 * Keeps the process-wide set of build engines and emulators, built from a configuration file and
 * handed out as raw pointers. load() builds the new set completely before it touches the current
 * one. Components taken out of the set go through retire(), which leaves their deletion to the
 * event loop, while deleteAllComponents() deletes at once whatever remains when the application
 * object goes. All of this shares one static SdkData that has no lock, so calls must come from one
 * thread.
 */
#include "sdk.h"

#include "buildengine.h"
#include "configuration.h"
#include "emulator.h"
#include "virtualmachine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <utility>

namespace Hoxa {

namespace {

struct SdkData
{
    QString configurationFile;
    QList<BuildEngine *> buildEngines;
    QList<Emulator *> emulators;
    // Components taken out but not deleted yet (deleteLater), so that none is left at exit.
    QList<QPointer<QObject>> retired;
    // True while deleteAllComponents() is registered, so that repeated loads add it once. Qt drops
    // a post routine after running it, hence the reset there: a load under a later application
    // object registers again.
    bool cleanupRegistered = false;
};

SdkData &sdkData()
{
    static SdkData data;
    return data;
}

void retire(QObject *object)
{
    SdkData &data = sdkData();
    // A QPointer turns null once its object is deleted; dropping those here keeps the list from
    // growing with every reload.
    data.retired.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
    data.retired.append(object);
    object->deleteLater();
}

} // namespace

// Runs when the application object goes: the machines' start commands and sockets must not
// outlive it, and nothing waits for deleteLater() any more.
void Sdk::deleteAllComponents()
{
    SdkData &data = sdkData();
    data.cleanupRegistered = false;
    // The lists are emptied before anything is deleted, so code reached from a destructor finds no
    // half-deleted component in them.
    const QList<BuildEngine *> engines = std::exchange(data.buildEngines, {});
    const QList<Emulator *> emulators = std::exchange(data.emulators, {});
    const QList<QPointer<QObject>> retired = std::exchange(data.retired, {});
    // Every start program still running is asked to end at once, so that their shutdowns
    // overlap and the whole quit waits one grace period, not one per machine.
    const auto machineOf = [](QObject *component) -> VirtualMachine * {
        if (auto engine = qobject_cast<BuildEngine *>(component))
            return engine->virtualMachine();
        if (auto emulator = qobject_cast<Emulator *>(component))
            return emulator->virtualMachine();
        return nullptr;
    };
    for (BuildEngine *engine : engines)
        engine->virtualMachine()->askStartCommandToEnd();
    for (Emulator *emulator : emulators)
        emulator->virtualMachine()->askStartCommandToEnd();
    for (const QPointer<QObject> &object : retired) {
        if (VirtualMachine *machine = object ? machineOf(object.data()) : nullptr)
            machine->askStartCommandToEnd();
    }
    qDeleteAll(engines);
    qDeleteAll(emulators);
    // Deleting ahead of a pending deleteLater() is allowed: the QObject destructor removes events
    // still posted to the object. A null pointer is a no-op.
    for (const QPointer<QObject> &object : retired)
        delete object.data();
    data.configurationFile.clear();
}

bool Sdk::load(const QString &configurationFile, QString *errorString)
{
    Internal::Configuration configuration;
    QString error;
    if (!Internal::readConfiguration(configurationFile, &configuration, &error)) {
        if (errorString)
            *errorString = error;
        return false;
    }

    QList<BuildEngine *> engines;
    for (const Internal::BuildEngineConfiguration &c : std::as_const(configuration.buildEngines)) {
        const VirtualMachine::StartCommand start{c.machine.start.program,
                                                 c.machine.start.arguments,
                                                 c.machine.start.timeoutMs};
        auto machine = new VirtualMachine(c.name, c.machine.parameters, start, nullptr);
        engines.append(new BuildEngine(c.name, machine, c.targets, nullptr));
    }
    QList<Emulator *> emulators;
    for (const Internal::EmulatorConfiguration &c : std::as_const(configuration.emulators)) {
        const VirtualMachine::StartCommand start{c.machine.start.program,
                                                 c.machine.start.arguments,
                                                 c.machine.start.timeoutMs};
        auto machine = new VirtualMachine(c.name, c.machine.parameters, start, nullptr);
        emulators.append(new Emulator(c.name, machine, nullptr));
    }

    // The old set goes only now that the new one is complete. clear() also blanks the file name,
    // so it must come before the assignments below.
    clear();
    SdkData &data = sdkData();
    // Stored as an absolute path, so a later change of working directory does not alter which file
    // it means.
    data.configurationFile = QFileInfo(configurationFile).absoluteFilePath();
    data.buildEngines = engines;
    data.emulators = emulators;
    if (!data.cleanupRegistered) {
        qAddPostRoutine(&Sdk::deleteAllComponents);
        data.cleanupRegistered = true;
    }
    if (errorString)
        errorString->clear();
    return true;
}

void Sdk::clear()
{
    SdkData &data = sdkData();
    const QList<BuildEngine *> engines = std::exchange(data.buildEngines, {});
    const QList<Emulator *> emulators = std::exchange(data.emulators, {});
    for (BuildEngine *engine : engines)
        retire(engine);
    for (Emulator *emulator : emulators)
        retire(emulator);
    data.configurationFile.clear();
}

QString Sdk::configurationFile()
{
    return sdkData().configurationFile;
}

QString Sdk::findConfigurationFile(const std::optional<QString> &optionFile, bool *named)
{
    if (named)
        *named = true;
    // Only the presence of the option counts: one given as an empty string still wins. An empty
    // variable, by contrast, counts as unset.
    if (optionFile)
        return *optionFile;
    if (!qEnvironmentVariableIsEmpty(ConfigurationVariable))
        return qEnvironmentVariable(ConfigurationVariable);
    if (named)
        *named = false;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QString::fromLatin1(DefaultConfigurationFile));
}

QList<BuildEngine *> Sdk::buildEngines()
{
    // The list is a snapshot: its pointers dangle once a removed or replaced component is deleted,
    // so hold them in a QPointer across event loop turns.
    return sdkData().buildEngines;
}

QList<Emulator *> Sdk::emulators()
{
    return sdkData().emulators;
}

bool Sdk::removeBuildEngine(BuildEngine *engine)
{
    // removeOne() is also the membership test. It compares addresses without dereferencing them,
    // so a null, unknown or already removed engine gives false and is not retired twice.
    if (!engine || !sdkData().buildEngines.removeOne(engine))
        return false;
    retire(engine);
    return true;
}

bool Sdk::removeEmulator(Emulator *emulator)
{
    if (!emulator || !sdkData().emulators.removeOne(emulator))
        return false;
    retire(emulator);
    return true;
}

} // namespace Hoxa
