#pragma once

#include <sshconnection.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace VessanZULManagerPlugin {
namespace Internal {

// After a confirmed stop, a command that does not end by itself is cancelled after this long.
constexpr int STOP_CANCEL_DELAY_MS = 10000;

// The lines of one decoded output stream as the log shows them: split at line feeds, blank
// parts dropped, carriage returns kept, each part handed over as text rather than markup.
QStringList commandOutputLines(const QString &output);

// The machine's parameters with the agent's login user and the key file that names it.
QSsh::SshConnectionParameters agentSshParameters(QSsh::SshConnectionParameters parameters,
                                                 const QString &userName,
                                                 const QRegularExpression &keyPathPattern);

} // namespace Internal
} // namespace VessanZULManagerPlugin
