#include "runorder.h"

#include <buildengine.h>
#include <componentorder.h>
#include <emulator.h>
#include <sdkcomponents.h>

namespace VessanZULManagerPlugin {
namespace Internal {

Hoxa::VirtualMachine *RunComponent::machine() const
{
    // A build target has no machine of its own and gives that of its engine. Null when neither
    // pointer is set.
    if (emulator)
        return emulator->virtualMachine();
    return engine ? engine->virtualMachine() : nullptr;
}

QString RunComponent::engineName() const
{
    // The engine pointer is set for a build engine too, so the kind must be tested as well;
    // otherwise an engine would be reported as its own.
    return kind == ComponentKind::BuildTarget && engine ? engine->name() : QString();
}

QList<RunComponent> componentsInRunOrder()
{
    SdkComponents components;
    const RunRecap::WorkLists lists = ComponentOrder::fromSdk(&components);
    const QList<RunRecap::Component> taken = ComponentOrder::inRunOrder(lists, components);
    QList<RunComponent> order;
    order.reserve(taken.size());
    for (const RunRecap::Component &component : taken) {
        switch (component.kind) {
        case RunRecap::Kind::Emulator:
            order.append({ComponentKind::Emulator, component.name, component.emulator, nullptr});
            break;
        case RunRecap::Kind::BuildEngine:
            order.append({ComponentKind::BuildEngine, component.name, nullptr,
                          component.target.engine});
            break;
        case RunRecap::Kind::BuildTarget:
            order.append({ComponentKind::BuildTarget, component.name, nullptr,
                          component.target.engine});
            break;
        }
    }
    return order;
}

ComponentKind componentKindOf(RunRecap::Kind kind)
{
    switch (kind) {
    case RunRecap::Kind::Emulator:
        return ComponentKind::Emulator;
    case RunRecap::Kind::BuildEngine:
        return ComponentKind::BuildEngine;
    case RunRecap::Kind::BuildTarget:
        break;
    }
    return ComponentKind::BuildTarget;
}

RunRecap::Component runComponent(const RunComponent &component)
{
    switch (component.kind) {
    case ComponentKind::Emulator:
        return {RunRecap::Kind::Emulator, component.emulator, {}, component.name};
    case ComponentKind::BuildEngine:
        // The engine travels inside the target member, whose first part stays empty for a build
        // engine.
        return {RunRecap::Kind::BuildEngine, nullptr, {{}, component.engine}, component.name};
    case ComponentKind::BuildTarget:
        break;
    }
    return {RunRecap::Kind::BuildTarget, nullptr, {{component.name}, component.engine},
            component.name};
}

QList<RunComponent> componentsNamed(const QList<RunComponent> &order, const QStringList &names,
                                    QStringList *unknown)
{
    QList<RunComponent> chosen;
    // Walking the order, not the names, keeps the run's order and takes a component once even when
    // its name is given twice. Components that share a name are all taken: order A, B, A with
    // names B, A gives A, B, A.
    for (const RunComponent &component : order) {
        if (names.contains(component.name))
            chosen.append(component);
    }
    if (unknown) {
        unknown->clear();
        const QStringList known = componentNames(order);
        // A repeated unknown name is reported once: order A, B with names X, A, X leaves just X.
        // The selection is returned all the same, so the caller has to look at *unknown.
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
    // Searching through componentKindId() keeps both directions in step. A new kind must be added
    // to this list too, or its id could be written but not read back.
    for (ComponentKind kind : {ComponentKind::Emulator, ComponentKind::BuildEngine,
                               ComponentKind::BuildTarget}) {
        if (componentKindId(kind) == id)
            return kind;
    }
    return std::nullopt;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
