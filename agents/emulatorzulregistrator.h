#pragma once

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

namespace Hoxa { class Emulator; }

namespace VessanZULManagerPlugin {
namespace Internal {

class EmulatorZULRegistrator : public QObject
{
    Q_OBJECT

public:
    enum Status { Success = 0, ConnectionError = 1, AuthorizationError = 2, RefreshError = 3,
                  InstallationError = 4, Stopped = 5 };

    explicit EmulatorZULRegistrator(QObject *parent = nullptr);
    ~EmulatorZULRegistrator() override;

    void startRegistration(QString login, QString password, Hoxa::Emulator *emulator);
    // A stop that does not give the running command time to end by itself: it is cancelled
    // now (the IDE is quitting).
    void stopRegistrationAtOnce();

signals:
    void registrationFinished(Status status);
    void logStep(QString message, RegistrationLogDialog::TEXT_TYPE);

private slots:
    void performNextRegistrationStep(QString error);
    void finishRegistrationOnSshConnectionError();
    void authorize();
    void runZulRegistrationOnEmulatorConnected();

public slots:
    void stopRegistration();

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

    QSsh::SshRemoteProcessRunner m_runner;
    QSsh::SshConnectionParameters m_sshParameters;
    // The SDK may drop (and delete) the component, and its machine with it, at any time.
    QPointer<Hoxa::Emulator> m_emulator;
    QString m_login;
    QString m_password;
    bool m_running = false;
    // Set while waiting for the machine; a stop then ends the registration at once.
    QMetaObject::Connection m_machineConnection;
    // Ends a command that hangs after a confirmed stop.
    QTimer m_cancelTimer;
    bool m_finished = false;
    bool m_componentGone = false;
    QString m_componentName;
    CommandOutputLog m_outputLog{this};
    // One installation per registration: a refresh that still finds no zypper afterwards
    // would otherwise repeat the installation for ever.
    bool m_zypperInstalled = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::EmulatorZULRegistrator::Status)
