#pragma once

#include <sshconnection.h>

#include <QRegularExpression>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// The machine's parameters with the agent's login user and the key file that names it.
QSsh::SshConnectionParameters agentSshParameters(QSsh::SshConnectionParameters parameters,
                                                 const QString &userName,
                                                 const QRegularExpression &keyPathPattern);

// What each agent logs in with: an emulator agent as root, a build engine agent as the user
// it is given (root for the engine, yodsdk for its targets).
QSsh::SshConnectionParameters emulatorSshParameters(
    const QSsh::SshConnectionParameters &machineParameters);
QSsh::SshConnectionParameters buildEngineSshParameters(
    const QSsh::SshConnectionParameters &machineParameters, const QString &userName);

} // namespace Internal
} // namespace VessanZULManagerPlugin
