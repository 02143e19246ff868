/*
 * Builds a plugin with a foreign interface id, which the host test expects refused.
 */
#include "tracingplugin.h"

class WrongIidPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomethingElse" FILE "wrongiid.json")

public:
    WrongIidPlugin() : TracingPlugin("wrongiid") {}
};

#include "wrongiidplugin.moc"
