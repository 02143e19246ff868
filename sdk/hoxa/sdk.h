#pragma once

#include "hoxa_global.h"

#include <QList>
#include <QString>

#include <optional>

namespace Hoxa {

class BuildEngine;
class Emulator;

// The SDK's components, read from a JSON configuration (format in README.md).
class HOXA_EXPORT Sdk
{
public:
    // Replaces the current components with those of the file. On failure the current
    // components stay and *errorString names the file, the entry and the fault.
    static bool load(const QString &configurationFile, QString *errorString);
    // Drops every component. Objects handed out before go with deleteLater().
    static void clear();

    static QString configurationFile();

    // Where the SDK's front ends (the IDE, the command-line program) take the configuration
    // from: the file the user named by an option, else $VESSAN_SDK_CONFIG, else
    // VessanSDK/sdk.json in the user's configuration folder. *named tells whether the file was
    // named (by the option or the variable) rather than being the default place.
    static QString findConfigurationFile(const std::optional<QString> &optionFile,
                                         bool *named = nullptr);
    static constexpr char ConfigurationVariable[] = "VESSAN_SDK_CONFIG";
    static constexpr char DefaultConfigurationFile[] = "VessanSDK/sdk.json";
    static QList<BuildEngine *> buildEngines();
    static QList<Emulator *> emulators();

    static bool removeBuildEngine(BuildEngine *engine);
    static bool removeEmulator(Emulator *emulator);

private:
    // When the application object goes: every component, its machine and start program.
    static void deleteAllComponents();
};

} // namespace Hoxa
