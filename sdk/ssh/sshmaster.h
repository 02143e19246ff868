#pragma once

#include "knownhostsfile.h"
#include "sshconnection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

QT_BEGIN_NAMESPACE
class QProcess;
QT_END_NAMESPACE

namespace QSsh {
namespace Internal {

// One ssh master connection (ControlMaster), a child process of the application.
class SshMaster : public QObject
{
    Q_OBJECT

public:
    enum class State { Starting, Ready, Ended };

    SshMaster(const SshConnectionParameters &parameters, const QString &socketPath,
              QObject *parent);
    ~SshMaster() override;

    void start();
    // Ends the master and waits for it.
    void stop();
    // SIGTERM without waiting; a stop() after it only waits. Several masters asked first and
    // waited for then end side by side.
    void askToEnd();

    State state() const { return m_state; }
    // Ready, its process running and its socket answering.
    bool isAlive() const;
    // Ready and its process running; its socket not asked (a connection to it costs the
    // master a turn of its own).
    bool isRunning() const;
    QString socketPath() const { return m_socketPath; }
    // The master's process: the only one that may listen on its socket.
    qint64 processId() const;
    // Connects to the socket and checks who listens there; *reason says who it is otherwise.
    bool listenerIsOurs(QString *reason) const;
    QByteArray standardError() const;
    // Whether commands may ask it for sessions over its control socket: not once it has
    // shown that it does not speak that protocol.
    bool takesSessions() const { return m_takesSessions; }
    void refuseSessions() { m_takesSessions = false; }
    QString errorString() const { return m_errorString; }

    // Called when the socket folder changed: the socket appears once the master is connected.
    void checkSocket();
    // Waits briefly for the process to end and takes in its last output.
    void collectExit();

    // The commands that use the master (see SshMasterUse). A ready master that none has used
    // for idleTime() says idle().
    void addUser();
    void removeUser();
    // Ends the master without waiting for it and deletes it once it has ended.
    void close();
    // Like OpenSSH's ControlPersist: 10 minutes, or VZM_SSH_IDLE_SECONDS (1 s to 24 h).
    static std::chrono::milliseconds idleTime();

signals:
    void ready();
    void failed();
    void ended();
    void idle();

private:
    void finish(const QString &reason);
    void refuse(const QString &reason);
    void readStandardError();

    SshConnectionParameters m_parameters;
    QString m_socketPath;
    QProcess *m_process = nullptr;
    State m_state = State::Starting;
    QByteArray m_stderr;
    QString m_errorString;
    KnownHostsFile m_knownHosts; // as the master found it
    int m_users = 0;
    QTimer m_idleTimer;
    bool m_takesSessions = true;
    bool m_askedToEnd = false;
};

} // namespace Internal
} // namespace QSsh
