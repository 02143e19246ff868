// The real Qt Creator with both plugins of this build. Each row starts the IDE headless with
// its own settings and runs the ZUL plugin's in-IDE checks through "-test vessanzulmanager";
// the IDE exits 0 even when a plugin failed to load, so its output is read.

#include <sandbox.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char SdkError[] = "Vessan SDK: the SDK configuration could not be loaded: ";

// The start of the SDK's load error for a file, and how it names the fault's line.
struct LoadError
{
    QString start;
    QString line;
};

LoadError loadError(const QString &language, const QString &file)
{
    if (language == "de") {
        return {QString::fromUtf8("Vessan SDK: Die SDK-Konfiguration konnte nicht geladen "
                                  "werden: SDK-Konfiguration ") + file,
                "Zeile 2"};
    }
    return {SdkError + QString("SDK configuration ") + file, "line 2"};
}

struct IdeRun
{
    int exitCode = -1;
    QString output; // standard output and standard error, interleaved
};

// One of the ZUL plugin's in-IDE checks ran and passed (not skipped).
bool passed(const IdeRun &run, const QString &check)
{
    return run.output.contains("PASS   : VessanZULManagerPlugin::Internal::VessanZULManagerTests::"
                               + check + "()");
}

// A machine's processes, a command line each.
QByteArray processList(const QMap<int, QByteArray> &processes)
{
    QByteArray list;
    for (const QByteArray &commandLine : processes)
        list += commandLine + '\n';
    return list;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class tst_Ide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginsRunTheirChecksInTheRealIde_data();
    void pluginsRunTheirChecksInTheRealIde();
    void malformedSdkConfigurationIsNamedAndTheIdeRuns_data();
    void malformedSdkConfigurationIsNamedAndTheIdeRuns();
    void runsInTheBackgroundOfTheIdeOnTheSandbox();
    void termSignalDuringARunEndsItAndTheIdeInOrder();

private:
    IdeRun runIde(const QStringList &arguments, const QMap<QString, QString> &environment,
                  const QString &language);

    QTemporaryDir m_work;
    QString m_goodSdk;
    QString m_badSdk;
};

void tst_Ide::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_goodSdk = m_work.filePath("sdk.json");
    m_badSdk = m_work.filePath("broken.json");
    QVERIFY(writeFile(m_goodSdk, R"({"buildEngines": [], "emulators": []})"));
    QVERIFY(writeFile(m_badSdk, "{\"emulators\": [\n  {\"name\": }\n]}\n"));
}

IdeRun tst_Ide::runIde(const QStringList &arguments, const QMap<QString, QString> &environment,
                       const QString &language)
{
    QTemporaryDir settings;
    if (!language.isEmpty()) {
        writeFile(settings.filePath("QtProject/QtCreator.ini"),
                  QString("[%General]\nOverrideLanguage=%1\n").arg(language).toUtf8());
    }
    QTemporaryDir home; // nothing of the user's own configuration
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.remove("VESSAN_SDK_CONFIG");
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), QString(it.value()).replace("@HOME@", home.path()));

    QProcess ide;
    ide.setProcessEnvironment(env);
    ide.setProcessChannelMode(QProcess::MergedChannels);
    ide.start(RUN_QTCREATOR, QStringList{BUILD_DIR, "-platform", "offscreen", "-settingspath",
                                         settings.path()} + arguments);
    IdeRun run;
    if (!ide.waitForFinished(240000)) {
        ide.kill();
        ide.waitForFinished();
    }
    run.exitCode = ide.exitStatus() == QProcess::NormalExit ? ide.exitCode() : -1;
    run.output = QString::fromUtf8(ide.readAll());
    return run;
}

void tst_Ide::pluginsRunTheirChecksInTheRealIde_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("sdkVariable");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QString>("sdkErrorFile"); // the file the one error line names, if any
    // A part of what the command says instead of asking for credentials, when it must.
    QTest::addColumn<QString>("noSdk");

    const QStringList minimal = {"-noload", "all", "-load", "core", "-load", "vessansdk",
                                 "-load", "vessanzulmanager"};
    const QString sdk = "SDK";   // replaced by the good file
    const QString bad = "BROKEN"; // replaced by the broken one

    QTest::newRow("both plugins, SDK from the command line")
        << minimal + QStringList{"-vessan-sdk", sdk} << "" << "" << "Vessan SDK"
        << "ZUL Registration" << "" << "";
    QTest::newRow("SDK from the environment")
        << minimal << sdk << "" << "Vessan SDK" << "ZUL Registration" << "" << "";
    QTest::newRow("German setting")
        << minimal + QStringList{"-vessan-sdk", sdk} << "" << "de" << "Vessan SDK"
        << "ZUL-Registrierung" << "" << "";
    QTest::newRow("Russian setting")
        << minimal + QStringList{"-vessan-sdk", sdk} << "" << "ru" << "Vessan SDK"
        << QString::fromUtf8("Регистрация ZUL") << "" << "";
    QTest::newRow("language without a translation")
        << minimal + QStringList{"-vessan-sdk", sdk} << "" << "fr" << "Vessan SDK"
        << "ZUL Registration" << "" << "";
    QTest::newRow("without the SDK plugin the submenu is untitled")
        << QStringList{"-noload", "all", "-load", "core", "-load", "vessanzulmanager"} << ""
        << "" << "" << "ZUL Registration" << "" << "plugin, which loads it, is not running";
    QTest::newRow("no SDK configuration anywhere")
        << minimal << "" << "" << "Vessan SDK" << "ZUL Registration" << ""
        << "No SDK configuration was found at @HOME@/.config/VessanSDK/sdk.json";
    // In a test run the IDE loads only what the tested plugin needs unless told otherwise.
    // The maintenance tool's plugin cannot start outside an installer's IDE.
    const QStringList every = {"-load", "all", "-noload", "updateinfo"};
    QTest::newRow("every plugin of the IDE beside ours")
        << every + QStringList{"-vessan-sdk", sdk} << "" << "" << "Vessan SDK"
        << "ZUL Registration" << "" << "";
    // With every plugin, as users have it: Core alone has no mode that shows a pane.
    QTest::newRow("broken SDK file from the environment")
        << every << bad << "" << "Vessan SDK" << "ZUL Registration" << bad << bad;
    QTest::newRow("broken SDK file, German setting")
        << every + QStringList{"-vessan-sdk", bad} << "" << "de" << "Vessan SDK"
        << "ZUL-Registrierung" << bad << bad;
}

void tst_Ide::pluginsRunTheirChecksInTheRealIde()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, sdkVariable);
    QFETCH(QString, language);
    QFETCH(QString, menuTitle);
    QFETCH(QString, commandText);
    QFETCH(QString, sdkErrorFile);
    QFETCH(QString, noSdk);

    const auto file = [this](const QString &name) {
        return name == "SDK" ? m_goodSdk : name == "BROKEN" ? m_badSdk : name;
    };
    for (QString &argument : arguments)
        argument = file(argument);
    QMap<QString, QString> environment{{"VZM_EXPECTED_MENU_TITLE", menuTitle},
                                       {"VZM_EXPECTED_COMMAND_TEXT", commandText}};
    if (!sdkVariable.isEmpty())
        environment.insert("VESSAN_SDK_CONFIG", file(sdkVariable));
    if (!noSdk.isEmpty())
        environment.insert("VZM_EXPECTED_NO_SDK", file(noSdk));
    if (!sdkErrorFile.isEmpty())
        environment.insert("VZM_EXPECTED_GENERAL_MESSAGE",
                           loadError(language, file(sdkErrorFile)).start);

    const IdeRun run = runIde(arguments + QStringList{"-test", "vessanzulmanager"}, environment,
                              language);
    const QString context = "IDE output:\n" + run.output;

    QVERIFY2(run.exitCode == 0, qPrintable(context));
    QVERIFY2(!run.output.contains("Errors occurred while loading plugins"), qPrintable(context));
    QVERIFY2(!run.output.contains("skipping test run"), qPrintable(context));
    // The plugin's own checks ran inside the IDE and all passed.
    const QRegularExpression totals("Totals: (\\d+) passed, (\\d+) failed");
    const QRegularExpressionMatch match = totals.match(run.output);
    QVERIFY2(match.hasMatch(), qPrintable(context));
    QVERIFY2(match.captured(1).toInt() > 0, qPrintable(context));
    QVERIFY2(match.captured(2).toInt() == 0, qPrintable(context));
    QVERIFY2(run.output.contains("PASS   : VessanZULManagerPlugin::Internal::"
                                 "VessanZULManagerTests::testCommandTextIsInTheLanguageOfTheSettings"),
             qPrintable(context));
    // Without an SDK configuration the command says so instead of asking for credentials.
    const QString ran = noSdk.isEmpty()
                            ? "testTriggeringTheCommandStartsARunThatCancelLeavesNothingBehind"
                            : "testWithoutSdkConfigurationTheCommandSaysSoInsteadOfAsking";
    QVERIFY2(passed(run, ran), qPrintable(context));
    // A broken file's error is in the General Messages pane, brought up.
    if (!sdkErrorFile.isEmpty())
        QVERIFY2(passed(run, "testSdkLoadErrorIsInTheGeneralMessagesPaneBroughtUp"),
                 qPrintable(context));

    // A bad SDK file: one line that names the file and the fault; the IDE ran on regardless.
    // In the IDE's language: the SDK's own translations are loaded before it loads.
    const LoadError expected = loadError(language, file(sdkErrorFile));
    const QStringList errorLines = run.output.split('\n').filter("Vessan SDK: ");
    if (sdkErrorFile.isEmpty()) {
        QVERIFY2(errorLines.filter(SdkError).isEmpty(), qPrintable(context));
    } else {
        QCOMPARE(errorLines.size(), 1);
        QVERIFY2(errorLines.first().startsWith(expected.start), qPrintable(context));
        QVERIFY2(errorLines.first().contains(expected.line), qPrintable(errorLines.first()));
    }
}

void tst_Ide::malformedSdkConfigurationIsNamedAndTheIdeRuns_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("fault");

    const QByteArray valid = R"({"emulators": [{"name": "Emu", "machine": {"host": "127.0.0.1",
        "port": 2222, "user": "kavo", "privateKey": "/nonexistent/id_kavo"}}]})";
    QTest::newRow("cut in the middle") << valid.left(60)
                                       << "line 1, column 61: JSON syntax error: ";
    QTest::newRow("port as text") << QByteArray(valid).replace("2222", "\"2222\"")
                                  << "emulators[0] (\"Emu\").machine.port: must be an integer "
                                     "from 1 to 65535, not a string";
    QTest::newRow("machine missing")
        << QByteArray(R"({"buildEngines": [{"name": "E", "targets": []}]})")
        << "buildEngines[0] (\"E\").machine: the field is missing";
    QTest::newRow("not JSON at all") << QByteArray("\xff\xfe<html>\0", 10)
                                     << "JSON syntax error";
    QTest::newRow("no such file") << QByteArray() << "";
}

void tst_Ide::malformedSdkConfigurationIsNamedAndTheIdeRuns()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, fault);

    const QString file = m_work.filePath("bad sdk.json");
    QFile::remove(file);
    if (!contents.isEmpty())
        QVERIFY(writeFile(file, contents));

    const IdeRun run = runIde({"-noload", "all", "-load", "core", "-load", "vessansdk", "-load",
                               "vessanzulmanager", "-vessan-sdk", file, "-test",
                               "vessanzulmanager"},
                              {{"VZM_EXPECTED_MENU_TITLE", "Vessan SDK"},
                               {"VZM_EXPECTED_NO_SDK", file}},
                              {});
    const QString context = "IDE output:\n" + run.output;
    const QString report = QString(SdkError) + "SDK configuration " + file;
    const QStringList reports = run.output.split('\n').filter(report);
    QVERIFY2(reports.size() == 1, qPrintable(context));
    QVERIFY2(reports.first().startsWith(report), qPrintable(context));
    QVERIFY2(reports.first().contains(fault), qPrintable(reports.first()));
    // The IDE went on and ran the plugin's checks.
    QVERIFY2(run.exitCode == 0, qPrintable(context));
    QVERIFY2(QRegularExpression("Totals: [1-9]\\d* passed, 0 failed").match(run.output).hasMatch(),
             qPrintable(context));
    QVERIFY2(passed(run, "testWithoutSdkConfigurationTheCommandSaysSoInsteadOfAsking"),
             qPrintable(context));
}

void tst_Ide::runsInTheBackgroundOfTheIdeOnTheSandbox()
{
    // One engine with one target; every tool takes a while, so that a run outlasts a look at
    // it in the background.
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, R"({"buildEngines": [{"id": "engine", "name": "Build Engine",
        "targets": ["VessanOS-i486"], "behaviour": {"delay": "0.7"}}], "emulators": []})");

    const IdeRun run = runIde({"-noload", "all", "-load", "core", "-load", "vessansdk", "-load",
                               "vessanzulmanager", "-vessan-sdk", sandbox.sdkFile(), "-test",
                               "vessanzulmanager"},
                              {{"VZM_SANDBOX_LOGIN", sandbox.login()},
                               {"VZM_SANDBOX_PASSWORD", sandbox.password()}},
                              {});
    const QString context = "IDE output:\n" + run.output;
    QVERIFY2(run.exitCode == 0, qPrintable(context));
    // Only the checks for an IDE without a (good) SDK configuration may skip here.
    QVERIFY2(QRegularExpression("Totals: [1-9]\\d* passed, 0 failed, \\d+ skipped")
                 .match(run.output).hasMatch(),
             qPrintable(context));
    QVERIFY2(!run.output.contains("no sandbox SDK given"), qPrintable(context));
    for (const char *check : {"testRunShowsInTheProgressIndicatorWhileItsWindowIsOpen",
                              "testEscapeDuringARunThenItsWindowComesBackWithEverything",
                              "testHiddenRunThatEndsSaysSoAndShowLogGivesItsLogAndRecap",
                              "testProgressEntryCancelAsksTheStopQuestion",
                              "testQuitDuringARunAnsweredNoLeavesTheIdeAndTheRunGoingOn"}) {
        QVERIFY2(run.output.contains(QString("PASS   : VessanZULManagerPlugin::Internal::"
                                             "VessanZULManagerTests::")
                                     + check),
                 qPrintable(context));
    }
    // Every run ended: nothing of a command is left on the machine.
    const QMap<int, QByteArray> left = sandbox.machineProcesses("engine");
    QVERIFY2(left.size() == 1, processList(left).constData()); // sshd itself
}

void tst_Ide::termSignalDuringARunEndsItAndTheIdeInOrder()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, R"({"buildEngines": [{"id": "engine", "name": "Build Engine",
        "targets": [], "behaviour": {"hang": "zul.register"}}], "emulators": []})");

    const IdeRun run = runIde({"-noload", "all", "-load", "core", "-load", "vessansdk", "-load",
                               "vessanzulmanager", "-vessan-sdk", sandbox.sdkFile(), "-test",
                               "vessanzulmanager,testTermSignalDuringARunStopsItAndQuitsTheIde"},
                              {{"VZM_SANDBOX_LOGIN", sandbox.login()},
                               {"VZM_SANDBOX_PASSWORD", sandbox.password()},
                               {"VZM_CHECK_QUIT_SIGNAL", "1"}},
                              {});
    const QString context = "IDE output:\n" + run.output;
    // Ended in order, not by the signal.
    QVERIFY2(run.exitCode == 0, qPrintable(context));
    QVERIFY2(passed(run, "testTermSignalDuringARunStopsItAndQuitsTheIde"), qPrintable(context));
    const QMap<int, QByteArray> left = sandbox.machineProcesses("engine");
    QVERIFY2(left.size() == 1, processList(left).constData()); // sshd itself
}

QTEST_GUILESS_MAIN(tst_Ide)

#include "tst_ide.moc"
