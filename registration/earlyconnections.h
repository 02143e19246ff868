#pragma once

#include "buildtargetentry.h"

#include <sshconnection.h>

#include <QList>
#include <QObject>

#include <utility>

namespace Hoxa {
class BuildEngine;
class Emulator;
class VirtualMachine;
}

namespace VessanZULManagerPlugin {
namespace Internal {

class RunLifetime;
class SdkComponents;

// Logs into the run's machines that are up as the run starts, all together, rather than each
// when its turn comes: the agents then find their connections open. A machine whose first
// look (when the SDK was loaded) is still under way is logged into as soon as it turns out to
// be up; one that is down is left to its agent, which starts it.
class EarlyConnections : public QObject
{
    Q_OBJECT

public:
    explicit EarlyConnections(const RunLifetime &lifetime, QObject *parent = nullptr);

    // The run's work lists as they are when it starts: the places are exactly those its
    // agents will use, in the order they will use them.
    void open(const QList<Hoxa::Emulator *> &emulators,
              const QList<Hoxa::BuildEngine *> &buildEngines,
              const QList<BuildTargetEntry> &buildTargets, const SdkComponents &components);

private:
    void machineLookedAt(Hoxa::VirtualMachine *machine);

    const RunLifetime &m_lifetime;
    // Places on machines not looked at yet, in the order the run will use them.
    QList<std::pair<Hoxa::VirtualMachine *, QSsh::SshConnectionParameters>> m_waiting;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
