#pragma once

#include <buildenginezulregistrator.h>
#include <buildtargetdata.h>
#include <emulatorzulregistrator.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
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
    void takeItemResult(bool stopped, bool success, const QString &successLine,
                        const QString &failureLine);

    bool isStillInSdk(const QObject *component) const;
    QString componentName(const QObject *component) const;
    void takeAgentResult();
    void endRun(const QString &closingLine);
    void releaseWhenDone();

    QString m_login;
    QString m_password;
    QList<Hoxa::BuildEngine *> m_buildEngines;
    QList<BuildTargetEntry> m_buildTargets;
    QList<Hoxa::Emulator *> m_emulators;
    RegistrationLogDialog *m_logDialog = nullptr;

    // What the run knew of each engine and emulator when it took the lists: the SDK may
    // drop (and delete) a component while the run goes on.
    struct Component
    {
        QPointer<const QObject> object;
        QString name;
    };
    QHash<const QObject *, Component> m_components;
    QPointer<QObject> m_agent;
    bool m_runEnded = false;
    bool m_windowDone = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
