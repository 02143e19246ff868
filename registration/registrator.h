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
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace Hoxa {
class BuildEngine;
class Emulator;
}

namespace VessanZULManagerPlugin {
namespace Internal {

class RegistrationLogDialog;
class RunFrontEnd;
class RunObserver;

// One registration run: asks for the credentials, then registers the SDK's components one at
// a time, each through an agent of its own, with the counts and outcomes in the log window.
class Registrator : public QObject
{
    Q_OBJECT

public:
    explicit Registrator(QObject *parent = nullptr);
    // A run without any window: its lines and its end go to `frontEnd`, which outlives it.
    explicit Registrator(RunFrontEnd *frontEnd, QObject *parent = nullptr);
    ~Registrator() override;

    void startRegistration();
    // The run of a Registrator made with a front end: these components in this order (the
    // run's own, or a part of it), with the credentials given.
    void startRegistration(const QString &login, const QString &password,
                           const QList<RunRecap::Component> &components);
    // After a stop: ends the running command now instead of letting it finish.
    void cancelRunningCommand();
    const RunRecap &recap() const { return m_recap; }
    // Whether the credentials entered for the run are still held: from the credentials dialog
    // until the log window has closed and no agent works any more. A run that ended with its
    // window closed forgets the password after hiddenCredentialsLimit().
    bool holdsCredentials() const { return !m_login.isEmpty() || !m_password.isEmpty(); }

    // What the menu command does: while a run goes on (its log window hidden by Escape), or
    // a run that ended hidden keeps its window, it brings that window back, modal as it was;
    // otherwise it starts a new run.
    static void startOrShowRunning();

    // Who else hears of the run; may be null. Set before startRegistration().
    void setObserver(RunObserver *observer) { m_observer = observer; }
    // The log window's stop question, asked from elsewhere; true when the user chose to stop.
    bool askToStop();
    // A stop that cancels the running command now rather than let it end by itself.
    void stopAtOnce();

    // How long the credentials stay for Retry after a run ended with its window closed.
    static std::chrono::milliseconds hiddenCredentialsLimit();
    static void setHiddenCredentialsLimit(std::chrono::milliseconds limit);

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
    void log(const QString &text, RegistrationLogDialog::TEXT_TYPE kind);
    template<typename Agent, typename ResultSlot>
    Agent *startAgent(Agent *agent, ResultSlot resultSlot, const RunRecap::Component &component);
    void takeItemResult(RunRecap::Outcome outcome, const QString &successLine,
                        const QString &failureLine);
    void endRun(const QString &closingLine);
    void logRecap();
    void retryFailed();
    bool askForCredentialsAgain();
    void reportProgress();
    void wipeCredentials();

    // A run holds credentials from its dialog on: no core dump may hold them.
    CoreDumpGuard m_noCoreDumps;
    QString m_login;
    QString m_password;
    QList<Hoxa::BuildEngine *> m_buildEngines;
    QList<BuildTargetEntry> m_buildTargets;
    QList<Hoxa::Emulator *> m_emulators;
    RegistrationLogDialog *m_logDialog = nullptr; // the IDE's run only
    std::unique_ptr<RunFrontEnd> m_windowFrontEnd;
    RunFrontEnd *m_frontEnd = nullptr;
    std::function<void()> m_cancelAgent;

    SdkComponents m_components;
    // The current run's (or retry's) components in the order it took them.
    RunRecap m_recap;
    // The one whose agent works now.
    RunRecap::Component m_current;
    RunLifetime m_lifetime;
    EarlyConnections m_earlyConnections;
    RunObserver *m_observer = nullptr;
    // A run that ended hidden forgets its password when this times out.
    QTimer m_hiddenCredentialsTimer;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
