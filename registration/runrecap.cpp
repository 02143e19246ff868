/*
 * Keeps a list of entries, one for each component recorded, and turns it into counts, a heading,
 * log lines and the work lists of a retry. An agent's run is recorded by begin(), which appends an
 * entry and starts the single timer, and then by end(), which fills in the last entry; nothing may
 * be appended between the two, or the outcome lands on the wrong component. The queries compute
 * their answer from the list at each call and change nothing, so they can also be asked in the
 * middle of a run.
 */
#include "runrecap.h"

#include "componentorder.h"
#include "registrationtr.h"
#include "registrator.h"
#include "sdkcomponents.h"

#include <buildengine.h>
#include <emulator.h>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

Hoxa::VirtualMachine *RunRecap::Component::machine() const
{
    // An emulator goes before the target's engine. With neither set the result is null, so callers
    // must check it.
    if (emulator)
        return emulator->virtualMachine();
    return target.engine ? target.engine->virtualMachine() : nullptr;
}

// The fallback also decides what follows: a status without a case is counted as failed, logged as
// an error and taken again by a retry.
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

// This mapping never yields InstallationFailed; that outcome comes from the emulator's status
// above.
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
    // NotReached stands until end() replaces it, so a component whose run breaks off in between
    // still counts as one to retry.
    m_entries.append({component, Outcome::NotReached, 0});
    m_timer.start();
}

void RunRecap::end(Outcome outcome)
{
    // last() must not be called on an empty list, so an outcome without a begun component is
    // dropped.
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
    // Takes the lists as they stand: what the run has already recorded must be gone from them, or
    // it would appear in the recap twice.
    const QList<Component> left
        = ComponentOrder::inRunOrder({emulators, buildEngines, buildTargets}, components);
    for (const Component &component : left)
        add(component, Outcome::NotReached);
}

void RunRecap::clear()
{
    m_entries.clear();
}

bool RunRecap::needsRetry(Outcome outcome)
{
    // Stopped and NotReached are taken again too, although nothing failed there.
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
    // Gathered in the order the run took them, while work lists are consumed from their end;
    // ComponentOrder::workLists() makes the change between the two.
    QList<Component> again;
    for (const Entry &entry : m_entries) {
        if (needsRetry(entry.outcome))
            again.append(entry.component);
    }
    return ComponentOrder::workLists(again);
}

RunRecap::Counts RunRecap::counts(const QList<Entry> &entries)
{
    Counts counts;
    counts.components = entries.size();
    // Each entry falls into exactly one group, so the three groups add up to components.
    // Registered, RefreshFailed, Skipped and NotReached give 4 components: 1 registered, 1 failed,
    // 2 not completed. A new outcome counts as failed unless it is named in the second test;
    // lines() sorts by the same rule and must change with it.
    for (const Entry &entry : entries) {
        if (entry.outcome == Outcome::Registered)
            ++counts.registered;
        else if (entry.outcome != Outcome::Stopped && entry.outcome != Outcome::Skipped
                 && entry.outcome != Outcome::NotReached)
            ++counts.failed;
        else
            ++counts.notCompleted;
    }
    return counts;
}

QString RunRecap::heading() const
{
    const Counts c = counts();
    // The third number is left out when it would be zero. The registered count goes in as tr()'s
    // number, which fills %n and lets a translation choose its plural form.
    if (c.notCompleted == 0) {
        return Tr::tr("Recap: %n of %1 registered, %2 failed", nullptr, int(c.registered))
            .arg(c.components).arg(c.failed);
    }
    return Tr::tr("Recap: %n of %1 registered, %2 failed, %3 not completed", nullptr,
                  int(c.registered))
        .arg(c.components).arg(c.failed).arg(c.notCompleted);
}

QString RunRecap::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Emulator:
        return Tr::tr("Emulator");
    case Kind::BuildEngine:
        return Tr::tr("Build engine");
    case Kind::BuildTarget:
        break;
    }
    return Tr::tr("Build target");
}

QList<RunRecap::Line> RunRecap::lines() const
{
    QList<Line> result;
    for (const Entry &entry : m_entries) {
        // Starts as an error, so an outcome that neither test below names is shown as a failure.
        LogLineKind::TEXT_TYPE kind = LogLineKind::ERROR;
        if (entry.outcome == Outcome::Registered)
            kind = LogLineKind::SUCCESS;
        else if (entry.outcome == Outcome::Stopped || entry.outcome == Outcome::Skipped
                 || entry.outcome == Outcome::NotReached)
            kind = LogLineKind::INFO;
        result.append({line(entry), kind});
    }
    return result;
}

QString RunRecap::line(const Entry &entry)
{
    const QString kind = kindText(entry.component.kind);
    QString outcome;
    switch (entry.outcome) {
    case Outcome::Registered:
        outcome = Tr::tr("registered");
        break;
    case Outcome::ConnectionFailed:
        outcome = Tr::tr("connection failed");
        break;
    case Outcome::AuthorizationFailed:
        outcome = Tr::tr("authorization failed");
        break;
    case Outcome::RefreshFailed:
        outcome = Tr::tr("repository update or refresh failed");
        break;
    case Outcome::InstallationFailed:
        outcome = Tr::tr("zypper installation failed");
        break;
    case Outcome::Stopped:
        outcome = Tr::tr("stopped");
        break;
    case Outcome::Skipped:
        outcome = Tr::tr("skipped, no longer part of the SDK");
        break;
    case Outcome::NotReached:
        outcome = Tr::tr("not reached");
        break;
    }
    // 12340 ms becomes "12.3"; an entry added without begin() and end() shows "0.0" unless it
    // brought its own time.
    const QString seconds = QString::number(double(entry.elapsedMs) / 1000.0, 'f', 1);
    // One multi-argument call: a "%" in a name is never taken for a placeholder.
    return Tr::tr("%1 %2: %3 (%4 s)").arg(kind, entry.component.name, outcome, seconds);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
