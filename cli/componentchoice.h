#pragma once

#include "runorder.h"

#include <QList>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options;

// The components a command takes from the loaded SDK: all of them in the run's order, or
// with --only those named. A name that none bears is a usage error, said on standard error
// with the names there are; then false.
bool chooseComponents(const Options &options, QList<RunComponent> *components);

} // namespace Internal
} // namespace VessanZULManagerPlugin
