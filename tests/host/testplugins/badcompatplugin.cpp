/*
 * Builds a plugin that the host test expects refused: CompatVersion 2.0.0 exceeds Version 1.0.0.
 */
#include "tracingplugin.h"

class BadCompatPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "badcompat.json")

public:
    BadCompatPlugin() : TracingPlugin("badcompat") {}
};

#include "badcompatplugin.moc"
