#pragma once

#include "registrationcommands.h"

#include "agentsupport.h"

#include <registrationlogdialog.h>
#include <sshconnection.h>
#include <sshremoteprocessrunner.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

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
    // A stop that does not give the running command time to end by itself: it is cancelled
    // now (the IDE is quitting).
    void stopRegistrationAtOnce();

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
    void logCommandResult(std::function<void()> then);
    void takeNextRegistrationStep();
    void onMachineConnectFinished(bool connected);
    void finishOnMachineNotConnected();
    void onComponentGone();
    void finishRegistration(Status status);
    QString nameText() const;
    void runCommand(const QString &command);

    QString m_registerCommand;
    QString m_updateReposCommand;
    QString m_refreshCommand;
    bool m_running = false;
    QSsh::SshRemoteProcessRunner m_runner;
    QSsh::SshConnectionParameters m_sshParameters;
    // The SDK may drop (and delete) the component, and its machine with it, at any time.
    QPointer<Hoxa::BuildEngine> m_buildEngine;
    QString m_login;
    QString m_password;
    // Set while waiting for the machine; a stop then ends the registration at once.
    QMetaObject::Connection m_machineConnection;
    // Ends a command that hangs after a confirmed stop.
    QTimer m_cancelTimer;
    bool m_finished = false;
    bool m_componentGone = false;
    QString m_componentName;
    CommandOutputLog m_outputLog{this};
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator::Status)
