/*
 * Registers emulators, build engines and build targets one after another, driven by signals.
 * registerNextComponent() picks an entry from the work lists, startAgent() wires up an agent for
 * it, and the agent's result comes back through takeItemResult(), which moves on to the next entry
 * until the lists are empty or the run is stopped. The recap and the front end hear of a
 * component's start and end in pairs, and RunLifetime is told of each agent because it deletes
 * them. The credentials stay in the run while a retry is possible.
 */
#include "registrator.h"

#include "componentorder.h"
#include "credentialwipe.h"
#include "registrationconstants.h"
#include "registrationtr.h"
#include "runfrontend.h"

#include <buildengine.h>
#include <emulator.h>
#include <loglinecodec.h>
#include <registrationcommands.h>
#include <sdk.h>

#include <QPointer>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

Registrator::FrontEndFactory &frontEndFactory()
{
    // Local to the function, so it exists at the first call whatever the order of static
    // initialisation; it is empty until setFrontEndFactory() fills it.
    static Registrator::FrontEndFactory factory;
    return factory;
}

// The front end of a run made without one while no factory is installed.
class NoFrontEnd final : public RunFrontEnd
{
public:
    void line(const QString &text, LogLineKind::TEXT_TYPE kind) override
    {
        Q_UNUSED(text)
        Q_UNUSED(kind)
    }
};

} // namespace

Registrator::Registrator(QObject *parent)
    : QObject(parent)
    , m_lifetime(this, [this] { wipeCredentials(); })
    , m_earlyConnections(m_lifetime)
{
    LogLineKind::registerKind();
    collectComponents();
    // m_frontEnd is still null while the factory runs: the factory may keep the pointer to the
    // run, but must not make it log or start.
    if (frontEndFactory())
        m_ownFrontEnd = frontEndFactory()(this);
    // Reached without a factory and also when the factory returned null, so the calls through
    // m_frontEnd need no check.
    if (!m_ownFrontEnd)
        m_ownFrontEnd = std::make_unique<NoFrontEnd>();
    m_frontEnd = m_ownFrontEnd.get();
    m_lifetime.setFrontEnd(m_frontEnd);
}

// The front end is borrowed and must outlive its use by the run. The work lists stay empty until
// startRegistration() is given its components, and m_lifetime gets no front end, so it has no
// window to show.
Registrator::Registrator(RunFrontEnd *frontEnd, QObject *parent)
    : QObject(parent)
    , m_frontEnd(frontEnd)
    , m_lifetime(this, [this] { wipeCredentials(); })
    , m_earlyConnections(m_lifetime)
{
    LogLineKind::registerKind();
}

Registrator::~Registrator()
{
    // The front end first, its window with it, while the run is still whole.
    m_ownFrontEnd.reset();
    // RunLifetime wipes them only on its own release path; a run deleted by its owner reaches this
    // point with the credentials still held.
    wipeCredentials();
}

void Registrator::setFrontEndFactory(FrontEndFactory factory)
{
    frontEndFactory() = std::move(factory);
}

void Registrator::forgetPassword()
{
    wipeCredential(m_password);
}

// Wipes the old pair before copying the new one, so the arguments must not be references to this
// run's own strings, such as the one login() returns.
void Registrator::setCredentials(const QString &login, const QString &password)
{
    wipeCredentials();
    m_login = login;
    m_password = password;
}

// Asks the running agent to stop, then cancels its command. Between components neither step
// reaches an agent: agentReported() has cut the connection and m_cancelAgent is empty.
void Registrator::stopAtOnce()
{
    emit stopRegistration();
    cancelRunningCommand();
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
    // Made the current run before the dialog opens, so that the menu command used meanwhile finds
    // this run and does not start a second one.
    m_lifetime.begin();
    if (!m_frontEnd->askForCredentials(&m_login, &m_password)) {
        wipeCredentials();
        m_lifetime.cancel();
        return;
    }

    m_frontEnd->runStarted(m_emulators.size() + m_buildEngines.size() + m_buildTargets.size());
    // Must come before registerNextComponent(), which already takes the first entry off its list.
    m_earlyConnections.open(m_emulators, m_buildEngines, m_buildTargets, m_components);
    registerNextComponent();
    // Blocks in the window's modal loop while the agents work. The run may have been deleted by
    // the time it returns, so no member may be touched after it.
    m_lifetime.execWindow();
}

// Neither begin() nor execWindow() is called here, so the menu command does not find this run and
// RunLifetime does not delete it at its end: the caller keeps ownership.
void Registrator::startRegistration(const QString &login, const QString &password,
                                    const QList<RunRecap::Component> &components)
{
    m_login = login;
    m_password = password;
    // The register methods look up names and presence in m_components, so the engines and
    // emulators have to be known there before the first one is taken. A target is represented by
    // its engine.
    for (const RunRecap::Component &component : components) {
        if (component.emulator)
            m_components.add(component.emulator);
        else if (component.target.engine)
            m_components.add(component.target.engine);
    }
    // The lists are consumed from their ends, so they hold the given order reversed: targets A, B
    // are stored as B, A and takeLast() yields A first.
    RunRecap::WorkLists lists = ComponentOrder::workLists(components);
    m_emulators = std::move(lists.emulators);
    m_buildEngines = std::move(lists.buildEngines);
    m_buildTargets = std::move(lists.buildTargets);

    m_earlyConnections.open(m_emulators, m_buildEngines, m_buildTargets, m_components);
    registerNextComponent();
}

void Registrator::cancelRunningCommand()
{
    if (m_cancelAgent)
        m_cancelAgent();
}

void Registrator::buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status),
                   Tr::tr("Registration of the Build Engine is successful"),
                   Tr::tr("Registration of the Build Engine has failed"));
}

void Registrator::targetRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status),
                   Tr::tr("Registration of the target is successful"),
                   Tr::tr("Registration of the target has failed"));
}

void Registrator::emulatorRegistrationFinished(EmulatorZULRegistrator::Status status)
{
    takeItemResult(RunRecap::outcome(status), Tr::tr("Registration of the Emulator is successful"),
                   Tr::tr("Registration of the Emulator has failed"));
}

// Common end of the three result slots, running inside the agent's own emission. An outcome other
// than Registered or Stopped is logged as a failure, and the run still goes on to the next
// component.
void Registrator::takeItemResult(RunRecap::Outcome outcome, const QString &successLine,
                                 const QString &failureLine)
{
    // Has to precede the next startAgent(), which replaces the agent that m_lifetime remembers; it
    // also keeps a second result of this agent from being counted.
    m_lifetime.agentReported();
    m_cancelAgent = {};
    m_recap.end(outcome);
    if (outcome == RunRecap::Outcome::Stopped) {
        m_frontEnd->componentEnded(m_current, outcome);
        endStopped();
        return;
    }
    if (outcome == RunRecap::Outcome::Registered)
        log(successLine, LogLineKind::SUCCESS);
    else
        log(failureLine, LogLineKind::ERROR);
    m_frontEnd->componentEnded(m_current, outcome);
    reportProgress();
    // The front end may have asked for the end just now, hearing of this outcome.
    if (m_endAfterRunningComponent) {
        endStopped();
        return;
    }
    registerNextComponent();
}

void Registrator::endStopped()
{
    // Reads the entries still in the lists, so it must run before they are cleared.
    m_recap.addNotReached(m_emulators, m_buildEngines, m_buildTargets, m_components);
    m_emulators.clear();
    m_buildEngines.clear();
    m_buildTargets.clear();
    endRun(Tr::tr("Registration of the components is stopped"));
}

void Registrator::collectComponents()
{
    RunRecap::WorkLists lists = ComponentOrder::fromSdk(&m_components);
    m_buildEngines = std::move(lists.buildEngines);
    m_emulators = std::move(lists.emulators);
    m_buildTargets = std::move(lists.buildTargets);
}

// The counts are logged before an entry is taken and so include the component about to start: with
// 1 emulator, 2 engines and 3 targets the first pass logs 1, 2, 3 and the second 0, 2, 3. Lists
// that are empty from the start lead straight to endRun().
void Registrator::registerNextComponent()
{
    log(Tr::tr("Emulators left for registration: %1").arg(m_emulators.size()),
        LogLineKind::INFO);
    log(Tr::tr("Build engines left for registration: %1").arg(m_buildEngines.size()),
        LogLineKind::INFO);
    log(Tr::tr("Build targets left for registration: %1").arg(m_buildTargets.size()),
        LogLineKind::INFO);

    if (!m_emulators.isEmpty())
        registerEmulator();
    else if (!m_buildEngines.isEmpty())
        registerBuildEngine();
    else if (!m_buildTargets.isEmpty())
        registerBuildTarget();
    else
        endRun(Tr::tr("Registration of the components is finished"));
}

void Registrator::registerEmulator()
{
    // Taken off before the check below, so that a skipped emulator is gone from the list when
    // skipComponent() asks for the next one.
    Hoxa::Emulator *emulator = m_emulators.takeLast();
    const RunRecap::Component component{RunRecap::Kind::Emulator, emulator, {},
                                        m_components.name(emulator), {}};
    // Checked at its turn rather than when the lists were made, since the SDK may have changed
    // while earlier components were registered.
    if (!m_components.isStillInSdk(emulator)) {
        skipComponent(component, Tr::tr("%1 is no longer part of the SDK and is skipped")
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
    // The entry has an empty target and only its engine set: this component is the engine itself,
    // and the commands below are likewise built without a target.
    const RunRecap::Component component{RunRecap::Kind::BuildEngine, nullptr, {{}, engine},
                                        m_components.name(engine), {}};
    if (!m_components.isStillInSdk(engine)) {
        skipComponent(component, Tr::tr("%1 is no longer part of the SDK and is skipped")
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
    // The target's name comes from its entry; the engine's name goes along as the last field,
    // because the target is reached through that engine.
    const RunRecap::Component component{RunRecap::Kind::BuildTarget, nullptr, entry,
                                        entry.target.name, m_components.name(entry.engine)};
    if (!m_components.isStillInSdk(entry.engine)) {
        skipComponent(component, Tr::tr("%1 is skipped: its build engine %2 is no longer "
                                        "part of the SDK")
                                     .arg(entry.target.name, m_components.name(entry.engine)));
        return;
    }
    startAgent(new BuildEngineZULRegistrator(m_login, m_password, nullptr),
               &Registrator::targetRegistrationFinished, component)
        ->startRegistration(RegistrationCommands(entry.target),
                            QString::fromLatin1(Constants::BUILD_TARGET_SSH_USER), entry.engine);
}

// Gives the component a full start and end without an agent, so the recap and the progress count
// it like the others. It calls registerNextComponent() directly, so several skipped in a row nest
// their calls.
void Registrator::skipComponent(const RunRecap::Component &component, const QString &line)
{
    m_recap.add(component, RunRecap::Outcome::Skipped);
    m_frontEnd->componentStarted(component);
    log(LogLineCodec::plainLine(line), LogLineKind::ERROR);
    m_frontEnd->componentEnded(component, RunRecap::Outcome::Skipped);
    reportProgress();
    registerNextComponent();
}

// Prepares the agent but does not set it to work: the caller calls startRegistration() on the
// returned pointer, when the connections are in place and the title line is already out. The agent
// type must offer the signals and slots named here.
template<typename Agent, typename ResultSlot>
Agent *Registrator::startAgent(Agent *agent, ResultSlot resultSlot,
                               const RunRecap::Component &component)
{
    m_recap.begin(component);
    m_current = component;
    m_lifetime.agentStarted(agent);
    connect(agent, &Agent::registrationFinished, this, resultSlot);
    connect(this, &Registrator::stopRegistration, agent, &Agent::stopRegistration);
    // Not cut off with the agent's result, as the window was not: the agent's last lines
    // still come through while the run lasts.
    connect(agent, &Agent::logStep, agent,
            [run = QPointer<Registrator>(this)](const QString &text,
                                                 LogLineKind::TEXT_TYPE kind) {
                if (run)
                    run->log(text, kind);
            });
    // Holds the agent weakly, so a cancel that comes after its deletion does nothing.
    m_cancelAgent = [agent = QPointer<Agent>(agent)] {
        if (agent)
            agent->cancelRegistrationNow();
    };
    // Comes before the title line, so that the front end counts that line as the component's own.
    m_frontEnd->componentStarted(component);
    log(LogLineCodec::plainLine(Tr::tr("Starting to register %1").arg(component.name)),
        LogLineKind::TITLE);
    return agent;
}

// A receiver of registrationFinished() must not delete the run directly, as m_lifetime is used
// after the signal. runEnded() leaves the credentials in place: the window is either not closed
// yet or kept to be shown again, and Retry may need them.
void Registrator::endRun(const QString &closingLine)
{
    m_frontEnd->endRun(closingLine, m_recap);
    emit registrationFinished();
    m_lifetime.runEnded();
}

void Registrator::reportProgress()
{
    // The total is what has an outcome plus what is left, so it stays constant: 2 done with 4 left
    // gives 2 of 6, then 3 of 6.
    const qsizetype done = m_recap.count();
    m_frontEnd->progress(done, done + m_emulators.size() + m_buildEngines.size()
                                   + m_buildTargets.size());
}

bool Registrator::needsCredentialsForRetry() const
{
    return m_password.isEmpty() || m_recap.hasAuthorizationFailure();
}

// Runs the unregistered components again with the credentials now held, so a caller for whom
// needsCredentialsForRetry() is true has to set new ones first.
void Registrator::retryFailed()
{
    RunRecap::WorkLists again = m_recap.toRetry();
    // Counted before the lists are moved from.
    const qsizetype count = again.emulators.size() + again.buildEngines.size()
                            + again.buildTargets.size();
    m_emulators = std::move(again.emulators);
    m_buildEngines = std::move(again.buildEngines);
    m_buildTargets = std::move(again.buildTargets);
    // Only after toRetry() has read it; progress then starts from zero again.
    m_recap.clear();
    // Without this the run would still count as ended, and closing the window would release it in
    // the middle of the retry.
    m_lifetime.runResumed();
    m_frontEnd->runStarted(count);
    log(Tr::tr("Retry for the components not registered: %1").arg(count),
        LogLineKind::TITLE);
    registerNextComponent();
}

void Registrator::log(const QString &text, LogLineKind::TEXT_TYPE kind)
{
    m_frontEnd->line(text, kind);
}

void Registrator::wipeCredentials()
{
    wipeCredential(m_login);
    wipeCredential(m_password);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
