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
    void stop();
    // Several masters asked first and waited for then (stop()) end side by side.
    void askToEnd();

    State state() const { return m_state; }
    bool isAlive() const;
    // Without asking the socket: a connection to it costs the master a turn of its own.
    bool isRunning() const;
    QString socketPath() const { return m_socketPath; }
    // The only process that may listen on the socket.
    qint64 processId() const;
    bool listenerIsOurs(QString *reason) const;
    QByteArray standardError() const;
    // Not once it has shown that it does not speak the control socket's protocol.
    bool takesSessions() const { return m_takesSessions; }
    void refuseSessions() { m_takesSessions = false; }
    QString errorString() const { return m_errorString; }

    // The socket appears once the master is connected.
    void checkSocket();
    void collectExit();

    // A ready master that no command (SshMasterUse) has held for idleTime() says idle().
    void addUser();
    void removeUser();
    // Without waiting; deletes itself once ended.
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
