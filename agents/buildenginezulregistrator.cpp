/*
 * Registers a build engine over SSH by running three remote commands in turn: register, update the
 * repositories, refresh them. A machine that is not connected is asked to connect first, and the
 * commands wait for it. The end of a command comes back as a runner signal; its output is logged,
 * and then its text and exit code choose the next step. Stops, connection failures and removal of
 * the component may cut in between, so all endings go through finishRegistration(), which reports
 * one status once.
 */
#include "buildenginezulregistrator.h"

#include "agentsupport.h"

#include <buildengine.h>
#include <virtualmachine.h>

#include <QRegularExpression>
#include <QVariant>

namespace VessanZULManagerPlugin {
namespace Internal {

using QSsh::SshRemoteProcessRunner;

BuildEngineZULRegistrator::BuildEngineZULRegistrator(QString login, QString password,
                                                     QObject *parent)
    : QObject(parent)
    , m_login(std::move(login))
    , m_password(std::move(password))
{
    // Registered here because a static library's own initialisers may never be linked in.
    qRegisterMetaType<BuildEngineZULRegistrator::Status>();

    connect(&m_runner, &SshRemoteProcessRunner::processClosed,
            this, &BuildEngineZULRegistrator::performNextRegistrationStep);
    connect(&m_runner, &SshRemoteProcessRunner::connectionError,
            this, &BuildEngineZULRegistrator::finishRegistrationOnSshConnectionError);

    m_cancelTimer.setSingleShot(true);
    m_cancelTimer.setInterval(STOP_CANCEL_DELAY_MS);
    connect(&m_cancelTimer, &QTimer::timeout, &m_runner, &SshRemoteProcessRunner::cancel);
}

BuildEngineZULRegistrator::~BuildEngineZULRegistrator() = default;

// One object serves one registration: m_finished is never set back, and once it is set the slots
// ignore whatever the runner reports. The build engine and its machine must exist at this point.
void BuildEngineZULRegistrator::startRegistration(RegistrationCommands commands,
                                                  QString sshUserName,
                                                  Hoxa::BuildEngine *buildEngine)
{
    m_running = true;
    m_buildEngine = buildEngine;
    m_registerCommand = commands.registerCommand;
    m_updateReposCommand = commands.updateReposCommand;
    m_refreshCommand = commands.refreshCommand;
    Hoxa::VirtualMachine *machine = m_buildEngine->virtualMachine();
    m_componentName = m_buildEngine->name();
    connect(m_buildEngine, &QObject::destroyed, this, &BuildEngineZULRegistrator::onComponentGone);
    connect(machine, &QObject::destroyed, this, &BuildEngineZULRegistrator::onComponentGone);
    // Worked out now so that later commands do not need the machine object. Only the key's file
    // name changes: for user root, /srv/yodsdk/keys/yodsdk becomes /srv/yodsdk/keys/root.
    m_sshParameters = buildEngineSshParameters(machine->sshParameters(), sshUserName);

    if (checkConnectionState()) {
        runRegisterCommand();
        return;
    }

    emit logStep(tr("Starting %1").arg(nameText()), RegistrationLogDialog::INFO);
    // Connected before connectTo() so that a state change it causes is not missed. The handle
    // doubles as the mark that the registration is still waiting, which the stop, the state slot
    // and the callback test.
    m_machineConnection = connect(machine, &Hoxa::VirtualMachine::stateChanged, this,
                                  &BuildEngineZULRegistrator::
                                      runZulRegistrationOnVirtualMachineConnected);
    machine->connectTo({}, this, [this](bool connected) {
        onMachineConnectFinished(connected);
    });
}

// Does not end a running command itself: with m_running cleared, takeNextRegistrationStep()
// finishes with Stopped instead of starting another command. Once the build engine is deleted
// m_buildEngine is null, and the ending that onComponentGone() has arranged reads m_running as
// well.
void BuildEngineZULRegistrator::stopRegistration()
{
    m_running = false;
    if (m_finished || !m_buildEngine)
        return;
    if (m_machineConnection) {
        // Nothing runs yet, so there is nothing to wait for.
        disconnect(m_machineConnection);
        m_machineConnection = {};
        finishRegistration(Stopped);
        return;
    }
    if (!m_cancelTimer.isActive())
        m_cancelTimer.start();
}

void BuildEngineZULRegistrator::stopRegistrationAtOnce()
{
    stopRegistration();
    if (m_cancelTimer.isActive()) {
        m_cancelTimer.stop();
        m_runner.cancel();
    }
}

void BuildEngineZULRegistrator::performNextRegistrationStep(QString error)
{
    Q_UNUSED(error)
    if (m_finished)
        return;

    // The step is passed as a callback because long output is logged over several turns of the
    // event loop. Starting a command sooner would replace the one the step reads from the runner.
    logCommandResult([this] { takeNextRegistrationStep(); });
}

void BuildEngineZULRegistrator::takeNextRegistrationStep()
{
    // Tested again because the component may be removed while output is still being logged: no
    // process runs then, so onComponentGone() finishes the registration from the event loop,
    // possibly before this call.
    if (m_finished)
        return;
    if (!m_running) {
        finishRegistration(Stopped);
        return;
    }
    if (m_componentGone) {
        finishRegistration(ConnectionError);
        return;
    }

    // The command's text is the only record of which step has ended, so the three commands must
    // differ: equal texts would all take the first matching branch.
    const QString command = m_runner.command();
    const int exitCode = m_runner.processExitCode();
    if (command == m_registerCommand) {
        // The later commands start on the same runner. If this stayed connected, authorize() would
        // write the login and password to their input too.
        disconnect(&m_runner, &SshRemoteProcessRunner::processStarted,
                   this, &BuildEngineZULRegistrator::authorize);
        if (exitCode == 0) {
            emit logStep(tr("Authorization is successful"), RegistrationLogDialog::INFO);
            runCommand(m_updateReposCommand);
        } else {
            emit logStep(tr("Authorization has failed"), RegistrationLogDialog::ERROR);
            finishRegistration(AuthorizationError);
        }
    } else if (command == m_updateReposCommand) {
        // Follows whatever the exit code was. A failed update shows in the log, but it is the
        // refresh that decides between Success and RefreshError.
        runCommand(m_refreshCommand);
    } else if (command == m_refreshCommand) {
        if (exitCode == 0) {
            finishRegistration(Success);
        } else {
            emit logStep(tr("Error during zypper repository refreshing"),
                         RegistrationLogDialog::ERROR);
            finishRegistration(RefreshError);
        }
    }
}

void BuildEngineZULRegistrator::finishRegistrationOnSshConnectionError()
{
    if (m_finished)
        return;
    emit logStep(tr("Connection error"), RegistrationLogDialog::ERROR);
    // A confirmed stop holds whichever way the running command ends.
    logCommandResult([this] { finishRegistration(m_running ? ConnectionError : Stopped); });
}

void BuildEngineZULRegistrator::authorize()
{
    m_runner.writeDataToProcess(QString(m_login + QLatin1Char('\n')).toUtf8());
    m_runner.writeDataToProcess(QString(m_password + QLatin1Char('\n')).toUtf8());
}

void BuildEngineZULRegistrator::runZulRegistrationOnVirtualMachineConnected()
{
    if (m_finished || !m_machineConnection)
        return;
    if (!checkConnectionState()) {
        if (m_buildEngine->virtualMachine()->state() == Hoxa::VirtualMachine::Failed)
            finishOnMachineNotConnected();
        return;
    }
    emit logStep(tr("%1 is running").arg(nameText()), RegistrationLogDialog::INFO);
    // Dropped before the command starts, because the callback of connectTo() may still follow: it
    // finds the handle empty and returns instead of registering a second time.
    disconnect(m_machineConnection);
    m_machineConnection = {};
    runRegisterCommand();
}

bool BuildEngineZULRegistrator::checkConnectionState()
{
    const bool connected = m_buildEngine->virtualMachine()->state()
                           == Hoxa::VirtualMachine::Connected;
    emit logStep(tr("%1 connection state: %2")
                     .arg(nameText(), QVariant(connected).toString()),
                 RegistrationLogDialog::INFO);
    return connected;
}

void BuildEngineZULRegistrator::runRegisterCommand()
{
    connect(&m_runner, &SshRemoteProcessRunner::processStarted,
            this, &BuildEngineZULRegistrator::authorize);
    runCommand(m_registerCommand);
}

void BuildEngineZULRegistrator::logCommandResult(std::function<void()> then)
{
    const QString command = RegistrationLogDialog::plainTextLine(m_runner.command());
    emit logStep(tr("Command: %1").arg(command), RegistrationLogDialog::INFO);
    emit logStep(tr("Command return code: %2").arg(m_runner.processExitCode()),
                 RegistrationLogDialog::INFO);
    const CommandOutputTexts texts{
        tr("Output:"), tr("Error output:"),
        tr("[%1 bytes of output (%2 lines) left out here]"),
        tr("[%1 more characters of the line above left out]")};
    m_outputLog.start(m_runner, texts,
                      [this](const QString &line, RegistrationLogDialog::TEXT_TYPE kind) {
                          emit logStep(line, kind);
                      },
                      std::move(then));
}

// When connected is true but the state does not read Connected yet, nothing starts here; the
// stateChanged connection stays in place and picks up the change.
void BuildEngineZULRegistrator::onMachineConnectFinished(bool connected)
{
    if (m_finished || !m_machineConnection)
        return;
    if (!connected)
        finishOnMachineNotConnected();
    else if (m_buildEngine->virtualMachine()->state() == Hoxa::VirtualMachine::Connected)
        runZulRegistrationOnVirtualMachineConnected();
}

void BuildEngineZULRegistrator::finishOnMachineNotConnected()
{
    disconnect(m_machineConnection);
    m_machineConnection = {};
    const QString reason = m_buildEngine->virtualMachine()->errorString();
    if (reason.isEmpty()) {
        emit logStep(tr("%1 could not be connected").arg(nameText()),
                     RegistrationLogDialog::ERROR);
    } else {
        emit logStep(tr("%1 could not be connected: %2")
                         .arg(nameText(), RegistrationLogDialog::plainTextLine(reason)),
                     RegistrationLogDialog::ERROR);
    }
    finishRegistration(ConnectionError);
}

// The component's name is the SDK's text, never markup of the log.
QString BuildEngineZULRegistrator::nameText() const
{
    return RegistrationLogDialog::plainTextLine(m_componentName);
}

// Called from the destroyed signal of the build engine or its machine, whichever comes first.
// m_buildEngine is already null if the build engine sent it, so nothing here may go through that
// pointer.
void BuildEngineZULRegistrator::onComponentGone()
{
    if (m_finished || m_componentGone)
        return;
    m_componentGone = true;
    if (m_machineConnection) {
        disconnect(m_machineConnection);
        m_machineConnection = {};
    }
    emit logStep(tr("%1 was removed from the SDK during its registration").arg(nameText()),
                 RegistrationLogDialog::ERROR);
    if (m_runner.isProcessRunning()) {
        // Nothing of the command may stay behind; the agent ends when it has closed.
        m_runner.cancel();
        return;
    }
    // The machine is gone with its pending start, so no callback will come; end from the
    // event loop rather than from inside the component's destructor.
    QTimer::singleShot(0, this, [this] { finishRegistration(m_running ? ConnectionError
                                                                      : Stopped); });
}

void BuildEngineZULRegistrator::finishRegistration(Status status)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so that a slot calling stopRegistration() in response finds
    // the registration already over.
    m_finished = true;
    m_cancelTimer.stop();
    emit registrationFinished(status);
}

void BuildEngineZULRegistrator::runCommand(const QString &command)
{
    // The result arrives later through processClosed or connectionError. The managed input channel
    // lets authorize() write to the command's standard input.
    m_runner.run(command, m_sshParameters, QProcess::ManagedInputChannel);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
