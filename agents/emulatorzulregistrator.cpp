#include "emulatorzulregistrator.h"

#include "agentsupport.h"

#include <emulator.h>
#include <virtualmachine.h>

namespace VessanZULManagerPlugin {
namespace Internal {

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
    , m_core(this, &EmulatorZULRegistrator::runZulRegistrationOnEmulatorConnected, texts())
{}

EmulatorZULRegistrator::~EmulatorZULRegistrator() = default;

void EmulatorZULRegistrator::startRegistration(QString login, QString password,
                                               Hoxa::Emulator *emulator)
{
    m_core.setCredentials(std::move(login), std::move(password));
    Hoxa::VirtualMachine *machine = emulator->virtualMachine();
    m_core.start(emulator, machine, emulator->name(),
                 emulatorSshParameters(machine->sshParameters()), REGISTER_COMMAND,
                 UPDATE_REPOS_COMMAND);
}

// The rows after the registration command's, which the core takes.
void EmulatorZULRegistrator::takeNextRegistrationStep(const QString &command, int exitCode)
{
    if (command == UPDATE_REPOS_COMMAND) {
        m_core.run(REFRESH_COMMAND);
    } else if (command == REFRESH_COMMAND) {
        if (exitCode == 0) {
            m_core.finish(Success);
        } else if (exitCode == COMMAND_NOT_FOUND && m_zypperInstalled) {
            emit logStep(tr("Error during zypper installation"), LogLineKind::ERROR);
            m_core.finish(InstallationError);
        } else if (exitCode == COMMAND_NOT_FOUND) {
            emit logStep(tr("Zypper is not installed"), LogLineKind::INFO);
            m_core.run(PACKAGE_SOURCES_REFRESH_COMMAND);
        } else {
            emit logStep(tr("Error during zypper repository refreshing"),
                         LogLineKind::ERROR);
            m_core.finish(RefreshError);
        }
    } else if (command == PACKAGE_SOURCES_REFRESH_COMMAND) {
        emit logStep(tr("Zypper installation"), LogLineKind::INFO);
        m_core.run(INSTALL_ZYPPER_COMMAND);
    } else if (command == INSTALL_ZYPPER_COMMAND) {
        if (exitCode == 0) {
            m_zypperInstalled = true;
            emit logStep(tr("Zypper is installed"), LogLineKind::INFO);
            m_core.run(UPDATE_REPOS_COMMAND);
        } else {
            emit logStep(tr("Error during zypper installation"), LogLineKind::ERROR);
            m_core.finish(InstallationError);
        }
    }
}

AgentTexts EmulatorZULRegistrator::texts()
{
    return {tr("%1 connection state: %2"),
            tr("Starting %1"),
            tr("%1 is running"),
            tr("%1 could not be connected"),
            tr("%1 could not be connected: %2"),
            tr("%1 was removed from the SDK during its registration"),
            tr("Connection error"),
            tr("Command: %1"),
            tr("Command return code: %2"),
            tr("The command was cancelled before it ended"),
            tr("Authorization is successful"),
            tr("Authorization has failed"),
            {tr("Output:"), tr("Error output:"),
             [](int n) { return tr("[%n byte(s) of output (%1) left out here]", nullptr, n); },
             [](int n) { return tr("%n line(s)", nullptr, n); },
             [](int n) {
                 return tr("[%n more character(s) of the line above left out]", nullptr, n);
             }}};
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
