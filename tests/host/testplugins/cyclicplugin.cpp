/*
 * Builds a traced plugin that the host test expects refused for depending on itself.
 */
#include "tracingplugin.h"

class CyclicPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "cyclic.json")

public:
    CyclicPlugin() : TracingPlugin("cyclic") {}
};

#include "cyclicplugin.moc"
