#include "registrator.h"

#include <authorizationdialog.h>
#include <buildengine.h>
#include <emulator.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <sdk.h>

#include <QDialog>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char BUILD_ENGINE_SSH_USER[] = "root";
const char BUILD_TARGET_SSH_USER[] = "yodsdk";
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
    // Normally the run has ended and its last agent is already on its way out; a run torn
    // down early must not leave its working agent behind.
    if (m_agent) {
        disconnect(m_agent, nullptr, this, nullptr);
        m_agent->deleteLater();
    }
    delete m_logDialog;
}

void Registrator::startRegistration()
{
    AuthorizationDialog authorizationDialog;
    if (authorizationDialog.exec() != QDialog::Accepted) {
        m_runEnded = true;
        m_windowDone = true;
        releaseWhenDone();
        return;
    }
    m_login = authorizationDialog.login();
    m_password = authorizationDialog.password();

    registerNextComponent();
    m_logDialog->exec();

    // Escape may close the window while an agent still works: the run then goes on into
    // the hidden dialog and the objects go when it ends.
    m_windowDone = true;
    releaseWhenDone();
}

void Registrator::buildEngineRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(status == BuildEngineZULRegistrator::Stopped,
                   status == BuildEngineZULRegistrator::Success,
                   tr("Registration of the Build Engine is successful"),
                   tr("Registration of the Build Engine has failed"));
}

void Registrator::targetRegistrationFinished(BuildEngineZULRegistrator::Status status)
{
    takeItemResult(status == BuildEngineZULRegistrator::Stopped,
                   status == BuildEngineZULRegistrator::Success,
                   tr("Registration of the target is successful"),
                   tr("Registration of the target has failed"));
}

void Registrator::emulatorRegistrationFinished(EmulatorZULRegistrator::Status status)
{
    takeItemResult(status == EmulatorZULRegistrator::Stopped,
                   status == EmulatorZULRegistrator::Success,
                   tr("Registration of the Emulator is successful"),
                   tr("Registration of the Emulator has failed"));
}

void Registrator::takeItemResult(bool stopped, bool success, const QString &successLine,
                                 const QString &failureLine)
{
    takeAgentResult();
    if (stopped) {
        endRun(tr("Registration of the components is stopped"));
        return;
    }
    if (success)
        m_logDialog->updateLogText(successLine, RegistrationLogDialog::SUCCESS);
    else
        m_logDialog->updateLogText(failureLine, RegistrationLogDialog::ERROR);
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
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is no longer part of the SDK and is skipped")
                                           .arg(componentName(emulator))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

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
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is no longer part of the SDK and is skipped")
                                           .arg(componentName(engine))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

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
        m_logDialog->updateLogText(RegistrationLogDialog::plainTextLine(
                                       tr("%1 is skipped: its build engine %2 is no longer "
                                          "part of the SDK")
                                           .arg(entry.target.name, componentName(entry.engine))),
                                   RegistrationLogDialog::ERROR);
        registerNextComponent();
        return;
    }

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
    m_runEnded = true;
    emit registrationFinished();
    releaseWhenDone();
}

void Registrator::releaseWhenDone()
{
    if (m_runEnded && m_windowDone)
        deleteLater();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
