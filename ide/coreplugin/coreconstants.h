#pragma once

namespace Core {
namespace Constants {

// The Core plugin, as the host provides it; plugins depend on it as "core".
const char CORE_PLUGIN_ID[] = "core";
const char CORE_PLUGIN_NAME[] = "Core";
const char IDE_VERSION[] = "16.0.0";
const char IDE_VERSION_COMPAT[] = "16.0.0";

// Contexts
const char C_GLOBAL[] = "Global Context";

// The main window's menu bar and its menus
const char MENU_BAR[] = "QtCreator.MenuBar";
const char M_FILE[] = "QtCreator.Menu.File";
const char M_TOOLS[] = "QtCreator.Menu.Tools";
const char M_HELP[] = "QtCreator.Menu.Help";

} // namespace Constants
} // namespace Core
