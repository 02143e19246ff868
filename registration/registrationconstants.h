#pragma once

namespace VessanZULManagerPlugin {
namespace Constants {

// Who the run logs in as: the engine itself as root, its targets as the engine's SDK user.
const char BUILD_ENGINE_SSH_USER[] = "root";
const char BUILD_TARGET_SSH_USER[] = "yodsdk";

} // namespace Constants
} // namespace VessanZULManagerPlugin
