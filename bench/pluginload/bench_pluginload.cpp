// Load and initialize time of the VessanZULManager plugin, against a plugin that does nothing
// loaded the same way, measured here in the same run. Every figure comes from a new process,
// so each load is a first load, as at the IDE's start:
// - through the framework: PluginManager::loadPlugins on the plugin's folder (read metadata,
//   load, initialize, extensionsInitialized);
// - the steps on their own: QPluginLoader::load, instance(), initialize, extensionsInitialized;
// - the host's whole start-up to its plugin table (vessan-ide --list-plugins).
// Usage: bench_pluginload [RUNS]   (default 20)

#include <coreplugin/icore.h>
#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginentry.h>
#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// The parent starts its own executable again with one of these words first, then the plugin file
// and the settings file. main() tells a child from a normal run by the word and by the argument
// count.
const char FRAMEWORK_MODE[] = "--framework";
const char STEPS_MODE[] = "--steps";

// Nanoseconds divided by 1e6 keep the fraction of a millisecond: 1234567 ns gives 1.234567.
double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// In a child, stdout is the channel to the parent: runChild() parses what arrives there as
// numbers, so a child mode must print nothing but its figures.
void printLine(const QString &line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

// Does not return, so callers go on without a check. In a child, the exit code 1 makes runChild()
// fail in turn, passing on this text from stderr.
void fail(const QString &reason)
{
    std::fputs(qPrintable("bench_pluginload: " + reason + '\n'), stderr);
    std::exit(1);
}

// What the host sets up before it loads plugins: settings, the core with its menus.
struct HostSetup
{
    explicit HostSetup(const QString &settingsFile)
        : settings(settingsFile, QSettings::IniFormat)
        , core(Utils::FilePath::fromString(RESOURCE_DIR))
    {
        ExtensionSystem::PluginManager::setSettings(&settings);
    }

    // The plugin manager gets a pointer to this member, so a HostSetup must outlive the manager's
    // use of it. Both child modes therefore declare it first, which destroys it last.
    Utils::QtcSettings settings;
    Core::ICore core;
};

// Child: one load through the plugin manager; prints its time in ms.
int loadThroughFramework(const QString &pluginFile, const QString &settingsFile)
{
    HostSetup host(settingsFile);
    ExtensionSystem::PluginManager manager;
    manager.addBuiltinPlugin("core", "Core", "16.0.0", "16.0.0", "Vessan");
    QElapsedTimer timer;
    // Started only after the host set-up and the built-in entry, so the figure covers
    // loadPlugins() alone.
    timer.start();
    manager.loadPlugins(QFileInfo(pluginFile).absolutePath());
    const double ms = msSince(timer);
    for (const ExtensionSystem::PluginEntry *entry : manager.plugins()) {
        if (entry->hasError() || entry->state() != ExtensionSystem::PluginEntry::Running)
            fail(QString("%1 is not running: %2").arg(entry->filePath(), entry->errorString()));
    }
    // Two entries are the built-in core and the plugin measured. Another plugin in the same folder
    // would be loaded within the timed call and add to its figure.
    if (manager.plugins().size() != 2)
        fail(QString("expected only %1 in its folder").arg(pluginFile));
    printLine(QString::number(ms, 'f', 3));
    manager.shutdown();
    return 0;
}

// Child: the steps one by one; prints load, instance, initialize, extensionsInitialized in ms.
int loadStepByStep(const QString &pluginFile, const QString &settingsFile)
{
    HostSetup host(settingsFile);
    QPluginLoader loader(pluginFile);
    QElapsedTimer timer;
    timer.start();
    // instance() would load the library itself if needed; the explicit load() first keeps that
    // cost out of the second figure.
    if (!loader.load())
        fail(loader.errorString());
    const double load = msSince(timer);
    timer.restart();
    // The first call creates the plugin's root object. The cast gives null for an object of
    // another type, which is checked once the time has been taken.
    auto plugin = qobject_cast<ExtensionSystem::IPlugin *>(loader.instance());
    const double instance = msSince(timer);
    if (!plugin)
        fail(QString("%1 holds no IPlugin").arg(pluginFile));
    QString error;
    timer.restart();
    if (!plugin->initialize({}, &error))
        fail(error);
    const double initialize = msSince(timer);
    timer.restart();
    plugin->extensionsInitialized();
    const double extensions = msSince(timer);
    // The order is fixed: main() stores the figures by position, and stepNames labels them in the
    // same order.
    printLine(QString("%1 %2 %3 %4").arg(load, 0, 'f', 3).arg(instance, 0, 'f', 3)
                  .arg(initialize, 0, 'f', 3).arg(extensions, 0, 'f', 3));
    plugin->aboutToShutdown();
    delete plugin;
    return 0;
}

// Blocks until the child ends, at most 60 seconds, and ends the whole benchmark if it fails. An
// output such as "1.250 0.010 0.500 0.002" with its line end is trimmed, split at the spaces and
// returned as four numbers.
QList<double> runChild(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        fail(QString("the child %1 failed: %2")
                 .arg(arguments.join(' '), QString::fromLocal8Bit(child.readAllStandardError())));
    }
    QList<double> figures;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    for (const QByteArray &word : words)
        figures << word.toDouble();
    return figures;
}

// Wall time of the host from its start to its exit after printing the plugin table.
double hostStartUp(const QString &pluginDir, const QTemporaryDir &work, const QString &expect)
{
    QProcess host;
    QElapsedTimer timer;
    // Runs from before the process is created until its exit has been seen; reading and checking
    // the table come after the time is taken.
    timer.start();
    host.start(HOST_BINARY, {"--list-plugins", "--plugin-path", pluginDir,
                             "--settings", work.filePath("host.ini"),
                             "--resource-path", RESOURCE_DIR,
                             "--sdk", work.filePath("sdk.json")});
    if (!host.waitForFinished(60000) || host.exitCode() != 0)
        fail("the host did not start: " + QString::fromLocal8Bit(host.readAllStandardError()));
    const double ms = msSince(timer);
    const QString table = QString::fromLocal8Bit(host.readAllStandardOutput());
    // An empty name skips the check, as for the run on the empty folder, where no plugin is
    // expected.
    if (!expect.isEmpty() && !table.contains(QRegularExpression(expect + "\\s.*running")))
        fail("the host's table does not show " + expect + " running:\n" + table);
    return ms;
}

struct Summary
{
    double median = 0;
    double min = 0;
};

// Takes a copy because it sorts. The list must not be empty, which main() ensures with at least
// one run. The values 9, 1, 4, 2 sort to 1, 2, 4, 9 and give the median (2 + 4) / 2 = 3; with five
// values it is the one at index 2.
Summary summary(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    return {median, values.first()};
}

// The ratio is real median over baseline median: 3 ms against 1.5 ms prints 2.00. The negative
// field width pads the label on the right, so the columns line up.
void report(const QString &what, const QList<double> &real, const QList<double> &baseline)
{
    const Summary r = summary(real);
    const Summary b = summary(baseline);
    // Below a microsecond a ratio says nothing.
    const QString ratio = b.median >= 0.001 ? QString::number(r.median / b.median, 'f', 2) : "-";
    printLine(QString("%1  VessanZULManager median %2 ms (min %3)   trivial plugin median %4 ms "
                      "(min %5)   ratio %6")
                  .arg(what, -34).arg(r.median, 8, 'f', 3).arg(r.min, 0, 'f', 3)
                  .arg(b.median, 7, 'f', 3).arg(b.min, 0, 'f', 3).arg(ratio));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept, and the children and the host inherit the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();

    if (arguments.size() == 4 && arguments.at(1) == FRAMEWORK_MODE)
        return loadThroughFramework(arguments.at(2), arguments.at(3));
    if (arguments.size() == 4 && arguments.at(1) == STEPS_MODE)
        return loadStepByStep(arguments.at(2), arguments.at(3));

    // Text that is not a number converts to 0, so it gives one run, as do 0 and negative numbers.
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 20;
    QTemporaryDir work;
    const QString settingsFile = work.filePath("bench.ini");
    QFile sdk(work.filePath("sdk.json"));
    if (!sdk.open(QIODevice::WriteOnly)
        || sdk.write(R"({"buildEngines": [], "emulators": []})") < 0) {
        fail("cannot write " + sdk.fileName());
    }
    // Closing flushes the buffered text, so the host processes started later find the complete
    // file.
    sdk.close();
    QDir(work.path()).mkdir("empty");

    // Index 0 is the real plugin and index 1 the baseline in each array below; the names expected
    // in the host's table and the calls of report() rely on it.
    const QString plugins[] = {REAL_PLUGIN, TRIVIAL_PLUGIN};
    QList<double> framework[2];
    QList<double> steps[2][4];
    QList<double> host[2];
    QList<double> bareHost;
    // Each round measures both plugins and the bare host in turn, so a slow change in the
    // machine's load falls on all of them rather than on one series.
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < 2; ++p) {
            framework[p] << runChild({FRAMEWORK_MODE, plugins[p], settingsFile}).value(0);
            const QList<double> step = runChild({STEPS_MODE, plugins[p], settingsFile});
            for (int s = 0; s < 4; ++s)
                steps[p][s] << step.value(s);
            host[p] << hostStartUp(QFileInfo(plugins[p]).absolutePath(), work,
                                   p == 0 ? "vessanzulmanager" : "benchtrivial");
        }
        bareHost << hostStartUp(work.filePath("empty"), work, {});
    }

    printLine(QString("bench_pluginload: %1 runs each, one new process per figure, nproc %2")
                  .arg(runs).arg(QThread::idealThreadCount()));
    report("PluginManager::loadPlugins", framework[0], framework[1]);
    const char *stepNames[] = {"  QPluginLoader::load", "  QPluginLoader::instance",
                               "  IPlugin::initialize", "  IPlugin::extensionsInitialized"};
    for (int s = 0; s < 4; ++s)
        report(stepNames[s], steps[0][s], steps[1][s]);
    report("vessan-ide --list-plugins (wall)", host[0], host[1]);
    // The host without plugins is the floor of the two wall times above: a median less this one
    // approximates what the plugin adds to the start-up.
    const Summary bare = summary(bareHost);
    printLine(QString("%1  no plugin at all: median %2 ms (min %3)")
                  .arg("vessan-ide --list-plugins (wall)", -34).arg(bare.median, 0, 'f', 3)
                  .arg(bare.min, 0, 'f', 3));
    return 0;
}
