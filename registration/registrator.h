#pragma once

#include "buildtargetentry.h"
#include "coredumpguard.h"
#include "earlyconnections.h"
#include "runlifetime.h"
#include "runrecap.h"
#include "sdkcomponents.h"

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Hoxa {
class BuildEngine;
class Emulator;
}

namespace VessanZULManagerPlugin {
namespace Internal {

class RunFrontEnd;

// One registration run: asks for the credentials, then registers the SDK's components one at
// a time, each through an agent of its own, with the counts and outcomes in the log window.
// It knows no window: its front end (the IDE's, or the terminal's) asks, shows and offers.
class Registrator : public QObject
{
    Q_OBJECT

public:
    explicit Registrator(QObject *parent = nullptr);
    explicit Registrator(RunFrontEnd *frontEnd, QObject *parent = nullptr);
    ~Registrator() override;

    void startRegistration();
    void startRegistration(const QString &login, const QString &password,
                           const QList<RunRecap::Component> &components);
    void cancelRunningCommand();
    // Ends the run as a stop does once the running component has its outcome (at once
    // between components), without stopping that component's commands: vessan-zul after a
    // refused password, which another component would only try again.
    void endAfterRunningComponent() { m_endAfterRunningComponent = true; }
    const RunRecap &recap() const { return m_recap; }
    bool holdsCredentials() const { return !m_login.isEmpty() || !m_password.isEmpty(); }
    const QString &login() const { return m_login; }
    // The user name stays: asked again, the user need only type the password.
    void forgetPassword();
    void setCredentials(const QString &login, const QString &password);

    // What the menu command does: while a run goes on (its log window hidden by Escape), or
    // a run that ended hidden keeps its window, it brings that window back, modal as it was;
    // otherwise it starts a new run.
    static void startOrShowRunning();

    void stopAtOnce();

    // After the run has ended: whether a retry must ask for the credentials again (the
    // password was forgotten, or may be what the machines refused).
    bool needsCredentialsForRetry() const;
    void retryFailed();

    // What gives a Registrator made without a front end its own; none: it asks nothing and
    // starts nothing.
    using FrontEndFactory = std::function<std::unique_ptr<RunFrontEnd>(Registrator *run)>;
    static void setFrontEndFactory(FrontEndFactory factory);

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
    void skipComponent(const RunRecap::Component &component, const QString &line);
    void log(const QString &text, LogLineKind::TEXT_TYPE kind);
    template<typename Agent, typename ResultSlot>
    Agent *startAgent(Agent *agent, ResultSlot resultSlot, const RunRecap::Component &component);
    void takeItemResult(RunRecap::Outcome outcome, const QString &successLine,
                        const QString &failureLine);
    void endStopped();
    void endRun(const QString &closingLine);
    void reportProgress();
    void wipeCredentials();

    // A run holds credentials from its dialog on: no core dump may hold them.
    CoreDumpGuard m_noCoreDumps;
    QString m_login;
    QString m_password;
    QList<Hoxa::BuildEngine *> m_buildEngines;
    QList<BuildTargetEntry> m_buildTargets;
    QList<Hoxa::Emulator *> m_emulators;
    // The IDE's run owns its front end (its log window); the terminal's is given.
    std::unique_ptr<RunFrontEnd> m_ownFrontEnd;
    RunFrontEnd *m_frontEnd = nullptr;
    std::function<void()> m_cancelAgent;
    bool m_endAfterRunningComponent = false;

    SdkComponents m_components;
    RunRecap m_recap;
    RunRecap::Component m_current;
    RunLifetime m_lifetime;
    EarlyConnections m_earlyConnections;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
