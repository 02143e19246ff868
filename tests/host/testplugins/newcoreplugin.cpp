/*
 * Builds a plugin expected to be refused: it requires core 17.0.0, not 16.0.0.
 */
#include "tracingplugin.h"

class NewCorePlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "newcore.json")

public:
    NewCorePlugin() : TracingPlugin("newcore") {}
};

#include "newcoreplugin.moc"
