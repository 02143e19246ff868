#pragma once

namespace VessanIde {
namespace Constants {

const char APPLICATION_NAME[] = "vessan-ide";
const char ORGANIZATION_NAME[] = "VessanSDK";

// Relative to the folder of the binary: as an installation lays them out, then as the
// build tree does; the first that exists is taken.
const char *const DEFAULT_PLUGIN_PATHS[] = {VZM_INSTALLED_PLUGIN_PATH,
                                            "../lib/vessan-ide/plugins"};
const char *const DEFAULT_RESOURCE_PATHS[] = {VZM_INSTALLED_RESOURCE_PATH,
                                              "../share/vessan-ide"};
// Relative to the user's configuration folder.
const char DEFAULT_SETTINGS_FILE[] = "VessanSDK/vessan-ide.ini";
const char DEFAULT_SDK_FILE[] = "VessanSDK/sdk.json";
const char SDK_CONFIG_VARIABLE[] = "VESSAN_SDK_CONFIG";

const char SETTINGS_OVERRIDE_LANGUAGE[] = "General/OverrideLanguage";

// The SDK's own submenu of Tools, which the SDK integration provides in the real IDE.
const char M_SDK_TOOLS[] = "Yod.Tools.Menu";
const char EXIT_ACTION[] = "VessanIde.Exit";
const char ABOUT_PLUGINS_ACTION[] = "VessanIde.AboutPlugins";

} // namespace Constants
} // namespace VessanIde
