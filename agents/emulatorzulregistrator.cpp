/*
 * Registers an emulator over SSH as root, by a chain of remote commands that share one runner. The
 * usual path is register, update the repositories, refresh them; if the refresh finds no zypper,
 * the chain goes through pkcon to install it and then repeats the last two steps. An emulator that
 * is not connected is asked to connect before the first command. The signal that a command has
 * closed leads to logging its output and then to takeNextRegistrationStep(), which picks the next
 * command or an ending. Stops and removal of the emulator are noted in flags that this step checks
 * first.
 */
#include "emulatorzulregistrator.h"

#include "agentsupport.h"

#include <emulator.h>
#include <virtualmachine.h>

#include <QRegularExpression>
#include <QVariant>

namespace VessanZULManagerPlugin {
namespace Internal {

using QSsh::SshRemoteProcessRunner;

namespace {

// Shared by every emulator agent, created once when the library is loaded.
const QString REGISTER_COMMAND = QStringLiteral("zul register");
const QString UPDATE_REPOS_COMMAND = QStringLiteral("zul updaterepos");
// Nobody can answer a prompt on the remote side, so zypper is told not to ask; -y does the same
// for pkcon below.
const QString REFRESH_COMMAND = QStringLiteral("zypper --non-interactive refresh");
const QString PACKAGE_SOURCES_REFRESH_COMMAND = QStringLiteral("pkcon refresh");
const QString INSTALL_ZYPPER_COMMAND = QStringLiteral("pkcon install -y zypper");

// The remote shell's status for a command it cannot find.
constexpr int COMMAND_NOT_FOUND = 127;

} // namespace

EmulatorZULRegistrator::EmulatorZULRegistrator(QObject *parent)
    : QObject(parent)
{
    // Registered here because a static library's own initialisers may never be linked in.
    qRegisterMetaType<EmulatorZULRegistrator::Status>();

    connect(&m_runner, &SshRemoteProcessRunner::processClosed,
            this, &EmulatorZULRegistrator::performNextRegistrationStep);
    connect(&m_runner, &SshRemoteProcessRunner::connectionError,
            this, &EmulatorZULRegistrator::finishRegistrationOnSshConnectionError);

    // The timer is started by a stop. The running command then has STOP_CANCEL_DELAY_MS to end by
    // itself before it is cancelled.
    m_cancelTimer.setSingleShot(true);
    m_cancelTimer.setInterval(STOP_CANCEL_DELAY_MS);
    connect(&m_cancelTimer, &QTimer::timeout, &m_runner, &SshRemoteProcessRunner::cancel);
}

EmulatorZULRegistrator::~EmulatorZULRegistrator() = default;

void EmulatorZULRegistrator::startRegistration(QString login, QString password,
                                               Hoxa::Emulator *emulator)
{
    m_running = true;
    m_emulator = emulator;
    Hoxa::VirtualMachine *machine = m_emulator->virtualMachine();
    // Copied because the log still has to name the emulator after its deletion, when name() can no
    // longer be called.
    m_componentName = m_emulator->name();
    connect(m_emulator, &QObject::destroyed, this, &EmulatorZULRegistrator::onComponentGone);
    connect(machine, &QObject::destroyed, this, &EmulatorZULRegistrator::onComponentGone);
    const QSsh::SshConnectionParameters parameters = machine->sshParameters();
    m_login = std::move(login);
    m_password = std::move(password);
    // Only the key's file name is rewritten, and a run of the known user names counts as one:
    // /srv/kavo-keys/kavo becomes /srv/kavo-keys/root, and a file named yodsdkkavo becomes root.
    m_sshParameters = emulatorSshParameters(parameters);

    if (checkConnectionState()) {
        runRegisterCommand();
        return;
    }

    emit logStep(tr("Starting %1").arg(nameText()), RegistrationLogDialog::INFO);
    // Must be in place before connectTo(), which may change the state straight away.
    m_machineConnection = connect(machine, &Hoxa::VirtualMachine::stateChanged, this,
                                  &EmulatorZULRegistrator::runZulRegistrationOnEmulatorConnected);
    machine->connectTo({}, this, [this](bool connected) {
        onMachineConnectFinished(connected);
    });
}

void EmulatorZULRegistrator::performNextRegistrationStep(QString error)
{
    Q_UNUSED(error)
    if (m_finished)
        return;

    logCommandResult([this] { takeNextRegistrationStep(); });
}

void EmulatorZULRegistrator::takeNextRegistrationStep()
{
    if (m_finished)
        return;
    // Comes before the test for a removed emulator, so a stopped registration reports Stopped even
    // when the emulator is gone as well.
    if (!m_running) {
        finishRegistration(Stopped);
        return;
    }
    if (m_componentGone) {
        finishRegistration(ConnectionError);
        return;
    }

    const QString command = m_runner.command();
    const int exitCode = m_runner.processExitCode();
    if (command == REGISTER_COMMAND) {
        // Only the register command may receive the credentials; the commands after it start on
        // the same runner and would trigger authorize() again.
        disconnect(&m_runner, &SshRemoteProcessRunner::processStarted,
                   this, &EmulatorZULRegistrator::authorize);
        if (exitCode == 0) {
            emit logStep(tr("Authorization is successful"), RegistrationLogDialog::INFO);
            runCommand(UPDATE_REPOS_COMMAND);
        } else {
            emit logStep(tr("Authorization has failed"), RegistrationLogDialog::ERROR);
            finishRegistration(AuthorizationError);
        }
    } else if (command == UPDATE_REPOS_COMMAND) {
        runCommand(REFRESH_COMMAND);
    } else if (command == REFRESH_COMMAND) {
        // Example: a first refresh ends with 127, so pkcon installs zypper, m_zypperInstalled is
        // set and the chain returns to the repository update. If the second refresh ends with 127
        // again, the flag turns that into InstallationError; without it the installation would be
        // repeated endlessly. Any other nonzero code is a RefreshError.
        if (exitCode == 0) {
            finishRegistration(Success);
        } else if (exitCode == COMMAND_NOT_FOUND && m_zypperInstalled) {
            emit logStep(tr("Error during zypper installation"), RegistrationLogDialog::ERROR);
            finishRegistration(InstallationError);
        } else if (exitCode == COMMAND_NOT_FOUND) {
            emit logStep(tr("Zypper is not installed"), RegistrationLogDialog::INFO);
            runCommand(PACKAGE_SOURCES_REFRESH_COMMAND);
        } else {
            emit logStep(tr("Error during zypper repository refreshing"),
                         RegistrationLogDialog::ERROR);
            finishRegistration(RefreshError);
        }
    } else if (command == PACKAGE_SOURCES_REFRESH_COMMAND) {
        // Reached whatever the exit code of the pkcon refresh was; the exit code of the
        // installation decides whether the chain goes on.
        emit logStep(tr("Zypper installation"), RegistrationLogDialog::INFO);
        runCommand(INSTALL_ZYPPER_COMMAND);
    } else if (command == INSTALL_ZYPPER_COMMAND) {
        if (exitCode == 0) {
            m_zypperInstalled = true;
            emit logStep(tr("Zypper is installed"), RegistrationLogDialog::INFO);
            // Goes back to the update rather than straight to the refresh, so both steps run again
            // with zypper present.
            runCommand(UPDATE_REPOS_COMMAND);
        } else {
            emit logStep(tr("Error during zypper installation"), RegistrationLogDialog::ERROR);
            finishRegistration(InstallationError);
        }
    }
}

void EmulatorZULRegistrator::finishRegistrationOnSshConnectionError()
{
    if (m_finished)
        return;
    emit logStep(tr("Connection error"), RegistrationLogDialog::ERROR);
    // A confirmed stop holds whichever way the running command ends.
    logCommandResult([this] { finishRegistration(m_running ? ConnectionError : Stopped); });
}

void EmulatorZULRegistrator::authorize()
{
    // Sent through standard input, one line each with the login first, and not as part of the
    // command, whose text logCommandResult() logs.
    m_runner.writeDataToProcess(QString(m_login + QLatin1Char('\n')).toUtf8());
    m_runner.writeDataToProcess(QString(m_password + QLatin1Char('\n')).toUtf8());
}

void EmulatorZULRegistrator::runZulRegistrationOnEmulatorConnected()
{
    if (m_finished || !m_machineConnection)
        return;
    if (!checkConnectionState()) {
        // Of the states other than Connected, only Failed ends the wait; the rest leave the
        // connection in place for the next change.
        if (m_emulator->virtualMachine()->state() == Hoxa::VirtualMachine::Failed)
            finishOnMachineNotConnected();
        return;
    }
    emit logStep(tr("%1 is running").arg(nameText()), RegistrationLogDialog::INFO);
    disconnect(m_machineConnection);
    m_machineConnection = {};
    runRegisterCommand();
}

void EmulatorZULRegistrator::stopRegistration()
{
    m_running = false;
    if (m_finished || !m_emulator)
        return;
    if (m_machineConnection) {
        // Nothing runs yet, so there is nothing to wait for.
        disconnect(m_machineConnection);
        m_machineConnection = {};
        finishRegistration(Stopped);
        return;
    }
    // A repeated stop must not restart the delay, or it would keep putting off the cancel.
    if (!m_cancelTimer.isActive())
        m_cancelTimer.start();
}

void EmulatorZULRegistrator::stopRegistrationAtOnce()
{
    // Leaves the timer inactive if the registration had finished or was still waiting for its
    // machine, and then there is nothing to cancel. If an earlier stop had already started the
    // timer, the rest of its delay is cut short.
    stopRegistration();
    if (m_cancelTimer.isActive()) {
        m_cancelTimer.stop();
        m_runner.cancel();
    }
}

bool EmulatorZULRegistrator::checkConnectionState()
{
    const bool connected = m_emulator->virtualMachine()->state()
                           == Hoxa::VirtualMachine::Connected;
    emit logStep(tr("%1 connection state: %2")
                     .arg(nameText(), QVariant(connected).toString()),
                 RegistrationLogDialog::INFO);
    return connected;
}

void EmulatorZULRegistrator::runRegisterCommand()
{
    // Connected before the run so that the start signal is not missed, and disconnected again in
    // takeNextRegistrationStep() once the command has closed.
    connect(&m_runner, &SshRemoteProcessRunner::processStarted,
            this, &EmulatorZULRegistrator::authorize);
    runCommand(REGISTER_COMMAND);
}

void EmulatorZULRegistrator::logCommandResult(std::function<void()> then)
{
    const QString command = RegistrationLogDialog::plainTextLine(m_runner.command());
    emit logStep(tr("Command: %1").arg(command), RegistrationLogDialog::INFO);
    // arg() fills the lowest-numbered marker it finds, so the lone %2 takes the exit code.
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

void EmulatorZULRegistrator::onMachineConnectFinished(bool connected)
{
    if (m_finished || !m_machineConnection)
        return;
    // A failure ends the wait at once. A success counts only when the state agrees; otherwise the
    // stateChanged connection goes on waiting.
    if (!connected)
        finishOnMachineNotConnected();
    else if (m_emulator->virtualMachine()->state() == Hoxa::VirtualMachine::Connected)
        runZulRegistrationOnEmulatorConnected();
}

void EmulatorZULRegistrator::finishOnMachineNotConnected()
{
    disconnect(m_machineConnection);
    m_machineConnection = {};
    const QString reason = m_emulator->virtualMachine()->errorString();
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
QString EmulatorZULRegistrator::nameText() const
{
    return RegistrationLogDialog::plainTextLine(m_componentName);
}

void EmulatorZULRegistrator::onComponentGone()
{
    if (m_finished || m_componentGone)
        return;
    m_componentGone = true;
    // Ends the wait, so that a late state change or callback returns early and does not reach for
    // the deleted emulator or machine.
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

void EmulatorZULRegistrator::finishRegistration(Status status)
{
    // Endings can compete, for example a removal and a closing command; the first one decides the
    // status that is reported.
    if (m_finished)
        return;
    m_finished = true;
    m_cancelTimer.stop();
    emit registrationFinished(status);
}

void EmulatorZULRegistrator::runCommand(const QString &command)
{
    m_runner.run(command, m_sshParameters, QProcess::ManagedInputChannel);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
