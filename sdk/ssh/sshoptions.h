#pragma once

#include "sshconnection.h"

#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QProcess;
QT_END_NAMESPACE

namespace QSsh {
namespace Internal {

// The ssh options every invocation gets: how to reach the machine and how to trust it.
// No configuration file is read (-F /dev/null): the parameters describe the machine fully.
QStringList commonSshOptions(const SshConnectionParameters &parameters,
                             const char *logLevel = "ERROR");
// A file option that ssh takes literally, whatever the path holds.
QString pathOption(const char *name, const QString &path);
// Where host keys go when the parameters name no known hosts file.
QString defaultKnownHostsFile();
QString sshProgram();
// Makes a child end with the application even when the application is killed.
void setParentDeathSignal(QProcess *process);

} // namespace Internal
} // namespace QSsh
