/*
 * Builds a plugin expected to be refused: it requires good 0.9.0, below the compatible 1.0.0.
 */
#include "tracingplugin.h"

class OldDependencyPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "olddependency.json")

public:
    OldDependencyPlugin() : TracingPlugin("olddependency") {}
};

#include "olddependencyplugin.moc"
