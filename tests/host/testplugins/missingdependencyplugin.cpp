/*
 * Builds a plugin expected to be refused, since the plugin "nonexistent" it requires is not
 * installed.
 */
#include "tracingplugin.h"

class MissingDependencyPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "missingdependency.json")

public:
    MissingDependencyPlugin() : TracingPlugin("missingdependency") {}
};

#include "missingdependencyplugin.moc"
