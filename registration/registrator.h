#pragma once

#include <buildenginezulregistrator.h>
#include <buildtargetdata.h>
#include <emulatorzulregistrator.h>

#include <QElapsedTimer>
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
    // Whether the credentials entered for the run are still held: from the credentials dialog
    // until the log window has closed and no agent works any more.
    bool holdsCredentials() const { return !m_login.isEmpty() || !m_password.isEmpty(); }

    // What the menu command does: while a run goes on (its log window hidden by Escape) it
    // brings that run's log window back, modal as it was; otherwise it starts a new run.
    static void startOrShowRunning();

signals:
    void registrationFinished();
    void stopRegistration();

private slots:
    void buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status);
    void targetRegistrationFinished(BuildEngineZULRegistrator::Status status);
    void emulatorRegistrationFinished(EmulatorZULRegistrator::Status status);

private:
    void collectComponents();
    void openConnectionsOfRunningMachines();
    void registerNextComponent();
    void registerEmulator();
    void registerBuildEngine();
    void registerBuildTarget();
    // How a component's registration ended, as the recap shows it.
    enum class Outcome {
        Registered,
        ConnectionFailed,
        AuthorizationFailed,
        RefreshFailed,
        InstallationFailed,
        Stopped,
        Skipped,
        NotReached
    };
    enum class Kind { Emulator, BuildEngine, BuildTarget };

    // One component as the run took it (or, for a stopped run, would have taken it).
    struct RecapEntry
    {
        Kind kind = Kind::Emulator;
        Hoxa::Emulator *emulator = nullptr;
        BuildTargetEntry target; // the engine alone for a build engine
        QString name;
        Outcome outcome = Outcome::NotReached;
        qint64 elapsedMs = 0;
    };

    static Outcome emulatorOutcome(EmulatorZULRegistrator::Status status);
    static Outcome buildEngineOutcome(BuildEngineZULRegistrator::Status status);
    void takeItemResult(Outcome outcome, const QString &successLine, const QString &failureLine);
    void beginItem(Kind kind, Hoxa::Emulator *emulator, const BuildTargetEntry &target,
                   const QString &name);
    void recordSkipped(Kind kind, Hoxa::Emulator *emulator, const BuildTargetEntry &target,
                       const QString &name);
    void recordNotReached();
    void logRecap();
    QString recapLine(const RecapEntry &entry) const;
    static bool needsRetry(Outcome outcome);
    void retryFailed();
    void wipeCredentials();

    bool isStillInSdk(const QObject *component) const;
    QString componentName(const QObject *component) const;
    void takeAgentResult();
    void endRun(const QString &closingLine);
    void showLogWindowAgain();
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
    // The current run's (or retry's) components in the order it took them.
    QList<RecapEntry> m_recap;
    QElapsedTimer m_itemTimer;
    bool m_runEnded = false;
    bool m_windowDone = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
