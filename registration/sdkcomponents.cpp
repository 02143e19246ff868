#include "sdkcomponents.h"

#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>

namespace VessanZULManagerPlugin {
namespace Internal {

void SdkComponents::add(Hoxa::BuildEngine *engine)
{
    m_components.insert(engine, {engine, engine->name()});
}

void SdkComponents::add(Hoxa::Emulator *emulator)
{
    m_components.insert(emulator, {emulator, emulator->name()});
}

bool SdkComponents::isStillInSdk(const QObject *component) const
{
    // The guard is null once the object is gone, so a new component that happens to get the
    // same address is never taken for the old one.
    const auto it = m_components.constFind(component);
    if (it == m_components.constEnd() || !it->object)
        return false;
    if (auto engine = qobject_cast<const Hoxa::BuildEngine *>(component))
        return Hoxa::Sdk::buildEngines().contains(engine);
    if (auto emulator = qobject_cast<const Hoxa::Emulator *>(component))
        return Hoxa::Sdk::emulators().contains(emulator);
    return false;
}

QString SdkComponents::name(const QObject *component) const
{
    return m_components.value(component).name;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
