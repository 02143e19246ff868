#include "registrator.h"

#include <agentsupport.h>
#include <authorizationdialog.h>
#include <buildengine.h>
#include <emulator.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>
#include <virtualmachine.h>

#include <QDialog>
#include <QMetaObject>

#include <memory>
#include <utility>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char BUILD_ENGINE_SSH_USER[] = "root";
const char BUILD_TARGET_SSH_USER[] = "yodsdk";

// The run started last; two runs at once would run the same commands on the same machines.
QPointer<Registrator> &currentRun()
{
    static QPointer<Registrator> run;
    return run;
}
} // namespace

Registrator::Registrator(QObject *parent)
    : QObject(parent)
{
    collectComponents();
    m_logDialog = new RegistrationLogDialog;
    connect(this, &Registrator::registrationFinished,
            m_logDialog, &RegistrationLogDialog::onRegistrationFinished);
    connect(m_logDialog, &RegistrationLogDialog::stopRegistration,
            this, &Registrator::stopRegistration);
}

Registrator::~Registrator()
{
    wipeCredentials();
    // Normally the run has ended and its last agent is already on its way out; a run torn
    // down early must not leave its working agent behind.
    if (m_agent) {
        disconnect(m_agent, nullptr, this, nullptr);
        m_agent->deleteLater();
    }
    delete m_logDialog;
}

void Registrator::startOrShowRunning()
{
    Registrator *running = currentRun();
    if (running && !running->m_runEnded) {
        running->showLogWindowAgain();
        return;
    }
    // The run owns itself from here on; startRegistration() returns when its dialogs closed.
    auto registrator = new Registrator;
    registrator->startRegistration();
}

void Registrator::showLogWindowAgain()
{
    // Still in its first modal loop (credentials or log window): that window is in front.
    if (!m_windowDone)
        return;
    m_windowDone = false;
    m_logDialog->exec();
    m_windowDone = true;
    releaseWhenDone();
}

void Registrator::startRegistration()
{
    currentRun() = this;
    AuthorizationDialog authorizationDialog;
    if (authorizationDialog.exec() != QDialog::Accepted) {
        m_runEnded = true;
        m_windowDone = true;
        releaseWhenDone();
        return;
    }
    m_login = authorizationDialog.login();
    m_password = authorizationDialog.password();

    openConnectionsOfRunningMachines();
    registerNextComponent();
    m_logDialog->exec();

    // Escape may close the window while an agent still works: the run then goes on into
    // the hidden dialog and the objects go when it ends.
    m_windowDone = true;
    releaseWhenDone();
}

void Registrator::buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(buildEngineOutcome(status),
                   tr("Registration of the Build Engine is successful"),
                   tr("Registration of the Build Engine has failed"));
}

void Registrator::targetRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(buildEngineOutcome(status),
                   tr("Registration of the target is successful"),
                   tr("Registration of the target has failed"));
}

void Registrator::emulatorRegistrationFinished(EmulatorZULRegistrator::Status status)
{
    takeItemResult(emulatorOutcome(status), tr("Registration of the Emulator is successful"),
                   tr("Registration of the Emulator has failed"));
}

Registrator::Outcome Registrator::emulatorOutcome(EmulatorZULRegistrator::Status status)
{
    switch (status) {
    case EmulatorZULRegistrator::Success:
        return Outcome::Registered;
    case EmulatorZULRegistrator::ConnectionError:
        return Outcome::ConnectionFailed;
    case EmulatorZULRegistrator::AuthorizationError:
        return Outcome::AuthorizationFailed;
    case EmulatorZULRegistrator::RefreshError:
        return Outcome::RefreshFailed;
    case EmulatorZULRegistrator::InstallationError:
        return Outcome::InstallationFailed;
    case EmulatorZULRegistrator::Stopped:
        return Outcome::Stopped;
    }
    // Any other value is a failure the agent did not name.
    return Outcome::ConnectionFailed;
}

Registrator::Outcome Registrator::buildEngineOutcome(BuildEngineZULRegistrator::Status status)
{
    switch (status) {
    case BuildEngineZULRegistrator::Success:
        return Outcome::Registered;
    case BuildEngineZULRegistrator::ConnectionError:
        return Outcome::ConnectionFailed;
    case BuildEngineZULRegistrator::AuthorizationError:
        return Outcome::AuthorizationFailed;
    case BuildEngineZULRegistrator::RefreshError:
        return Outcome::RefreshFailed;
    case BuildEngineZULRegistrator::Stopped:
        return Outcome::Stopped;
    }
    // Any other value is a failure the agent did not name.
    return Outcome::ConnectionFailed;
}

void Registrator::takeItemResult(Outcome outcome, const QString &successLine,
                                 const QString &failureLine)
{
    takeAgentResult();
    if (!m_recap.isEmpty()) {
        m_recap.last().outcome = outcome;
        m_recap.last().elapsedMs = m_itemTimer.elapsed();
    }
    if (outcome == Outcome::Stopped) {
        recordNotReached();
        endRun(tr("Registration of the components is stopped"));
        return;
    }
    if (outcome == Outcome::Registered)
        m_logDialog->updateLogText(successLine, RegistrationLogDialog::SUCCESS);
    else
        m_logDialog->updateLogText(failureLine, RegistrationLogDialog::ERROR);
    registerNextComponent();
}

// The run's machines that are up are logged into at once, all together, rather than each one
// when its turn comes: the agents then find their connections open. The places are exactly
// those the agents will use, in the order they will use them. A machine whose first look (when
// the SDK was loaded) is still under way is logged into as soon as it turns out to be up; one
// that is down is left to its agent, which starts it.
void Registrator::openConnectionsOfRunningMachines()
{
    QList<QSsh::SshConnectionParameters> places;
    QList<std::pair<Hoxa::VirtualMachine *, QSsh::SshConnectionParameters>> notYetLookedAt;
    const auto add = [&](const QObject *component, Hoxa::VirtualMachine *machine,
                         const QSsh::SshConnectionParameters &place) {
        if (!isStillInSdk(component))
            return;
        if (machine->state() == Hoxa::VirtualMachine::Connected)
            places.append(place);
        else if (machine->state() == Hoxa::VirtualMachine::Unknown)
            notYetLookedAt.append({machine, place});
    };
    for (auto it = m_emulators.crbegin(); it != m_emulators.crend(); ++it) {
        Hoxa::VirtualMachine *machine = (*it)->virtualMachine();
        add(*it, machine, emulatorSshParameters(machine->sshParameters()));
    }
    for (auto it = m_buildEngines.crbegin(); it != m_buildEngines.crend(); ++it) {
        Hoxa::VirtualMachine *machine = (*it)->virtualMachine();
        add(*it, machine, buildEngineSshParameters(machine->sshParameters(),
                                                   QString::fromLatin1(BUILD_ENGINE_SSH_USER)));
    }
    for (auto it = m_buildTargets.crbegin(); it != m_buildTargets.crend(); ++it) {
        Hoxa::VirtualMachine *machine = it->engine->virtualMachine();
        add(it->engine, machine,
            buildEngineSshParameters(machine->sshParameters(),
                                     QString::fromLatin1(BUILD_TARGET_SSH_USER)));
    }
    if (!places.isEmpty())
        QSsh::SshRemoteProcessRunner::openConnections(places);

    for (const auto &[machine, place] : std::as_const(notYetLookedAt)) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(machine, &Hoxa::VirtualMachine::stateChanged, this,
                              [this, machine, place, connection] {
                                  if (machine->state() == Hoxa::VirtualMachine::Unknown)
                                      return;
                                  disconnect(*connection);
                                  if (!m_runEnded
                                      && machine->state() == Hoxa::VirtualMachine::Connected)
                                      QSsh::SshRemoteProcessRunner::openConnections({place});
                              });
    }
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
        m_components.insert(engine, {engine, engine->name()});
    }
    for (Hoxa::Emulator *emulator : std::as_const(m_emulators))
        m_components.insert(emulator, {emulator, emulator->name()});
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
    if (!isStillInSdk(emulator)) {
        recordSkipped(Kind::Emulator, emulator, {}, componentName(emulator));
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is no longer part of the SDK and is skipped")
                                           .arg(componentName(emulator))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

    beginItem(Kind::Emulator, emulator, {}, emulator->name());
    auto agent = new EmulatorZULRegistrator;
    m_agent = agent;
    connect(agent, &EmulatorZULRegistrator::registrationFinished,
            this, &Registrator::emulatorRegistrationFinished);
    connect(this, &Registrator::stopRegistration,
            agent, &EmulatorZULRegistrator::stopRegistration);
    connect(agent, &EmulatorZULRegistrator::logStep,
            m_logDialog, &RegistrationLogDialog::updateLogText);
    m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                   tr("Starting to register %1").arg(emulator->name())),
                               RegistrationLogDialog::TITLE);
    agent->startRegistration(m_login, m_password, emulator);
}

void Registrator::registerBuildEngine()
{
    Hoxa::BuildEngine *engine = m_buildEngines.takeLast();
    if (!isStillInSdk(engine)) {
        recordSkipped(Kind::BuildEngine, nullptr, {{}, engine}, componentName(engine));
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is no longer part of the SDK and is skipped")
                                           .arg(componentName(engine))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

    beginItem(Kind::BuildEngine, nullptr, {{}, engine}, engine->name());
    auto agent = new BuildEngineZULRegistrator(m_login, m_password, nullptr);
    m_agent = agent;
    connect(agent, &BuildEngineZULRegistrator::registrationFinished,
            this, &Registrator::buildEngineRegistrationFinished);
    connect(this, &Registrator::stopRegistration,
            agent, &BuildEngineZULRegistrator::stopRegistration);
    connect(agent, &BuildEngineZULRegistrator::logStep,
            m_logDialog, &RegistrationLogDialog::updateLogText);
    m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                   tr("Starting to register %1").arg(engine->name())),
                               RegistrationLogDialog::TITLE);
    agent->startRegistration(RegistrationCommands(), QString::fromLatin1(BUILD_ENGINE_SSH_USER),
                             engine);
}

void Registrator::registerBuildTarget()
{
    const BuildTargetEntry entry = m_buildTargets.takeLast();
    if (!isStillInSdk(entry.engine)) {
        recordSkipped(Kind::BuildTarget, nullptr, entry, entry.target.name);
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is skipped: its build engine %2 is no longer "
                                          "part of the SDK")
                                           .arg(entry.target.name, componentName(entry.engine))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

    beginItem(Kind::BuildTarget, nullptr, entry, entry.target.name);
    auto agent = new BuildEngineZULRegistrator(m_login, m_password, nullptr);
    m_agent = agent;
    connect(agent, &BuildEngineZULRegistrator::registrationFinished,
            this, &Registrator::targetRegistrationFinished);
    connect(this, &Registrator::stopRegistration,
            agent, &BuildEngineZULRegistrator::stopRegistration);
    connect(agent, &BuildEngineZULRegistrator::logStep,
            m_logDialog, &RegistrationLogDialog::updateLogText);
    m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                   tr("Starting to register %1").arg(entry.target.name)),
                               RegistrationLogDialog::TITLE);
    agent->startRegistration(RegistrationCommands(entry.target),
                             QString::fromLatin1(BUILD_TARGET_SSH_USER), entry.engine);
}

bool Registrator::isStillInSdk(const QObject *component) const
{
    // The guard is null once the object is gone, so a new component that happens to get the
    // same address is never taken for the old one.
    const auto it = m_components.constFind(component);
    if (it == m_components.constEnd() || !it->object)
        return false;
    if (auto engine = qobject_cast<const Hoxa::BuildEngine *>(component))
        return Hoxa::Sdk::buildEngines().contains(engine);
    if (auto emulator = qobject_cast<const Hoxa::Emulator *>(component))
        return Hoxa::Sdk::emulators().contains(emulator);
    return false;
}

QString Registrator::componentName(const QObject *component) const
{
    return m_components.value(component).name;
}

void Registrator::takeAgentResult()
{
    // Called inside the agent's own registrationFinished emission: it may only go once that
    // emission has returned. Cutting it off from the run first keeps a late stop request (or a
    // stray second result) away from a run that has moved on.
    if (!m_agent)
        return;
    disconnect(m_agent, nullptr, this, nullptr);
    disconnect(this, nullptr, m_agent, nullptr);
    m_agent->deleteLater();
    m_agent.clear();
}

void Registrator::endRun(const QString &closingLine)
{
    m_logDialog->updateLogText(closingLine, RegistrationLogDialog::TITLE);
    logRecap();
    m_runEnded = true;
    emit registrationFinished();
    // A window that has gone (Escape during the run) cannot offer anything.
    if (!m_windowDone
        && std::any_of(m_recap.cbegin(), m_recap.cend(),
                       [](const RecapEntry &entry) { return needsRetry(entry.outcome); })) {
        m_logDialog->offerRetry([this] { retryFailed(); });
    }
    releaseWhenDone();
}

void Registrator::releaseWhenDone()
{
    if (m_runEnded && m_windowDone) {
        // Nothing can use the credentials any more: no agent works and no retry can come.
        wipeCredentials();
        deleteLater();
    }
}

void Registrator::beginItem(Kind kind, Hoxa::Emulator *emulator, const BuildTargetEntry &target,
                            const QString &name)
{
    m_recap.append({kind, emulator, target, name, Outcome::NotReached, 0});
    m_itemTimer.start();
}

void Registrator::recordSkipped(Kind kind, Hoxa::Emulator *emulator,
                                const BuildTargetEntry &target, const QString &name)
{
    m_recap.append({kind, emulator, target, name, Outcome::Skipped, 0});
}

void Registrator::recordNotReached()
{
    // In the order the run would have taken them: each list from its end.
    for (auto it = m_emulators.crbegin(); it != m_emulators.crend(); ++it)
        m_recap.append({Kind::Emulator, *it, {}, componentName(*it), Outcome::NotReached, 0});
    for (auto it = m_buildEngines.crbegin(); it != m_buildEngines.crend(); ++it) {
        m_recap.append({Kind::BuildEngine, nullptr, {{}, *it}, componentName(*it),
                        Outcome::NotReached, 0});
    }
    for (auto it = m_buildTargets.crbegin(); it != m_buildTargets.crend(); ++it)
        m_recap.append({Kind::BuildTarget, nullptr, *it, it->target.name, Outcome::NotReached, 0});
    m_emulators.clear();
    m_buildEngines.clear();
    m_buildTargets.clear();
}

bool Registrator::needsRetry(Outcome outcome)
{
    return outcome != Outcome::Registered && outcome != Outcome::Skipped;
}

void Registrator::logRecap()
{
    qsizetype registered = 0;
    qsizetype failed = 0;
    for (const RecapEntry &entry : std::as_const(m_recap)) {
        if (entry.outcome == Outcome::Registered)
            ++registered;
        else if (entry.outcome != Outcome::Stopped && entry.outcome != Outcome::Skipped
                 && entry.outcome != Outcome::NotReached)
            ++failed;
    }
    const qsizetype notCompleted = m_recap.size() - registered - failed;
    const QString heading = notCompleted == 0
            ? tr("Recap: %1 of %2 registered, %3 failed")
                  .arg(registered).arg(m_recap.size()).arg(failed)
            : tr("Recap: %1 of %2 registered, %3 failed, %4 not completed")
                  .arg(registered).arg(m_recap.size()).arg(failed).arg(notCompleted);
    m_logDialog->updateLogText(heading, RegistrationLogDialog::TITLE);

    for (const RecapEntry &entry : std::as_const(m_recap)) {
        RegistrationLogDialog::TEXT_TYPE type = RegistrationLogDialog::ERROR;
        if (entry.outcome == Outcome::Registered)
            type = RegistrationLogDialog::SUCCESS;
        else if (entry.outcome == Outcome::Stopped || entry.outcome == Outcome::Skipped
                 || entry.outcome == Outcome::NotReached)
            type = RegistrationLogDialog::INFO;
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(recapLine(entry)), type);
    }
}

QString Registrator::recapLine(const RecapEntry &entry) const
{
    QString kind;
    switch (entry.kind) {
    case Kind::Emulator:
        kind = tr("Emulator");
        break;
    case Kind::BuildEngine:
        kind = tr("Build engine");
        break;
    case Kind::BuildTarget:
        kind = tr("Build target");
        break;
    }
    QString outcome;
    switch (entry.outcome) {
    case Outcome::Registered:
        outcome = tr("registered");
        break;
    case Outcome::ConnectionFailed:
        outcome = tr("connection failed");
        break;
    case Outcome::AuthorizationFailed:
        outcome = tr("authorization failed");
        break;
    case Outcome::RefreshFailed:
        outcome = tr("repository update or refresh failed");
        break;
    case Outcome::InstallationFailed:
        outcome = tr("zypper installation failed");
        break;
    case Outcome::Stopped:
        outcome = tr("stopped");
        break;
    case Outcome::Skipped:
        outcome = tr("skipped, no longer part of the SDK");
        break;
    case Outcome::NotReached:
        outcome = tr("not reached");
        break;
    }
    const QString seconds = QString::number(double(entry.elapsedMs) / 1000.0, 'f', 1);
    // One multi-argument call: a "%" in a name is never taken for a placeholder.
    return tr("%1 %2: %3 (%4 s)").arg(kind, entry.name, outcome, seconds);
}

void Registrator::retryFailed()
{
    // The recap is in taking order and each list is taken from its end, so the lists are
    // filled back to front: the retry takes the components in the same order as before.
    QList<Hoxa::Emulator *> emulators;
    QList<Hoxa::BuildEngine *> buildEngines;
    QList<BuildTargetEntry> buildTargets;
    for (auto it = m_recap.crbegin(); it != m_recap.crend(); ++it) {
        if (!needsRetry(it->outcome))
            continue;
        switch (it->kind) {
        case Kind::Emulator:
            emulators.append(it->emulator);
            break;
        case Kind::BuildEngine:
            buildEngines.append(it->target.engine);
            break;
        case Kind::BuildTarget:
            buildTargets.append(it->target);
            break;
        }
    }
    m_emulators = emulators;
    m_buildEngines = buildEngines;
    m_buildTargets = buildTargets;
    m_recap.clear();
    m_runEnded = false;
    m_logDialog->updateLogText(tr("Retry for the components not registered: %1")
                                   .arg(emulators.size() + buildEngines.size()
                                        + buildTargets.size()),
                               RegistrationLogDialog::TITLE);
    registerNextComponent();
}

void Registrator::wipeCredentials()
{
    // Overwritten where this object alone holds the text; a shared buffer is someone else's.
    for (QString *text : {&m_login, &m_password}) {
        if (text->isDetached() && !text->isEmpty())
            std::fill_n(const_cast<QChar *>(text->constData()), text->size(), QChar());
        text->clear();
    }
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
