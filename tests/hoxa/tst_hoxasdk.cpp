/*
 * Checks how Sdk turns a JSON configuration file into BuildEngine and Emulator objects, and what
 * it reports when the file is bad. Tests write a file into one shared temporary folder, pass its
 * path to Sdk::load() and compare the resulting components or the error text. Sdk is used through
 * static calls and keeps its components between them, so cleanup() empties it after each test.
 * Replaced, removed and cleared components must leave the lists at once, yet stay alive until the
 * event loop handles their deferred deletion. The last test is about choosing the file's path and
 * loads nothing.
 */
#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <string>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Hoxa;

namespace {

// A machine object that loads without error. It leaves out the optional fields, which is what
// optionalFieldsTakeTheirDefaults() relies on, and the reload test expects its port 2201 again.
const QByteArray MACHINE = R"({"host": "127.0.0.1", "port": 2201, "user": "yodsdk",
                                "privateKey": "/keys/engine/id_yodsdk"})";

// Replaces every @M@ in the text, so one document can hold several machines that differ only in
// their owner. Text without the mark comes back unchanged. The parameter is taken by value, so the
// in-place replace() edits a copy and not the caller's array.
QByteArray withMachine(QByteArray json)
{
    return json.replace("@M@", MACHINE);
}

// Builds a one-emulator configuration around a name that may hold quotes, control characters or
// anything else that needs escaping in JSON. The name itself must not contain @M@, because the
// machine is filled in afterwards over the whole text.
QByteArray emulatorNamed(const QString &name)
{
    // Lets Qt do the escaping: the name is written as an array of one string and the outer
    // brackets are cut off. The name a"b becomes ["a\"b"], and mid(1, size - 2) leaves "a\"b" with
    // its quotes.
    const QByteArray quoted = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
    return withMachine(R"({"emulators": [{"name": )" + quoted.mid(1, quoted.size() - 2)
                       + R"(, "machine": @M@}]})");
}

// Root reads and enters whatever it likes; without these two capabilities it meets the file
// modes as any user does. A no-op for a user without them.
class WithoutAccessOverride
{
public:
    // Lowers the capabilities of the calling thread for the lifetime of the object, so it has to
    // be a named local; an unnamed temporary would restore them before the next statement.
    WithoutAccessOverride()
    {
        // Remembers whether the current sets were read at all. Without them there is nothing to
        // reduce and nothing the destructor could put back.
        m_saved = ::syscall(SYS_capget, &m_header, m_data) == 0;
        if (!m_saved)
            return;
        // Works on a copy, because m_data must keep the original sets for the destructor.
        __user_cap_data_struct reduced[2] = {m_data[0], m_data[1]};
        // Both capability numbers are below 32, so their bits lie in the first of the two words.
        // Only the effective set is reduced: the permitted set still holds them, and that is what
        // allows the destructor to raise them again without further privileges.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutAccessOverride()
    {
        // Skipped when the constructor could not read the sets, since m_data would then be all
        // zeros and writing it would drop every capability.
        if (m_saved)
            ::syscall(SYS_capset, &m_header, m_data);
    }

private:
    // The pid 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface describes 64 capabilities as two 32-bit words per set, so the
    // kernel reads and writes two of these structures. A single one would be overrun.
    __user_cap_data_struct m_data[2]{};
    bool m_saved = false;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and around each row of a data-driven one. A slot ending in _data fills the table for
// the slot of the same name without that ending; renaming one without the other breaks the pair.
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
    void namesWithinTheRulesAreKept_data();
    void namesWithinTheRulesAreKept();
    void badConfigurationIsReportedAndPreviousComponentsStay_data();
    void badConfigurationIsReportedAndPreviousComponentsStay();
    void reloadReplacesComponentsAndOldOnesGoLater();
    void removedComponentsLeaveTheSdkAndGoLater();
    void clearDropsEveryComponent();
    void configurationFileIsTheOptionsThenTheVariablesThenTheDefault_data();
    void configurationFileIsTheOptionsThenTheVariablesThenTheDefault();

private:
    QString write(const QString &name, const QByteArray &content);

    // Lives as long as the test object, so all tests and rows share it and files of earlier ones
    // are still there. A test that needs a path to be absent, or creates something that cannot be
    // overwritten, must pick a name no other test uses.
    QTemporaryDir m_dir;
};

// Creates or overwrites a file below the temporary folder and returns its full path. Folders in
// the name must exist already. The file is closed when the function returns, so its content is
// flushed before the caller loads it.
QString tst_HoxaSdk::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // QVERIFY cannot be used here, because on failure it returns without a value and this function
    // has to return a path. qFatal() ends the whole run instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

void tst_HoxaSdk::init()
{
    // A failure in init() makes Qt Test skip the test itself, so no test writes to a folder that
    // was not created.
    QVERIFY(m_dir.isValid());
}

void tst_HoxaSdk::cleanup()
{
    // Also runs after a failed test, so components left by one test cannot satisfy the checks of
    // the next.
    Sdk::clear();
}

void tst_HoxaSdk::validConfigurationIsReadCompletelyInOrder()
{
    // Names and targets are deliberately not in alphabetical order ("Vessan Build Engine" before
    // "Second Engine", "Emulator 2" before "Emulator"), so a loader that sorted them would fail
    // the comparisons below. The first machine sets every optional field, the second engine's sets
    // none.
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
    // Starts with old text, because a successful load must clear the caller's string and not
    // merely leave it alone.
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
    // Shares the target name VessanOS-armv7hl with the first engine: target names have to be
    // unique within one engine only.
    QCOMPARE(engines.at(1)->buildTargets().size(), 1);

    VirtualMachine *engineMachine = engines.at(0)->virtualMachine();
    QVERIFY(engineMachine);
    // Asking twice must give the same object. Callers keep this pointer, and a new machine per
    // call would have a state of its own.
    QCOMPARE(engines.at(0)->virtualMachine(), engineMachine);
    // The machine has no name in the file; it takes the name of the engine that owns it.
    QCOMPARE(engineMachine->name(), "Vessan Build Engine");
    // Right after loading nothing is known about the machine yet: its state is Unknown and it has
    // no error to show.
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
    // Emulators must not share a machine, even though both of these run on the same host.
    QVERIFY(emulators.at(0)->virtualMachine() != emulators.at(1)->virtualMachine());
    const QSsh::SshConnectionParameters e = emulators.at(0)->virtualMachine()->sshParameters();
    QCOMPARE(e.port(), 2203);
    QCOMPARE(e.userName(), "kavo");
    QCOMPARE(e.privateKeyFile, "/sdk/keys/emu2/id_kavo");

    // A copy: what the caller edits does not reach the machine.
    QSsh::SshConnectionParameters copy = engineMachine->sshParameters();
    // Edits one field inside the URL and one plain member, so both ways of storing a parameter are
    // shown to be independent of the machine.
    copy.url.setUserName("root");
    copy.privateKeyFile = "/elsewhere";
    QCOMPARE(engineMachine->sshParameters().userName(), "yodsdk");
    QCOMPARE(engineMachine->sshParameters().privateKeyFile, "/sdk/keys/engine/id_yodsdk");
}

void tst_HoxaSdk::optionalFieldsTakeTheirDefaults()
{
    // Leaves out the whole "buildEngines" list as well as the optional machine fields. One of the
    // two lists is enough; a file with neither is refused.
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
    // Compares with a default-constructed object and not with a number, so the test still holds
    // when the library's default timeout changes.
    QCOMPARE(p.timeoutSeconds, QSsh::SshConnectionParameters().timeoutSeconds);
}

void tst_HoxaSdk::relativePathsAreTakenFromTheConfigurationFolder()
{
    // write() does not create folders, so this one has to exist first.
    QVERIFY(QDir(m_dir.path()).mkpath("conf"));
    // The file lies one level below the temporary folder to tell its own folder from other
    // possible bases. From conf/, "keys/id_yodsdk" becomes conf/keys/id_yodsdk, and
    // "../known_hosts" becomes known_hosts in the parent, with the ".." resolved and not kept in
    // the path.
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
    // Two empty lists are a valid, empty SDK, while "{}" is an error (see the row "neither list").
    // The path is still recorded, so an empty SDK can be told from one that was not loaded.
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
    // Has to be registered before load(), as it only applies to messages that come later. It also
    // makes the test fail when the warning does not appear. The pattern requires the full path to
    // the misspelled key, including the emulator's index and name.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(R"(emulators\[0\] \("Vessan Emulator"\)\.machine)"
                                            R"(\.hostKeyCheking: unknown field ignored)"));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QCOMPARE(Sdk::emulators().size(), 1);
}

void tst_HoxaSdk::namesWithinTheRulesAreKept_data()
{
    QTest::addColumn<QString>("name");
    // Exactly at the limit; the row with 257 characters in the table of bad configurations is the
    // first length that is refused.
    QTest::newRow("256 characters") << QString(256, 'n');
    // Characters are code points: 256 of them take 512 UTF-16 units here.
    QTest::newRow("256 characters outside the BMP") << QString::fromUcs4(
        std::u32string(256, U'\U0001F600').c_str(), 256);
    // Joiners belong to emoji and to scripts such as Devanagari; they reorder nothing.
    QTest::newRow("zero-width joiner and non-joiner")
        << QString::fromUtf8("\U0001F469\u200D\U0001F4BB \u0915\u094D\u200D\u0937 a\u200Cb");
    // Arabic letters run from right to left by themselves and are allowed. Only the explicit
    // direction controls are refused.
    QTest::newRow("Cyrillic, Arabic and CJK") << QString::fromUtf8("Эмулятор محاكي 模拟器");
}

void tst_HoxaSdk::namesWithinTheRulesAreKept()
{
    // The name must come back unchanged, so a loader that trimmed, normalised or cut it would fail
    // here.
    QFETCH(QString, name);
    const QString file = write("sdk.json", emulatorNamed(name));
    QString error;
    QVERIFY2(Sdk::load(file, &error), qPrintable(error));
    QCOMPARE(Sdk::emulators().size(), 1);
    QCOMPARE(Sdk::emulators().at(0)->name(), name);
}

void tst_HoxaSdk::badConfigurationIsReportedAndPreviousComponentsStay_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all; @...@: a special file
    // Each part must occur somewhere in the message, in any order; @DIR@ inside a part stands for
    // the temporary folder. The path of the bad file is checked for every row, so it is not
    // listed.
    QTest::addColumn<QStringList>("parts");

    // A null array, not an empty one: the test tells the two apart with isNull() and writes no
    // file for null.
    QTest::newRow("missing file") << QByteArray() << QStringList{": the file does not exist"};
    QTest::newRow("folder") << QByteArray("@DIR@") << QStringList{"folder, not a file"};
    // Neither is opened for reading: the FIFO would block open(), the device never ends.
    QTest::newRow("FIFO") << QByteArray("@FIFO@")
                          << QStringList{": it is a FIFO (named pipe), not a regular file"};
    QTest::newRow("symbolic link to /dev/zero")
        << QByteArray("@LINK@/dev/zero") << QStringList{": it is a device, not a regular file"};
    QTest::newRow("symbolic link to a folder")
        << QByteArray("@LINK@/") << QStringList{": it is a folder, not a file"};
    // Two links that point at each other, so the path can never be resolved.
    QTest::newRow("symbolic link loop")
        << QByteArray("@LOOP@")
        << QStringList{": its path runs into a loop of symbolic links"};
    // The link's target is relative, but the message must give it in full, resolved against the
    // folder of the link.
    QTest::newRow("dangling symbolic link")
        << QByteArray("@LINK@gone.json")
        << QStringList{": it is a symbolic link to @DIR@/gone.json, which does not exist"};
    QTest::newRow("path through a file")
        << QByteArray("@NOTDIR@") << QStringList{": a part of its path is not a folder"};
    QTest::newRow("file without read permission")
        << QByteArray("@NOREAD@") << QStringList{": the file may not be read (permission denied)"};
    QTest::newRow("file in a folder that may not be entered")
        << QByteArray("@NOENTER@")
        << QStringList{": a folder on its path may not be entered (permission denied)"};
    // 16 MiB are 16 * 1024 * 1024 = 16777216 bytes, so this file is one byte over the limit.
    QTest::newRow("larger than 16 MiB")
        << QByteArray("@LARGE@")
        << QStringList{": the file is too large: 16777217 bytes, more than the 16 MiB"};
    // White space alone counts as empty and gets a message of its own instead of a syntax error.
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
    // Three loose words instead of one sentence: the message must mention both lists, but its
    // exact wording is left open.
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
    // From here on the path carries the name of the component after its index, as in
    // buildEngines[0] ("E"). The two rows above have no usable name, so their paths show the index
    // only.
    QTest::newRow("engine without machine")
        << QByteArray(R"({"buildEngines": [{"name": "Vessan Build Engine", "targets": []}]})")
        << QStringList{"buildEngines[0] (\"Vessan Build Engine\").machine: the field is missing"};
    // The list may be empty, but it may not be left out.
    QTest::newRow("engine without targets")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@}]})")
        << QStringList{"buildEngines[0] (\"E\").targets: the field is missing"};
    QTest::newRow("target is a string")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@, "targets": ["T"]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[0]: must be an object, not a string"};
    // A number inside a string is not converted, even when its value would be a valid port.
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
    // Just below the lowest valid port, 1.
    QTest::newRow("port zero")
        << QByteArray(R"({"emulators": [{"name": "Emu",
               "machine": {"host": "127.0.0.1", "port": 0, "user": "yodsdk",
                           "privateKey": "/k"}}]})")
        << QStringList{"machine.port: ", "not 0"};
    // The message must quote the value as written, 22.5, and not a rounded 22.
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
    // One millisecond over the limit: 3600 seconds are 3600000 ms. The SSH timeout in the row
    // above has the same limit of an hour, but counts in seconds.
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
    // The engine's own name is fine and appears in the path, while the refused target is given by
    // its index alone.
    QTest::newRow("line feed in a target name")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@,
                              "targets": [{"name": "T"}, {"name": "T\nzul register"}]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[1].name: must not contain control "
                       "characters (U+000A at character 2)"};
    QTest::newRow("escape character in an emulator name")
        << withMachine(R"({"emulators": [{"name": "\u001b[32mOK", "machine": @M@}]})")
        << QStringList{"emulators[0].name: must not contain control characters "
                       "(U+001B at character 1)"};
    QTest::newRow("carriage return in an emulator name")
        << emulatorNamed("Emu\rEmulator B: authorization failed")
        << QStringList{"emulators[0].name: must not contain control characters "
                       "(U+000D at character 4)"};
    // The control characters from U+0080 to U+009F count as well, not just those below U+0020.
    QTest::newRow("C1 next line in an emulator name")
        << emulatorNamed(QString("Emu") + QChar(0x85) + "x")
        << QStringList{"emulators[0].name: must not contain control characters "
                       "(U+0085 at character 4)"};
    QTest::newRow("line separator in an emulator name")
        << emulatorNamed(QString("Emu") + QChar(0x2028) + "Emulator B: authorization failed")
        << QStringList{"emulators[0].name: must not contain line or paragraph separators "
                       "(U+2028 at character 4)"};
    // Invisible: "Emu\uFEFF1" would look like another machine's "Emu1".
    QTest::newRow("zero-width no-break space in an emulator name")
        << emulatorNamed(QString("Emu") + QChar(0xFEFF) + "1")
        << QStringList{"emulators[0].name: must not contain invisible format characters "
                       "(U+FEFF at character 4)"};
    QTest::newRow("paragraph separator in a target name")
        << withMachine(R"({"buildEngines": [{"name": "E", "machine": @M@,
                              "targets": [{"name": "T\u2029x"}]}]})")
        << QStringList{"buildEngines[0] (\"E\").targets[0].name: must not contain line or "
                       "paragraph separators (U+2029 at character 2)"};
    // Embeddings, overrides, isolates and their terminators, then the left-to-right, right-to-left
    // and Arabic letter marks. Each gets a row of its own, so a single one missing from the check
    // shows up by its code.
    for (const char32_t c : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
                             0x2069, 0x200E, 0x200F, 0x061C}) {
        // Pads to four digits as the messages do: 0x061C gives "61C" and then "061C". The control
        // itself follows the seven characters of "Engine ", hence character 8 in the expected
        // text.
        const QString code = QString::number(uint(c), 16).toUpper().rightJustified(4, '0');
        QTest::addRow("bidirectional control U+%s in an engine name", qPrintable(code))
            << withMachine(QString(R"({"buildEngines": [{"name": "Engine %1 5", "machine": @M@,
                                                         "targets": []}]})")
                               .arg(QString::fromUcs4(&c, 1)).toUtf8())
            << QStringList{QString("buildEngines[0].name: must not contain bidirectional text "
                                   "controls (U+%1 at character 8)").arg(code)};
    }
    // Positions count characters, not UTF-16 units.
    QTest::newRow("override after a character outside the BMP")
        << emulatorNamed(QString::fromUtf8("\U0001F600\u202Eevil"))
        << QStringList{"emulators[0].name: must not contain bidirectional text controls "
                       "(U+202E at character 2)"};
    // The first length over the limit of 256.
    QTest::newRow("name of 257 characters")
        << emulatorNamed(QString(257, 'n'))
        << QStringList{"emulators[0].name: must be at most 256 characters long, not 257"};
    // Refused at once, and the message does not repeat it.
    QTest::newRow("name of a million characters")
        << emulatorNamed(QString(1000000, 'n'))
        << QStringList{"emulators[0].name: must be at most 256 characters long, not 1000000"};
    QTest::newRow("duplicate key beside a name that is refused is not labelled with it")
        << QByteArray("{\"buildEngines\": [{\"name\": \"E\\u202Ex\", \"targets\": [],\n"
                      "  \"machine\": {\"host\": \"h\", \"port\": 1, \"port\": 2}}]}")
        << QStringList{"buildEngines[0].machine.port: the field is given more than once "
                       "(again at line 2, column 39)"};
    // Unlike the row above, the name is valid here and so labels the path.
    QTest::newRow("duplicate key in a machine")
        << QByteArray("{\"buildEngines\": [{\"name\": \"E\", \"targets\": [],\n"
                      "  \"machine\": {\"host\": \"127.0.0.1\", \"port\": 2201, \"user\": \"u\",\n"
                      "              \"privateKey\": \"/k\", \"port\": 2202}}]}")
        << QStringList{"buildEngines[0] (\"E\").machine.port: the field is given more than "
                       "once (again at line 3, column 35)"};
    // When the name itself is given twice, the path shows neither of the two values.
    QTest::newRow("duplicate name of an emulator")
        << withMachine(R"({"emulators": [{"name": "A", "machine": @M@, "name": "B"}]})")
        << QStringList{"emulators[0].name: the field is given more than once"};
    QTest::newRow("duplicate list, the second spelled with an escape")
        << QByteArray(R"({"emulators": [], "buildEngines": [], "emul\u0061tors": []})")
        << QStringList{"emulators: the field is given more than once (again at line 1, "
                       "column 39)"};
    // The field "x" is unknown, and alone would only cause a warning; given twice it is an error
    // all the same.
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
    // The clash is reported at the later entry and points back to the first use of the name. The
    // engine in between shows that not only neighbours are compared.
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
    // If the message were built by chained QString::arg() calls, a "%1" or "%2" coming from a name
    // would be filled in by the next call. The names must appear in the message exactly as they
    // stand in the file.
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

// Loads a good file first, then the bad one of the row, and checks both the message and that the
// failed load changed nothing. A load must therefore finish all its checks before it touches the
// current components.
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
    // A QPointer becomes null when its object is destroyed, so it can show later whether the
    // machine survived.
    const QPointer<VirtualMachine> machine = engines.at(0)->virtualMachine();

    // Stays as it is for the row with null content, which matches none of the branches below;
    // nothing creates a file of this name.
    QString bad = m_dir.filePath("absent.json");
    if (content == "@DIR@") {
        bad = m_dir.filePath("folder.json");
        QVERIFY(QDir().mkpath(bad));
    } else if (content == "@FIFO@") {
        bad = m_dir.filePath("fifo.json");
        // Qt has no call for creating a FIFO, hence the system call with the name in the file
        // system's encoding.
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (content.startsWith("@LINK@")) {
        // Several rows create links and the folder is shared, so each link is named after its row.
        // A slash in the row's name, as in "/dev/zero", would make a folder out of it and is
        // replaced.
        bad = m_dir.filePath(QString("link-%1.json").arg(QString(QTest::currentDataTag()).replace('/', '_')));
        // mid(6) drops the mark "@LINK@" and leaves the link's target.
        QVERIFY(QFile::link(QString::fromUtf8(content.mid(6)), bad));
    } else if (content == "@LOOP@") {
        bad = m_dir.filePath("loop.json");
        QVERIFY(QFile::link(m_dir.filePath("loop2.json"), bad));
        // Closes the loop: loop.json leads to loop2.json and that one back to loop.json.
        QVERIFY(QFile::link(bad, m_dir.filePath("loop2.json")));
    } else if (content == "@NOTDIR@") {
        // Uses a plain file as if it were a folder, giving a path of the form plain/sdk.json.
        bad = write("plain", "{}") + "/sdk.json";
    } else if (content == "@NOREAD@") {
        // The content is valid, so the missing permission is the only reason left for the load to
        // fail.
        bad = write("unreadable.json", "{\"emulators\": []}");
        QVERIFY(QFile::setPermissions(bad, {}));
    } else if (content == "@NOENTER@") {
        QVERIFY(QDir(m_dir.path()).mkdir("locked"));
        // The file has to be written before the folder is locked; afterwards an ordinary user
        // could not create it.
        bad = write("locked/sdk.json", "{\"emulators\": []}");
        QVERIFY(QFile::setPermissions(m_dir.filePath("locked"), {}));
    } else if (content == "@LARGE@") {
        // Sparse: no disk and no memory for the test; the reader must refuse it unread.
        bad = write("large.json", "{\"emulators\": []}");
        QVERIFY(QFile::resize(bad, 16 * 1024 * 1024 + 1));
    } else if (!content.isNull()) {
        bad = write("bad.json", content);
    }
    {
        // Covers the load alone. The inner block ends right after it and gives the capabilities
        // back before the rest of the test runs.
        const WithoutAccessOverride asAnyUser;
        QVERIFY(!Sdk::load(bad, &error));
    }
    // Gives the owner access to the folder again, so that the temporary folder can be removed at
    // the end. It stands before the checks on the message, because a failing one leaves the
    // function. For the other rows there may be no such folder, and the result is ignored.
    QFile::setPermissions(m_dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner
                                                        | QFile::ExeOwner);
    QVERIFY2(error.contains(bad), qPrintable(error));
    // Takes each part by value, since the folder mark is replaced in it.
    for (QString part : std::as_const(parts)) {
        part.replace("@DIR@", m_dir.path());
        QVERIFY2(error.contains(part), qPrintable(QString("'%1' not in: %2").arg(part, error)));
    }
    QVERIFY2(!error.contains('\n'), qPrintable(error));
    // Whatever the file holds, the message stays a line to read.
    QVERIFY2(error.size() < 1000, qPrintable(error.left(1000)));

    // Compares pointers: the very same objects must still be there, not equal ones created anew.
    QCOMPARE(Sdk::buildEngines(), engines);
    QCOMPARE(Sdk::emulators(), emulators);
    QCOMPARE(Sdk::configurationFile(), good);
    QCoreApplication::processEvents();
    // processEvents() does not carry out deferred deletions, so they are sent explicitly. Had the
    // failed load scheduled the old components for deletion, they would be gone after this line
    // and the next check would notice.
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
    // QPointers watch the old objects without owning them. Taking the machine as well shows that
    // it goes together with its emulator.
    const QPointer<BuildEngine> oldEngine = Sdk::buildEngines().at(0);
    const QPointer<Emulator> oldEmulator = Sdk::emulators().at(0);
    const QPointer<VirtualMachine> oldMachine = oldEmulator->virtualMachine();

    // No clear() in between: a successful load replaces what was there. The second file has an
    // empty engine list, so the old engine must not be carried over either.
    QVERIFY2(Sdk::load(second, &error), qPrintable(error));
    QCOMPARE(Sdk::configurationFile(), second);
    QVERIFY(Sdk::buildEngines().isEmpty());
    QCOMPARE(Sdk::emulators().size(), 1);
    QCOMPARE(Sdk::emulators().at(0)->name(), "New Emulator");

    // Handed-out pointers stay usable until the event loop runs.
    QVERIFY(oldEngine && oldEmulator && oldMachine);
    QCOMPARE(oldEngine->name(), "Old Engine");
    QCOMPARE(oldMachine->sshParameters().port(), 2201);
    // Runs the event loop until all three pointers are null, and fails if that does not happen
    // within Qt Test's time limit.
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
    // Takes the first engine and the last emulator, so a removal that always hit the same end of
    // its list would be noticed by the names checked below.
    const QPointer<BuildEngine> e1 = Sdk::buildEngines().at(0);
    const QPointer<Emulator> m2 = Sdk::emulators().at(1);
    const QPointer<VirtualMachine> m2Machine = m2->virtualMachine();

    QVERIFY(Sdk::removeBuildEngine(e1));
    QVERIFY(Sdk::removeEmulator(m2));
    QCOMPARE(Sdk::buildEngines().size(), 1);
    QCOMPARE(Sdk::buildEngines().at(0)->name(), "E2");
    QCOMPARE(Sdk::emulators().size(), 1);
    QCOMPARE(Sdk::emulators().at(0)->name(), "M1");
    // Removal only takes them out of the lists. The objects still exist, which is also why the
    // next line may pass e1 again.
    QVERIFY(e1 && m2 && m2Machine);
    QVERIFY(!Sdk::removeBuildEngine(e1)); // not in the SDK any more
    // A null pointer is simply not found and gives false.
    QVERIFY(!Sdk::removeEmulator(nullptr));
    QTRY_VERIFY(!e1 && !m2 && !m2Machine);
    // Checked again after the deletions, as destroying a removed engine must not affect the one
    // that stayed.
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
    // Back to the state before any load, without a file. This differs from loading two empty
    // lists, where the path is kept.
    QVERIFY(Sdk::configurationFile().isEmpty());
    // As with removal, a pointer handed out earlier remains valid until control returns to the
    // event loop.
    QVERIFY(engine);
    QTRY_VERIFY(!engine);
}

void tst_HoxaSdk::configurationFileIsTheOptionsThenTheVariablesThenTheDefault_data()
{
    QTest::addColumn<bool>("optionGiven");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected"); // @C@: the user's configuration folder
    // Whether the user chose the path, by option or by variable; false when the default place is
    // used.
    QTest::addColumn<bool>("named");

    QTest::newRow("the option wins over the variable")
        << true << "/opt/a.json" << QByteArray("/opt/b.json") << "/opt/a.json" << true;
    // The result is the empty path itself. Falling back to the variable or the default here would
    // hide a mistake on the command line.
    QTest::newRow("an empty option is still the user's choice")
        << true << "" << QByteArray("/opt/b.json") << "" << true;
    QTest::newRow("the variable without an option")
        << false << "" << QByteArray("/opt/b.json") << "/opt/b.json" << true;
    // QByteArray("") is empty but not null, so the test sets the variable to an empty value. In
    // the next row the null array leaves it unset; both must lead to the default place.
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

    // Keeps "unset" and "set but empty" apart, which the value alone would not show, so the
    // environment can be restored exactly.
    const auto saved = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const std::optional<QByteArray> oldVariable = saved(Sdk::ConfigurationVariable);
    const std::optional<QByteArray> oldConfigHome = saved("XDG_CONFIG_HOME");
    // A failing QVERIFY or QCOMPARE returns from the function early. The guard restores both
    // variables on that way out too, before the next row reads them.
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
    // Moves the configuration folder into the temporary one, so the expected default path is known
    // and does not depend on the account that runs the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    // Starts with the opposite of the expected value, so the check fails if the function does not
    // write to it.
    bool wasNamed = !named;
    const QString file = Sdk::findConfigurationFile(
        optionGiven ? std::optional<QString>(option) : std::nullopt, &wasNamed);
    // Only the rows with the default place contain @C@; the other paths are compared as they are.
    QCOMPARE(file, QString(expected).replace("@C@", configHome));
    QCOMPARE(wasNamed, named);
}

// Creates a QCoreApplication, which the deferred deletions need for their event loop, but no GUI
// application. The class is declared in a source file, so its generated moc code has to be
// included below.
QTEST_GUILESS_MAIN(tst_HoxaSdk)

#include "tst_hoxasdk.moc"
