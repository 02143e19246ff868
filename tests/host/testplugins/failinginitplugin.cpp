/*
 * Traces initialize, then returns false with an error text, which the host test expects to find in
 * the refusal message.
 */
#include "tracingplugin.h"

class FailingInitPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "failinginit.json")

public:
    FailingInitPlugin() : TracingPlugin("failinginit") {}

    bool initialize(const QStringList &, QString *errorString) override
    {
        trace("initialize");
        *errorString = "the test plugin always fails";
        return false;
    }
};

#include "failinginitplugin.moc"
