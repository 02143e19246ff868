#include "tracingplugin.h"

#include <QCoreApplication>

#include <cstdio>

// Runs when the application object goes, after the plugin was deleted: the end of the
// plugin's life as the host test traces it.
static void postRoutine()
{
    std::fprintf(stderr, "trace: good postRoutine\n");
}

class GoodPlugin : public TracingPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QtCreatorPlugin" FILE "good.json")

public:
    GoodPlugin() : TracingPlugin("good") {}

    bool initialize(const QStringList &arguments, QString *errorString) override
    {
        qAddPostRoutine(postRoutine);
        return TracingPlugin::initialize(arguments, errorString);
    }
};

#include "goodplugin.moc"
