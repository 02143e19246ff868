// The sandbox SDK as the other suites rely on it: its machines' tools, switches and life cycle,
// driven over the real runner.
#include "sandbox.h"

#include <sshremoteprocessrunner.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using QSsh::SshRemoteProcessRunner;

// Milliseconds. It caps waits that end as soon as their condition holds, so a larger value slows
// down failing runs alone.
static const int LongWait = 30000;
// The space, semicolon, quotes and dollar sign all mean something to a shell, and the double
// quotes to JSON as well, so a missing step of quoting shows up.
static const char OddTarget[] = R"(odd name; "q" $x)";

// What a remote command left behind. connected turns true when the process closes, so a refused
// connection and a command that outlasts LongWait both leave it false.
struct Result
{
    bool connected = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

static Result runRemote(const QSsh::SshConnectionParameters &parameters, const QString &command,
                        const QByteArray &input = {})
{
    // Makes the runner's signals into one blocking call: the lambdas fill in the result and end
    // the loop below.
    SshRemoteProcessRunner runner;
    Result result;
    bool ended = false;
    // Input can be written only once the remote process runs, so it waits for this signal; empty
    // input writes nothing.
    QObject::connect(&runner, &SshRemoteProcessRunner::processStarted, &runner, [&] {
        if (!input.isEmpty())
            runner.writeDataToProcess(input);
    });
    QObject::connect(&runner, &SshRemoteProcessRunner::processClosed, &runner, [&] {
        result.connected = true;
        ended = true;
    });
    QObject::connect(&runner, &SshRemoteProcessRunner::connectionError, &runner,
                     [&] { ended = true; });
    runner.run(command, parameters);
    QDeadlineTimer deadline(LongWait);
    // qWait() handles events, without which no signal would arrive. The deadline ends the loop
    // when neither closing nor an error is reported.
    while (!ended && !deadline.hasExpired())
        QTest::qWait(5);
    // Read after a failed connection too: the error output then holds the reason, which the test
    // of the powered-off machine checks.
    result.exitCode = runner.processExitCode();
    result.standardOutput = runner.readAllStandardOutput();
    result.standardError = runner.readAllStandardError();
    return result;
}

static QString shellQuoted(const QString &text)
{
    // Inside single quotes a shell leaves all but the single quote alone. That one is written by
    // closing, escaping and reopening: it's becomes 'it'\''s'.
    QString quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

static int processesMentioning(const QByteArray &text)
{
    int count = 0;
    // Names that are not numbers, such as "self", give 0 and are passed over, so no process is
    // counted twice through them. A process that ends during the scan cannot be opened and does
    // not count.
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (entry.toInt() > 0 && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(text)) {
            ++count;
        }
    }
    return count;
}

// Tests of the sandbox against real machines. initTestCase() brings up one sandbox that the
// functions share, and cleanup() clears its switches after each of them. Registrations and
// installed packages are no switches and carry over, so the order of functions and rows matters.
// Tests that take a sandbox down, or need a folder of their own, start another one.
class tst_Sandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void machineToolsBehaveAsConfigured_data();
    void machineToolsBehaveAsConfigured();
    void replayedRefreshRepeatsTheFirstRealOne();
    void sdkConfigurationDescribesEveryMachine();
    void poweredOffMachineAnswersAfterItsStartCommand();
    void downLeavesNothingRunning();
    void portsOfPoweredOffMachinesStayReservedUntilDown();
    void worksBelowPrivateAndPublicFolders_data();
    void worksBelowPrivateAndPublicFolders();
    void refusesToRunWithoutRoot();

private:
    VzmTest::Sandbox m_sandbox;
    // Holds the bytes for injected streams and a scenario file; it goes with the test object.
    QTemporaryDir m_files;
};

void tst_Sandbox::cleanup()
{
    // Qt Test calls this after every data row as well, so switches do not leak from one row into
    // the next.
    QVERIFY2(m_sandbox.restore(), qPrintable(m_sandbox.errorString()));
}

void tst_Sandbox::initTestCase()
{
    // The target's quotes are escaped for JSON, giving odd name; \"q\" $x inside the string. Later
    // tests rely on this order of machines: "emu" is emulator 0 and "late" emulator 2. A skip here
    // skips the whole suite.
    VZM_SANDBOX_UP(m_sandbox, QString(R"({
        "credentials": {"user": "dev", "password": "s3cret-pass"},
        "buildEngines": [{"id": "engine", "targets": ["plain", "%1"]}],
        "emulators": [{"id": "emu", "defaultUser": "kavo", "zypper": false},
                      {"id": "emu2", "defaultUser": "yodsdk"},
                      {"id": "late", "poweredOff": true, "bootDelayMs": 700}]})")
                                 .arg(QString(OddTarget).replace('"', "\\\""))
                                 .toUtf8());
    QCOMPARE(m_sandbox.login(), QString("dev"));
    QCOMPARE(m_sandbox.password(), QString("s3cret-pass"));
}

void tst_Sandbox::machineToolsBehaveAsConfigured_data()
{
    // The exit code must match exactly, while the last two columns need only occur in the output.
    // An empty one there matches whatever was printed.
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("settings"); // KEY=VALUE, unset again afterwards
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("inOutput");
    QTest::addColumn<QByteArray>("inError");

    // What "zul register" reads from its input: the user name on one line, the password on the
    // next.
    const QByteArray credentials = "dev\ns3cret-pass\n";
    // Gives sb2 -t 'odd name; "q" $x' -R, so the remote shell hands the name over as one argument.
    const QString odd = "sb2 -t " + shellQuoted(OddTarget) + " -R ";

    // Rows run in order; a machine keeps its registration and its zypper between rows.
    QTest::newRow("without zypper the shell says 127")
        << "emu" << "root" << QStringList() << "zypper --non-interactive refresh" << QByteArray()
        << 127 << QByteArray() << QByteArray("not found");
    // Has to stay ahead of the row that registers the engine, whose registration lasts.
    QTest::newRow("updaterepos before register fails")
        << "engine" << "root" << QStringList() << "zul updaterepos" << QByteArray() << 3
        << QByteArray() << QByteArray("not registered");
    QTest::newRow("a wrong password is refused")
        << "engine" << "root" << QStringList() << "zul register" << QByteArray("dev\nwrong\n")
        << 2 << QByteArray() << QByteArray("authentication failed");
    // The redirection gives the tool an immediate end of input; runRemote() merely writes nothing
    // when the input is empty.
    QTest::newRow("no credentials at all")
        << "engine" << "root" << QStringList() << "zul register < /dev/null" << QByteArray()
        << 2 << QByteArray() << QByteArray("expected the user name");
    // Chained with &&, so an exit code of 0 covers all three steps; the credentials are there for
    // the first.
    QTest::newRow("engine registers, updates and refreshes without a prompt")
        << "engine" << "root" << QStringList()
        << "zul register && zul updaterepos && zypper refresh" << credentials << 0
        << QByteArray("All repositories have been refreshed") << QByteArray();
    QTest::newRow("a target with an odd name works through sb2")
        << "engine" << "yodsdk" << QStringList()
        << odd + "zul register && " + odd + "zul updaterepos && " + odd + "zypper refresh"
        << credentials << 0 << QByteArray("All repositories have been refreshed")
        << QByteArray();
    // The engine itself and the odd target are registered by now, and still "plain" answers with
    // 3.
    QTest::newRow("a target's registration is its own")
        << "engine" << "yodsdk" << QStringList() << "sb2 -t plain -R zul updaterepos"
        << QByteArray() << 3 << QByteArray() << QByteArray("not registered");
    // The first id runs outside sb2 and prints the login's own 30100, the second inside it and
    // prints 0.
    QTest::newRow("sb2 emulates root for the target user")
        << "engine" << "yodsdk" << QStringList() << "id -u; sb2 -t plain -R id -u"
        << QByteArray() << 0 << QByteArray("30100\n0\n") << QByteArray();
    QTest::newRow("an unknown target is an error")
        << "engine" << "yodsdk" << QStringList() << "sb2 -t nope -R true" << QByteArray() << 1
        << QByteArray() << QByteArray("unknown target 'nope'");
    QTest::newRow("a broken repository fails the refresh")
        << "engine" << "root" << QStringList{"repo=broken"} << "zypper --non-interactive refresh"
        << QByteArray() << 4 << QByteArray() << QByteArray("Failed to retrieve new repository metadata");
    // The credentials are right, so the 5 comes from the switch and not from a refused login,
    // which exits with 2.
    QTest::newRow("forced register exit code")
        << "engine" << "root" << QStringList{"zul.register.exit=5"} << "zul register"
        << credentials << 5 << QByteArray() << QByteArray();
    // "refreshed" in the output shows that the refresh took place and that its exit code alone was
    // replaced.
    QTest::newRow("forced refresh exit code after the real refresh")
        << "engine" << "root" << QStringList{"zypper.refresh.exit=9"} << "zypper refresh"
        << QByteArray() << 9 << QByteArray("refreshed") << QByteArray();
    QTest::newRow("forced updaterepos exit code")
        << "engine" << "root" << QStringList{"zul.updaterepos.exit=6"} << "zul updaterepos"
        << QByteArray() << 6 << QByteArray() << QByteArray();
    // The first row found no zypper on this machine. From here on it has one, since an
    // installation is not undone between rows.
    QTest::newRow("emulator gets zypper through pkcon")
        << "emu" << "root" << QStringList{"pkcon.delay=0.2"}
        << "pkcon refresh && pkcon install -y zypper && zypper --version" << QByteArray() << 0
        << QByteArray("zypper 1.14") << QByteArray();
    QTest::newRow("emulator logs in as its default user") << "emu" << "kavo" << QStringList()
        << "id -un" << QByteArray() << 0 << QByteArray("kavo\n") << QByteArray();
    // The shell variable keeps the installation's exit code, which that of the failing "zypper
    // --version" would otherwise replace. The setting zypper=missing is not cleared afterwards, so
    // later rows find "emu2" without it.
    QTest::newRow("a failing installation")
        << "emu2" << "root" << QStringList{"zypper=missing", "pkcon.install.fail=1"}
        << "pkcon install -y zypper; s=$?; zypper --version; exit $s" << QByteArray() << 1
        << QByteArray() << QByteArray("zypper: not found");
    QTest::newRow("forced installation exit code")
        << "emu2" << "root" << QStringList{"pkcon.install.exit=4"} << "pkcon install -y zypper"
        << QByteArray() << 4 << QByteArray() << QByteArray();
    // "@out" and "@err" stand for files that the test function writes. Their bytes are not valid
    // UTF-8 and include a carriage return, so any conversion on the way would show; the tool's own
    // text must follow them directly.
    QTest::newRow("output injected before the tool's own")
        << "emu2" << "root" << QStringList{"pkcon.stdout=@out", "pkcon.stderr=@err"}
        << "pkcon refresh" << QByteArray() << 0 << QByteArray("<b>\xff\r\n\nRefreshing cache")
        << QByteArray("warn\xfe");
}

void tst_Sandbox::machineToolsBehaveAsConfigured()
{
    QFETCH(QString, machine);
    QFETCH(QString, user);
    QFETCH(QStringList, settings);
    QFETCH(QString, command);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, inOutput);
    QFETCH(QByteArray, inError);

    QStringList keys;
    for (const QString &setting : std::as_const(settings)) {
        const QString key = setting.section('=', 0, 0);
        // Everything after the first equals sign, so a value may contain more of them:
        // "zul.register.exit=5" gives the key "zul.register.exit" and the value "5".
        QString value = setting.section('=', 1);
        if (value.startsWith('@')) { // bytes for an injected stream
            // "@out" becomes the path of a file "out" in m_files, and that path is what the switch
            // is set to. The QFile ends with this block, so the bytes are on disk before set()
            // runs.
            value = m_files.filePath(value.mid(1));
            QFile f(value);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(value.endsWith("out") ? "<b>\xff\r\n\n" : "warn\xfe");
        }
        QVERIFY2(m_sandbox.set(machine, key, value), qPrintable(m_sandbox.errorString()));
        // zypper is the machine's package state, not a switch, and stays as the row set it.
        if (key != "zypper")
            keys << key;
    }
    const Result result = runRemote(m_sandbox.parameters(machine, user), command, input);
    // Cleared ahead of the checks, because a failed check returns from the function at once.
    for (const QString &key : std::as_const(keys))
        QVERIFY(m_sandbox.set(machine, key, ""));

    QVERIFY2(result.connected, result.standardError.constData());
    QVERIFY2(result.exitCode == exitCode,
             qPrintable(QString("exit %1\n%2\n%3").arg(result.exitCode)
                            .arg(QString::fromUtf8(result.standardOutput),
                                 QString::fromUtf8(result.standardError))));
    QVERIFY2(result.standardOutput.contains(inOutput), result.standardOutput.constData());
    QVERIFY2(result.standardError.contains(inError), result.standardError.constData());
    // Holds for all rows, also those that send the password: no tool may echo it.
    QVERIFY(!result.standardOutput.contains("s3cret-pass"));
    QVERIFY(!result.standardError.contains("s3cret-pass"));
}

// Recorded by the first refresh, which is real; then repeated without zypper, so that a repository
// broken meanwhile does not show until the switch is off.
void tst_Sandbox::replayedRefreshRepeatsTheFirstRealOne()
{
    const QSsh::SshConnectionParameters root = m_sandbox.parameters("engine", "root");
    const QString refresh = "zypper --non-interactive refresh";
    QVERIFY(m_sandbox.set("engine", "zypper.refresh.replay", "1"));
    const Result first = runRemote(root, refresh);
    QVERIFY2(first.connected, first.standardError.constData());
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.standardOutput.contains("All repositories have been refreshed"),
             first.standardOutput.constData());

    // With the repository broken, a refresh that really ran would exit with 4, as the last one
    // below does. The same exit code and the same bytes as before therefore prove the replay.
    QVERIFY(m_sandbox.set("engine", "repo", "broken"));
    const Result replayed = runRemote(root, refresh);
    QCOMPARE(replayed.exitCode, first.exitCode);
    QCOMPARE(replayed.standardOutput, first.standardOutput);
    QCOMPARE(replayed.standardError, first.standardError);

    QVERIFY(m_sandbox.set("engine", "zypper.refresh.replay", ""));
    const Result real = runRemote(root, refresh);
    QCOMPARE(real.exitCode, 4);
    QVERIFY(m_sandbox.set("engine", "repo", ""));
}

void tst_Sandbox::sdkConfigurationDescribesEveryMachine()
{
    QFile file(m_sandbox.sdkFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject sdk = QJsonDocument::fromJson(file.readAll()).object();
    // Both lists follow the order of the scenario in initTestCase(), and the powered-off machine
    // is listed like the others.
    const QJsonArray engines = sdk["buildEngines"].toArray();
    const QJsonArray emulators = sdk["emulators"].toArray();
    QCOMPARE(engines.size(), 1);
    QCOMPARE(emulators.size(), 3);
    const QJsonArray targets = engines.at(0)["targets"].toArray();
    QCOMPARE(targets.size(), 2);
    // The name has been through JSON twice, in the scenario and in this file, and must come out
    // unchanged.
    QCOMPARE(targets.at(1)["name"].toString(), QString(OddTarget));

    const QJsonObject engine = engines.at(0)["machine"].toObject();
    QCOMPARE(engine["host"].toString(), QString("127.0.0.1"));
    // port() answers from sandbox.json, so this compares two files that the tool wrote separately.
    QCOMPARE(engine["port"].toInt(), m_sandbox.port("engine"));
    QCOMPARE(engine["user"].toString(), QString("yodsdk"));
    QCOMPARE(engine["privateKey"].toString(), m_sandbox.keyFile("engine", "yodsdk"));
    const QJsonObject emu = emulators.at(0)["machine"].toObject();
    QCOMPARE(emu["user"].toString(), QString("kavo"));
    // The default user's name in the key path selects another user's key when replaced.
    const QString rootKey = emu["privateKey"].toString().replace("kavo", "root");
    QCOMPARE(rootKey, m_sandbox.keyFile("emu", "root"));
    QVERIFY(QFile::exists(rootKey));
    // The command that the test of the powered-off machine runs for "late".
    const QJsonObject start = emu["start"].toObject();
    QCOMPARE(start["arguments"].toArray().at(0).toString(), QString("boot"));
    QVERIFY(QFileInfo(start["program"].toString()).isExecutable());
}

void tst_Sandbox::poweredOffMachineAnswersAfterItsStartCommand()
{
    const QSsh::SshConnectionParameters parameters = m_sandbox.parameters("late", "yodsdk");
    // Must fail by refusal: nothing listens on the port yet, so the answer comes at once and not
    // after a timeout.
    Result before = runRemote(parameters, "true");
    QVERIFY(!before.connected);
    QVERIFY2(before.standardError.contains("Connection refused"), before.standardError);

    QFile file(m_sandbox.sdkFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject start = QJsonDocument::fromJson(file.readAll())
                                  .object()["emulators"].toArray().at(2)["machine"]["start"]
                                  .toObject();
    QStringList arguments;
    for (const QJsonValue &a : start["arguments"].toArray())
        arguments << a.toString();
    // Started before the command, so the time measured includes the whole boot delay of 700 ms:
    // the command must return sooner, the first login may not succeed sooner.
    QElapsedTimer clock;
    clock.start();
    QProcess boot;
    boot.start(start["program"].toString(), arguments);
    QVERIFY(boot.waitForFinished(LongWait));
    QCOMPARE(boot.exitCode(), 0);
    // Like a virtual machine's start command it returns at once; the machine comes up later.
    QVERIFY(clock.elapsed() < 700);

    Result after;
    QDeadlineTimer deadline(LongWait);
    // Attempts are refused until sshd listens, so the login is tried anew every time, with a pause
    // of 50 ms before it.
    while (!after.connected && !deadline.hasExpired()) {
        QTest::qWait(50);
        after = runRemote(parameters, "echo up");
    }
    QVERIFY2(after.connected, after.standardError.constData());
    QVERIFY(clock.elapsed() >= 700);
    QCOMPARE(after.standardOutput, QByteArray("up\n"));
}

void tst_Sandbox::downLeavesNothingRunning()
{
    auto sandbox = std::make_unique<VzmTest::Sandbox>();
    QVERIFY2(sandbox->up(R"({"buildEngines": [{"id": "short", "targets": ["t"]}],
                             "emulators": [{"id": "booting", "poweredOff": true,
                                            "bootDelayMs": 60000}]})"),
             qPrintable(sandbox->errorString()));
    // Kept as bytes before the sandbox goes, to be compared with the command lines in /proc.
    const QByteArray dir = QFile::encodeName(sandbox->dir());
    // Makes zul hang on this machine, so the register command below is still running when the
    // sandbox goes down.
    QVERIFY(sandbox->set("short", "hang", "zul"));
    QVERIFY(sandbox->boot("booting")); // still waiting out its boot delay at down

    // A session that hangs inside a target's namespaces while the sandbox goes down.
    SshRemoteProcessRunner runner;
    bool started = false;
    bool ended = false;
    connect(&runner, &SshRemoteProcessRunner::processStarted, this, [&] { started = true; });
    connect(&runner, &SshRemoteProcessRunner::processClosed, this, [&] { ended = true; });
    connect(&runner, &SshRemoteProcessRunner::connectionError, this, [&] { ended = true; });
    runner.run("sb2 -t t -R zul register", sandbox->parameters("short", "yodsdk"));
    QTRY_VERIFY_WITH_TIMEOUT(started, LongWait);
    QMap<int, QByteArray> processes;
    // The started signal may come before zul itself runs, so this waits for its command line. The
    // snapshot that passes is kept for the comparison after down().
    QTRY_VERIFY((processes = sandbox->machineProcesses("short")).values().contains(
        "/bin/sh " + dir + "/machines/short/bin/zul register"));
    QVERIFY(processes.size() >= 4); // sshd, its session, sb2's namespaces, zul
    QVERIFY(processesMentioning(dir) >= 2); // sshd and the booting machine's helper

    QVERIFY2(sandbox->down(), qPrintable(sandbox->errorString()));
    // Either signal will do: the session may end as a closed process or as a lost connection.
    QTRY_VERIFY_WITH_TIMEOUT(ended, LongWait);
    QCOMPARE(processesMentioning(dir), 0);
    // A process inside the target need not name the folder, so the recorded ones are looked up by
    // number as well. The command line is compared too, since the system may have given the number
    // to another process.
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        QFile cmdline(QString("/proc/%1/cmdline").arg(it.key()));
        QVERIFY2(!cmdline.open(QIODevice::ReadOnly)
                     || cmdline.readAll().replace('\0', ' ').trimmed() != it.value(),
                 it.value().constData());
    }
}

// A powered-off machine listens nowhere; another sandbox on the host must still not start a
// machine on its port, or that one would answer in its place.
void tst_Sandbox::portsOfPoweredOffMachinesStayReservedUntilDown()
{
    // Reads the registry afresh at each call: a line holds a port, a tab and the folder of the
    // sandbox that has it. Other lines, such as the empty one at the end, are ignored, and a
    // missing file gives an empty map.
    const auto reserved = [] {
        QFile registry("/tmp/vzm-sandbox-ports");
        QMap<int, QString> ports;
        if (registry.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : registry.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split('\t');
                if (fields.size() == 2)
                    ports.insert(fields.at(0).toInt(), QString::fromUtf8(fields.at(1)));
            }
        }
        return ports;
    };
    VzmTest::Sandbox off;
    QVERIFY2(off.up(R"({"emulators": [{"id": "off", "poweredOff": true}]})"),
             qPrintable(off.errorString()));
    const int port = off.port("off");
    // The port belongs to the folder although no machine listens on it.
    QCOMPARE(reserved().value(port), off.dir());

    // Many machines later, none of them got that port.
    VzmTest::Sandbox other;
    // The scenario is put together as text: engine 0 gets no comma before it, the others do, and
    // the closing brackets are added in the call to up().
    QByteArray many = R"({"buildEngines": [)";
    for (int i = 0; i < 20; ++i)
        many += QString(R"(%1{"id": "e%2", "targets": []})").arg(i ? "," : "").arg(i).toUtf8();
    QVERIFY2(other.up(many + "]}"), qPrintable(other.errorString()));
    for (int i = 0; i < 20; ++i) {
        QVERIFY(other.port(QString("e%1").arg(i)) != port);
        QCOMPARE(reserved().value(other.port(QString("e%1").arg(i))), other.dir());
    }

    QVERIFY2(off.down(), qPrintable(off.errorString()));
    // The other sandbox is still up here, so taking one down must release its own ports by itself.
    QVERIFY(!reserved().contains(port));
    QVERIFY2(other.down(), qPrintable(other.errorString()));
    QVERIFY(!reserved().values().contains(other.dir()));
}

void tst_Sandbox::worksBelowPrivateAndPublicFolders_data()
{
    QTest::addColumn<bool>("privateParent");
    QTest::newRow("below a private folder (mktemp -d)") << true;
    QTest::newRow("below searchable folders") << false;
}

void tst_Sandbox::worksBelowPrivateAndPublicFolders()
{
    QFETCH(bool, privateParent);

    // The machines' users must reach their keys, tools and targets either way.
    QTemporaryDir temp("/tmp/vzm-sbp-XXXXXX");
    // Owner rights alone keep other users from passing through the folder; the public case adds
    // reading and searching for them.
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!privateParent)
        mode |= QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(temp.path(), mode));
    const QString dir = temp.filePath("sdk");
    // Runs the program directly, because the Sandbox class picks its own folder while this test
    // has to choose the parent. A program that does not start counts as failed too.
    const auto tool = [&dir](const QStringList &arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(VzmTest::Sandbox::program(), arguments);
        const bool ok = p.waitForFinished(LongWait) && p.exitCode() == 0;
        if (!ok)
            qWarning("%s", p.readAll().constData());
        return ok;
    };
    QFile scenario(m_files.filePath("scenario.json"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"buildEngines": [{"id": "p", "targets": ["t"]}]})");
    scenario.close();
    QVERIFY(tool({"up", dir, scenario.fileName()}));

    QFile state(dir + "/sandbox.json");
    QVERIFY(state.open(QIODevice::ReadOnly));
    const int port = QJsonDocument::fromJson(state.readAll())["machines"][0]["port"].toInt();
    QSsh::SshConnectionParameters parameters;
    parameters.url.setHost("127.0.0.1");
    parameters.url.setPort(port);
    parameters.url.setUserName("yodsdk");
    parameters.privateKeyFile = dir + "/keys/p/id_yodsdk";
    parameters.knownHostsFile = dir + "/known_hosts";
    const Result result = runRemote(parameters, "pwd; sb2 -t t -R zul updaterepos");
    // Taken down before the checks, so that a failing one leaves no machines running.
    QVERIFY(tool({"down", dir}));

    QVERIFY2(result.connected, result.standardError.constData());
    QCOMPARE(result.exitCode, 3); // the target is reached, just not registered yet
    // The login starts in its home below the private folder, so that path was passable for an
    // ordinary user.
    QCOMPARE(result.standardOutput, (dir + "/machines/p/home/yodsdk\n").toUtf8());
    QCOMPARE(QFileInfo(temp.path()).permissions() & QFile::ExeOther,
             privateParent ? QFile::Permissions() : QFile::ExeOther); // left as it was
}

void tst_Sandbox::refusesToRunWithoutRoot()
{
    // Only root can switch to another user, so the test of the refusal itself has to start as
    // root.
    if (geteuid() != 0)
        QSKIP("needs root to become an ordinary user");
    QTemporaryDir dir;
    // Open to everybody, so the ordinary user could create "sdk" here; its absence at the end is
    // then due to the refusal and not to missing rights.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::WriteOther
                                          | QFile::ExeOther);
    // A copy the ordinary user can read, wherever the checkout is (below /root, say).
    const QString program = dir.filePath("vzm-sandbox");
    QVERIFY(QFile::copy(VzmTest::Sandbox::program(), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner
                                               | QFile::ExeOwner | QFile::ReadOther
                                               | QFile::ExeOther));
    QProcess p;
    // Root's supplementary groups are dropped together with its user and group, so no right of
    // root's is left through them.
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program,
                        "up", dir.filePath("sdk")});
    QVERIFY(p.waitForFinished(LongWait));
    QCOMPARE(p.exitCode(), 1);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("needs root"), error.constData());
    QVERIFY(!QFile::exists(dir.filePath("sdk")));
}

// Gives the test a QCoreApplication, whose event loop the runner needs, without asking for a
// display.
QTEST_GUILESS_MAIN(tst_Sandbox)

#include "tst_sandbox.moc"
