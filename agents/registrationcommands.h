#pragma once

#include <buildtargetdata.h>

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// The three command lines of one build engine or build target registration.
struct RegistrationCommands
{
    RegistrationCommands();
    explicit RegistrationCommands(Hoxa::BuildTargetData target);

    QString registerCommand;
    QString updateReposCommand;
    QString refreshCommand;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
