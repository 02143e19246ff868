#pragma once

namespace ExtensionSystem {
namespace Constants {

// The interface id every IDE plugin declares in Q_PLUGIN_METADATA (moc needs it spelled out
// there as a literal; this is the one the plugin manager checks against).
const char PLUGIN_IID[] = "org.qt-project.Qt.QtCreatorPlugin";

} // namespace Constants
} // namespace ExtensionSystem
