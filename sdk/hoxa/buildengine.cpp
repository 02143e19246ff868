/*
 * Holds a build engine's name, machine and targets as given at construction; nothing here changes
 * them afterwards.
 */
#include "buildengine.h"

#include "virtualmachine.h"

namespace Hoxa {

// The machine must not be null, because the body calls setParent() on it.
BuildEngine::BuildEngine(const QString &name, VirtualMachine *machine,
                         const QList<BuildTargetData> &targets, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_virtualMachine(machine)
    , m_buildTargets(targets)
{
    // The engine owns its machine: both go together.
    m_virtualMachine->setParent(this);
}

BuildEngine::~BuildEngine() = default;

QString BuildEngine::name() const
{
    return m_name;
}

VirtualMachine *BuildEngine::virtualMachine() const
{
    return m_virtualMachine;
}

QList<BuildTargetData> BuildEngine::buildTargets() const
{
    return m_buildTargets;
}

} // namespace Hoxa
