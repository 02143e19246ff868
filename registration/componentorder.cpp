#include "componentorder.h"

#include "sdkcomponents.h"

#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>

namespace VessanZULManagerPlugin {
namespace Internal {
namespace ComponentOrder {

RunRecap::WorkLists fromSdk(SdkComponents *components)
{
    RunRecap::WorkLists lists;
    lists.buildEngines = Hoxa::Sdk::buildEngines();
    lists.emulators = Hoxa::Sdk::emulators();
    // as_const keeps the loop from detaching the list, which may share its data with the SDK's.
    for (Hoxa::BuildEngine *engine : std::as_const(lists.buildEngines)) {
        const QList<Hoxa::BuildTargetData> targets = engine->buildTargets();
        for (const Hoxa::BuildTargetData &target : targets)
            lists.buildTargets.append({target, engine});
        components->add(engine);
    }
    for (Hoxa::Emulator *emulator : std::as_const(lists.emulators))
        components->add(emulator);
    return lists;
}

QList<RunRecap::Component> inRunOrder(const RunRecap::WorkLists &lists,
                                      const SdkComponents &components)
{
    using Kind = RunRecap::Kind;
    QList<RunRecap::Component> order;
    order.reserve(lists.emulators.size() + lists.buildEngines.size()
                  + lists.buildTargets.size());
    for (auto it = lists.emulators.crbegin(); it != lists.emulators.crend(); ++it)
        order.append({Kind::Emulator, *it, {}, components.name(*it), {}});
    for (auto it = lists.buildEngines.crbegin(); it != lists.buildEngines.crend(); ++it)
        order.append({Kind::BuildEngine, nullptr, {{}, *it}, components.name(*it), {}});
    for (auto it = lists.buildTargets.crbegin(); it != lists.buildTargets.crend(); ++it)
        order.append({Kind::BuildTarget, nullptr, *it, it->target.name,
                      components.name(it->engine)});
    return order;
}

RunRecap::WorkLists workLists(const QList<RunRecap::Component> &inRunOrder)
{
    // Each list is taken from its end, so it is filled back to front.
    RunRecap::WorkLists lists;
    // For the order B, A this appends A, then B, which restores the list A, B.
    for (auto it = inRunOrder.crbegin(); it != inRunOrder.crend(); ++it) {
        switch (it->kind) {
        case RunRecap::Kind::Emulator:
            lists.emulators.append(it->emulator);
            break;
        case RunRecap::Kind::BuildEngine:
            lists.buildEngines.append(it->target.engine);
            break;
        case RunRecap::Kind::BuildTarget:
            lists.buildTargets.append(it->target);
            break;
        }
    }
    return lists;
}

} // namespace ComponentOrder
} // namespace Internal
} // namespace VessanZULManagerPlugin
