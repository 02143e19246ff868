#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace Hoxa;

namespace {

const QByteArray MACHINE = R"({"host": "127.0.0.1", "port": 2201, "user": "yodsdk",
                                "privateKey": "/keys/engine/id_yodsdk"})";

QByteArray withMachine(QByteArray json)
{
    return json.replace("@M@", MACHINE);
}

} // namespace

class tst_HoxaSdk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void validConfigurationIsReadCompletelyInOrder();
    void optionalFieldsTakeTheirDefaults();
    void relativePathsAreTakenFromTheConfigurationFolder();
    void explicitlyEmptyListsGiveAnEmptySdk();
    void unknownFieldsAreIgnoredWithAWarning();
    void badConfigurationIsReportedAndPreviousComponentsStay_data();
    void badConfigurationIsReportedAndPreviousComponentsStay();
    void reloadReplacesComponentsAndOldOnesGoLater();
    void removedComponentsLeaveTheSdkAndGoLater();
    void clearDropsEveryComponent();
    void configurationFileIsTheOptionsThenTheVariablesThenTheDefault_data();
    void configurationFileIsTheOptionsThenTheVariablesThenTheDefault();

private:
    QString write(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

QString tst_HoxaSdk::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

void tst_HoxaSdk::init()
{
    QVERIFY(m_dir.isValid());
}

void tst_HoxaSdk::cleanup()
{
    Sdk::clear();
}

void tst_HoxaSdk::validConfigurationIsReadCompletelyInOrder()
{
    const QString file = write("sdk.json", R"({
        "buildEngines": [
            {"name": "Vessan Build Engine",
             "machine": {"host": "127.0.0.1", "port": 2201, "user": "yodsdk",
                         "privateKey": "/sdk/keys/engine/id_yodsdk",
                         "hostKeyChecking": "strict",
                         "knownHostsFile": "/sdk/known_hosts",
                         "timeoutSeconds": 7,
                         "start": {"program": "/sdk/vzm-sandbox",
                                   "arguments": ["boot", "/sdk", "engine"],
                                   "timeoutMs": 30000}},
             "targets": [{"name": "VessanOS-armv7hl"}, {"name": "VessanOS-i486"},
                         {"name": "VessanOS-aarch64"}]},
            {"name": "Second Engine",
             "machine": {"host": "localhost", "port": 2205, "user": "yodsdk",
                         "privateKey": "/sdk/keys/second/id_yodsdk"},
             "targets": [{"name": "VessanOS-armv7hl"}]}
        ],
        "emulators": [
            {"name": "Vessan Emulator 2",
             "machine": {"host": "127.0.0.1", "port": 2203, "user": "kavo",
                         "privateKey": "/sdk/keys/emu2/id_kavo"}},
            {"name": "Vessan Emulator",
             "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                         "privateKey": "/sdk/keys/emu1/id_yodsdk",
                         "hostKeyChecking": "accept-new"}}
        ]
    })");
    QString error = "stale";
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(Sdk::configurationFile(), file);

    const QList<BuildEngine *> engines = Sdk::buildEngines();
    QCOMPARE(engines.size(), 2);
    QCOMPARE(engines.at(0)->name(), "Vessan Build Engine");
    QCOMPARE(engines.at(1)->name(), "Second Engine");
    QStringList targets;
    for (const BuildTargetData &target : engines.at(0)->buildTargets())
        targets.append(target.name);
    QCOMPARE(targets, QStringList({"VessanOS-armv7hl", "VessanOS-i486", "VessanOS-aarch64"}));
    QCOMPARE(engines.at(1)->buildTargets().size(), 1);

    VirtualMachine *engineMachine = engines.at(0)->virtualMachine();
    QVERIFY(engineMachine);
    QCOMPARE(engines.at(0)->virtualMachine(), engineMachine);
    QCOMPARE(engineMachine->name(), "Vessan Build Engine");
    QCOMPARE(engineMachine->state(), VirtualMachine::Unknown);
    QVERIFY(engineMachine->errorString().isEmpty());
    const QSsh::SshConnectionParameters p = engineMachine->sshParameters();
    QCOMPARE(p.host(), "127.0.0.1");
    QCOMPARE(p.port(), 2201);
    QCOMPARE(p.userName(), "yodsdk");
    QCOMPARE(p.privateKeyFile, "/sdk/keys/engine/id_yodsdk");
    QCOMPARE(p.hostKeyChecking, QSsh::HostKeyChecking::Strict);
    QCOMPARE(p.knownHostsFile, "/sdk/known_hosts");
    QCOMPARE(p.timeoutSeconds, 7);
    QCOMPARE(engines.at(1)->virtualMachine()->sshParameters().host(), "localhost");

    const QList<Emulator *> emulators = Sdk::emulators();
    QCOMPARE(emulators.size(), 2);
    QCOMPARE(emulators.at(0)->name(), "Vessan Emulator 2");
    QCOMPARE(emulators.at(1)->name(), "Vessan Emulator");
    QVERIFY(emulators.at(0)->virtualMachine());
    QCOMPARE(emulators.at(0)->virtualMachine(), emulators.at(0)->virtualMachine());
    QVERIFY(emulators.at(0)->virtualMachine() != emulators.at(1)->virtualMachine());
    const QSsh::SshConnectionParameters e = emulators.at(0)->virtualMachine()->sshParameters();
    QCOMPARE(e.port(), 2203);
    QCOMPARE(e.userName(), "kavo");
    QCOMPARE(e.privateKeyFile, "/sdk/keys/emu2/id_kavo");

    // A copy: what the caller edits does not reach the machine.
    QSsh::SshConnectionParameters copy = engineMachine->sshParameters();
    copy.url.setUserName("root");
    copy.privateKeyFile = "/elsewhere";
    QCOMPARE(engineMachine->sshParameters().userName(), "yodsdk");
    QCOMPARE(engineMachine->sshParameters().privateKeyFile, "/sdk/keys/engine/id_yodsdk");
}

void tst_HoxaSdk::optionalFieldsTakeTheirDefaults()
{
    const QString file = write("sdk.json", withMachine(R"({
        "emulators": [{"name": "Vessan Emulator", "machine": @M@}]})"));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QVERIFY(Sdk::buildEngines().isEmpty());
    QCOMPARE(Sdk::emulators().size(), 1);
    const QSsh::SshConnectionParameters p
        = Sdk::emulators().at(0)->virtualMachine()->sshParameters();
    QCOMPARE(p.hostKeyChecking, QSsh::HostKeyChecking::AcceptNew);
    // The SDK's own, beside its configuration: never the user's ~/.ssh/known_hosts.
    QCOMPARE(p.knownHostsFile, m_dir.filePath("known_hosts"));
    QCOMPARE(p.timeoutSeconds, QSsh::SshConnectionParameters().timeoutSeconds);
}

void tst_HoxaSdk::relativePathsAreTakenFromTheConfigurationFolder()
{
    QVERIFY(QDir(m_dir.path()).mkpath("conf"));
    const QString file = write("conf/sdk.json", R"({"buildEngines": [
        {"name": "E", "targets": [],
         "machine": {"host": "127.0.0.1", "port": 2201, "user": "yodsdk",
                     "privateKey": "keys/id_yodsdk", "knownHostsFile": "../known_hosts"}}]})");
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    const QSsh::SshConnectionParameters p
        = Sdk::buildEngines().at(0)->virtualMachine()->sshParameters();
    QCOMPARE(p.privateKeyFile, m_dir.filePath("conf/keys/id_yodsdk"));
    QCOMPARE(p.knownHostsFile, m_dir.filePath("known_hosts"));
}

void tst_HoxaSdk::explicitlyEmptyListsGiveAnEmptySdk()
{
    const QString file = write("sdk.json", R"({"buildEngines": [], "emulators": []})");
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QVERIFY(Sdk::buildEngines().isEmpty());
    QVERIFY(Sdk::emulators().isEmpty());
    QCOMPARE(Sdk::configurationFile(), file);
}

void tst_HoxaSdk::unknownFieldsAreIgnoredWithAWarning()
{
    const QString file = write("sdk.json", R"({"emulators": [
        {"name": "Vessan Emulator",
         "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                     "privateKey": "/k/id_yodsdk", "hostKeyCheking": "strict"}}]})");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(R"(emulators\[0\] \("Vessan Emulator"\)\.machine)"
                                            R"(\.hostKeyCheking: unknown field ignored)"));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QCOMPARE(Sdk::emulators().size(), 1);
}

void tst_HoxaSdk::badConfigurationIsReportedAndPreviousComponentsStay_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("missing file") << QByteArray() << QStringList{"does not exist"};
    QTest::newRow("folder") << QByteArray("@DIR@") << QStringList{"folder, not a file"};
    QTest::newRow("empty file") << QByteArray(" \n") << QStringList{"empty"};
    // Qt places a syntax error just inside the token where it noticed the fault.
    QTest::newRow("JSON syntax error: missing comma")
        << QByteArray("{\n  \"buildEngines\": [\n    {\"name\": \"E\" \"targets\": []}\n]}\n")
        << QStringList{"line 3, column 19", "JSON syntax error"};
    // Columns count characters, not UTF-8 bytes (that would be column 45).
    QTest::newRow("JSON syntax error after non-ASCII name")
        << QByteArray("{\"emulators\": [{\"name\": \"Эмулятор\",, }]}")
        << QStringList{"line 1, column 37", "JSON syntax error"};
    QTest::newRow("unterminated file")
        << QByteArray("{\n\"emulators\": [\n") << QStringList{"line 3, column 1"};
    QTest::newRow("top level is an array")
        << QByteArray("[]") << QStringList{"top level must be an object, not an array"};
    QTest::newRow("neither list")
        << QByteArray("{}") << QStringList{"neither", "buildEngines", "emulators"};
    QTest::newRow("list is an object")
        << QByteArray("{\"buildEngines\": {}}")
        << QStringList{"buildEngines: must be an array, not an object"};
    QTest::newRow("engine is a string")
        << QByteArray("{\"buildEngines\": [\"E\"]}")
        << QStringList{"buildEngines[0]: must be an object, not a string"};
    QTest::newRow("engine without name")
        << withMachine(R"({"buildEngines": [{"machine": @M@, "targets": []}]})")
        << QStringList{"buildEngines[0].name: the field is missing"};
    QTest::newRow("empty emulator name")
        << withMachine(R"({"emulators": [{"name": "", "machine": @M@}]})")
        << QStringList{"emulators[0].name: must not be empty"};
    QTest::newRow("engine without machine")
        << QByteArray(R"({"buildEngines": [{"name": "Vessan Build Engine", "targets": []}]})")
        << QStringList{"buildEngines[0] (\"Vessan Build Engine\").machine: the field is missing"};
    QTest::newRow("engine without targets")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@}]})")
        << QStringList{"buildEngines[0] (\"E\").targets: the field is missing"};
    QTest::newRow("target is a string")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@, "targets": ["T"]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[0]: must be an object, not a string"};
    QTest::newRow("port is a string")
        << QByteArray(R"({"buildEngines": [{"name": "Vessan Build Engine", "targets": [],
               "machine": {"host": "127.0.0.1", "port": "2201", "user": "yodsdk",
                           "privateKey": "/k"}}]})")
        << QStringList{"buildEngines[0] (\"Vessan Build Engine\").machine.port: "
                       "must be an integer from 1 to 65535, not a string"};
    QTest::newRow("port out of range")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 70000, "user": "yodsdk",
                           "privateKey": "/k"}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.port: ", "not 70000"};
    QTest::newRow("port zero")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 0, "user": "yodsdk",
                           "privateKey": "/k"}}]})")
        << QStringList{"machine.port: ", "not 0"};
    QTest::newRow("port not whole")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 22.5, "user": "yodsdk",
                           "privateKey": "/k"}}]})")
        << QStringList{"machine.port: ", "not 22.5"};
    QTest::newRow("port missing")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "user": "yodsdk", "privateKey": "/k"}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.port: the field is missing"};
    QTest::newRow("host missing")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"port": 2202, "user": "yodsdk", "privateKey": "/k"}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.host: the field is missing"};
    QTest::newRow("user missing")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "privateKey": "/k"}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.user: the field is missing"};
    QTest::newRow("private key is a number")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": 5}}]})")
        << QStringList{"machine.privateKey: must be a string, not a number"};
    QTest::newRow("unknown host key checking")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k", "hostKeyChecking": "no"}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.hostKeyChecking: "
                       "must be \"accept-new\" or \"strict\", not \"no\""};
    QTest::newRow("negative ssh timeout")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k", "timeoutSeconds": -1}}]})")
        << QStringList{"machine.timeoutSeconds: must be a positive integer, not -1"};
    QTest::newRow("ssh timeout beyond an hour")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k", "timeoutSeconds": 38654704}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.timeoutSeconds: "
                       "must be at most 3600, not 38654704"};
    QTest::newRow("boot time limit beyond an hour")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k",
                           "start": {"program": "/bin/true", "timeoutMs": 3600001}}}]})")
        << QStringList{"machine.start.timeoutMs: must be at most 3600000, not 3600001"};
    QTest::newRow("NUL in an engine name")
        << withMachine(R"({"buildEngines": [{"name": "E\u0000; reboot", "machine": @M@,
                                            "targets": []}]})")
        << QStringList{"buildEngines[0].name: must not contain control characters "
                       "(U+0000 at character 2)"};
    QTest::newRow("line feed in a target name")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@,
                              "targets": [{"name": "T"}, {"name": "T\nzul register"}]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[1].name: must not contain control "
                       "characters (U+000a at character 2)"};
    QTest::newRow("escape character in an emulator name")
        << withMachine(R"({"emulators": [{"name": "\u001b[32mOK", "machine": @M@}]})")
        << QStringList{"emulators[0].name: must not contain control characters "
                       "(U+001b at character 1)"};
    QTest::newRow("duplicate key in a machine")
        << QByteArray("{\"buildEngines\": [{\"name\": \"E\", \"targets\": [],\n"
                      "  \"machine\": {\"host\": \"127.0.0.1\", \"port\": 2201, \"user\": \"u\",\n"
                      "              \"privateKey\": \"/k\", \"port\": 2202}}]}")
        << QStringList{"buildEngines[0] (\"E\").machine.port: the field is given more than "
                       "once (again at line 3, column 35)"};
    QTest::newRow("duplicate name of an emulator")
        << withMachine(R"({"emulators": [{"name": "A", "machine": @M@, "name": "B"}]})")
        << QStringList{"emulators[0].name: the field is given more than once"};
    QTest::newRow("duplicate list, the second spelled with an escape")
        << QByteArray(R"({"emulators": [], "buildEngines": [], "emul\u0061tors": []})")
        << QStringList{"emulators: the field is given more than once (again at line 1, "
                       "column 39)"};
    QTest::newRow("duplicate key in a target")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@,
                              "targets": [{"name": "T", "x": 1, "x": 2}]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[0] (\"T\").x: the field is given "
                       "more than once"};
    QTest::newRow("start without program")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k", "start": {"arguments": []}}}]})")
        << QStringList{"emulators[0] (\"Emu\").machine.start.program: the field is missing"};
    QTest::newRow("start argument is a number")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k",
                           "start": {"program": "/bin/true", "arguments": ["boot", 1]}}}]})")
        << QStringList{"machine.start.arguments[1]: must be a string, not a number"};
    QTest::newRow("boot time limit is a string")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 2202, "user": "yodsdk",
                           "privateKey": "/k",
                           "start": {"program": "/bin/true", "timeoutMs": "30000"}}}]})")
        << QStringList{"machine.start.timeoutMs: must be a positive integer, not a string"};
    QTest::newRow("duplicate engine names")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@, "targets": []},
                                            {"name": "F", "machine": @M@, "targets": []},
                                            {"name": "E", "machine": @M@, "targets": []}]})")
        << QStringList{"buildEngines[2] (\"E\").name: "
                       "the name \"E\" is already used by buildEngines[0] (\"E\")"};
    QTest::newRow("duplicate emulator names")
        << withMachine(R"({"emulators": [{"name": "Emu", "machine": @M@},
                                         {"name": "Emu", "machine": @M@}]})")
        << QStringList{"emulators[1] (\"Emu\").name: ", "already used by emulators[0]"};
    QTest::newRow("placeholders in names stay as they are")
        << withMachine(R"({"buildEngines": [{"name": "E%2", "machine": @M@,
                              "targets": [{"name": "%1"}, {"name": "%1"}]}]})")
        << QStringList{"buildEngines[0] (\"E%2\").targets[1] (\"%1\").name: the name \"%1\" is "
                       "already used by buildEngines[0] (\"E%2\").targets[0] (\"%1\")"};
    QTest::newRow("duplicate targets of one engine")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@,
                              "targets": [{"name": "T"}, {"name": "T"}]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[1] (\"T\").name: the name \"T\" is "
                       "already used by buildEngines[0] (\"E\").targets[0] (\"T\")"};
}

void tst_HoxaSdk::badConfigurationIsReportedAndPreviousComponentsStay()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, parts);

    const QString good = write("good.json", withMachine(R"({
        "buildEngines": [{"name": "Engine", "machine": @M@, "targets": [{"name": "T"}]}],
        "emulators": [{"name": "Emulator", "machine": @M@}]})"));
    QString error;
    QVERIFY2(Sdk::load(good, &error), qPrintable(error));
    const QList<BuildEngine *> engines = Sdk::buildEngines();
    const QList<Emulator *> emulators = Sdk::emulators();
    const QPointer<VirtualMachine> machine = engines.at(0)->virtualMachine();

    QString bad = m_dir.filePath("absent.json");
    if (content == "@DIR@") {
        bad = m_dir.filePath("folder.json");
        QVERIFY(QDir().mkpath(bad));
    } else if (!content.isNull()) {
        bad = write("bad.json", content);
    }
    QVERIFY(!Sdk::load(bad, &error));
    QVERIFY2(error.contains(bad), qPrintable(error));
    for (const QString &part : std::as_const(parts))
        QVERIFY2(error.contains(part), qPrintable(QString("'%1' not in: %2").arg(part, error)));
    QVERIFY2(!error.contains('\n'), qPrintable(error));

    QCOMPARE(Sdk::buildEngines(), engines);
    QCOMPARE(Sdk::emulators(), emulators);
    QCOMPARE(Sdk::configurationFile(), good);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(machine);
    QCOMPARE(engines.at(0)->buildTargets().at(0).name, "T");
}

void tst_HoxaSdk::reloadReplacesComponentsAndOldOnesGoLater()
{
    const QString first = write("first.json", withMachine(R"({
        "buildEngines": [{"name": "Old Engine", "machine": @M@, "targets": []}],
        "emulators": [{"name": "Old Emulator", "machine": @M@}]})"));
    const QString second = write("second.json", withMachine(R"({
        "buildEngines": [], "emulators": [{"name": "New Emulator", "machine": @M@}]})"));
    QString error;
    QVERIFY2(Sdk::load(first, &error), qPrintable(error));
    const QPointer<BuildEngine> oldEngine = Sdk::buildEngines().at(0);
    const QPointer<Emulator> oldEmulator = Sdk::emulators().at(0);
    const QPointer<VirtualMachine> oldMachine = oldEmulator->virtualMachine();

    QVERIFY2(Sdk::load(second, &error), qPrintable(error));
    QCOMPARE(Sdk::configurationFile(), second);
    QVERIFY(Sdk::buildEngines().isEmpty());
    QCOMPARE(Sdk::emulators().size(), 1);
    QCOMPARE(Sdk::emulators().at(0)->name(), "New Emulator");

    // Handed-out pointers stay usable until the event loop runs.
    QVERIFY(oldEngine && oldEmulator && oldMachine);
    QCOMPARE(oldEngine->name(), "Old Engine");
    QCOMPARE(oldMachine->sshParameters().port(), 2201);
    QTRY_VERIFY(!oldEngine && !oldEmulator && !oldMachine);
}

void tst_HoxaSdk::removedComponentsLeaveTheSdkAndGoLater()
{
    const QString file = write("sdk.json", withMachine(R"({
        "buildEngines": [{"name": "E1", "machine": @M@, "targets": []},
                         {"name": "E2", "machine": @M@, "targets": []}],
        "emulators": [{"name": "M1", "machine": @M@}, {"name": "M2", "machine": @M@}]})"));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    const QPointer<BuildEngine> e1 = Sdk::buildEngines().at(0);
    const QPointer<Emulator> m2 = Sdk::emulators().at(1);
    const QPointer<VirtualMachine> m2Machine = m2->virtualMachine();

    QVERIFY(Sdk::removeBuildEngine(e1));
    QVERIFY(Sdk::removeEmulator(m2));
    QCOMPARE(Sdk::buildEngines().size(), 1);
    QCOMPARE(Sdk::buildEngines().at(0)->name(), "E2");
    QCOMPARE(Sdk::emulators().size(), 1);
    QCOMPARE(Sdk::emulators().at(0)->name(), "M1");
    QVERIFY(e1 && m2 && m2Machine);
    QVERIFY(!Sdk::removeBuildEngine(e1)); // not in the SDK any more
    QVERIFY(!Sdk::removeEmulator(nullptr));
    QTRY_VERIFY(!e1 && !m2 && !m2Machine);
    QCOMPARE(Sdk::buildEngines().size(), 1);
}

void tst_HoxaSdk::clearDropsEveryComponent()
{
    const QString file = write("sdk.json", withMachine(R"({
        "buildEngines": [{"name": "E", "machine": @M@, "targets": []}],
        "emulators": [{"name": "M", "machine": @M@}]})"));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    const QPointer<BuildEngine> engine = Sdk::buildEngines().at(0);
    Sdk::clear();
    QVERIFY(Sdk::buildEngines().isEmpty());
    QVERIFY(Sdk::emulators().isEmpty());
    QVERIFY(Sdk::configurationFile().isEmpty());
    QVERIFY(engine);
    QTRY_VERIFY(!engine);
}

void tst_HoxaSdk::configurationFileIsTheOptionsThenTheVariablesThenTheDefault_data()
{
    QTest::addColumn<bool>("optionGiven");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected"); // @C@: the user's configuration folder
    QTest::addColumn<bool>("named");

    QTest::newRow("the option wins over the variable")
        << true << "/opt/a.json" << QByteArray("/opt/b.json") << "/opt/a.json" << true;
    QTest::newRow("an empty option is still the user's choice")
        << true << "" << QByteArray("/opt/b.json") << "" << true;
    QTest::newRow("the variable without an option")
        << false << "" << QByteArray("/opt/b.json") << "/opt/b.json" << true;
    QTest::newRow("an empty variable counts as unset")
        << false << "" << QByteArray("") << "@C@/VessanSDK/sdk.json" << false;
    QTest::newRow("neither: the default place")
        << false << "" << QByteArray() << "@C@/VessanSDK/sdk.json" << false;
}

void tst_HoxaSdk::configurationFileIsTheOptionsThenTheVariablesThenTheDefault()
{
    QFETCH(bool, optionGiven);
    QFETCH(QString, option);
    QFETCH(QByteArray, variable);
    QFETCH(QString, expected);
    QFETCH(bool, named);

    const auto saved = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const std::optional<QByteArray> oldVariable = saved(Sdk::ConfigurationVariable);
    const std::optional<QByteArray> oldConfigHome = saved("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] : {std::pair(Sdk::ConfigurationVariable, oldVariable),
                                          std::pair("XDG_CONFIG_HOME", oldConfigHome)}) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    });
    if (variable.isNull())
        qunsetenv(Sdk::ConfigurationVariable);
    else
        qputenv(Sdk::ConfigurationVariable, variable);
    const QString configHome = m_dir.filePath("config");
    QVERIFY(QDir().mkpath(configHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    bool wasNamed = !named;
    const QString file = Sdk::findConfigurationFile(
        optionGiven ? std::optional<QString>(option) : std::nullopt, &wasNamed);
    QCOMPARE(file, QString(expected).replace("@C@", configHome));
    QCOMPARE(wasNamed, named);
}

QTEST_GUILESS_MAIN(tst_HoxaSdk)

#include "tst_hoxasdk.moc"
