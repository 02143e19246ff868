#pragma once

#include <QByteArray>
#include <QString>

namespace QSsh {
namespace Internal {

// What the remote shell runs for a command, the same over a session and through a client.
// The start marker tells the login's output from the command's, and a 255 after it may be
// the command's own exit code; the remote process group's id follows it.
QByteArray makeStartMarker();
QString remoteCommand(const QByteArray &startMarker, quint64 commandId, const QString &command);
// Ends the command's process group and every process that carries its id.
QString groupKillCommand(qint64 group, quint64 commandId);

} // namespace Internal
} // namespace QSsh
