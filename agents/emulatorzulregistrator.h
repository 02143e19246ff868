#pragma once

#include "registrationagentcore.h"

#include <loglinekind.h>

#include <QObject>
#include <QString>

namespace Hoxa { class Emulator; }

namespace VessanZULManagerPlugin {
namespace Internal {

class EmulatorZULRegistrator : public QObject
{
    Q_OBJECT

public:
    // The line kinds under the name the signal has always carried them by; the log window's
    // own kinds are these.
    using RegistrationLogDialog = LogLineKind;

    enum Status { Success = 0, ConnectionError = 1, AuthorizationError = 2, RefreshError = 3,
                  InstallationError = 4, Stopped = 5 };

    explicit EmulatorZULRegistrator(QObject *parent = nullptr);
    ~EmulatorZULRegistrator() override;

    void startRegistration(QString login, QString password, Hoxa::Emulator *emulator);
    void cancelRegistrationNow() { m_core.cancelNow(); }

signals:
    void registrationFinished(Status status);
    void logStep(QString message, RegistrationLogDialog::TEXT_TYPE);

private slots:
    void performNextRegistrationStep(QString error) { Q_UNUSED(error) m_core.commandClosed(); }
    void finishRegistrationOnSshConnectionError() { m_core.connectionFailed(); }
    void authorize() { m_core.authorize(); }
    void runZulRegistrationOnEmulatorConnected() { m_core.machineStateChanged(); }

public slots:
    void stopRegistration() { m_core.stop(); }

private:
    friend class RegistrationAgentCore;

    static AgentTexts texts();
    void takeNextRegistrationStep(const QString &command, int exitCode);

    RegistrationAgentCore m_core;
    // One installation per registration: a refresh that still finds no zypper afterwards
    // would otherwise repeat the installation for ever.
    bool m_zypperInstalled = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::EmulatorZULRegistrator::Status)
