#pragma once

#include "runrecap.h"

#include <QList>

namespace VessanZULManagerPlugin {
namespace Internal {

class SdkComponents;

// The one order in which a run takes its components: emulators, then build engines, then
// build targets (engine by engine), each of the three work lists taken from its end.
namespace ComponentOrder {

// The SDK's components as a run's work lists; each engine and emulator is added to
// *components.
RunRecap::WorkLists fromSdk(SdkComponents *components);
QList<RunRecap::Component> inRunOrder(const RunRecap::WorkLists &lists,
                                      const SdkComponents &components);
// Work lists that a run takes in the order given.
RunRecap::WorkLists workLists(const QList<RunRecap::Component> &inRunOrder);

} // namespace ComponentOrder

} // namespace Internal
} // namespace VessanZULManagerPlugin
