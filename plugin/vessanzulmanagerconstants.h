#pragma once

namespace VessanZULManagerPlugin {
namespace Constants {

const char ACTION_ID[] = "VessanZULManagerPlugin.Action";

const char OVERRIDE_LANGUAGE_KEY[] = "General/OverrideLanguage";
const char TRANSLATIONS_FOLDER[] = "translations";
const char TRANSLATION_FILE[] = "VessanZULManager";

} // namespace Constants
} // namespace VessanZULManagerPlugin
