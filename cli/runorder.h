#pragma once

#include <runrecap.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Hoxa {
class BuildEngine;
class Emulator;
class VirtualMachine;
} // namespace Hoxa

namespace VessanZULManagerPlugin {
namespace Internal {

enum class ComponentKind { Emulator, BuildEngine, BuildTarget };

struct RunComponent
{
    ComponentKind kind = ComponentKind::Emulator;
    QString name;
    Hoxa::Emulator *emulator = nullptr; // an emulator's
    Hoxa::BuildEngine *engine = nullptr; // a build engine itself, or a build target's engine

    Hoxa::VirtualMachine *machine() const;
    QString engineName() const; // a build target's engine; empty for the others
};

// The SDK's components in the order a registration run takes them: emulators, then build
// engines, then build targets, each list from its end. Targets are listed engine by engine, so
// the last engine's last target comes first.
QList<RunComponent> componentsInRunOrder();

// The component as the registration run takes it.
RunRecap::Component runComponent(const RunComponent &component);

// Those of `order` that bear one of the names, in the run's order; names that none bears go
// to *unknown, as given.
QList<RunComponent> componentsNamed(const QList<RunComponent> &order, const QStringList &names,
                                    QStringList *unknown);

// The names of `order`, each once, in the run's order.
QStringList componentNames(const QList<RunComponent> &order);

ComponentKind componentKindOf(RunRecap::Kind kind);

// Fixed ids for files and JSON output; never translated.
QString componentKindId(ComponentKind kind);
std::optional<ComponentKind> componentKindFromId(const QString &id);

} // namespace Internal
} // namespace VessanZULManagerPlugin
