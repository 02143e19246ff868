#pragma once

namespace VessanZULManagerPlugin {
namespace Constants {

const char ACTION_ID[] = "VessanZULManagerPlugin.Action";
const char MENU_ID[] = "Yod.Tools.Menu";
const char TOOLS_MENU_ID[] = "QtCreator.Menu.Tools";
const char GLOBAL_CONTEXT[] = "Global Context";

const char OVERRIDE_LANGUAGE_KEY[] = "General/OverrideLanguage";
const char TRANSLATIONS_FOLDER[] = "translations";
const char TRANSLATION_FILE[] = "VessanZULManager";

} // namespace Constants
} // namespace VessanZULManagerPlugin
