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

// Whether the listener on a connected control socket is the master we started: our user,
// and the master's process (SO_PEERCRED). *reason says who it is otherwise.
bool isOurMaster(int socket, qint64 masterPid, QString *reason);

// One command in a new session of a running ssh master, asked for over the master's control
// socket in OpenSSH's multiplexing protocol (version 4). The command's standard input, output
// and error are descriptors of ours passed to the master, so no ssh client process is started
// and OpenSSH keeps doing the cryptography and the checks. Everything is read and written
// from the event loop; no call blocks.
class QTCSSH_EXPORT MuxClient : public QObject
{
    Q_OBJECT

public:
    explicit MuxClient(QObject *parent = nullptr);
    ~MuxClient() override;

    // Connects and asks for the session; every outcome is signalled from the event loop.
    // Nothing is sent before the listener proved to be the process masterPid; the session
    // must be open within openLimitMs.
    void start(const QString &socketPath, const QByteArray &command, qint64 masterPid,
               int openLimitMs);
    // Input is held until the session is open, so that it can still go to a client instead.
    void write(const QByteArray &data);
    // The command reads end-of-file once what was written has gone.
    void closeWriteChannel();
    // Ends our side of everything; no signal follows.
    void close();

    // The session was asked for: the master may be running the command.
    bool sessionRequested() const;
    // Nothing listens on the socket (it is gone, or refuses connections): what a master
    // that has ended leaves.
    bool socketDidNotAnswer() const;
    // What was written but not sent, and whether the input was to be closed: for a client
    // that takes over after unavailable().
    QByteArray takeUnsentInput();
    bool isWriteChannelClosing() const;
    // After finished(): the master broke the protocol once the session was open (an exit
    // message for another session, a second one, an unknown message); its status is void.
    QString protocolError() const;

signals:
    void standardOutputRead(const QByteArray &data);
    void standardErrorRead(const QByteArray &data);
    // Before the session opened: the command did not run. `masterUnusable` when the master
    // does not speak the protocol (another version, no hello, a malformed message), so
    // that later commands need not ask it again.
    void unavailable(const QString &reason, bool masterUnusable);
    // The master cannot be used, and a client would meet the same: the listener is not our
    // master (nothing was sent to it), it did not open the session in time, or it answered
    // the request against the protocol (the command may have started: no client may run it
    // again).
    void failed(const QString &reason);
    // The session is over and both outputs have ended. No exit status when the master closed
    // the session without one (it ended, or lost its connection).
    void finished(bool hasExitStatus, int exitStatus);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Internal
} // namespace QSsh
