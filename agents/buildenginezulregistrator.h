#pragma once

#include "registrationcommands.h"

#include <registrationlogdialog.h>
#include <sshconnection.h>
#include <sshremoteprocessrunner.h>

#include <QObject>
#include <QString>

namespace Hoxa { class BuildEngine; }

namespace VessanZULManagerPlugin {
namespace Internal {

class BuildEngineZULRegistrator : public QObject
{
    Q_OBJECT

public:
    enum Status { Success = 0, ConnectionError = 1, AuthorizationError = 2, RefreshError = 3,
                  Stopped = 4 };

    BuildEngineZULRegistrator(QString login, QString password, QObject *parent);
    ~BuildEngineZULRegistrator() override;

    void startRegistration(RegistrationCommands commands, QString sshUserName,
                           Hoxa::BuildEngine *buildEngine);

signals:
    void registrationFinished(Status status);
    void logStep(QString message, RegistrationLogDialog::TEXT_TYPE);

public slots:
    void stopRegistration();

private slots:
    void performNextRegistrationStep(QString error);
    void finishRegistrationOnSshConnectionError();
    void authorize();
    void runZulRegistrationOnVirtualMachineConnected();

private:
    bool checkConnectionState();
    void runRegisterCommand();
    void logCommandResult();

    QString m_registerCommand;
    QString m_updateReposCommand;
    QString m_refreshCommand;
    bool m_running = false;
    QSsh::SshRemoteProcessRunner m_runner;
    QSsh::SshConnectionParameters m_sshParameters;
    Hoxa::BuildEngine *m_buildEngine = nullptr;
    QString m_login;
    QString m_password;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator::Status)
