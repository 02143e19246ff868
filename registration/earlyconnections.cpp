/*
 * Gathers the SSH places a run will log in to and requests their connections in one call. open()
 * sorts the machines by state: connected ones join the batch, those of unknown state are parked in
 * m_waiting, and the rest are passed over. A parked machine comes back through machineLookedAt(),
 * which opens its places if it turned out to be connected. The lifetime is consulted there because
 * the signal can arrive after the run has ended.
 */
#include "earlyconnections.h"

#include "registrationconstants.h"
#include "runlifetime.h"
#include "sdkcomponents.h"

#include <agentsupport.h>
#include <buildengine.h>
#include <emulator.h>
#include <sshremoteprocessrunner.h>
#include <virtualmachine.h>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

EarlyConnections::EarlyConnections(const RunLifetime &lifetime, QObject *parent)
    : QObject(parent)
    , m_lifetime(lifetime)
{}

void EarlyConnections::open(const QList<Hoxa::Emulator *> &emulators,
                            const QList<Hoxa::BuildEngine *> &buildEngines,
                            const QList<BuildTargetEntry> &buildTargets,
                            const SdkComponents &components)
{
    QList<QSsh::SshConnectionParameters> places;
    const auto add = [&](const QObject *component, Hoxa::VirtualMachine *machine,
                         const QSsh::SshConnectionParameters &place) {
        // The run skips such a component at its turn, so a login for it would have no user.
        if (!components.isStillInSdk(component))
            return;
        if (machine->state() == Hoxa::VirtualMachine::Connected) {
            places.append(place);
        } else if (machine->state() == Hoxa::VirtualMachine::Unknown) {
            // A machine can turn up several times, for its engine and again for that engine's
            // targets. It is watched once but keeps one entry per place: an engine with two
            // targets leaves three entries, one for root and two for yodsdk.
            const bool watched = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                             [machine](const auto &waiting) {
                                                 return waiting.first == machine;
                                             });
            if (!watched) {
                connect(machine, &Hoxa::VirtualMachine::stateChanged, this,
                        [this, machine] { machineLookedAt(machine); });
            }
            m_waiting.append({machine, place});
        }
    };
    // Each list is taken from its end.
    for (auto it = emulators.crbegin(); it != emulators.crend(); ++it) {
        Hoxa::VirtualMachine *machine = (*it)->virtualMachine();
        add(*it, machine, emulatorSshParameters(machine->sshParameters()));
    }
    for (auto it = buildEngines.crbegin(); it != buildEngines.crend(); ++it) {
        Hoxa::VirtualMachine *machine = (*it)->virtualMachine();
        add(*it, machine,
            buildEngineSshParameters(machine->sshParameters(),
                                     QString::fromLatin1(Constants::BUILD_ENGINE_SSH_USER)));
    }
    for (auto it = buildTargets.crbegin(); it != buildTargets.crend(); ++it) {
        Hoxa::VirtualMachine *machine = it->engine->virtualMachine();
        add(it->engine, machine,
            buildEngineSshParameters(machine->sshParameters(),
                                     QString::fromLatin1(Constants::BUILD_TARGET_SSH_USER)));
    }
    if (!places.isEmpty())
        QSsh::SshRemoteProcessRunner::openConnections(places);
}

void EarlyConnections::machineLookedAt(Hoxa::VirtualMachine *machine)
{
    // A change that still leaves the state unknown keeps the entries waiting for the next signal.
    if (machine->state() == Hoxa::VirtualMachine::Unknown)
        return;
    // One look is all this waits for.
    disconnect(machine, nullptr, this, nullptr);
    QList<QSsh::SshConnectionParameters> places;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->first == machine) {
            places.append(it->second);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // The entries are already removed here, so a machine found down is not tried again.
    if (!m_lifetime.hasRunEnded() && machine->state() == Hoxa::VirtualMachine::Connected)
        QSsh::SshRemoteProcessRunner::openConnections(places);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
