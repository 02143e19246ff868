#include "sshremoteprocessrunner.h"

#include "clienttransport.h"
#include "keptoutput.h"
#include "mastersessiontransport.h"
#include "muxclient.h"
#include "remotecommand.h"
#include "sshmaster.h"
#include "sshmasterregistry.h"
#include "sshmasteruse.h"
#include "sshoptions.h"
#include "sshtr.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>

namespace QSsh {

using namespace Internal;

namespace {
Q_LOGGING_CATEGORY(sshLog, "vzm.ssh", QtWarningMsg)
} // namespace

// The exit code a cancelled command reports: there is no remote exit status to give.
static const int CancelledExitCode = -1;
// What ssh itself exits with when it could not connect or lost the connection.
static const int SshFailureExitCode = 255;
// How long a cancel waits for the remote command's process group to be ended before it
// closes the session anyway (the remote side itself gives the group 2 s after SIGTERM).
static const int GroupKillLimitMs = 8000;
// A command that ends without a status after the marker (a session closed without one, a
// client's 255) ended by a signal, or its connection is going away, which the master may
// notice only later on a busy machine. A second command over the same master tells: it ends
// with a status only over a connection that still works. Bounded all the same.
static const int ConnectionCheckLimitMs = 20000;
static const char ConnectionCheckCommand[] = "exit 0";

class SshRemoteProcessRunner::Private
{
public:
    enum class State { Idle, WaitingForMaster, Running };

    explicit Private(SshRemoteProcessRunner *q) : q(q), startMarker(makeStartMarker()) {}

    void reset();
    void abandonRun();
    void useMaster(SshMaster *newMaster);
    void replaceMaster();
    void startCommand();
    void startSession();
    void startClient();
    void startTransport(CommandTransport *newTransport, int openLimitMs);
    int sessionOpenLimitMs() const;
    bool commandEnded();
    void commandExited(int status);
    void commandEndedWithoutStatus();
    void commandFailed(const QString &reason, bool untrusted);
    void sessionUnavailable(const QString &reason, bool masterUnusable);
    void dispose(CommandTransport *&which);
    QString remoteCommand() const
    {
        return Internal::remoteCommand(startMarker, commandId, command);
    }
    void takeStandardOutput(const QByteArray &data);
    void failConnection(const QString &reason);
    void checkConnection(CommandTransport *check);
    void endConnectionCheck(bool connectionWorks);
    void disposeConnectionCheck();
    void finishCancelled();
    void startGroupKill();
    void startGroupKillWith(CommandTransport *killer);
    void endGroupKill();
    void emitLater(const std::function<void()> &emitter);

    SshRemoteProcessRunner *q;
    const QByteArray startMarker;
    State state = State::Idle;
    QString command;
    SshConnectionParameters parameters;
    QProcess::InputChannelMode inputMode = QProcess::ManagedInputChannel;
    SshMasterUse master; // held while a command runs or is being cancelled
    // The command's session, asked of the master over its control socket; or, where that
    // cannot be had, the command's own ssh client.
    CommandTransport *transport = nullptr;
    // Ends the cancelled command's remote process group before the command is closed.
    CommandTransport *groupKill = nullptr;
    QTimer groupKillTimer;
    // The check of a command that ended without a status, the way the command went.
    CommandTransport *connectionCheck = nullptr;
    QTimer connectionCheckTimer;
    bool checkingConnection = false;
    qint64 remoteGroup = 0;
    quint64 commandId = 0;
    bool started = false;
    bool cancelled = false;
    // Whether run() connected to the master's socket to see it answer, and whether a master
    // whose socket did not answer was replaced already during this run.
    bool socketAsked = false;
    bool masterReplaced = false;
    QByteArray beforeStart;
    QByteArray pendingInput;
    bool inputClosing = false;
    KeptOutput standardOutput;
    KeptOutput standardError;
    int exitCode = 0;
    QString connectionErrorString;
    quint64 runId = 0;
};

void SshRemoteProcessRunner::Private::reset()
{
    started = false;
    cancelled = false;
    socketAsked = false;
    masterReplaced = false;
    remoteGroup = 0;
    beforeStart.clear();
    pendingInput.clear();
    inputClosing = false;
    standardOutput.clear();
    standardError.clear();
    exitCode = 0;
    connectionErrorString.clear();
}

// Forgets the running command without a signal; its process is ended.
void SshRemoteProcessRunner::Private::abandonRun()
{
    ++runId;
    SshMaster *const previousMaster = master;
    if (master)
        QObject::disconnect(master, nullptr, q, nullptr);
    master = nullptr;
    groupKillTimer.stop();
    disposeConnectionCheck();
    if (CommandTransport *killer = std::exchange(groupKill, nullptr)) {
        // A cancel under way: the remote group is being ended, at the latest with its master.
        killer->disconnect(q);
        killer->letFinish(previousMaster);
    }
    dispose(transport);
    state = State::Idle;
}

void SshRemoteProcessRunner::Private::emitLater(const std::function<void()> &emitter)
{
    const quint64 id = runId;
    QTimer::singleShot(0, q, [this, id, emitter] {
        if (id == runId)
            emitter();
    });
}

// The command's master, ready or on its way; state is WaitingForMaster.
void SshRemoteProcessRunner::Private::useMaster(SshMaster *newMaster)
{
    master = newMaster;
    if (newMaster->state() == SshMaster::State::Ready) {
        startCommand();
        return;
    }
    if (newMaster->state() == SshMaster::State::Ended) {
        emitLater([this] { failConnection(QString()); });
        return;
    }
    QObject::connect(newMaster, &SshMaster::ready, q, [this] { startCommand(); });
    QObject::connect(newMaster, &SshMaster::failed, q, [this] { failConnection(QString()); });
}

// The master's socket did not answer although its process seemed to run: it has ended, or
// is ending. The command, which did not run, waits for a new master, as it would have had
// run() seen the socket silent. Once per run: a new master whose socket fails too is left
// to the client's own way.
void SshRemoteProcessRunner::Private::replaceMaster()
{
    masterReplaced = true;
    if (master)
        QObject::disconnect(master, nullptr, q, nullptr);
    master = nullptr;
    state = State::WaitingForMaster;
    QString error;
    SshMaster *newMaster = SshMasterRegistry::instance()->master(parameters, &error);
    if (!newMaster) {
        emitLater([this, error] { failConnection(error); });
        return;
    }
    useMaster(newMaster);
}

void SshRemoteProcessRunner::Private::startCommand()
{
    if (master)
        QObject::disconnect(master, nullptr, q, nullptr);
    state = State::Running;
    // One id for the command, also when it goes from a session to an ssh client of its own.
    commandId = QRandomGenerator::system()->generate64();
    if (sessionsOverControlSocket() && master && master->takesSessions()) {
        startSession();
        return;
    }
    if (!socketAsked && !masterReplaced && master && !master->isAlive()) {
        replaceMaster();
        return;
    }
    startClient();
}

void SshRemoteProcessRunner::Private::startSession()
{
    auto session = new MasterSessionTransport(master->socketPath(), master->processId());
    QObject::connect(session, &CommandTransport::unavailable, q,
                     [this](const QString &reason, bool masterUnusable) {
                         sessionUnavailable(reason, masterUnusable);
                     });
    startTransport(session, sessionOpenLimitMs());
}

void SshRemoteProcessRunner::Private::startClient()
{
    if (master)
        QObject::disconnect(master, nullptr, q, nullptr);
    state = State::Running;
    // ssh's own client hands its input to whatever listens on the control path.
    if (QString reason; master && !master->listenerIsOurs(&reason)) {
        SshMasterRegistry::instance()->discard(master);
        emitLater([this, reason] { failConnection(reason); });
        return;
    }
    startTransport(new ClientTransport(parameters, master->socketPath(), inputMode,
                                       ClientTransport::Role::Command),
                   sessionOpenLimitMs());
}

void SshRemoteProcessRunner::Private::startTransport(CommandTransport *newTransport,
                                                     int openLimitMs)
{
    transport = newTransport;
    QObject::connect(transport, &CommandTransport::standardOutputRead, q,
                     [this](const QByteArray &data) { takeStandardOutput(data); });
    QObject::connect(transport, &CommandTransport::standardErrorRead, q,
                     [this](const QByteArray &data) { standardError.append(data); });
    QObject::connect(transport, &CommandTransport::exited, q,
                     [this](int status) { commandExited(status); });
    QObject::connect(transport, &CommandTransport::endedWithoutStatus, q,
                     [this] { commandEndedWithoutStatus(); });
    QObject::connect(transport, &CommandTransport::failed, q,
                     [this](const QString &reason, bool untrusted) {
                         commandFailed(reason, untrusted);
                     });
    transport->start(remoteCommand(), openLimitMs);
    if (!pendingInput.isEmpty())
        transport->write(std::exchange(pendingInput, QByteArray()));
    if (inputClosing)
        transport->closeWriteChannel();
}

int SshRemoteProcessRunner::Private::sessionOpenLimitMs() const
{
    // Opening a session over a live connection is one round trip: the connect limit is ample.
    return int(qMin<qint64>(qint64(qMax(1, parameters.timeoutSeconds)) * 1000, 3600 * 1000));
}

void SshRemoteProcessRunner::Private::dispose(CommandTransport *&which)
{
    if (CommandTransport *old = std::exchange(which, nullptr)) {
        old->disconnect(q);
        old->close();
        old->deleteLater();
    }
}

// What every end of the command does first; false when a cancel takes the end over.
bool SshRemoteProcessRunner::Private::commandEnded()
{
    if (!started) { // what came before the marker is the login's, keep it
        standardOutput.append(beforeStart);
        beforeStart.clear();
    }
    dispose(transport);
    if (cancelled) {
        if (!groupKill) // otherwise reported once the remote group is gone
            finishCancelled();
        return false;
    }
    return true;
}

void SshRemoteProcessRunner::Private::commandExited(int status)
{
    if (!commandEnded())
        return;
    state = State::Idle;
    exitCode = status;
    master = nullptr;
    emit q->processClosed(QString());
}

// Closed without a status, as an ssh client then exits with 255: after the marker the
// command's own end, unless the connection went away.
void SshRemoteProcessRunner::Private::commandEndedWithoutStatus()
{
    const bool ownWords = transport->saysWhyItDidNotStart();
    std::unique_ptr<CommandTransport> check(transport->another()); // the way the command went
    if (!commandEnded())
        return;
    if (!started && ownWords) {
        failConnection(QString());
        return;
    }
    if (!master || !master->isAlive()) {
        failConnection(Tr::tr("The connection to %1 was lost.").arg(parameters.host()));
        return;
    }
    if (!started) {
        // The session opened, but the machine did not run the command (an exec refused):
        // its words are in the command's error output.
        failConnection(Tr::tr("%1 did not start the command.").arg(parameters.host()));
        return;
    }
    checkConnection(check.release());
}

// The listener is not our master, the master is silent, or it broke the protocol; or the
// client could not be started or crashed.
void SshRemoteProcessRunner::Private::commandFailed(const QString &reason, bool untrusted)
{
    if (untrusted && master)
        SshMasterRegistry::instance()->discard(master);
    if (!commandEnded())
        return;
    failConnection(reason);
}

// The command did not run: it goes to an ssh client of its own, as it always could.
void SshRemoteProcessRunner::Private::sessionUnavailable(const QString &reason,
                                                         bool masterUnusable)
{
    pendingInput = transport->takeUnsentInput();
    inputClosing = transport->isWriteChannelClosing();
    const bool socketSilent = transport->socketDidNotAnswer();
    dispose(transport);
    if (socketSilent && !cancelled && !masterReplaced && master && !master->isAlive()) {
        replaceMaster();
        return;
    }
    if (master) {
        qCWarning(sshLog).noquote()
            << QString("ssh: no session over the control socket %1 of the master for %2: %3; "
                       "%4 through an ssh client of its own.")
                   .arg(master->socketPath(), parameters.host(), reason,
                        masterUnusable ? QString("every command to it runs")
                                       : QString("this command runs"));
        if (masterUnusable)
            master->refuseSessions();
    }
    if (cancelled) {
        finishCancelled();
        return;
    }
    if (!master) {
        failConnection(reason);
        return;
    }
    startClient();
}

void SshRemoteProcessRunner::Private::checkConnection(CommandTransport *check)
{
    checkingConnection = true;
    connectionCheckTimer.start(ConnectionCheckLimitMs);
    QObject::connect(master, &SshMaster::ended, q, [this] { endConnectionCheck(false); });
    connectionCheck = check;
    // A status of any kind came over a working connection.
    QObject::connect(check, &CommandTransport::exited, q, [this] { endConnectionCheck(true); });
    QObject::connect(check, &CommandTransport::endedWithoutStatus, q,
                     [this] { endConnectionCheck(false); });
    QObject::connect(check, &CommandTransport::failed, q, [this] { endConnectionCheck(false); });
    QObject::connect(check, &CommandTransport::unavailable, q,
                     [this] { endConnectionCheck(false); });
    // Opening may take long on a busy machine; the check's own limit bounds it.
    check->start(QString::fromLatin1(ConnectionCheckCommand), ConnectionCheckLimitMs);
    check->closeWriteChannel();
}

// The command's own end (255, as a client reports a signal) only over a working connection.
void SshRemoteProcessRunner::Private::endConnectionCheck(bool connectionWorks)
{
    if (!checkingConnection)
        return;
    disposeConnectionCheck();
    if (!connectionWorks || !master) {
        failConnection(Tr::tr("The connection to %1 was lost.").arg(parameters.host()));
        return;
    }
    QObject::disconnect(master, nullptr, q, nullptr);
    state = State::Idle;
    exitCode = SshFailureExitCode;
    master = nullptr;
    emit q->processClosed(QString());
}

void SshRemoteProcessRunner::Private::disposeConnectionCheck()
{
    checkingConnection = false;
    connectionCheckTimer.stop();
    if (master)
        QObject::disconnect(master, &SshMaster::ended, q, nullptr);
    dispose(connectionCheck);
}

void SshRemoteProcessRunner::Private::takeStandardOutput(const QByteArray &data)
{
    if (started) {
        standardOutput.append(data);
        return;
    }
    beforeStart += data;
    const qsizetype at = beforeStart.indexOf(startMarker);
    if (at < 0) {
        // Whatever precedes the marker is kept like output, so that it stays bounded too.
        const qsizetype keep = startMarker.size() - 1;
        if (beforeStart.size() > keep) {
            standardOutput.append(beforeStart.left(beforeStart.size() - keep));
            beforeStart.remove(0, beforeStart.size() - keep);
        }
        return;
    }
    const qsizetype groupAt = at + startMarker.size();
    const qsizetype end = beforeStart.indexOf('\x1e', groupAt);
    if (end < 0)
        return; // the rest of the marker is on its way
    bool isNumber = false;
    const qint64 group = beforeStart.mid(groupAt, end - groupAt).trimmed().toLongLong(&isNumber);
    remoteGroup = isNumber && group > 1 ? group : 0;
    standardOutput.append(beforeStart.left(at));
    standardOutput.append(beforeStart.mid(end + 1));
    beforeStart.clear();
    started = true;
    if (!cancelled) {
        emit q->processStarted();
        return;
    }
    // Cancelled while the command was starting: now its group is known and can be ended.
    if (remoteGroup > 0 && master && master->isAlive())
        startGroupKill();
    else
        endGroupKill();
}

void SshRemoteProcessRunner::Private::failConnection(const QString &reason)
{
    QString sshReason = QString::fromLocal8Bit(standardError.peek()).trimmed();
    if (master && master->state() == SshMaster::State::Ended) {
        // The master's own words say why the connection is gone.
        master->collectExit();
        const QByteArray masterError = master->standardError();
        if (!masterError.isEmpty() && !standardError.peek().contains(masterError)) {
            standardError.append(masterError);
            sshReason = QString::fromLocal8Bit(standardError.peek()).trimmed();
        }
        if (sshReason.isEmpty())
            sshReason = master->errorString();
    }
    if (reason.isEmpty())
        connectionErrorString = sshReason;
    else if (sshReason.isEmpty())
        connectionErrorString = reason;
    else
        connectionErrorString = reason + '\n' + sshReason;
    if (connectionErrorString.isEmpty())
        connectionErrorString = Tr::tr("ssh could not connect to %1.").arg(parameters.host());
    if (standardError.isEmpty())
        standardError.append(connectionErrorString.toLocal8Bit() + '\n');
    exitCode = SshFailureExitCode;
    state = State::Idle;
    if (master)
        QObject::disconnect(master, nullptr, q, nullptr);
    master = nullptr;
    emit q->connectionError();
}

// A second command over the same master: the command's own session may be deaf to
// everything (it need not read its input), and closing it leaves the command running.
void SshRemoteProcessRunner::Private::startGroupKill()
{
    groupKillTimer.start(GroupKillLimitMs);
    startGroupKillWith(transport->another());
}

void SshRemoteProcessRunner::Private::startGroupKillWith(CommandTransport *killer)
{
    groupKill = killer;
    QObject::connect(killer, &CommandTransport::exited, q, [this] { endGroupKill(); });
    QObject::connect(killer, &CommandTransport::endedWithoutStatus, q, [this] { endGroupKill(); });
    QObject::connect(killer, &CommandTransport::failed, q, [this] { endGroupKill(); });
    // No session for it: a client of its own ends the group.
    QObject::connect(killer, &CommandTransport::unavailable, q, [this] {
        CommandTransport *refused = std::exchange(groupKill, nullptr);
        dispose(refused);
        if (!master) {
            endGroupKill();
            return;
        }
        startGroupKillWith(new ClientTransport(parameters, master->socketPath(), inputMode,
                                               ClientTransport::Role::Helper));
    });
    killer->start(groupKillCommand(remoteGroup, commandId), sessionOpenLimitMs());
    killer->closeWriteChannel();
}

// The group is gone, or the time for it is over: the command itself is ended.
void SshRemoteProcessRunner::Private::endGroupKill()
{
    if (state != State::Running || !cancelled)
        return;
    groupKillTimer.stop();
    dispose(groupKill);
    if (transport && !transport->endNow())
        return; // reported when it has ended
    dispose(transport);
    finishCancelled();
}

void SshRemoteProcessRunner::Private::finishCancelled()
{
    groupKillTimer.stop();
    state = State::Idle;
    exitCode = CancelledExitCode;
    master = nullptr;
    emit q->processClosed(Tr::tr("The command was cancelled."));
}

SshRemoteProcessRunner::SshRemoteProcessRunner(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->groupKillTimer.setSingleShot(true);
    connect(&d->groupKillTimer, &QTimer::timeout, this, [this] { d->endGroupKill(); });
    d->connectionCheckTimer.setSingleShot(true);
    connect(&d->connectionCheckTimer, &QTimer::timeout, this,
            [this] { d->endConnectionCheck(false); });
}

SshRemoteProcessRunner::~SshRemoteProcessRunner()
{
    d->abandonRun();
}

void SshRemoteProcessRunner::run(const QString &command,
                                 const SshConnectionParameters &parameters,
                                 QProcess::InputChannelMode inputMode)
{
    d->abandonRun();
    d->reset();
    d->command = command;
    d->parameters = parameters;
    d->inputMode = inputMode;
    d->state = Private::State::WaitingForMaster;

    QString error;
    if (parameters.host().isEmpty())
        error = Tr::tr("No host to connect to.");
    else if (sshProgram().isEmpty())
        error = Tr::tr("The ssh client is not installed.");
    // A command that goes over the control socket connects to it at once: that connection
    // tells whether the master still answers, without another one before it.
    d->socketAsked = !sessionsOverControlSocket();
    SshMaster *master = error.isEmpty() ? SshMasterRegistry::instance()->master(
                                              parameters, &error, d->socketAsked)
                                        : nullptr;
    if (!master) {
        // Reported from the event loop: run() returns before any signal.
        d->emitLater([this, error] { d->failConnection(error); });
        return;
    }
    d->useMaster(master);
}

QString SshRemoteProcessRunner::command() const
{
    return d->command;
}

bool SshRemoteProcessRunner::isProcessRunning() const
{
    return d->state != Private::State::Idle;
}

int SshRemoteProcessRunner::processExitCode() const
{
    return d->exitCode;
}

QString SshRemoteProcessRunner::lastConnectionErrorString() const
{
    return d->connectionErrorString;
}

QByteArray SshRemoteProcessRunner::readAllStandardOutput()
{
    return d->standardOutput.take();
}

QByteArray SshRemoteProcessRunner::readAllStandardError()
{
    return d->standardError.take();
}

LeftOutOutput SshRemoteProcessRunner::standardOutputLeftOut() const
{
    return d->standardOutput.leftOut();
}

LeftOutOutput SshRemoteProcessRunner::standardErrorLeftOut() const
{
    return d->standardError.leftOut();
}

void SshRemoteProcessRunner::writeDataToProcess(const QByteArray &data)
{
    if (d->transport)
        d->transport->write(data);
    else if (d->state == Private::State::WaitingForMaster)
        d->pendingInput += data;
}

void SshRemoteProcessRunner::closeWriteChannel()
{
    if (d->transport)
        d->transport->closeWriteChannel();
    else if (d->state == Private::State::WaitingForMaster)
        d->inputClosing = true;
}

void SshRemoteProcessRunner::openConnections(const QList<SshConnectionParameters> &places)
{
    if (sshProgram().isEmpty())
        return;
    QList<SshConnectionParameters> reachable;
    for (const SshConnectionParameters &place : places) {
        if (!place.host().isEmpty())
            reachable.append(place);
    }
    SshMasterRegistry::instance()->open(reachable);
}

void SshRemoteProcessRunner::cancel()
{
    switch (d->state) {
    case Private::State::Idle:
        return;
    case Private::State::WaitingForMaster:
        if (d->master)
            disconnect(d->master, nullptr, this, nullptr);
        d->master = nullptr;
        d->emitLater([this] { d->finishCancelled(); });
        return;
    case Private::State::Running:
        if (!d->transport || d->cancelled) // between two ways, or a failure on its way
            return;
        d->cancelled = true;
        // Nothing of the command may stay on the machine: closing the session alone does
        // not end a command that neither reads its input nor writes.
        if (d->started && d->remoteGroup > 0 && d->master && d->master->isAlive()) {
            d->startGroupKill();
        } else if (!d->started && d->transport->mayHaveStarted()) {
            // The machine may be starting the command: its group is awaited, briefly.
            d->groupKillTimer.start(GroupKillLimitMs);
        } else if (d->transport->endNow()) {
            d->dispose(d->transport);
            d->emitLater([this] { d->finishCancelled(); });
        }
        return;
    }
}

} // namespace QSsh
