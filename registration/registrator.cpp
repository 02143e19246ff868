#include "registrator.h"

#include "credentialwipe.h"
#include "registrationconstants.h"
#include "runobserver.h"

#include <authorizationdialog.h>
#include <buildengine.h>
#include <emulator.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <sdk.h>

#include <QDialog>
#include <QPointer>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
std::chrono::milliseconds &hiddenCredentialsLimitValue()
{
    static std::chrono::milliseconds limit = std::chrono::minutes(15);
    return limit;
}
} // namespace

Registrator::Registrator(QObject *parent)
    : QObject(parent)
    , m_lifetime(this, [this] { wipeCredentials(); })
    , m_earlyConnections(m_lifetime)
{
    collectComponents();
    m_logDialog = new RegistrationLogDialog;
    m_lifetime.setWindow(m_logDialog);
    connect(this, &Registrator::registrationFinished,
            m_logDialog, &RegistrationLogDialog::onRegistrationFinished);
    connect(m_logDialog, &RegistrationLogDialog::stopRegistration,
            this, &Registrator::stopRegistration);
    m_hiddenCredentialsTimer.setSingleShot(true);
    // The user name stays: asked again, the user need only type the password.
    connect(&m_hiddenCredentialsTimer, &QTimer::timeout, this, [this] {
        wipeCredential(m_password);
    });
}

Registrator::~Registrator()
{
    if (m_observer)
        m_observer->runReleased();
    wipeCredentials();
}

std::chrono::milliseconds Registrator::hiddenCredentialsLimit()
{
    return hiddenCredentialsLimitValue();
}

void Registrator::setHiddenCredentialsLimit(std::chrono::milliseconds limit)
{
    hiddenCredentialsLimitValue() = limit;
}

bool Registrator::askToStop()
{
    bool stopChosen = false;
    const QMetaObject::Connection chosen = connect(
        m_logDialog, &RegistrationLogDialog::stopRegistration, this,
        [&stopChosen] { stopChosen = true; });
    m_logDialog->askToStop();
    disconnect(chosen);
    return stopChosen;
}

void Registrator::stopAtOnce()
{
    emit stopRegistration();
    if (m_stopAgentAtOnce)
        std::exchange(m_stopAgentAtOnce, {})();
}

void Registrator::startOrShowRunning()
{
    if (RunLifetime::showWindowOfRunningRun())
        return;
    // The run owns itself from here on; startRegistration() returns when its dialogs closed.
    auto registrator = new Registrator;
    registrator->startRegistration();
}

void Registrator::startRegistration()
{
    m_lifetime.begin();
    AuthorizationDialog authorizationDialog;
    if (authorizationDialog.exec() != QDialog::Accepted) {
        m_lifetime.cancel();
        return;
    }
    m_login = authorizationDialog.login();
    m_password = authorizationDialog.password();

    if (m_observer)
        m_observer->runStarted(int(m_emulators.size() + m_buildEngines.size()
                                   + m_buildTargets.size()));
    m_earlyConnections.open(m_emulators, m_buildEngines, m_buildTargets, m_components);
    registerNextComponent();
    m_lifetime.execWindow();
}

void Registrator::buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status),
                   tr("Registration of the Build Engine is successful"),
                   tr("Registration of the Build Engine has failed"));
}

void Registrator::targetRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status),
                   tr("Registration of the target is successful"),
                   tr("Registration of the target has failed"));
}

void Registrator::emulatorRegistrationFinished(EmulatorZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status), tr("Registration of the Emulator is successful"),
                   tr("Registration of the Emulator has failed"));
}

void Registrator::takeItemResult(RunRecap::Outcome outcome, const QString &successLine,
                                 const QString &failureLine)
{
    m_lifetime.agentReported();
    m_recap.end(outcome);
    if (outcome == RunRecap::Outcome::Stopped) {
        m_recap.addNotReached(m_emulators, m_buildEngines, m_buildTargets, m_components);
        m_emulators.clear();
        m_buildEngines.clear();
        m_buildTargets.clear();
        endRun(tr("Registration of the components is stopped"));
        return;
    }
    if (outcome == RunRecap::Outcome::Registered)
        m_logDialog->updateLogText(successLine, RegistrationLogDialog::SUCCESS);
    else
        m_logDialog->updateLogText(failureLine, RegistrationLogDialog::ERROR);
    reportProgress();
    registerNextComponent();
}

void Registrator::collectComponents()
{
    m_buildEngines = Hoxa::Sdk::buildEngines();
    m_emulators = Hoxa::Sdk::emulators();
    m_buildTargets.clear();
    for (Hoxa::BuildEngine *engine : std::as_const(m_buildEngines)) {
        const QList<Hoxa::BuildTargetData> targets = engine->buildTargets();
        for (const Hoxa::BuildTargetData &target : targets)
            m_buildTargets.append({target, engine});
        m_components.add(engine);
    }
    for (Hoxa::Emulator *emulator : std::as_const(m_emulators))
        m_components.add(emulator);
}

void Registrator::registerNextComponent()
{
    m_logDialog->updateLogText(tr("Emulators left for registration: %1")
                                   .arg(m_emulators.size()), RegistrationLogDialog::INFO);
    m_logDialog->updateLogText(tr("Build engines left for registration: %1")
                                   .arg(m_buildEngines.size()), RegistrationLogDialog::INFO);
    m_logDialog->updateLogText(tr("Build targets left for registration: %1")
                                   .arg(m_buildTargets.size()), RegistrationLogDialog::INFO);

    if (!m_emulators.isEmpty())
        registerEmulator();
    else if (!m_buildEngines.isEmpty())
        registerBuildEngine();
    else if (!m_buildTargets.isEmpty())
        registerBuildTarget();
    else
        endRun(tr("Registration of the components is finished"));
}

void Registrator::registerEmulator()
{
    Hoxa::Emulator *emulator = m_emulators.takeLast();
    const RunRecap::Component component{RunRecap::Kind::Emulator, emulator, {},
                                        m_components.name(emulator)};
    if (!m_components.isStillInSdk(emulator)) {
        skipComponent(component, tr("%1 is no longer part of the SDK and is skipped")
                                     .arg(component.name));
        return;
    }
    startAgent(new EmulatorZULRegistrator, &Registrator::emulatorRegistrationFinished,
               component)
        ->startRegistration(m_login, m_password, emulator);
}

void Registrator::registerBuildEngine()
{
    Hoxa::BuildEngine *engine = m_buildEngines.takeLast();
    const RunRecap::Component component{RunRecap::Kind::BuildEngine, nullptr, {{}, engine},
                                        m_components.name(engine)};
    if (!m_components.isStillInSdk(engine)) {
        skipComponent(component, tr("%1 is no longer part of the SDK and is skipped")
                                     .arg(component.name));
        return;
    }
    startAgent(new BuildEngineZULRegistrator(m_login, m_password, nullptr),
               &Registrator::buildEngineRegistrationFinished, component)
        ->startRegistration(RegistrationCommands(),
                            QString::fromLatin1(Constants::BUILD_ENGINE_SSH_USER), engine);
}

void Registrator::registerBuildTarget()
{
    const BuildTargetEntry entry = m_buildTargets.takeLast();
    const RunRecap::Component component{RunRecap::Kind::BuildTarget, nullptr, entry,
                                        entry.target.name};
    if (!m_components.isStillInSdk(entry.engine)) {
        skipComponent(component, tr("%1 is skipped: its build engine %2 is no longer "
                                    "part of the SDK")
                                     .arg(entry.target.name, m_components.name(entry.engine)));
        return;
    }
    startAgent(new BuildEngineZULRegistrator(m_login, m_password, nullptr),
               &Registrator::targetRegistrationFinished, component)
        ->startRegistration(RegistrationCommands(entry.target),
                            QString::fromLatin1(Constants::BUILD_TARGET_SSH_USER), entry.engine);
}

void Registrator::skipComponent(const RunRecap::Component &component, const QString &line)
{
    m_recap.add(component, RunRecap::Outcome::Skipped);
    m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(line),
                               RegistrationLogDialog::ERROR);
    reportProgress();
    registerNextComponent();
}

template<typename Agent, typename ResultSlot>
Agent *Registrator::startAgent(Agent *agent, ResultSlot resultSlot,
                               const RunRecap::Component &component)
{
    m_recap.begin(component);
    m_lifetime.agentStarted(agent);
    m_stopAgentAtOnce = [agent = QPointer<Agent>(agent)] {
        if (agent)
            agent->stopRegistrationAtOnce();
    };
    connect(agent, &Agent::registrationFinished, this, resultSlot);
    connect(this, &Registrator::stopRegistration, agent, &Agent::stopRegistration);
    connect(agent, &Agent::logStep, m_logDialog, &RegistrationLogDialog::updateLogText);
    m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                   tr("Starting to register %1").arg(component.name)),
                               RegistrationLogDialog::TITLE);
    return agent;
}

void Registrator::endRun(const QString &closingLine)
{
    m_logDialog->updateLogText(closingLine, RegistrationLogDialog::TITLE);
    logRecap();
    emit registrationFinished();
    m_stopAgentAtOnce = {};
    // A window closed by Escape during the run is kept with the offer, for when it is back.
    if (m_recap.hasAnythingToRetry())
        m_logDialog->offerRetry([this] { retryFailed(); });
    const bool hidden = m_lifetime.isWindowClosed();
    if (hidden)
        m_hiddenCredentialsTimer.start(hiddenCredentialsLimit());
    if (m_observer)
        m_observer->runEnded(m_recap.heading(), hidden);
    m_lifetime.runEnded();
}

void Registrator::reportProgress()
{
    if (!m_observer)
        return;
    const qsizetype done = m_recap.count();
    m_observer->componentDone(int(done), int(done + m_emulators.size() + m_buildEngines.size()
                                              + m_buildTargets.size()));
}

void Registrator::logRecap()
{
    m_logDialog->updateLogText(m_recap.heading(), RegistrationLogDialog::TITLE);
    const QList<RunRecap::Line> lines = m_recap.lines();
    for (const RunRecap::Line &line : lines)
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(line.text), line.kind);
}

void Registrator::retryFailed()
{
    // The password may have been forgotten meanwhile, or be what the machines refused.
    const bool askAgain = m_password.isEmpty() || m_recap.hasAuthorizationFailure();
    if (askAgain && !askForCredentialsAgain()) {
        // Nothing is retried: the window stays as the run left it, with its offer.
        m_logDialog->offerRetry([this] { retryFailed(); });
        m_logDialog->onRegistrationFinished();
        return;
    }
    m_hiddenCredentialsTimer.stop();
    RunRecap::WorkLists again = m_recap.toRetry();
    const qsizetype count = again.emulators.size() + again.buildEngines.size()
                            + again.buildTargets.size();
    m_emulators = std::move(again.emulators);
    m_buildEngines = std::move(again.buildEngines);
    m_buildTargets = std::move(again.buildTargets);
    m_recap.clear();
    m_lifetime.runResumed();
    if (m_observer)
        m_observer->runStarted(int(count));
    m_logDialog->updateLogText(tr("Retry for the components not registered: %1").arg(count),
                               RegistrationLogDialog::TITLE);
    registerNextComponent();
}

bool Registrator::askForCredentialsAgain()
{
    AuthorizationDialog authorizationDialog(m_logDialog);
    authorizationDialog.setLogin(m_login);
    if (authorizationDialog.exec() != QDialog::Accepted)
        return false;
    wipeCredentials();
    m_login = authorizationDialog.login();
    m_password = authorizationDialog.password();
    return true;
}

void Registrator::wipeCredentials()
{
    wipeCredential(m_login);
    wipeCredential(m_password);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
