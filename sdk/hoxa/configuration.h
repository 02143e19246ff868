#pragma once

#include "buildtargetdata.h"
#include "hoxa_global.h"

#include <sshconnection.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace Hoxa {
namespace Internal {

struct StartConfiguration
{
    QString program; // empty: the machine has no start command
    QStringList arguments;
    int timeoutMs = 60000;
};

struct MachineConfiguration
{
    QSsh::SshConnectionParameters parameters;
    StartConfiguration start;
};

struct BuildEngineConfiguration
{
    QString name;
    MachineConfiguration machine;
    QList<BuildTargetData> targets;
};

struct EmulatorConfiguration
{
    QString name;
    MachineConfiguration machine;
};

struct Configuration
{
    QList<BuildEngineConfiguration> buildEngines;
    QList<EmulatorConfiguration> emulators;
};

// Reads and checks the whole file. On failure returns false and *errorString names the file,
// the entry and the fault; *configuration is then left untouched.
bool readConfiguration(const QString &fileName, Configuration *configuration,
                       QString *errorString);

// A character that makes text read as something it does not say: a bidirectional control
// (U+202E), a line or paragraph separator (U+2028), or an invisible one (U+FEFF, U+200B) by
// which two names look alike. Joiners (U+200C, U+200D) are not: scripts and emoji need them.
HOXA_EXPORT bool isDeceptiveCharacter(char32_t c);

// Why NAME may not name a component (too long, a control, a separator, an invisible format
// character); empty when it may. For names that come from elsewhere, such as a recap file.
HOXA_EXPORT QString componentNameFault(const QString &name);

} // namespace Internal
} // namespace Hoxa
