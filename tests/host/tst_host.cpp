// The host application as a user starts it: the real vessan-ide binary in a process of its
// own, with a plugin folder, settings and SDK configuration made for each case.

#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginentry.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the host left behind. The defaults read as a crash with exit code -1, so a
// result that was not filled in cannot pass for a normal exit.
struct HostRun
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

// Keeps the stderr lines that start with "trace: " and cuts those 7 characters, so "trace: good
// initialize" becomes "good initialize". The order stays as printed, which lets a test compare
// whole call sequences.
QStringList traceLines(const QString &err)
{
    QStringList lines;
    const QStringList all = err.split('\n');
    for (const QString &line : all) {
        if (line.startsWith("trace: "))
            lines.append(line.mid(7));
    }
    return lines;
}

// The table row of the plugin loaded from (or named) `what`, split into its columns.
QStringList tableRow(const QString &out, const QString &what)
{
    const QStringList lines = out.split('\n');
    for (const QString &line : lines) {
        // Only two or more spaces separate columns, so a cell with single spaces in it stays
        // whole.
        const QStringList columns = line.split(QRegularExpression("\\s{2,}"));
        // A whole cell has to equal `what`: the path of libtst_good.so does not match the row of
        // libtst_good_copy.so. The first such row wins.
        if (columns.contains(what))
            return columns;
    }
    // An empty list means no such row. Callers check the size before at(), or use value(4), which
    // then gives an empty string instead of going out of range.
    return {};
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Most cases prepare files in m_dir, start the
// host through runHost() and judge it by exit code, output and plugin traces.
class tst_Host : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pluginsAreRefusedWithAReasonAndTheHostStillStarts_data();
    void pluginsAreRefusedWithAReasonAndTheHostStillStarts();
    void pluginsAreInitializedAfterTheirDependenciesAndStoppedBeforeThem();
    void missingPluginFolderIsReportedAndTheHostStillStarts();

    void badSdkConfigurationIsReportedAndTheHostStillStarts_data();
    void badSdkConfigurationIsReportedAndTheHostStillStarts();
    void validSdkConfigurationIsLoadedWithoutComplaint();
    void missingDefaultSdkConfigurationIsOnlyANote();
    void badSdkConfigurationLeavesTheInteractiveHostRunning();
    void terminatedHostShutsItsPluginsDown();

    void informationOptionsWorkWithoutADisplay_data();
    void informationOptionsWorkWithoutADisplay();
    void unknownOptionIsRefusedWithExitCodeOne();

    void dependencyIsMetFromCompatVersionUpToVersion_data();
    void dependencyIsMetFromCompatVersionUpToVersion();

private:
    QString pluginFolder(const QStringList &libraries);
    QProcessEnvironment environment() const;
    HostRun runHost(const QStringList &arguments, const QProcessEnvironment &environment);
    HostRun runHost(const QStringList &arguments) { return runHost(arguments, environment()); }
    QString writeFile(const QString &name, const QByteArray &contents);

    // The folder of the current case. Replacing the pointer in init() deletes the previous folder
    // with all that was put in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Called before each test function and again before each data row, so no case sees the plugins or
// SDK files of another.
void tst_Host::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // environment() points XDG_CONFIG_HOME here. The folder starts empty, so there is no SDK
    // configuration at the default place until a case writes one.
    QVERIFY(QDir(m_dir->path()).mkpath("config"));
}

// A folder holding copies of the named test plugins; "text:NAME" is a text file named like a
// library, "nonplugin:NAME" a real shared library without plugin metadata, "copy:FROM>TO" a
// second copy of a test plugin.
QString tst_Host::pluginFolder(const QStringList &libraries)
{
    // The folder is the same for every call within one case, so a second call adds to it. An empty
    // list still creates it, which gives the SDK cases an existing folder without plugins.
    const QString folder = m_dir->filePath("plugins");
    QDir().mkpath(folder);
    for (const QString &library : libraries) {
        bool ok = false;
        if (library.startsWith("text:")) {
            QFile file(QDir(folder).filePath(library.mid(5)));
            ok = file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0;
        } else if (library.startsWith("nonplugin:")) {
            ok = QFile::copy(FRAMEWORK_LIBRARY, QDir(folder).filePath(library.mid(10)));
        } else if (library.startsWith("copy:")) {
            // "copy:libtst_good.so>libtst_good_copy.so" gives the source name at 0 and the target
            // name at 1; an entry without '>' would have no second name to read.
            const QStringList names = library.mid(5).split('>');
            ok = QFile::copy(QDir(TEST_PLUGIN_DIR).filePath(names.at(0)),
                             QDir(folder).filePath(names.at(1)));
        } else {
            ok = QFile::copy(QDir(TEST_PLUGIN_DIR).filePath(library),
                             QDir(folder).filePath(library));
        }
        // QFile::copy() does not overwrite, so a name used twice ends here as well as a missing
        // library. It is only a warning: the case goes on without the file, and its own checks
        // have to notice.
        if (!ok)
            qWarning("could not place %s", qPrintable(library));
    }
    return folder;
}

QProcessEnvironment tst_Host::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Never the user's own settings or SDK.
    environment.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    // A value inherited from the calling shell would name an SDK file outside the case's folder.
    environment.remove("VESSAN_SDK_CONFIG");
    // Windows are created without a screen, so the interactive cases also run on a machine that
    // has no display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Runs the host to its end and collects what it printed. It suits only arguments with which the
// host exits by itself; the cases that need a running host drive their own QProcess.
HostRun tst_Host::runHost(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(HOST_BINARY, arguments);
    HostRun run;
    // A host that hangs is killed after 60 seconds so that the test run can go on. The kill shows
    // up as CrashExit, which fails a check for NormalExit.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    // QProcess buffers both channels while it waits, so reading them only after the end loses
    // nothing and a full pipe cannot block the host.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Writes a file below the case's folder and returns its full path. The file is closed when the
// function returns, so a host started afterwards reads the complete contents.
QString tst_Host::writeFile(const QString &name, const QByteArray &contents)
{
    const QString path = m_dir->filePath(name);
    // The name may contain folders, as in "config/VessanSDK/sdk.json"; opening the file would fail
    // if they did not exist.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qWarning("could not write %s", qPrintable(path));
    return path;
}

// `library` is an entry for pluginFolder(), `refusedFile` the name the file then has in that
// folder, and `reason` the text expected after "was not loaded: ". The first two differ where the
// entry has a prefix such as "text:".
void tst_Host::pluginsAreRefusedWithAReasonAndTheHostStillStarts_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("refusedFile");
    QTest::addColumn<QString>("reason");

    QTest::newRow("wrong interface id")
        << "libtst_wrongiid.so" << "libtst_wrongiid.so"
        << "its interface id is \"org.example.SomethingElse\", not "
           "\"org.qt-project.Qt.QtCreatorPlugin\"";
    QTest::newRow("required plugin not installed")
        << "libtst_missingdependency.so" << "libtst_missingdependency.so"
        << "it requires the plugin \"nonexistent\" 1.0.0, which is not installed";
    QTest::newRow("requires a newer core than the host's")
        << "libtst_newcore.so" << "libtst_newcore.so"
        << "it requires the plugin \"core\" 17.0.0, but version 16.0.0 (compatible back to "
           "16.0.0) is installed";
    // The installed good plugin accepts requirements from 1.0.0 up to 1.2.0, and 0.9.0 lies below
    // that range.
    QTest::newRow("requires an older version than the installed one is compatible with")
        << "libtst_olddependency.so" << "libtst_olddependency.so"
        << "it requires the plugin \"good\" 0.9.0, but version 1.2.0 (compatible back to "
           "1.0.0) is installed";
    QTest::newRow("compat version higher than version")
        << "libtst_badcompat.so" << "libtst_badcompat.so"
        << "its \"CompatVersion\" 2.0.0 is higher than its \"Version\" 1.0.0";
    QTest::newRow("depends on itself")
        << "libtst_cyclic.so" << "libtst_cyclic.so"
        << "its dependencies form a cycle: cyclic -> cyclic";
    QTest::newRow("initialization fails")
        << "libtst_failinginit.so" << "libtst_failinginit.so"
        << "its initialization failed: the test plugin always fails";
    QTest::newRow("plugin object is no IPlugin")
        << "libtst_notiplugin.so" << "libtst_notiplugin.so"
        << "its plugin object is not an ExtensionSystem::IPlugin";
    // The message is searched for as a part of stderr, so a reason ending in ": " leaves open what
    // follows the colon.
    QTest::newRow("text file named like a library")
        << "text:libbroken.so" << "libbroken.so" << "it is not a Qt plugin: ";
    QTest::newRow("shared library without plugin metadata")
        << "nonplugin:libnotaplugin.so" << "libnotaplugin.so" << "it is not a Qt plugin: ";
    // Relies on libtst_good.so being taken before its copy. The folder is not known until the case
    // runs, so <folder> stands in for it and is replaced there.
    QTest::newRow("second plugin with the same id")
        << "copy:libtst_good.so>libtst_good_copy.so" << "libtst_good_copy.so"
        << "a plugin with the id \"good\" is already loaded from <folder>/libtst_good.so";
}

// Puts the faulty library next to the good plugin and checks both in a single run: the fault has
// to be reported once, with its reason, and must not keep the good plugin from its full life.
void tst_Host::pluginsAreRefusedWithAReasonAndTheHostStillStarts()
{
    QFETCH(QString, library);
    QFETCH(QString, refusedFile);
    QFETCH(QString, reason);

    const QString folder = pluginFolder({"libtst_good.so", library});
    const HostRun run = runHost({"--list-plugins", "--plugin-path", folder});

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    reason.replace("<folder>", folder);
    const QString refusedPath = QDir(folder).filePath(refusedFile);
    const QString message = QString("vessan-ide: The plugin %1 was not loaded: %2")
                                .arg(refusedPath, reason);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Exactly one refusal: neither the good plugin is refused too, nor the faulty one reported
    // twice.
    QCOMPARE(run.err.count("was not loaded"), 1);

    // The good one beside it runs, and the refused one is listed as such.
    const QStringList good = tableRow(run.out, QDir(folder).filePath("libtst_good.so"));
    // The size is checked first because at() must not go past the end. Column 0 is the id and
    // column 4 the state.
    QVERIFY2(good.size() == 6, qPrintable(run.out));
    QCOMPARE(good.at(0), "good");
    QCOMPARE(good.at(4), "running");
    const QStringList refused = tableRow(run.out, refusedPath);
    QVERIFY2(refused.size() == 6, qPrintable(run.out));
    QCOMPARE(refused.at(4), "refused");
    // The state in the table is backed by the plugin's own traces: it got past initialization and
    // was deleted in the end, even though the host only listed its plugins.
    QVERIFY(traceLines(run.err).contains("good extensionsInitialized"));
    QVERIFY(traceLines(run.err).contains("good destroyed"));
}

void tst_Host::pluginsAreInitializedAfterTheirDependenciesAndStoppedBeforeThem()
{
    // libtst_a_dependent.so sorts before the plugin it depends on.
    const QString folder = pluginFolder({"libtst_a_dependent.so", "libtst_good.so"});
    const HostRun run = runHost({"--list-plugins", "--plugin-path", folder});

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.err.contains("was not loaded"), qPrintable(run.err));
    // Only initialize goes from the dependency to its dependent; the later calls and the deletion
    // go the other way, so that good outlives the plugin that uses it. There is no
    // delayedInitialize, which TracingPlugin would have traced: a run with --list-plugins is
    // expected to end without that call.
    const QStringList expected = {
        "good initialize",          "dependent initialize",
        "dependent extensionsInitialized", "good extensionsInitialized",
        "dependent aboutToShutdown", "good aboutToShutdown",
        "dependent destroyed",      "good destroyed",
        "good postRoutine",
    };
    // The whole list is compared, so an extra, missing or repeated call fails as well as a wrong
    // order.
    QCOMPARE(traceLines(run.err), expected);
    QCOMPARE(tableRow(run.out, "dependent").value(4), "running");
}

void tst_Host::missingPluginFolderIsReportedAndTheHostStillStarts()
{
    // The path is only named and not created.
    const QString folder = m_dir->filePath("no-such-folder");
    const HostRun run = runHost({"--list-plugins", "--plugin-path", folder});

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QString("The plugin folder %1 does not exist.").arg(folder)),
             qPrintable(run.err));
    // The core plugin is listed although there was no folder to load from, as it does not depend
    // on the plugin path.
    QCOMPARE(tableRow(run.out, "core").value(4), "running");
}

// `how` chooses the way the host is led to the file, `contents` is what gets written there, and
// `fault` is a text that the report must contain besides the path.
void tst_Host::badSdkConfigurationIsReportedAndTheHostStillStarts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("fault");

    QTest::newRow("malformed file given with --sdk")
        << "option" << QByteArray("{\"buildEngines\": [") << "line 1";
    // Nothing is written for this row, so its contents go unused.
    QTest::newRow("missing file given with --sdk") << "option-missing" << QByteArray() << "";
    QTest::newRow("malformed file named by VESSAN_SDK_CONFIG")
        << "environment" << QByteArray("[1, 2") << "line 1";
    // The line break after the brace puts the bad word on the second line, which shows that the
    // reported line number is really counted.
    QTest::newRow("malformed file at the default place")
        << "default" << QByteArray("{\n  \"emulators\": oops\n}") << "line 2";
}

// Each way of naming the SDK file must lead to one report with that file's path, while the host
// still ends normally with its core plugin running.
void tst_Host::badSdkConfigurationIsReportedAndTheHostStillStarts()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, contents);
    QFETCH(QString, fault);

    // The plugin folder is empty, so no test plugin can add messages of its own.
    QStringList arguments = {"--list-plugins", "--plugin-path", pluginFolder({})};
    QProcessEnvironment env = environment();
    QString file;
    if (how == "option") {
        file = writeFile("sdk.json", contents);
        arguments << "--sdk" << file;
    } else if (how == "option-missing") {
        file = m_dir->filePath("no-such-sdk.json");
        arguments << "--sdk" << file;
    } else if (how == "environment") {
        // This is neither given as an option nor at the default place, so the host can find the
        // file only through the variable.
        file = writeFile("elsewhere/sdk.json", contents);
        env.insert("VESSAN_SDK_CONFIG", file);
    } else {
        // With XDG_CONFIG_HOME set to the case's config folder, this is the default place, and no
        // option or variable is needed.
        file = writeFile("config/VessanSDK/sdk.json", contents);
    }
    const HostRun run = runHost(arguments, env);

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.err.split('\n');
    QStringList reports;
    for (const QString &line : lines) {
        if (line.startsWith("vessan-ide: The SDK configuration could not be loaded: "))
            reports.append(line);
    }
    // Exactly one report: a fault that is printed twice fails like one that is not printed.
    QVERIFY2(reports.size() == 1, qPrintable(run.err));
    QVERIFY2(reports.first().contains(file), qPrintable(reports.first()));
    QVERIFY2(reports.first().contains(fault), qPrintable(reports.first()));
    QCOMPARE(tableRow(run.out, "core").value(4), "running");
}

void tst_Host::validSdkConfigurationIsLoadedWithoutComplaint()
{
    writeFile("config/VessanSDK/sdk.json", R"({"buildEngines": [], "emulators": []})");
    const HostRun run = runHost({"--list-plugins", "--plugin-path", pluginFolder({})});

    QCOMPARE(run.exitCode, 0);
    // The two words occur both in the failure report and in the note about a missing default file,
    // so this rules out either of them.
    QVERIFY2(!run.err.contains("SDK configuration"), qPrintable(run.err));
}

// init() leaves the config folder empty and environment() removes VESSAN_SDK_CONFIG, so the host
// has no SDK file to go by. It is expected to say where it looked and how to choose one, without
// calling it a failure.
void tst_Host::missingDefaultSdkConfigurationIsOnlyANote()
{
    const HostRun run = runHost({"--list-plugins", "--plugin-path", pluginFolder({})});

    QCOMPARE(run.exitCode, 0);
    const QString expected = QString("vessan-ide: No SDK configuration at %1; choose one with "
                                     "--sdk FILE or $VESSAN_SDK_CONFIG.")
                                 .arg(m_dir->filePath("config/VessanSDK/sdk.json"));
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QVERIFY(!run.err.contains("could not be loaded"));
}

void tst_Host::badSdkConfigurationLeavesTheInteractiveHostRunning()
{
    const QString sdk = writeFile("sdk.json", "{ not json");
    QProcess process;
    process.setProcessEnvironment(environment());
    // Without --list-plugins the host stays in its event loop. runHost() would wait for an end
    // that does not come, so the process is handled here.
    process.start(HOST_BINARY, {"--sdk", sdk, "--plugin-path", pluginFolder({"libtst_good.so"})});
    QVERIFY(process.waitForStarted(10000));

    // delayedInitialize comes from the running event loop: the window is up by then.
    QString err;
    // The condition is evaluated again and again. Each read returns only what is new since the
    // last one, so it has to be appended to `err` before the search, or a trace split over two
    // reads would be missed.
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(process.readAllStandardError()),
                              err.contains("trace: good delayedInitialize")),
                             20000);
    QVERIFY2(err.contains("The SDK configuration could not be loaded: "), qPrintable(err));
    // The complaint about the SDK file must not have ended the host.
    QCOMPARE(process.state(), QProcess::Running);

    // Only tidies up; how the host ends on this signal is checked in
    // terminatedHostShutsItsPluginsDown().
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

void tst_Host::terminatedHostShutsItsPluginsDown()
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(HOST_BINARY, {"--plugin-path", pluginFolder({"libtst_good.so"})});
    QVERIFY(process.waitForStarted(10000));
    QString err;
    // Waiting for this trace makes sure that the signal meets a host that is fully started, not
    // one still loading its plugins.
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(process.readAllStandardError()),
                              err.contains("trace: good delayedInitialize")),
                             20000);

    process.terminate(); // SIGTERM, as a session manager or a script stops it
    QVERIFY(process.waitForFinished(20000));
    // The shutdown traces come after the last read of the loop above, so the rest has to be
    // fetched before they can be checked.
    err += QString::fromLocal8Bit(process.readAllStandardError());

    // A process that SIGTERM kills outright would give CrashExit. NormalExit with code 0 means
    // that the host turned the signal into an orderly end.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QStringList traces = traceLines(err);
    const QStringList expectedEnd = {"good aboutToShutdown", "good destroyed",
                                     "good postRoutine"};
    // Only the last three traces are compared, because the ones from the start are not the subject
    // here. Nothing may follow postRoutine.
    QCOMPARE(traces.mid(traces.size() - 3), expectedEnd);
}

void tst_Host::informationOptionsWorkWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expected");

    // The long and the short form of the option are held to the same texts.
    const QStringList help = {"Usage: ", "--settings <file>", "--plugin-path <folder>",
                              "--resource-path <folder>", "--sdk <file>", "--no-sdk-menu",
                              "--list-plugins", "--version"};
    QTest::newRow("--help") << "--help" << help;
    QTest::newRow("-h") << "-h" << help;
    QTest::newRow("--version") << "--version" << QStringList{"vessan-ide 16.0.0"};
    QTest::newRow("-v") << "-v" << QStringList{"vessan-ide 16.0.0"};
}

void tst_Host::informationOptionsWorkWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expected);

    // A platform that needs a display, and none: a QApplication could not even start.
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The information has to be printed before the host needs its display; otherwise the run ends
    // with an error from Qt and the checks below fail.
    const HostRun run = runHost({option}, env);

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    for (const QString &text : expected)
        QVERIFY2(run.out.contains(text), qPrintable(run.out + run.err));
}

// An unknown option has to end the host by itself with code 1 and name the option on stderr. A
// host that ignored it would keep running until runHost() kills it.
void tst_Host::unknownOptionIsRefusedWithExitCodeOne()
{
    const HostRun run = runHost({"--no-such-option"});

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no-such-option"), qPrintable(run.err));
}

// A requirement is met when compatVersion <= required <= version, both ends included. The rows lie
// on the two ends, between them and just outside them.
void tst_Host::dependencyIsMetFromCompatVersionUpToVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("compatVersion");
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("met");

    QTest::newRow("exactly the version") << "16.0.0" << "16.0.0" << "16.0.0" << true;
    QTest::newRow("above the version") << "16.0.0" << "16.0.0" << "17.0.0" << false;
    QTest::newRow("above by a patch level") << "16.0.0" << "16.0.0" << "16.0.1" << false;
    QTest::newRow("within the range") << "16.2.0" << "16.0.0" << "16.1.5" << true;
    QTest::newRow("at the compat version") << "16.2.0" << "16.0.0" << "16.0.0" << true;
    QTest::newRow("below the compat version") << "16.2.0" << "16.0.0" << "15.9.9" << false;
    // Absent parts count as zero, so 16.0 equals 16.0.0. If the shorter number ranked lower, it
    // would fall below the compat version and not be met.
    QTest::newRow("trailing zeros do not count") << "16.0.0" << "16.0.0" << "16.0" << true;
    // By number 16.2.0 <= 16.9.0 <= 16.10.0 holds. Compared as text, "16.10.0" would sort before
    // "16.9.0" and the requirement would fail.
    QTest::newRow("numbers compare as numbers") << "16.10.0" << "16.2.0" << "16.9.0" << true;
}

void tst_Host::dependencyIsMetFromCompatVersionUpToVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, compatVersion);
    QFETCH(QString, required);
    QFETCH(bool, met);

    // Asks the plugin manager directly in the test's own process; no host is started and no
    // library is loaded, so each version pair can be chosen freely.
    ExtensionSystem::PluginManager manager;
    const ExtensionSystem::PluginEntry *entry
        = manager.addBuiltinPlugin("core", "Core", version, compatVersion);
    QCOMPARE(entry->provides("core", required), met);
    // Another id is not provided, even in the rows where the version would fit.
    QVERIFY(!entry->provides("other", required));
}

// The test needs an event loop for QProcess and the waiting macros but no window of its own, so it
// runs without a display; only the host processes are graphical.
QTEST_GUILESS_MAIN(tst_Host)

#include "tst_host.moc"
