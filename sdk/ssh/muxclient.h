#pragma once

#include "qtcssh_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace QSsh {
namespace Internal {

// Whether commands ask the master for a session over its control socket (the default) or
// each start an ssh client, as the runner did before; for measuring the two side by side.
QTCSSH_EXPORT void setSessionsOverControlSocket(bool on);
QTCSSH_EXPORT bool sessionsOverControlSocket();
// Lets a listener of this very process stand in for a master on its control socket, for
// tests that need a master misbehaving on demand. Nobody else passes the peer check.
QTCSSH_EXPORT void setControlSocketStandInAllowed(bool allowed);

// Our user and the master's process (SO_PEERCRED); *reason says who it is otherwise.
bool isOurMaster(int socket, qint64 masterPid, QString *reason);

// One command in a new session of a running master, in OpenSSH's multiplexing protocol
// (version 4). Its input, output and error are our descriptors passed to the master: no
// client process is started, and OpenSSH keeps doing the cryptography and the checks. No call
// blocks.
class QTCSSH_EXPORT MuxClient : public QObject
{
    Q_OBJECT

public:
    explicit MuxClient(QObject *parent = nullptr);
    ~MuxClient() override;

    // Every outcome is signalled from the event loop. Nothing is sent before the listener
    // proved to be the process masterPid.
    void start(const QString &socketPath, const QByteArray &command, qint64 masterPid,
               int openLimitMs);
    // Input is held until the session is open, so that it can still go to a client instead.
    void write(const QByteArray &data);
    void closeWriteChannel();
    // No signal follows.
    void close();

    // The master may be running the command.
    bool sessionRequested() const;
    // What a master that has ended leaves: nothing listens on the socket.
    bool socketDidNotAnswer() const;
    // For a client that takes over after unavailable().
    QByteArray takeUnsentInput();
    bool isWriteChannelClosing() const;
    // After finished(): the master broke the protocol once the session was open, so its
    // status is void.
    QString protocolError() const;

signals:
    void standardOutputRead(const QByteArray &data);
    void standardErrorRead(const QByteArray &data);
    // The command did not run. masterUnusable: it does not speak the protocol, so later
    // commands need not ask it again.
    void unavailable(const QString &reason, bool masterUnusable);
    // A client would meet the same: not our master, silent, or a reply against the protocol
    // (the command may have started: no client may run it again).
    void failed(const QString &reason);
    // Both outputs have ended. No status when the master ended or lost its connection.
    void finished(bool hasExitStatus, int exitStatus);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Internal
} // namespace QSsh
