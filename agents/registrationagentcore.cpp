#include "registrationagentcore.h"

#include <credentialwipe.h>
#include <loglinecodec.h>

#include <QVariant>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

using QSsh::SshRemoteProcessRunner;

namespace {

// After a confirmed stop, a command that does not end by itself is cancelled after this long.
constexpr int STOP_CANCEL_DELAY_MS = 10000;

} // namespace

RegistrationAgentCore::RegistrationAgentCore(QObject *agent, AgentTexts texts, Outcomes outcomes)
    : m_agent(agent)
    , m_texts(std::move(texts))
    , m_outcomes(outcomes)
    , m_outputLog(agent)
{
    m_cancelTimer.setSingleShot(true);
    m_cancelTimer.setInterval(STOP_CANCEL_DELAY_MS);
    QObject::connect(&m_cancelTimer, &QTimer::timeout, agent, [this] { cancelCommand(); });
    // A command that asks a question gets end-of-file rather than waiting for a Stop.
    QObject::connect(&m_runner, &SshRemoteProcessRunner::processStarted, agent, [this] {
        if (!m_writesCredentials)
            m_runner.closeWriteChannel();
    });
}

RegistrationAgentCore::~RegistrationAgentCore()
{
    wipeCredential(m_login);
    wipeCredential(m_password);
}

void RegistrationAgentCore::setCredentials(QString login, QString password)
{
    wipeCredential(m_login);
    wipeCredential(m_password);
    m_login = credentialCopy(login);
    m_password = credentialCopy(password);
}

void RegistrationAgentCore::start(QObject *component, Hoxa::VirtualMachine *machine,
                                  const QString &name,
                                  const QSsh::SshConnectionParameters &parameters,
                                  const QString &registerCommand, const QString &updateCommand)
{
    m_running = true;
    m_component = component;
    m_machine = machine;
    m_componentName = name;
    m_sshParameters = parameters;
    m_registerCommand = registerCommand;
    m_updateCommand = updateCommand;
    QObject::connect(component, &QObject::destroyed, m_agent, [this] { onComponentGone(); });
    QObject::connect(machine, &QObject::destroyed, m_agent, [this] { onComponentGone(); });

    if (checkConnectionState()) {
        runRegisterCommand();
        return;
    }

    log(m_texts.starting.arg(nameText()), LogLineKind::INFO);
    m_machineConnection = m_connectMachine(machine);
    machine->connectTo({}, m_agent,
                       [this](bool connected) { onMachineConnectFinished(connected); });
}

// While a command runs, this only records the stop and arms the timer; the status is reported when
// the command ends.
void RegistrationAgentCore::stop()
{
    m_running = false;
    if (m_finished || !m_component)
        return;
    if (m_machineConnection) {
        // Nothing runs yet, so there is nothing to wait for.
        QObject::disconnect(m_machineConnection);
        m_machineConnection = {};
        finish(m_outcomes.stopped);
        return;
    }
    // A repeated stop does not extend the grace: with stops at 0 s and 4 s, the cancel still comes
    // at 10 s.
    if (!m_cancelTimer.isActive())
        m_cancelTimer.start();
}

void RegistrationAgentCore::cancelNow()
{
    stop();
    if (m_finished || !m_cancelTimer.isActive())
        return;
    m_cancelTimer.stop();
    cancelCommand();
}

void RegistrationAgentCore::cancelCommand()
{
    m_commandCancelled = true;
    m_runner.cancel();
}

void RegistrationAgentCore::commandClosed()
{
    if (m_finished)
        return;
    logCommandResult([this] { takeNextStep(); });
}

void RegistrationAgentCore::connectionFailed()
{
    if (m_finished)
        return;
    log(m_texts.connectionError, LogLineKind::ERROR);
    // A confirmed stop holds whichever way the running command ends.
    logCommandResult([this] {
        if (m_componentGone)
            logRemoval();
        finish(m_running ? m_outcomes.connectionError : m_outcomes.stopped);
    });
}

void RegistrationAgentCore::authorize()
{
    // Login and password go as one line each, and closing the channel then gives the command
    // end-of-file after them.
    m_runner.writeDataToProcess(QString(m_login + QLatin1Char('\n')).toUtf8());
    m_runner.writeDataToProcess(QString(m_password + QLatin1Char('\n')).toUtf8());
    m_runner.closeWriteChannel();
}

void RegistrationAgentCore::machineStateChanged()
{
    if (m_finished || !m_machineConnection)
        return;
    if (!checkConnectionState()) {
        if (m_machine->state() == Hoxa::VirtualMachine::Failed)
            finishOnMachineNotConnected();
        return;
    }
    log(m_texts.running.arg(nameText()), LogLineKind::INFO);
    QObject::disconnect(m_machineConnection);
    m_machineConnection = {};
    runRegisterCommand();
}

void RegistrationAgentCore::run(const QString &command)
{
    runCommand(command, false);
}

void RegistrationAgentCore::finish(int status)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so that a slot calling back into the core finds the
    // registration ended.
    m_finished = true;
    m_cancelTimer.stop();
    m_emitFinished(status);
}

void RegistrationAgentCore::log(const QString &text, LogLineKind::TEXT_TYPE kind)
{
    m_emitLogStep(text, kind);
}

bool RegistrationAgentCore::checkConnectionState()
{
    const bool connected = m_machine->state() == Hoxa::VirtualMachine::Connected;
    log(m_texts.connectionState.arg(nameText(), QVariant(connected).toString()),
        LogLineKind::INFO);
    return connected;
}

void RegistrationAgentCore::runRegisterCommand()
{
    // Connected for this command only; takeRegistrationResult() removes it, or the next command
    // would be sent the password too.
    m_authorizeConnection = m_connectAuthorize();
    runCommand(m_registerCommand, true);
}

void RegistrationAgentCore::runCommand(const QString &command, bool writesCredentials)
{
    m_writesCredentials = writesCredentials;
    m_commandCancelled = false;
    m_runner.run(command, m_sshParameters, QProcess::ManagedInputChannel);
}

void RegistrationAgentCore::logCommandResult(std::function<void()> then)
{
    const QString command = LogLineCodec::plainLine(m_runner.command());
    log(m_texts.command.arg(command), LogLineKind::INFO);
    log(m_texts.returnCode.arg(m_runner.processExitCode()), LogLineKind::INFO);
    // The return code of a cancelled command says nothing; the words say what happened.
    // (A command that ended by itself just before the cancel came keeps its own code.)
    if (std::exchange(m_commandCancelled, false) && m_runner.processExitCode() < 0)
        log(m_texts.cancelled, LogLineKind::ERROR);
    m_outputLog.start(m_runner, m_texts.output, m_emitLogStep, std::move(then));
}

void RegistrationAgentCore::takeNextStep()
{
    if (m_finished)
        return;
    if (m_componentGone)
        logRemoval();
    // Tested before the lost component, so a requested stop is reported as stopped even when the
    // component has gone as well.
    if (!m_running) {
        finish(m_outcomes.stopped);
        return;
    }
    if (m_componentGone) {
        finish(m_outcomes.connectionError);
        return;
    }
    const QString command = m_runner.command();
    const int exitCode = m_runner.processExitCode();
    if (command == m_registerCommand)
        takeRegistrationResult(exitCode);
    else
        m_takeStep(command, exitCode);
}

void RegistrationAgentCore::takeRegistrationResult(int exitCode)
{
    QObject::disconnect(m_authorizeConnection);
    if (exitCode == 0) {
        log(m_texts.authorized, LogLineKind::INFO);
        run(m_updateCommand);
    } else {
        log(m_texts.notAuthorized, LogLineKind::ERROR);
        finish(m_outcomes.authorizationError);
    }
}

void RegistrationAgentCore::onMachineConnectFinished(bool connected)
{
    if (m_finished || !m_machineConnection)
        return;
    // A successful callback while the state is not yet Connected does nothing; the wait goes on
    // until stateChanged.
    if (!connected)
        finishOnMachineNotConnected();
    else if (m_machine->state() == Hoxa::VirtualMachine::Connected)
        machineStateChanged();
}

void RegistrationAgentCore::finishOnMachineNotConnected()
{
    QObject::disconnect(m_machineConnection);
    m_machineConnection = {};
    const QString reason = m_machine->errorString();
    if (reason.isEmpty()) {
        log(m_texts.notConnected.arg(nameText()), LogLineKind::ERROR);
    } else {
        const QString reasonText = LogLineCodec::plainLine(reason);
        log(m_texts.notConnectedBecause.arg(nameText(), reasonText), LogLineKind::ERROR);
    }
    finish(m_outcomes.connectionError);
}

void RegistrationAgentCore::onComponentGone()
{
    if (m_finished || m_componentGone)
        return;
    m_componentGone = true;
    if (m_machineConnection) {
        QObject::disconnect(m_machineConnection);
        m_machineConnection = {};
    }
    // The output of the command that has ended is logged whole first; the agent then ends.
    if (m_outputLog.isLogging())
        return;
    logRemoval();
    if (m_runner.isProcessRunning()) {
        // Nothing of the command may stay behind; the agent ends when it has closed.
        cancelCommand();
        return;
    }
    // The machine is gone with its pending start, so no callback will come; end from the
    // event loop rather than from inside the component's destructor.
    QTimer::singleShot(0, m_agent, [this] {
        finish(m_running ? m_outcomes.connectionError : m_outcomes.stopped);
    });
}

void RegistrationAgentCore::logRemoval()
{
    if (std::exchange(m_removalLogged, true))
        return;
    log(m_texts.removed.arg(nameText()), LogLineKind::ERROR);
}

// The component's name is the SDK's text, never markup of the log.
QString RegistrationAgentCore::nameText() const
{
    return LogLineCodec::plainLine(m_componentName);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
