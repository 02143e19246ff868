#pragma once

#include <buildenginezulregistrator.h>
#include <buildtargetdata.h>
#include <emulatorzulregistrator.h>

#include <QList>
#include <QObject>
#include <QString>

namespace Hoxa {
class BuildEngine;
class Emulator;
}

namespace VessanZULManagerPlugin {
namespace Internal {

class RegistrationLogDialog;

struct BuildTargetEntry
{
    Hoxa::BuildTargetData target;
    Hoxa::BuildEngine *engine = nullptr;
};

class Registrator : public QObject
{
    Q_OBJECT

public:
    explicit Registrator(QObject *parent = nullptr);
    ~Registrator() override;

    void startRegistration();

signals:
    void registrationFinished();
    void stopRegistration();

private slots:
    void buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status);
    void targetRegistrationFinished(BuildEngineZULRegistrator::Status status);
    void emulatorRegistrationFinished(EmulatorZULRegistrator::Status status);

private:
    void collectComponents();
    void registerNextComponent();
    void registerEmulator();
    void registerBuildEngine();
    void registerBuildTarget();

    QString m_login;
    QString m_password;
    QList<Hoxa::BuildEngine *> m_buildEngines;
    QList<BuildTargetEntry> m_buildTargets;
    QList<Hoxa::Emulator *> m_emulators;
    RegistrationLogDialog *m_logDialog = nullptr;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
