/*
 * Builds a traced plugin expected to start after good and stop before it.
 */
#include "tracingplugin.h"

class DependentPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "dependent.json")

public:
    DependentPlugin() : TracingPlugin("dependent") {}
};

#include "dependentplugin.moc"
