#include "runorder.h"

#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>

namespace VessanZULManagerPlugin {
namespace Internal {

Hoxa::VirtualMachine *RunComponent::machine() const
{
    if (emulator)
        return emulator->virtualMachine();
    return engine ? engine->virtualMachine() : nullptr;
}

QString RunComponent::engineName() const
{
    return kind == ComponentKind::BuildTarget && engine ? engine->name() : QString();
}

QList<RunComponent> componentsInRunOrder()
{
    const QList<Hoxa::Emulator *> emulators = Hoxa::Sdk::emulators();
    const QList<Hoxa::BuildEngine *> engines = Hoxa::Sdk::buildEngines();
    QList<RunComponent> targets;
    for (Hoxa::BuildEngine *engine : engines) {
        const QList<Hoxa::BuildTargetData> engineTargets = engine->buildTargets();
        for (const Hoxa::BuildTargetData &target : engineTargets)
            targets.append({ComponentKind::BuildTarget, target.name, nullptr, engine});
    }

    QList<RunComponent> order;
    order.reserve(emulators.size() + engines.size() + targets.size());
    for (auto it = emulators.crbegin(); it != emulators.crend(); ++it)
        order.append({ComponentKind::Emulator, (*it)->name(), *it, nullptr});
    for (auto it = engines.crbegin(); it != engines.crend(); ++it)
        order.append({ComponentKind::BuildEngine, (*it)->name(), nullptr, *it});
    for (auto it = targets.crbegin(); it != targets.crend(); ++it)
        order.append(*it);
    return order;
}

QList<RunComponent> componentsNamed(const QList<RunComponent> &order, const QStringList &names,
                                    QStringList *unknown)
{
    QList<RunComponent> chosen;
    for (const RunComponent &component : order) {
        if (names.contains(component.name))
            chosen.append(component);
    }
    if (unknown) {
        unknown->clear();
        const QStringList known = componentNames(order);
        for (const QString &name : names) {
            if (!known.contains(name) && !unknown->contains(name))
                unknown->append(name);
        }
    }
    return chosen;
}

QStringList componentNames(const QList<RunComponent> &order)
{
    QStringList names;
    for (const RunComponent &component : order) {
        if (!names.contains(component.name))
            names.append(component.name);
    }
    return names;
}

QString componentKindId(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Emulator:
        return QStringLiteral("emulator");
    case ComponentKind::BuildEngine:
        return QStringLiteral("build-engine");
    case ComponentKind::BuildTarget:
        return QStringLiteral("build-target");
    }
    return {};
}

std::optional<ComponentKind> componentKindFromId(const QString &id)
{
    for (ComponentKind kind : {ComponentKind::Emulator, ComponentKind::BuildEngine,
                               ComponentKind::BuildTarget}) {
        if (componentKindId(kind) == id)
            return kind;
    }
    return std::nullopt;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
