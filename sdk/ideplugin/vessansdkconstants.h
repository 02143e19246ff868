#pragma once

namespace VessanSdk {
namespace Constants {

// The SDK's submenu of Tools: the SDK owns its title, its plugins add their commands to it.
const char SDK_MENU_ID[] = "Yod.Tools.Menu";

const char SDK_ARGUMENT[] = "-vessan-sdk";

} // namespace Constants
} // namespace VessanSdk
