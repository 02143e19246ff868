#include "ptyprogram.h"

#include <sandbox.h>

#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two engines and two emulators, one of them powered off (its start command would boot it).
const char SCENARIO[] = R"({
 "buildEngines": [{"id": "eng1", "name": "Engine One", "targets": ["t-a", "t b"]},
                  {"id": "eng2", "name": "Engine Two", "targets": ["t-c"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One"},
               {"id": "emu2", "name": "Emulator Two", "poweredOff": true, "bootDelayMs": 0}]})";

struct Expected
{
    QString kind;
    QString name;
    QString engine;
    QString machine; // sandbox id
    bool reachable;
};

const Expected ORDER[] = {
    {"emulator", "Emulator Two", "", "emu2", false},
    {"emulator", "Emulator One", "", "emu1", true},
    {"build-engine", "Engine Two", "", "eng2", true},
    {"build-engine", "Engine One", "", "eng1", true},
    {"build-target", "t-c", "Engine Two", "eng2", true},
    {"build-target", "t b", "Engine One", "eng1", true},
    {"build-target", "t-a", "Engine One", "eng1", true},
};

// What a register run left: its exit code, its output and error, its --log and --recap-json.
struct RegisterRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray log;
    QJsonObject recap;
};

// "name: outcome" for each component of the recap file, in its order.
QStringList outcomes(const QJsonObject &recap)
{
    QStringList result;
    const QJsonArray components = recap.value("components").toArray();
    for (const QJsonValue &value : components) {
        const QJsonObject c = value.toObject();
        result << c.value("name").toString() + ": " + c.value("outcome").toString();
    }
    return result;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the machine's sshd has nothing below it: no session, no command.
bool nothingLeftOn(const VzmTest::Sandbox &sandbox, const QString &machine, QString *left)
{
    QDeadlineTimer deadline(15000);
    QMap<int, QByteArray> processes;
    do {
        processes = sandbox.machineProcesses(machine);
        if (processes.size() == 1)
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    QStringList lines;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it)
        lines << QString::number(it.key()) + " " + QString::fromUtf8(it.value());
    *left = lines.join('\n');
    return false;
}

QString machineName(const QString &id)
{
    static const QHash<QString, QString> names{{"emu1", "Emulator One"},
                                               {"emu2", "Emulator Two"},
                                               {"eng1", "Engine One"},
                                               {"eng2", "Engine Two"}};
    return names.value(id);
}

} // namespace

class tst_VessanZulSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listShowsTheRunsOrderAndWhatAnswers_data();
    void listShowsTheRunsOrderAndWhatAnswers();

    void registerShowsTheLogWindowsLinesAndWritesWhatSaveWrites();
    void registerEndsAsItsComponentsDid_data();
    void registerEndsAsItsComponentsDid();
    void retryRegistersWhatTheRecapListsAsNotRegistered();
    void jobsKeepEachComponentsLinesTogetherAndTheRecapInOrder();
    void ctrlCStopsTheRunAndLeavesNothingOnTheMachine_data();
    void ctrlCStopsTheRunAndLeavesNothingOnTheMachine();
    void aRunLostOrStalledLeavesNothingOnTheMachine_data();
    void aRunLostOrStalledLeavesNothingOnTheMachine();
    void aStopEndsEveryRunningGroupAndReachesNoOther_data();
    void aStopEndsEveryRunningGroupAndReachesNoOther();

private:
    QByteArray list(const QStringList &options, int *exitCode);
    static RegisterRun registerOn(const VzmTest::Sandbox &sandbox, const QStringList &options);
    static QStringList registerArguments(const VzmTest::Sandbox &sandbox);

    VzmTest::Sandbox m_sandbox;
};

void tst_VessanZulSandbox::initTestCase()
{
    // The program's texts as the expected ones are written: English, whatever the machine's.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", "C.UTF-8");
    VZM_SANDBOX_UP(m_sandbox, SCENARIO);
}

void tst_VessanZulSandbox::cleanupTestCase()
{
    QVERIFY2(m_sandbox.down(), qPrintable(m_sandbox.errorString()));
}

QByteArray tst_VessanZulSandbox::list(const QStringList &options, int *exitCode)
{
    QProcess process;
    process.start(VZM_CLI_PROGRAM, QStringList{"list", "--sdk", m_sandbox.sdkFile()} + options);
    process.closeWriteChannel();
    *exitCode = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    ? process.exitCode()
                    : -1;
    const QByteArray err = process.readAllStandardError();
    if (!err.isEmpty())
        qWarning("standard error: %s", err.constData());
    return process.readAllStandardOutput();
}

void tst_VessanZulSandbox::listShowsTheRunsOrderAndWhatAnswers_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("plain") << false;
    QTest::newRow("--json") << true;
}

void tst_VessanZulSandbox::listShowsTheRunsOrderAndWhatAnswers()
{
    QFETCH(bool, json);

    int exitCode = -1;
    const QByteArray out = list(json ? QStringList{"--json"} : QStringList(), &exitCode);
    QCOMPARE(exitCode, 0);

    if (json) {
        const QJsonObject root = QJsonDocument::fromJson(out).object();
        QCOMPARE(root.value("sdk").toString(), m_sandbox.sdkFile());
        const QJsonArray components = root.value("components").toArray();
        QCOMPARE(components.size(), qsizetype(std::size(ORDER)));
        for (qsizetype i = 0; i < components.size(); ++i) {
            const QJsonObject c = components.at(i).toObject();
            const Expected &e = ORDER[i];
            QCOMPARE(c.value("kind").toString(), e.kind);
            QCOMPARE(c.value("name").toString(), e.name);
            QCOMPARE(c.value("buildEngine").toString(), e.engine);
            QCOMPARE(c.contains("buildEngine"), !e.engine.isEmpty());
            QCOMPARE(c.value("machine").toString(), machineName(e.machine));
            QCOMPARE(c.value("host").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(c.value("port").toInt(), m_sandbox.port(e.machine));
            QCOMPARE(c.value("state").toString(), e.reachable ? "connected" : "powered-off");
            QCOMPARE(c.value("reachable").toBool(), e.reachable);
        }
    } else {
        QVERIFY(!out.contains('\x1b'));
        QStringList lines = QString::fromUtf8(out).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), QStringLiteral("Components of %1, in the order a run takes "
                                                   "them:").arg(m_sandbox.sdkFile()));
        const QRegularExpression columns(" {2,}");
        QCOMPARE(lines.takeFirst().split(columns),
                 (QStringList{"KIND", "NAME", "MACHINE", "ADDRESS", "STATE", "REACHABLE"}));
        QCOMPARE(lines.size(), qsizetype(std::size(ORDER)));
        const QHash<QString, QString> kinds{{"emulator", "Emulator"},
                                            {"build-engine", "Build engine"},
                                            {"build-target", "Build target"}};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Expected &e = ORDER[i];
            QCOMPARE(lines.at(i).split(columns),
                     (QStringList{kinds.value(e.kind), e.name, machineName(e.machine),
                                  QStringLiteral("127.0.0.1:%1").arg(m_sandbox.port(e.machine)),
                                  e.reachable ? "connected" : "powered off",
                                  e.reachable ? "yes" : "no"}));
        }
    }

    // It only looked: nobody logged in anywhere, and the machine that was off is off still.
    for (const char *machine : {"emu1", "emu2", "eng1", "eng2"}) {
        QCOMPARE(m_sandbox.acceptedLogins(machine), 0);
        QVERIFY(m_sandbox.commandsReceived(machine).isEmpty());
    }
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_sandbox.port("emu2")));
    QVERIFY(!socket.waitForConnected(5000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

QStringList tst_VessanZulSandbox::registerArguments(const VzmTest::Sandbox &sandbox)
{
    const QString passwordFile = sandbox.dir() + "/password";
    QFile file(passwordFile);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            qFatal("cannot write %s", qPrintable(passwordFile));
        }
        file.write(sandbox.password().toUtf8() + '\n');
    }
    return {"register", "--sdk", sandbox.sdkFile(), "--user", sandbox.login(),
            "--password-file", passwordFile};
}

RegisterRun tst_VessanZulSandbox::registerOn(const VzmTest::Sandbox &sandbox,
                                             const QStringList &options)
{
    static int runs = 0;
    const QString log = sandbox.dir() + QStringLiteral("/run%1.log").arg(++runs);
    const QString recap = sandbox.dir() + QStringLiteral("/run%1.json").arg(runs);
    QProcess process;
    process.start(VZM_CLI_PROGRAM, registerArguments(sandbox) + options
                                       + QStringList{"--log", log, "--recap-json", recap});
    process.closeWriteChannel();
    RegisterRun run;
    run.exitCode = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                       ? process.exitCode()
                       : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.log = readAll(log);
    run.recap = QJsonDocument::fromJson(readAll(recap)).object();
    return run;
}

void tst_VessanZulSandbox::registerShowsTheLogWindowsLinesAndWritesWhatSaveWrites()
{
    VzmTest::Sandbox demo;
    VZM_SANDBOX_UP(demo);
    const RegisterRun run = registerOn(demo, {});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // Not a terminal: plain, and line for line what Save writes for the run.
    QVERIFY(!run.out.contains('\x1b'));
    QCOMPARE(run.out, run.log);

    // The very lines the log window shows for the demo.
    QFile expectedFile(VZM_EXPECTED_LOG);
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split('\n');
    QStringList lines = QString::fromUtf8(run.out).split('\n');
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    lines.replaceInStrings(time, " (t s)");
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    QCOMPARE(lines.size(), expected.size());

    const QJsonObject counts = run.recap.value("counts").toObject();
    QCOMPARE(counts.value("components").toInt(), 5);
    QCOMPARE(counts.value("registered").toInt(), 5);
    QCOMPARE(outcomes(run.recap),
             (QStringList{"Vessan Emulator 4.6: registered", "Vessan Emulator 5.0: registered",
                          "Vessan Build Engine: registered", "VessanOS-i486: registered",
                          "VessanOS-armv7hl: registered"}));
    const QJsonArray components = run.recap.value("components").toArray();
    QCOMPARE(components.at(3).toObject().value("buildEngine").toString(),
             QStringLiteral("Vessan Build Engine"));
    QVERIFY(components.at(0).toObject().value("timeMs").toInteger() > 0);
}

void tst_VessanZulSandbox::registerEndsAsItsComponentsDid_data()
{
    QTest::addColumn<QStringList>("setting"); // machine, key, value, ...
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("untouched"); // machines no command reached

    QTest::newRow("everything registered")
        << QStringList() << QStringList() << 0
        << QStringList{"Emulator Two: registered", "Emulator One: registered",
                       "Engine Two: registered", "Engine One: registered", "t-c: registered",
                       "t b: registered", "t-a: registered"}
        << QStringList();
    QTest::newRow("a refused registration")
        << QStringList{"emu1", "zul.register.exit", "2"} << QStringList() << 1
        << QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                       "Engine Two: registered", "Engine One: registered", "t-c: registered",
                       "t b: registered", "t-a: registered"}
        << QStringList();
    QTest::newRow("--only, in the run's order")
        << QStringList()
        << QStringList{"--only", "t b", "--only", "Emulator One", "--only", "Engine One"} << 0
        << QStringList{"Emulator One: registered", "Engine One: registered", "t b: registered"}
        << QStringList{"emu2", "eng2"};
}

void tst_VessanZulSandbox::registerEndsAsItsComponentsDid()
{
    QFETCH(QStringList, setting);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, untouched);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    for (qsizetype i = 0; i + 2 < setting.size(); i += 3)
        QVERIFY2(sandbox.set(setting[i], setting[i + 1], setting[i + 2]),
                 qPrintable(sandbox.errorString()));

    const RegisterRun run = registerOn(sandbox, options);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(::outcomes(run.recap), outcomes);
    QCOMPARE(run.out, run.log);
    const QJsonObject counts = run.recap.value("counts").toObject();
    QCOMPARE(counts.value("registered").toInt(), outcomes.filter(": registered").size());
    QCOMPARE(counts.value("failed").toInt(),
             outcomes.size() - outcomes.filter(": registered").size());
    for (const QString &machine : std::as_const(untouched))
        QVERIFY2(sandbox.commandsReceived(machine).isEmpty(),
                 qPrintable(sandbox.commandsReceived(machine).join('\n')));
}

void tst_VessanZulSandbox::retryRegistersWhatTheRecapListsAsNotRegistered()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));
    QVERIFY(sandbox.set("eng1", "sb2.exit", "1"));
    const RegisterRun first = registerOn(sandbox, {});
    QCOMPARE(first.exitCode, 1);
    QCOMPARE(::outcomes(first.recap),
             (QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                          "Engine Two: registered", "Engine One: registered",
                          "t-c: registered", "t b: authorization-failed",
                          "t-a: authorization-failed"}));
    // The recap file as a later run finds it.
    const QString recapFile = sandbox.dir() + "/first.json";
    QFile file(recapFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(first.recap).toJson());
    file.close();

    QVERIFY(sandbox.set("emu1", "zul.register.exit", ""));
    QVERIFY(sandbox.set("eng1", "sb2.exit", ""));
    QHash<QString, qsizetype> before;
    for (const char *machine : {"emu1", "emu2", "eng1", "eng2"})
        before.insert(machine, sandbox.commandsReceived(machine).size());

    const RegisterRun retry = registerOn(sandbox, {"--retry", recapFile});
    QCOMPARE(retry.exitCode, 0);
    QCOMPARE(::outcomes(retry.recap),
             (QStringList{"Emulator One: registered", "t b: registered", "t-a: registered"}));
    QCOMPARE(sandbox.commandsReceived("emu2").size(), before.value("emu2"));
    QCOMPARE(sandbox.commandsReceived("eng2").size(), before.value("eng2"));
    QVERIFY(sandbox.commandsReceived("emu1").size() > before.value("emu1"));
    const QStringList engineCommands = sandbox.commandsReceived("eng1").mid(before.value("eng1"));
    QVERIFY(!engineCommands.isEmpty());
    for (const QString &command : engineCommands)
        QVERIFY2(command.contains("sb2 -t "), qPrintable(command));
}

void tst_VessanZulSandbox::jobsKeepEachComponentsLinesTogetherAndTheRecapInOrder()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    // A failing machine among healthy ones.
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));
    QVERIFY(sandbox.set("eng1", "zul.delay", "0.5"));
    const RegisterRun run = registerOn(sandbox, {"--jobs", "3"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, run.log);
    const QStringList order{"Emulator Two", "Emulator One", "Engine Two", "Engine One", "t-c",
                            "t b", "t-a"};
    QCOMPARE(::outcomes(run.recap),
             (QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                          "Engine Two: registered", "Engine One: registered", "t-c: registered",
                          "t b: registered", "t-a: registered"}));

    // Each component's lines as one block, from its start to its outcome.
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    QStringList started;
    QString current;
    static const QRegularExpression outcome("^Registration of the .* (is successful|has failed)$");
    for (const QString &line : lines) {
        if (line.startsWith("Starting to register ")) {
            QVERIFY2(current.isEmpty(), qPrintable(current + " interrupted by " + line));
            current = line.mid(21);
            started << current;
        } else if (outcome.match(line).hasMatch()) {
            QVERIFY2(!current.isEmpty(), qPrintable(line));
            current.clear();
        }
    }
    QCOMPARE(started.size(), order.size());
    // One machine's components one after another in the run's order.
    QVERIFY(started.indexOf("Engine One") < started.indexOf("t b"));
    QVERIFY(started.indexOf("t b") < started.indexOf("t-a"));
    QVERIFY(started.indexOf("Engine Two") < started.indexOf("t-c"));
    // One closing line and one recap, after every component.
    QCOMPARE(lines.filter(QRegularExpression("^Registration of the components is ")).size(), 1);
    QCOMPARE(lines.filter(QRegularExpression("^Recap: ")),
             QStringList{"Recap: 6 of 7 registered, 1 failed"});
    const qsizetype recapAt = lines.indexOf("Recap: 6 of 7 registered, 1 failed");
    for (qsizetype i = 0; i < order.size(); ++i)
        QVERIFY2(lines.value(recapAt + 1 + i).contains(" " + order.at(i) + ": "),
                 qPrintable(lines.value(recapAt + 1 + i)));
}

void tst_VessanZulSandbox::ctrlCStopsTheRunAndLeavesNothingOnTheMachine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("presses");

    // The first Ctrl-C lets the running command end, as Abort + Yes does.
    QTest::newRow("once, during a slow command") << "zul.delay" << "4" << 1;
    // A second one does not wait: a command that would never end is ended now.
    QTest::newRow("twice, during a command that hangs") << "hang" << "zul.register" << 2;
}

void tst_VessanZulSandbox::ctrlCStopsTheRunAndLeavesNothingOnTheMachine()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, presses);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QVERIFY(sandbox.set("emu1", key, value));

    // On a terminal, where Ctrl-C goes to the whole foreground process group.
    PtyProgram program(registerArguments(sandbox)
                           + QStringList{"--only", "Emulator One", "--only", "Engine Two"},
                       QFile::encodeName(sandbox.dir()));
    QDeadlineTimer reached(30000);
    while (!sandbox.commandsReceived("emu1").join('\n').contains("zul register")
           && !program.hasExited() && !reached.hasExpired()) {
        program.pump(50);
    }
    QVERIFY2(!program.hasExited() && !reached.hasExpired(), program.output().constData());
    // The command has reached the login; let it get under way.
    QDeadlineTimer started(10000);
    const auto zulRuns = [&] {
        const QMap<int, QByteArray> processes = sandbox.machineProcesses("emu1");
        return std::any_of(processes.cbegin(), processes.cend(),
                           [](const QByteArray &line) { return line.contains("zul"); });
    };
    while (!zulRuns() && !started.hasExpired())
        program.pump(50);
    QVERIFY(zulRuns());

    QVERIFY(program.type("\x03"));
    if (presses == 2) {
        QVERIFY2(program.waitFor("Ctrl-C again cancels it"), program.output().constData());
        // The stop alone leaves the hanging command be for now.
        program.pump(500);
        QVERIFY(!program.hasExited());
        QVERIFY(zulRuns());
        QVERIFY(program.type("\x03"));
        // Before the stop's own grace (10 s) would have cancelled it.
        QCOMPARE(program.waitForExit(8000), 130);
    } else {
        QCOMPARE(program.waitForExit(), 130);
    }
    const QByteArray output = program.output();
    QVERIFY2(output.contains("Registration of the components is stopped"), output.constData());
    QVERIFY2(output.contains("Emulator Emulator One: stopped"), output.constData());
    QVERIFY2(output.contains("Build engine Engine Two: not reached"), output.constData());
    if (presses == 1) {
        // The ssh client did not die of the Ctrl-C: the command ran to its end.
        QVERIFY2(output.contains("Registered as "), output.constData());
        QVERIFY2(!output.contains("Connection error"), output.constData());
    }
    QVERIFY(sandbox.commandsReceived("eng2").isEmpty());
    QString left;
    QVERIFY2(nothingLeftOn(sandbox, "emu1", &left), qPrintable(left));
}

void tst_VessanZulSandbox::aRunLostOrStalledLeavesNothingOnTheMachine_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("stalledReader"); // stdout a pipe that nobody reads
    QTest::addColumn<int>("exitCode");       // -1: killed
    // A closing terminal or a CI host ending the job: served as SIGTERM is.
    QTest::newRow("SIGHUP twice") << int(SIGHUP) << 2 << false << 130;
    // Endless output into a full pipe: the signals are still served.
    QTest::newRow("SIGINT twice, the output stalled") << int(SIGINT) << 2 << true << 130;
    QTest::newRow("SIGTERM twice, the output stalled") << int(SIGTERM) << 2 << true << 130;
    // Nothing of ours can act: the remote side sees the connection end.
    QTest::newRow("SIGKILL") << int(SIGKILL) << 1 << false << -1;
}

void tst_VessanZulSandbox::aRunLostOrStalledLeavesNothingOnTheMachine()
{
    QFETCH(int, signal);
    QFETCH(int, times);
    QFETCH(bool, stalledReader);
    QFETCH(int, exitCode);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QVERIFY(sandbox.set("emu1", stalledReader ? "endless" : "hang", "zul.register"));
    QProcess process;
    const QString fifo = sandbox.dir() + "/stalled";
    int reader = -1;
    const auto closeReader = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
    });
    if (stalledReader) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        process.setStandardOutputFile(fifo);
    }
    process.start(VZM_CLI_PROGRAM,
                  registerArguments(sandbox) + QStringList{"--only", "Emulator One"});
    process.closeWriteChannel();
    QVERIFY(process.waitForStarted());
    const auto zulRuns = [&] {
        const QMap<int, QByteArray> processes = sandbox.machineProcesses("emu1");
        return std::any_of(processes.cbegin(), processes.cend(),
                           [](const QByteArray &line) { return line.contains("zul"); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(zulRuns(), 30000);
    QCOMPARE(process.state(), QProcess::Running);
    if (stalledReader)
        QTest::qWait(1500); // the pipe is full by now
    for (int i = 0; i < times; ++i) {
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QTest::qWait(300);
    }
    QVERIFY2(process.state() == QProcess::NotRunning || process.waitForFinished(30000),
             process.readAllStandardError().constData());
    if (exitCode < 0) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
    }
    QString left;
    QVERIFY2(nothingLeftOn(sandbox, "emu1", &left), qPrintable(left));
}

void tst_VessanZulSandbox::aStopEndsEveryRunningGroupAndReachesNoOther_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void tst_VessanZulSandbox::aStopEndsEveryRunningGroupAndReachesNoOther()
{
    QFETCH(int, signal);

    // Four machines for three jobs: the engine's group (engine, then its target) waits.
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, R"({
 "buildEngines": [{"id": "eng1", "name": "Engine One", "targets": ["t-a"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One"}, {"id": "emu2", "name": "Emulator Two"},
               {"id": "emu3", "name": "Emulator Three"}]})");
    const QStringList emulators{"emu1", "emu2", "emu3"};
    for (const QString &machine : emulators)
        QVERIFY(sandbox.set(machine, "zul.delay", "3"));

    const QString recap = sandbox.dir() + "/stopped.json";
    const QString log = sandbox.dir() + "/stopped.log";
    QProcess process;
    process.start(VZM_CLI_PROGRAM, registerArguments(sandbox)
                                       + QStringList{"--jobs", "3", "--log", log,
                                                     "--recap-json", recap});
    process.closeWriteChannel();
    QVERIFY(process.waitForStarted());
    // Every running group is inside its first command.
    const auto zulRunsOn = [&](const QString &machine) {
        const QMap<int, QByteArray> processes = sandbox.machineProcesses(machine);
        return std::any_of(processes.cbegin(), processes.cend(),
                           [](const QByteArray &line) { return line.contains("zul"); });
    };
    QDeadlineTimer reached(30000);
    while (!std::all_of(emulators.cbegin(), emulators.cend(), zulRunsOn)
           && process.state() == QProcess::Running && !reached.hasExpired()) {
        QTest::qWait(50);
    }
    QVERIFY2(process.state() == QProcess::Running && !reached.hasExpired(),
             process.readAllStandardOutput().constData());
    QVERIFY(sandbox.commandsReceived("eng1").isEmpty());

    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);

    const QByteArray out = process.readAllStandardOutput();
    QCOMPARE(out, readAll(log));
    QCOMPARE(::outcomes(QJsonDocument::fromJson(readAll(recap)).object()),
             (QStringList{"Emulator Three: stopped", "Emulator Two: stopped",
                          "Emulator One: stopped", "Engine One: not-reached",
                          "t-a: not-reached"}));
    QVERIFY2(out.contains("Registration of the components is stopped"), out.constData());
    QVERIFY2(out.contains("Build engine Engine One: not reached"), out.constData());
    QVERIFY2(!out.contains("Starting to register Engine One"), out.constData());
    QVERIFY2(sandbox.commandsReceived("eng1").isEmpty(),
             qPrintable(sandbox.commandsReceived("eng1").join('\n')));
    for (const QString &machine : emulators + QStringList{"eng1"}) {
        QString left;
        QVERIFY2(nothingLeftOn(sandbox, machine, &left), qPrintable(machine + ":\n" + left));
    }
}

QTEST_GUILESS_MAIN(tst_VessanZulSandbox)

#include "tst_vessanzul_sandbox.moc"
