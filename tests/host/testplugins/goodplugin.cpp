#include "tracingplugin.h"

class GoodPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "good.json")

public:
    GoodPlugin() : TracingPlugin("good") {}
};

#include "goodplugin.moc"
