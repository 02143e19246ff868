#pragma once

namespace VessanSdk {
namespace Constants {

// The SDK's submenu of Tools: the SDK owns its title, its plugins add their commands to it.
const char SDK_MENU_ID[] = "Yod.Tools.Menu";

const char SDK_ARGUMENT[] = "-vessan-sdk";

// In the IDE's object pool, for the SDK's other plugins: the configuration file looked for
// (property "file"), why it was not loaded ("error", empty when it does not exist) and how
// to choose one ("howToChoose"), all texts.
const char CONFIGURATION_OBJECT[] = "VessanSdk.Configuration";

const char OVERRIDE_LANGUAGE_KEY[] = "General/OverrideLanguage";
const char TRANSLATIONS_FOLDER[] = "translations";
const char TRANSLATION_FILE[] = "VessanSdk";

} // namespace Constants
} // namespace VessanSdk
