#include "buildenginezulregistrator.h"

#include "agentsupport.h"

#include <buildengine.h>
#include <virtualmachine.h>

namespace VessanZULManagerPlugin {
namespace Internal {

BuildEngineZULRegistrator::BuildEngineZULRegistrator(QString login, QString password,
                                                     QObject *parent)
    : QObject(parent)
    , m_core(this, &BuildEngineZULRegistrator::runZulRegistrationOnVirtualMachineConnected,
             texts())
{
    m_core.setCredentials(std::move(login), std::move(password));
}

BuildEngineZULRegistrator::~BuildEngineZULRegistrator() = default;

void BuildEngineZULRegistrator::startRegistration(RegistrationCommands commands,
                                                  QString sshUserName,
                                                  Hoxa::BuildEngine *buildEngine)
{
    m_registerCommand = commands.registerCommand;
    m_updateReposCommand = commands.updateReposCommand;
    m_refreshCommand = commands.refreshCommand;
    Hoxa::VirtualMachine *machine = buildEngine->virtualMachine();
    m_core.start(buildEngine, machine, buildEngine->name(),
                 buildEngineSshParameters(machine->sshParameters(), sshUserName),
                 m_registerCommand, m_updateReposCommand);
}

// The rows after the registration command's, which the core takes.
void BuildEngineZULRegistrator::takeNextRegistrationStep(const QString &command, int exitCode)
{
    if (command == m_updateReposCommand) {
        m_core.run(m_refreshCommand);
    } else if (command == m_refreshCommand) {
        if (exitCode != 0) {
            emit logStep(tr("Error during zypper repository refreshing"),
                         LogLineKind::ERROR);
        }
        m_core.finish(exitCode == 0 ? Success : RefreshError);
    }
}

AgentTexts BuildEngineZULRegistrator::texts()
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
