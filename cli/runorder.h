#pragma once

#include <runrecap.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace VessanZULManagerPlugin {
namespace Internal {

// The SDK's components in the order a registration run takes them: emulators, then build
// engines, then build targets, each list from its end. Targets are listed engine by engine, so
// the last engine's last target comes first.
QList<RunRecap::Component> componentsInRunOrder();

// Those of `order` that bear one of the names, in the run's order; names that none bears go
// to *unknown, as given.
QList<RunRecap::Component> componentsNamed(const QList<RunRecap::Component> &order,
                                           const QStringList &names, QStringList *unknown);

QStringList componentNames(const QList<RunRecap::Component> &order);

// Fixed ids for files and JSON output; never translated.
QString componentKindId(RunRecap::Kind kind);
std::optional<RunRecap::Kind> componentKindFromId(const QString &id);

} // namespace Internal
} // namespace VessanZULManagerPlugin
