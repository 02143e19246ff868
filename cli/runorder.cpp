#include "runorder.h"

#include <componentorder.h>
#include <sdkcomponents.h>

namespace VessanZULManagerPlugin {
namespace Internal {

QList<RunRecap::Component> componentsInRunOrder()
{
    SdkComponents components;
    const RunRecap::WorkLists lists = ComponentOrder::fromSdk(&components);
    return ComponentOrder::inRunOrder(lists, components);
}

QList<RunRecap::Component> componentsNamed(const QList<RunRecap::Component> &order,
                                           const QStringList &names, QStringList *unknown)
{
    QList<RunRecap::Component> chosen;
    for (const RunRecap::Component &component : order) {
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

QStringList componentNames(const QList<RunRecap::Component> &order)
{
    QStringList names;
    for (const RunRecap::Component &component : order) {
        if (!names.contains(component.name))
            names.append(component.name);
    }
    return names;
}

QString componentKindId(RunRecap::Kind kind)
{
    switch (kind) {
    case RunRecap::Kind::Emulator:
        return QStringLiteral("emulator");
    case RunRecap::Kind::BuildEngine:
        return QStringLiteral("build-engine");
    case RunRecap::Kind::BuildTarget:
        return QStringLiteral("build-target");
    }
    return {};
}

std::optional<RunRecap::Kind> componentKindFromId(const QString &id)
{
    for (RunRecap::Kind kind : {RunRecap::Kind::Emulator, RunRecap::Kind::BuildEngine,
                                RunRecap::Kind::BuildTarget}) {
        if (componentKindId(kind) == id)
            return kind;
    }
    return std::nullopt;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
