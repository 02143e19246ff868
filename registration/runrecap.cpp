#include "runrecap.h"

#include "registrator.h"
#include "sdkcomponents.h"

#include <buildengine.h>
#include <emulator.h>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

// The recap's texts are the run's own: they are translated in the Registrator's context.

RunRecap::Outcome RunRecap::outcome(EmulatorZULRegistrator::Status status)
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

RunRecap::Outcome RunRecap::outcome(BuildEngineZULRegistrator::Status status)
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

void RunRecap::begin(const Component &component)
{
    m_entries.append({component, Outcome::NotReached, 0});
    m_timer.start();
}

void RunRecap::end(Outcome outcome)
{
    if (m_entries.isEmpty())
        return;
    m_entries.last().outcome = outcome;
    m_entries.last().elapsedMs = m_timer.elapsed();
}

void RunRecap::add(const Component &component, Outcome outcome)
{
    m_entries.append({component, outcome, 0});
}

void RunRecap::addNotReached(const QList<Hoxa::Emulator *> &emulators,
                             const QList<Hoxa::BuildEngine *> &buildEngines,
                             const QList<BuildTargetEntry> &buildTargets,
                             const SdkComponents &components)
{
    for (auto it = emulators.crbegin(); it != emulators.crend(); ++it)
        add({Kind::Emulator, *it, {}, components.name(*it)}, Outcome::NotReached);
    for (auto it = buildEngines.crbegin(); it != buildEngines.crend(); ++it)
        add({Kind::BuildEngine, nullptr, {{}, *it}, components.name(*it)}, Outcome::NotReached);
    for (auto it = buildTargets.crbegin(); it != buildTargets.crend(); ++it)
        add({Kind::BuildTarget, nullptr, *it, it->target.name}, Outcome::NotReached);
}

void RunRecap::clear()
{
    m_entries.clear();
}

bool RunRecap::needsRetry(Outcome outcome)
{
    return outcome != Outcome::Registered && outcome != Outcome::Skipped;
}

bool RunRecap::hasAnythingToRetry() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [](const Entry &entry) { return needsRetry(entry.outcome); });
}

bool RunRecap::hasAuthorizationFailure() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) {
        return entry.outcome == Outcome::AuthorizationFailed;
    });
}

RunRecap::WorkLists RunRecap::toRetry() const
{
    // Each list is taken from its end, so it is filled back to front.
    WorkLists lists;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (!needsRetry(it->outcome))
            continue;
        const Component &component = it->component;
        switch (component.kind) {
        case Kind::Emulator:
            lists.emulators.append(component.emulator);
            break;
        case Kind::BuildEngine:
            lists.buildEngines.append(component.target.engine);
            break;
        case Kind::BuildTarget:
            lists.buildTargets.append(component.target);
            break;
        }
    }
    return lists;
}

QString RunRecap::heading() const
{
    qsizetype registered = 0;
    qsizetype failed = 0;
    for (const Entry &entry : m_entries) {
        if (entry.outcome == Outcome::Registered)
            ++registered;
        else if (entry.outcome != Outcome::Stopped && entry.outcome != Outcome::Skipped
                 && entry.outcome != Outcome::NotReached)
            ++failed;
    }
    const qsizetype total = m_entries.size();
    const qsizetype notCompleted = total - registered - failed;
    if (notCompleted == 0) {
        return Registrator::tr("Recap: %1 of %2 registered, %3 failed")
            .arg(registered).arg(total).arg(failed);
    }
    return Registrator::tr("Recap: %1 of %2 registered, %3 failed, %4 not completed")
        .arg(registered).arg(total).arg(failed).arg(notCompleted);
}

QList<RunRecap::Line> RunRecap::lines() const
{
    QList<Line> result;
    for (const Entry &entry : m_entries) {
        RegistrationLogDialog::TEXT_TYPE kind = RegistrationLogDialog::ERROR;
        if (entry.outcome == Outcome::Registered)
            kind = RegistrationLogDialog::SUCCESS;
        else if (entry.outcome == Outcome::Stopped || entry.outcome == Outcome::Skipped
                 || entry.outcome == Outcome::NotReached)
            kind = RegistrationLogDialog::INFO;
        result.append({line(entry), kind});
    }
    return result;
}

QString RunRecap::line(const Entry &entry)
{
    QString kind;
    switch (entry.component.kind) {
    case Kind::Emulator:
        kind = Registrator::tr("Emulator");
        break;
    case Kind::BuildEngine:
        kind = Registrator::tr("Build engine");
        break;
    case Kind::BuildTarget:
        kind = Registrator::tr("Build target");
        break;
    }
    QString outcome;
    switch (entry.outcome) {
    case Outcome::Registered:
        outcome = Registrator::tr("registered");
        break;
    case Outcome::ConnectionFailed:
        outcome = Registrator::tr("connection failed");
        break;
    case Outcome::AuthorizationFailed:
        outcome = Registrator::tr("authorization failed");
        break;
    case Outcome::RefreshFailed:
        outcome = Registrator::tr("repository update or refresh failed");
        break;
    case Outcome::InstallationFailed:
        outcome = Registrator::tr("zypper installation failed");
        break;
    case Outcome::Stopped:
        outcome = Registrator::tr("stopped");
        break;
    case Outcome::Skipped:
        outcome = Registrator::tr("skipped, no longer part of the SDK");
        break;
    case Outcome::NotReached:
        outcome = Registrator::tr("not reached");
        break;
    }
    const QString seconds = QString::number(double(entry.elapsedMs) / 1000.0, 'f', 1);
    // One multi-argument call: a "%" in a name is never taken for a placeholder.
    return Registrator::tr("%1 %2: %3 (%4 s)").arg(kind, entry.component.name, outcome, seconds);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
