#pragma once

#include <buildtargetdata.h>

namespace Hoxa { class BuildEngine; }

namespace VessanZULManagerPlugin {
namespace Internal {

// A build target as the run takes it: with the engine whose list held it, which it is
// registered through.
struct BuildTargetEntry
{
    Hoxa::BuildTargetData target;
    Hoxa::BuildEngine *engine = nullptr;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
