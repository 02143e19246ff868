#pragma once

#include "hoxa_global.h"

#include <QList>
#include <QString>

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
    static QList<BuildEngine *> buildEngines();
    static QList<Emulator *> emulators();

    // Takes one component out of the SDK, as the SDK's own tools may do at any time.
    static bool removeBuildEngine(BuildEngine *engine);
    static bool removeEmulator(Emulator *emulator);

private:
    // When the application object goes: every component, its machine and start program.
    static void deleteAllComponents();
};

} // namespace Hoxa
