#pragma once

#include "registrationagentcore.h"
#include "registrationcommands.h"

#include <loglinekind.h>

#include <QObject>
#include <QString>

namespace Hoxa { class BuildEngine; }

namespace VessanZULManagerPlugin {
namespace Internal {

class BuildEngineZULRegistrator : public QObject
{
    Q_OBJECT

public:
    // The line kinds under the name the signal has always carried them by; the log window's
    // own kinds are these.
    using RegistrationLogDialog = LogLineKind;

    enum Status { Success = 0, ConnectionError = 1, AuthorizationError = 2, RefreshError = 3,
                  Stopped = 4 };

    BuildEngineZULRegistrator(QString login, QString password, QObject *parent);
    ~BuildEngineZULRegistrator() override;

    void startRegistration(RegistrationCommands commands, QString sshUserName,
                           Hoxa::BuildEngine *buildEngine);
    void cancelRegistrationNow() { m_core.cancelNow(); }

signals:
    void registrationFinished(Status status);
    void logStep(QString message, RegistrationLogDialog::TEXT_TYPE);

public slots:
    void stopRegistration() { m_core.stop(); }

private slots:
    void performNextRegistrationStep(QString error) { Q_UNUSED(error) m_core.commandClosed(); }
    void finishRegistrationOnSshConnectionError() { m_core.connectionFailed(); }
    void authorize() { m_core.authorize(); }
    void runZulRegistrationOnVirtualMachineConnected() { m_core.machineStateChanged(); }

private:
    friend class RegistrationAgentCore;

    static AgentTexts texts();
    void takeNextRegistrationStep(const QString &command, int exitCode);

    QString m_registerCommand;
    QString m_updateReposCommand;
    QString m_refreshCommand;
    RegistrationAgentCore m_core;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator::Status)
