#pragma once

#include "commandoutputlog.h"

#include <coredumpguard.h>
#include <loglinekind.h>
#include <sshconnection.h>
#include <sshremoteprocessrunner.h>
#include <virtualmachine.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

// The texts the machinery logs, translated by each agent class in its own context.
struct AgentTexts
{
    QString connectionState;        // "%1 connection state: %2"
    QString starting;               // "Starting %1"
    QString running;                // "%1 is running"
    QString notConnected;           // "%1 could not be connected"
    QString notConnectedBecause;    // "%1 could not be connected: %2"
    QString removed;                // "%1 was removed from the SDK during its registration"
    QString connectionError;        // "Connection error"
    QString command;                // "Command: %1"
    QString returnCode;             // "Command return code: %2"
    QString cancelled;              // "The command was cancelled before it ended"
    QString authorized;             // "Authorization is successful"
    QString notAuthorized;          // "Authorization has failed"
    CommandOutputTexts output;
};

// The machinery both agent classes share, held by each as a member since they have no common
// base: the wait for the machine, the command chain, the credentials, each result's log, stop,
// a component that leaves the SDK. The agent keeps its commands, its later steps, its Status,
// its texts and its meta-object; its slots call in here, and the core emits its signals.
class RegistrationAgentCore
{
public:
    // Both agents name their slots alike but for the one that follows the machine's state; their
    // own steps are their takeNextRegistrationStep(command, exitCode).
    template<typename Agent>
    RegistrationAgentCore(Agent *agent, void (Agent::*machineStateSlot)(), AgentTexts texts);

    // The credentials go with it, wiped.
    ~RegistrationAgentCore();
    RegistrationAgentCore(const RegistrationAgentCore &) = delete;
    RegistrationAgentCore &operator=(const RegistrationAgentCore &) = delete;

    void setCredentials(QString login, QString password);

    // Begins the one registration: `registerCommand` once the machine is connected, and
    // `updateCommand` after it when the credentials are accepted.
    void start(QObject *component, Hoxa::VirtualMachine *machine, const QString &name,
               const QSsh::SshConnectionParameters &parameters, const QString &registerCommand,
               const QString &updateCommand);

    void stop();
    // stop(), and the running command cancelled without the grace stop() gives it.
    void cancelNow();
    void cancelCommand();
    void commandClosed();
    void connectionFailed();
    void authorize();
    void machineStateChanged();

    void run(const QString &command);
    void finish(int status);

private:
    struct Outcomes
    {
        int connectionError;
        int authorizationError;
        int stopped;
    };

    RegistrationAgentCore(QObject *agent, AgentTexts texts, Outcomes outcomes);

    void runCommand(const QString &command, bool writesCredentials);
    void log(const QString &text, LogLineKind::TEXT_TYPE kind);
    bool checkConnectionState();
    void runRegisterCommand();
    void logCommandResult(std::function<void()> then);
    void takeNextStep();
    void takeRegistrationResult(int exitCode);
    void onMachineConnectFinished(bool connected);
    void finishOnMachineNotConnected();
    void onComponentGone();
    void logRemoval();
    QString nameText() const;

    QObject *m_agent;
    const AgentTexts m_texts;
    const Outcomes m_outcomes;
    std::function<void(const QString &, LogLineKind::TEXT_TYPE)> m_emitLogStep;
    std::function<void(int)> m_emitFinished;
    std::function<void(const QString &, int)> m_takeStep;
    std::function<QMetaObject::Connection()> m_connectAuthorize;
    std::function<QMetaObject::Connection(Hoxa::VirtualMachine *)> m_connectMachine;

    // An agent holds its own copy of the credentials, and may outlive the run that gave them.
    CoreDumpGuard m_noCoreDumps;
    bool m_running = false;
    QSsh::SshRemoteProcessRunner m_runner;
    QSsh::SshConnectionParameters m_sshParameters;
    // The SDK may drop (and delete) the component, and its machine with it, at any time.
    QPointer<QObject> m_component;
    QPointer<Hoxa::VirtualMachine> m_machine;
    QString m_componentName;
    QString m_login;
    QString m_password;
    QString m_registerCommand;
    QString m_updateCommand;
    QMetaObject::Connection m_authorizeConnection;
    // Whether the running command gets the credentials; every other gets no input at all.
    bool m_writesCredentials = false;
    bool m_commandCancelled = false; // the running command's end is our cancel
    // Set while waiting for the machine; a stop then ends the registration at once.
    QMetaObject::Connection m_machineConnection;
    // Ends a command that hangs after a confirmed stop.
    QTimer m_cancelTimer;
    bool m_finished = false;
    bool m_componentGone = false;
    bool m_removalLogged = false;
    CommandOutputLog m_outputLog;
};

template<typename Agent>
RegistrationAgentCore::RegistrationAgentCore(Agent *agent, void (Agent::*machineStateSlot)(),
                                             AgentTexts texts)
    : RegistrationAgentCore(agent, std::move(texts),
                            {Agent::ConnectionError, Agent::AuthorizationError, Agent::Stopped})
{
    using QSsh::SshRemoteProcessRunner;
    // Registered here because a static library's own initialisers may never be linked in.
    qRegisterMetaType<typename Agent::Status>();
    LogLineKind::registerKind();

    QObject::connect(&m_runner, &SshRemoteProcessRunner::processClosed,
                     agent, &Agent::performNextRegistrationStep);
    QObject::connect(&m_runner, &SshRemoteProcessRunner::connectionError,
                     agent, &Agent::finishRegistrationOnSshConnectionError);
    m_connectAuthorize = [this, agent] {
        return QObject::connect(&m_runner, &SshRemoteProcessRunner::processStarted,
                                agent, &Agent::authorize);
    };
    m_connectMachine = [agent, machineStateSlot](Hoxa::VirtualMachine *machine) {
        return QObject::connect(machine, &Hoxa::VirtualMachine::stateChanged,
                                agent, machineStateSlot);
    };
    m_emitLogStep = [agent](const QString &text, LogLineKind::TEXT_TYPE kind) {
        emit agent->logStep(text, kind);
    };
    m_emitFinished = [agent](int status) {
        emit agent->registrationFinished(typename Agent::Status(status));
    };
    m_takeStep = [agent](const QString &command, int exitCode) {
        agent->takeNextRegistrationStep(command, exitCode);
    };
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
