#include "emulator.h"

#include "virtualmachine.h"

namespace Hoxa {

Emulator::Emulator(const QString &name, VirtualMachine *machine, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_virtualMachine(machine)
{
    // The emulator owns its machine: both go together.
    m_virtualMachine->setParent(this);
}

Emulator::~Emulator() = default;

QString Emulator::name() const
{
    return m_name;
}

VirtualMachine *Emulator::virtualMachine() const
{
    return m_virtualMachine;
}

} // namespace Hoxa
