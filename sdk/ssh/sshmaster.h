#pragma once

#include "knownhostsfile.h"
#include "sshconnection.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

QT_BEGIN_NAMESPACE
class QFileSystemWatcher;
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

// The application's masters, one per place (host, port, user, key, host key trust), with
// their sockets in one private folder. Taken down when the application quits.
class SshMasterRegistry : public QObject
{
    Q_OBJECT

public:
    static SshMasterRegistry *instance();
    static void shutdown();

    // The live or starting master for these parameters; a new one when there is none.
    // Without askSocket a running master is taken as live without connecting to its socket:
    // for a caller that connects to it next anyway, and asks again when that fails.
    SshMaster *master(const SshConnectionParameters &parameters, QString *error,
                      bool askSocket = true);

    // Starts the masters of these places ahead of their use, at most MaxOpening at a time;
    // a place a command needs earlier gets its master at once, as always.
    void open(const QList<SshConnectionParameters> &places);
    // A master that cannot be trusted or does not answer: ended, the next command makes a
    // new one.
    void discard(SshMaster *master);
    static constexpr int MaxOpening = 4;

private:
    SshMasterRegistry();
    ~SshMasterRegistry() override;

    bool ensureSocketDir(QString *error);
    void openNext();
    void closeIdle(SshMaster *master);
    void startJanitor();

    QString m_socketDir;
    QFileSystemWatcher *m_watcher = nullptr;
    QProcess *m_janitor = nullptr;
    QHash<QString, SshMaster *> m_masters;
    int m_nextSocket = 0;
    QList<SshConnectionParameters> m_toOpen;
    int m_opening = 0;
};

} // namespace Internal
} // namespace QSsh
