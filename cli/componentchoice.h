#pragma once

#include "runorder.h"

#include <QList>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options;

// Loads the SDK (--sdk) and takes the components a command works on: all of them in the
// run's order, or with --only those named. An SDK that cannot be loaded, or a name that none
// bears, is said on standard error (the names there are with it); then false.
bool loadChosenComponents(const Options &options, QList<RunRecap::Component> *components);

} // namespace Internal
} // namespace VessanZULManagerPlugin
