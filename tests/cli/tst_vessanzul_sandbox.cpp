/*
 * Runs the command line program against the machines of a sandbox and judges it by its exit code,
 * output, log and recap files, and by the commands and processes the machines report. Only the
 * list test uses the shared sandbox; the others bring up their own, because they set faults and
 * count commands. Helpers run register and check to the end and return parsed results. Tests that
 * interrupt a run start the program themselves, wait until the machine shows the command's
 * process, send the key or signal, and finally make sure that no process is left there.
 */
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

// One component as list should show it, for both the text and the JSON form. Ports are not held
// here, since they are known only once the sandbox is up; the test asks for them by the machine's
// id.
struct Expected
{
    QString kind;
    QString name;
    // The name of the build engine a target belongs to, empty for emulators and engines. Where it
    // is empty, the JSON must not have the key at all.
    QString engine;
    QString machine; // sandbox id
    // False stands for a machine that is powered off: the state column and the reachable column
    // are both derived from it.
    bool reachable;
};

// Emulators come first, then engines, then targets, and within each kind the order of SCENARIO is
// reversed: Engine Two before Engine One, and so t-c before t b and t-a. A target has the machine
// of its engine. The register and check tests expect the same order, so a change to SCENARIO has
// to be carried through to them as well.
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
    // Stays -1 when the program did not exit normally in time, so a crash or a timeout cannot be
    // taken for an exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray log;
    // Empty when the file is missing or is not a JSON object; a comparison of outcomes then fails
    // with an empty list.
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
    // A file that cannot be opened reads as empty, so a caller sees a failed comparison and not an
    // error of its own.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the machine's sshd has nothing below it: no session, no command.
bool nothingLeftOn(const VzmTest::Sandbox &sandbox, const QString &machine, QString *left)
{
    // Sessions take a moment to go after a connection ends, so the machine is asked again every
    // 100 ms for up to 15 s. Exactly one process counts as done, the sshd itself; an empty answer
    // does not, as it would mean that the machine is not running.
    QDeadlineTimer deadline(15000);
    QMap<int, QByteArray> processes;
    do {
        processes = sandbox.machineProcesses(machine);
        if (processes.size() == 1)
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    // The processes of the last look, one to a line, go to the caller for its failure message. On
    // success *left is not touched.
    QStringList lines;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it)
        lines << QString::number(it.key()) + " " + QString::fromUtf8(it.value());
    *left = lines.join('\n');
    return false;
}

QString machineName(const QString &id)
{
    // Has to agree with the names in SCENARIO. An id that is not listed gives an empty name, which
    // fails the comparison it is used in.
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
    void checkSaysWhereARunCouldGoThroughAndChangesNothing_data();
    void checkSaysWhereARunCouldGoThroughAndChangesNothing();
    void checkRefusesAChangedHostKey();
    void sigtermOrSighupCancelsTheRunningCommandAtOnce_data();
    void sigtermOrSighupCancelsTheRunningCommandAtOnce();
    void quietShowsErrorLinesAndTheRecapOnly();
    void jsonLinesTellTheRunEventByEvent_data();
    void jsonLinesTellTheRunEventByEvent();
    void aRefusedPasswordIsTriedOnce_data();
    void aRefusedPasswordIsTriedOnce();
    void aPasswordEndingInABlankRegistersAsTypedInTheDialog();

private:
    QByteArray list(const QStringList &options, int *exitCode);
    // Runs register to its end with a log and a recap file added to the options. It is static and
    // takes the sandbox as an argument, because the register tests each have their own.
    static RegisterRun registerOn(const VzmTest::Sandbox &sandbox, const QStringList &options);
    static QStringList registerArguments(const VzmTest::Sandbox &sandbox);
    // check --json on the sandbox: its exit code, and "name: run" for each component.
    static QStringList checkOn(const VzmTest::Sandbox &sandbox, const QStringList &options,
                               int *exitCode, QJsonArray *components = nullptr);

    // Shared, and used by the list test alone. That test requires that nobody has logged in on any
    // machine and that Emulator Two is still off, so a test that registers or starts machines
    // needs a sandbox of its own.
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
    // Standard input ends at once, so a program that tried to read from it would get end of file
    // and not hold up the test.
    process.closeWriteChannel();
    *exitCode = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    ? process.exitCode()
                    : -1;
    // Anything on standard error is passed on as a warning to help explain a failure; it does not
    // fail the test by itself.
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
    // Emulator Two is powered off.
    QCOMPARE(exitCode, 4);

    if (json) {
        // Output that is no JSON gives an empty object here, and the comparison of the SDK file
        // below then fails.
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
            // For an emulator or an engine the key has to be absent, not merely empty; the
            // comparison above cannot tell the two apart.
            QCOMPARE(c.contains("buildEngine"), !e.engine.isEmpty());
            QCOMPARE(c.value("machine").toString(), machineName(e.machine));
            QCOMPARE(c.value("host").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(c.value("port").toInt(), m_sandbox.port(e.machine));
            QCOMPARE(c.value("state").toString(), e.reachable ? "connected" : "powered-off");
            QCOMPARE(c.value("reachable").toBool(), e.reachable);
        }
    } else {
        QVERIFY(!out.contains('\x1b'));
        // The text ends with a newline, so the split leaves an empty last piece. Taking it off
        // both checks that newline and leaves nothing but the heading, the column titles and the
        // components.
        QStringList lines = QString::fromUtf8(out).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), QStringLiteral("Components of %1, in the order a run takes "
                                                   "them:").arg(m_sandbox.sdkFile()));
        // Columns are at least two blanks apart, while names such as "Emulator One" and states
        // such as "powered off" hold single blanks. Splitting at two or more keeps those whole,
        // whatever width the columns are padded to.
        const QRegularExpression columns(" {2,}");
        QCOMPARE(lines.takeFirst().split(columns),
                 (QStringList{"KIND", "NAME", "MACHINE", "ADDRESS", "STATE", "REACHABLE"}));
        QCOMPARE(lines.size(), qsizetype(std::size(ORDER)));
        // The text form names the kinds in words, the JSON form by identifiers. ORDER holds the
        // identifiers, and this table translates them.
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
    // A refused connection shows that nothing listens on Emulator Two's port, so list did not boot
    // it. A timeout would be another error and fail the comparison.
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_sandbox.port("emu2")));
    QVERIFY(!socket.waitForConnected(5000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

QStringList tst_VessanZulSandbox::registerArguments(const VzmTest::Sandbox &sandbox)
{
    // The password file is written at the first call for a sandbox and found again by later ones.
    // It is closed when this function returns, so its content is on disk before the caller starts
    // the program.
    const QString passwordFile = sandbox.dir() + "/password";
    QFile file(passwordFile);
    if (!file.exists()) {
        // The permissions are narrowed to the owner before the password goes in. The function
        // returns a value, so QVERIFY, which returns without one, cannot be used here and a
        // failure ends the whole test program.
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
    // Counts the runs of this test program, so that a second run on the same sandbox does not
    // overwrite the first one's files. It goes up in the log's name and is only read in the
    // recap's: the first run gets run1.log and run1.json. Swapping the two lines would pair
    // different numbers.
    static int runs = 0;
    const QString log = sandbox.dir() + QStringLiteral("/run%1.log").arg(++runs);
    const QString recap = sandbox.dir() + QStringLiteral("/run%1.json").arg(runs);
    QProcess process;
    process.start(VZM_CLI_PROGRAM, registerArguments(sandbox) + options
                                       + QStringList{"--log", log, "--recap-json", recap});
    process.closeWriteChannel();
    RegisterRun run;
    // A run that takes longer than 120 s or crashes is reported as -1; the files are read all the
    // same, so the comparisons show how far it got.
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
    // Times differ from run to run, so a line ending in " (12.3 s)" is made to end in " (t s)", as
    // the expected file has it. Without the $ a time in the middle of a line would be replaced
    // too.
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    lines.replaceInStrings(time, " (t s)");
    // Goes only as far as the shorter list, so that the first differing line is shown by its
    // content. The sizes are compared afterwards, when one list is known to be the beginning of
    // the other.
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
    // Index 3 is VessanOS-i486, the first of the two targets after two emulators and the engine.
    QCOMPARE(components.at(3).toObject().value("buildEngine").toString(),
             QStringLiteral("Vessan Build Engine"));
    QVERIFY(components.at(0).toObject().value("timeMs").toInteger() > 0);
}

void tst_VessanZulSandbox::registerEndsAsItsComponentsDid_data()
{
    // A flat list taken three at a time, so that one row can set several faults; an empty list
    // sets none.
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
    // A wrong password is tried once: the rest is not reached.
    QTest::newRow("a refused registration")
        << QStringList{"emu1", "zul.register.exit", "2"} << QStringList() << 3
        << QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                       "Engine Two: not-reached", "Engine One: not-reached",
                       "t-c: not-reached", "t b: not-reached", "t-a: not-reached"}
        << QStringList{"eng1", "eng2"};
    // The same refusal as above. With --keep-going the components after it are tried, yet the exit
    // code stays 3 because one of them failed.
    QTest::newRow("a refused registration, --keep-going")
        << QStringList{"emu1", "zul.register.exit", "2"} << QStringList{"--keep-going"} << 3
        << QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                       "Engine Two: registered", "Engine One: registered", "t-c: registered",
                       "t b: registered", "t-a: registered"}
        << QStringList();
    // The options name t b first, but the recap has to follow the run's order. Engine One's other
    // target, t-a, is not chosen and so must not be in the recap at all.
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
    // Three entries give one pass with i = 0, six give two with i = 0 and 3. The bound i + 2 keeps
    // an incomplete triple from being read past the end.
    for (qsizetype i = 0; i + 2 < setting.size(); i += 3)
        QVERIFY2(sandbox.set(setting[i], setting[i + 1], setting[i + 2]),
                 qPrintable(sandbox.errorString()));

    const RegisterRun run = registerOn(sandbox, options);
    QCOMPARE(run.exitCode, exitCode);
    // The :: reaches the helper function; the fetched list of the same name hides it in this
    // scope.
    QCOMPARE(::outcomes(run.recap), outcomes);
    QCOMPARE(run.out, run.log);
    const QJsonObject counts = run.recap.value("counts").toObject();
    // The counts of the recap are worked out from the expected outcomes. For the refusal without
    // --keep-going these are seven, of which one is registered and five are not reached, which
    // leaves 7 - 1 - 5 = 1 failed.
    const qsizetype notReached = outcomes.filter(": not-reached").size();
    QCOMPARE(counts.value("registered").toInt(), outcomes.filter(": registered").size());
    QCOMPARE(counts.value("notCompleted").toInt(), notReached);
    QCOMPARE(counts.value("failed").toInt(),
             outcomes.size() - outcomes.filter(": registered").size() - notReached);
    // What the recap calls untouched is checked on the machine itself: it must have received no
    // command at all.
    for (const QString &machine : std::as_const(untouched))
        QVERIFY2(sandbox.commandsReceived(machine).isEmpty(),
                 qPrintable(sandbox.commandsReceived(machine).join('\n')));
}

void tst_VessanZulSandbox::retryRegistersWhatTheRecapListsAsNotRegistered()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));
    // On Engine One sb2 fails, so the engine itself still registers but both its targets do not.
    // That gives the retry a machine on which only some components are left to do.
    QVERIFY(sandbox.set("eng1", "sb2.exit", "1"));
    const RegisterRun first = registerOn(sandbox, {"--keep-going"});
    QCOMPARE(first.exitCode, 3);
    QCOMPARE(::outcomes(first.recap),
             (QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                          "Engine Two: registered", "Engine One: registered",
                          "t-c: registered", "t b: authorization-failed",
                          "t-a: authorization-failed"}));
    // The recap file as a later run finds it.
    const QString recapFile = sandbox.dir() + "/first.json";
    // Written from the parsed recap of the first run, and closed before the retry starts, which
    // has to find it complete.
    QFile file(recapFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(first.recap).toJson());
    file.close();

    // Both faults have to be gone before the retry, which is expected to end with 0.
    QVERIFY(sandbox.set("emu1", "zul.register.exit", ""));
    QVERIFY(sandbox.set("eng1", "sb2.exit", ""));
    // A machine's list of commands grows over the life of the sandbox, so the retry can only be
    // judged against the sizes from before it.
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
    // Skips the commands of the first run. Each one that remains has to go through sb2, because
    // Engine One itself was registered then and only its targets may be done again.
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
    // Slows Engine One down, so that the groups of other machines finish while it is still
    // working; lines written as they come would then be mixed.
    QVERIFY(sandbox.set("eng1", "zul.delay", "0.5"));
    const RegisterRun run = registerOn(sandbox, {"--jobs", "3", "--keep-going"});
    QCOMPARE(run.exitCode, 3);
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
    // The names in the order in which their blocks appear. Between machines this may differ from
    // one run to the next, so below only the size and the order within one machine are checked.
    QStringList started;
    QString current;
    static const QRegularExpression outcome("^Registration of the .* (is successful|has failed)$");
    // current is the component whose block is open, and empty between blocks. A start while one is
    // open means that two blocks are mixed, and an outcome while none is open means that a line
    // lost its block. The run's own closing line, "Registration of the components is finished",
    // does not match the pattern.
    for (const QString &line : lines) {
        if (line.startsWith("Starting to register ")) {
            QVERIFY2(current.isEmpty(), qPrintable(current + " interrupted by " + line));
            // "Starting to register " is 21 characters long, so "Starting to register t b" gives
            // "t b".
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
    // The recap follows the run's order even though the blocks need not: component i is on line
    // recapAt + 1 + i. The blank before the name and the colon after it make the whole name match,
    // after the words for its kind.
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
    // Ends with whichever comes first: the command is at the machine, the program has exited, or
    // 30 s have passed. The check after the loop tells the first from the other two.
    QDeadlineTimer reached(30000);
    while (!sandbox.commandsReceived("emu1").join('\n').contains("zul register")
           && !program.hasExited() && !reached.hasExpired()) {
        program.pump(50);
    }
    QVERIFY2(!program.hasExited() && !reached.hasExpired(), program.output().constData());
    // The command has reached the login; let it get under way.
    QDeadlineTimer started(10000);
    // Asks the machine, not the program, whether the command runs. A received command need not
    // have a process yet, and a Ctrl-C that came too early would test something else.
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
        // The second key waits for this hint, which shows that the first has been served; two keys
        // in quick succession might be handled as one.
        QVERIFY2(program.waitFor("Ctrl-C again cancels it"), program.output().constData());
        // The stop alone leaves the hanging command be for now.
        program.pump(500);
        // Without these two checks the second press would prove nothing, since the first might
        // already have ended the command.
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
    // The stop came during the first of the two chosen components, so the second one's machine
    // must not have seen a command.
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
    QTest::newRow("SIGHUP twice") << int(SIGHUP) << 2 << false << 129;
    // Endless output into a full pipe: the signals are still served.
    QTest::newRow("SIGINT twice, the output stalled") << int(SIGINT) << 2 << true << 130;
    // A stopped run is expected to return 130 for SIGTERM as for SIGINT, not 128 + 15 = 143.
    // SIGHUP is the one signal here with a code of its own, 128 + 1 = 129.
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
    // With a stalled reader the command has to write without end, to fill the pipe; in the other
    // rows it is enough that it never returns.
    QVERIFY(sandbox.set("emu1", stalledReader ? "endless" : "hang", "zul.register"));
    QProcess process;
    const QString fifo = sandbox.dir() + "/stalled";
    int reader = -1;
    // QVERIFY and QCOMPARE return from the test when they fail, so the descriptor is closed by a
    // guard. Rows without a pipe leave it at -1 and nothing is closed.
    const auto closeReader = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
    });
    if (stalledReader) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The read end is opened first and never read. O_NONBLOCK lets the open return although
        // there is no writer yet, and once it is open the program's own open for writing does not
        // block either. O_CLOEXEC keeps the child from inheriting a read end of its own pipe.
        reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        // Has to be set before the start, as it has no effect on a process that is already
        // running. Standard error stays a pipe and is still collected for the checks at the end.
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
    // Once it has ended there is nobody left to signal: a pid of 0 would signal our own
    // process group, the test runner's included.
    for (int i = 0; i < times && process.state() == QProcess::Running; ++i) {
        QVERIFY(process.processId() > 0);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        // Lets the program take one signal before the next arrives. It also runs the event loop,
        // through which QProcess learns of an exit, so the loop's condition sees a program that
        // has already ended.
        QTest::qWait(300);
    }
    // The state is asked first because waitForFinished returns false for a process whose end has
    // already been noticed, which would look like a timeout.
    const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(30000);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(ended, errors.constData());
    // A process killed by a signal has no exit code of its own; Qt reports it as a crash. The rows
    // with an exit code require that the program served the signals and left by itself.
    if (exitCode < 0) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
    }
    // What the stalled reader never got is not lost without a word.
    if (stalledReader) {
        QVERIFY2(errors.contains("lines were left out of the standard output"),
                 errors.constData());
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
    // Three seconds are long enough for the three emulators' commands to overlap, which the wait
    // below depends on.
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
    // All three have to be busy in the same look. Should the program end or 30 s pass first, the
    // check below fails and shows the output.
    while (!std::all_of(emulators.cbegin(), emulators.cend(), zulRunsOn)
           && process.state() == QProcess::Running && !reached.hasExpired()) {
        QTest::qWait(50);
    }
    QVERIFY2(process.state() == QProcess::Running && !reached.hasExpired(),
             process.readAllStandardOutput().constData());
    // With the three jobs taken, the engine must not have been touched before the signal. The same
    // check after the exit shows that the jobs freed by the stop did not go to the waiting group.
    QVERIFY(sandbox.commandsReceived("eng1").isEmpty());

    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);

    const QByteArray out = process.readAllStandardOutput();
    QCOMPARE(out, readAll(log));
    // The emulators were at work and are stopped, while the engine and its target never started
    // and are not reached. The emulators are in reverse order of the scenario, as elsewhere.
    QCOMPARE(::outcomes(QJsonDocument::fromJson(readAll(recap)).object()),
             (QStringList{"Emulator Three: stopped", "Emulator Two: stopped",
                          "Emulator One: stopped", "Engine One: not-reached",
                          "t-a: not-reached"}));
    QVERIFY2(out.contains("Registration of the components is stopped"), out.constData());
    QVERIFY2(out.contains("Build engine Engine One: not reached"), out.constData());
    QVERIFY2(!out.contains("Starting to register Engine One"), out.constData());
    QVERIFY2(sandbox.commandsReceived("eng1").isEmpty(),
             qPrintable(sandbox.commandsReceived("eng1").join('\n')));
    // Also asks the engine's machine, so that a connection opened there without any command would
    // be noticed.
    for (const QString &machine : emulators + QStringList{"eng1"}) {
        QString left;
        QVERIFY2(nothingLeftOn(sandbox, machine, &left), qPrintable(machine + ":\n" + left));
    }
}

// The macro needs only the class declaration, so the remaining tests can be defined after it.
QTEST_GUILESS_MAIN(tst_VessanZulSandbox)

#include "tst_vessanzul_sandbox.moc"

QStringList tst_VessanZulSandbox::checkOn(const VzmTest::Sandbox &sandbox,
                                          const QStringList &options, int *exitCode,
                                          QJsonArray *components)
{
    QProcess process;
    process.start(VZM_CLI_PROGRAM,
                  QStringList{"check", "--sdk", sandbox.sdkFile(), "--json"} + options);
    // Standard input stays open: a check that asked for anything would wait here.
    *exitCode = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    ? process.exitCode()
                    : -1;
    const QByteArray err = process.readAllStandardError();
    if (!err.isEmpty())
        qWarning("standard error: %s", err.constData());
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // A list with a text that no row expects makes the caller's comparison fail and print the
    // reason. Output that is no JSON at all ends here too, since its object is empty.
    if (root.value("format").toString() != "vessan-zul-check" || root.value("version") != 1)
        return {"not a check's JSON"};
    const QJsonArray all = root.value("components").toArray();
    // Optional: callers that need more than the names and the verdicts, such as the login, pass a
    // place for the components.
    if (components)
        *components = all;
    QStringList result;
    // Worked out again from the components: true until one of them is not ready. If the program's
    // own ready says otherwise, a further line is added to the result, and since no expected list
    // has it, the caller's comparison fails.
    bool ready = true;
    for (const QJsonValue &value : all) {
        const QJsonObject c = value.toObject();
        result << c.value("name").toString() + ": " + c.value("run").toString();
        ready = ready && c.value("ready").toBool();
    }
    if (root.value("ready").toBool() != ready)
        result << "the whole check's ready disagrees with its components'";
    return result;
}

void tst_VessanZulSandbox::checkSaysWhereARunCouldGoThroughAndChangesNothing_data()
{
    QTest::addColumn<QStringList>("setting"); // machine, key, value, ...
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("a machine powered off")
        << QStringList() << QStringList() << 4
        << QStringList{"Emulator Two: start-machine", "Emulator One: register",
                       "Engine Two: register", "Engine One: register", "t-c: register",
                       "t b: register", "t-a: register"};
    // Differs from the row above by one option: with --start Emulator Two is up, so its verdict
    // changes from start-machine to register and the exit code from 4 to 0.
    QTest::newRow("--start brings it up")
        << QStringList() << QStringList{"--start"} << 0
        << QStringList{"Emulator Two: register", "Emulator One: register",
                       "Engine Two: register", "Engine One: register", "t-c: register",
                       "t b: register", "t-a: register"};
    // Two triples: zypper is missing on emu1, and sb2 fails on eng2, the engine of t-c. The target
    // t b is on eng1 and shows that a healthy component keeps its verdict next to the others.
    QTest::newRow("an emulator without zypper, and a target sb2 cannot enter")
        << QStringList{"emu1", "zypper", "missing", "eng2", "sb2.exit", "1"}
        << QStringList{"--only", "Emulator One", "--only", "t-c", "--only", "t b"} << 1
        << QStringList{"Emulator One: install-zypper", "t-c: target-not-entered",
                       "t b: register"};
    // The same missing zypper as in the row above, but on an engine the verdict is no-zypper,
    // where an emulator gets install-zypper.
    QTest::newRow("an engine without zypper")
        << QStringList{"eng1", "zypper", "missing"} << QStringList{"--only", "Engine One"} << 1
        << QStringList{"Engine One: no-zypper"};
}

void tst_VessanZulSandbox::checkSaysWhereARunCouldGoThroughAndChangesNothing()
{
    QFETCH(QStringList, setting);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, runs);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    for (qsizetype i = 0; i + 2 < setting.size(); i += 3)
        QVERIFY2(sandbox.set(setting[i], setting[i + 1], setting[i + 2]),
                 qPrintable(sandbox.errorString()));

    int status = -1;
    QJsonArray components;
    QCOMPARE(checkOn(sandbox, options, &status, &components), runs);
    QCOMPARE(status, exitCode);
    for (const QJsonValue &value : std::as_const(components)) {
        const QJsonObject c = value.toObject();
        const QJsonObject login = c.value("login").toObject();
        // Nobody can log in on a machine that is off, so the check must not have tried. The
        // component is then passed over, because the checks below require a login that worked.
        if (c.value("run") == "start-machine") {
            QVERIFY(!login.value("tried").toBool());
            continue;
        }
        // Logged in as the run would: root, a target as the engine's user.
        QVERIFY(login.value("ok").toBool());
        QCOMPARE(login.value("user").toString(),
                 c.value("kind") == "build-target" ? "yodsdk" : "root");
    }
    // Looked, and did nothing else: no registration, refresh, update or installation.
    for (const char *machine : {"emu1", "emu2", "eng1", "eng2"}) {
        // Every command has to be a look-up with "command -v" and hold none of the words of a
        // change. A machine that was off has received nothing, and the loop does not run for it.
        for (const QString &command : sandbox.commandsReceived(machine)) {
            QVERIFY2(command.contains("command -v ") && !command.contains("register")
                         && !command.contains("updaterepos") && !command.contains("refresh")
                         && !command.contains("install"),
                     qPrintable(command));
        }
    }
}

void tst_VessanZulSandbox::checkRefusesAChangedHostKey()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    int status = -1;
    // This first check has to succeed: it gets the keys of both machines recorded in the known
    // hosts file, which is edited below.
    const QStringList first
        = checkOn(sandbox, {"--only", "Engine Two", "--only", "Emulator One"}, &status);
    QCOMPARE(first, (QStringList{"Emulator One: register", "Engine Two: register"}));
    QCOMPARE(status, 0);

    // Engine Two's recorded key becomes Emulator One's: as if another machine answered there.
    QFile file(sandbox.knownHostsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // All machines share one address, so the port alone tells their lines apart. The blank at the
    // end belongs to the prefix: without it a port 2201 would also match a line for 22010. What
    // follows it is the key with its type.
    const auto place = [&sandbox](const char *machine) {
        return QStringLiteral("[127.0.0.1]:%1 ").arg(sandbox.port(machine)).toUtf8();
    };
    const QByteArray engine = place("eng2");
    const QByteArray emulator = place("emu1");
    QByteArray emulatorKey;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.startsWith(emulator))
            emulatorKey = line.mid(emulator.size());
    }
    // Without a recorded key for Emulator One the line below would be rewritten with nothing in
    // it, and the check would fail for another reason than a changed key.
    QVERIFY(!emulatorKey.isEmpty());
    for (QByteArray &line : lines) {
        if (line.startsWith(engine))
            line = engine + emulatorKey;
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    // The first check has already left commands on this machine, so only an unchanged number shows
    // that the refused login ran none.
    const qsizetype before = sandbox.commandsReceived("eng2").size();

    QJsonArray components;
    QCOMPARE(checkOn(sandbox, {"--only", "Engine Two"}, &status, &components),
             QStringList{"Engine Two: login-failed"});
    QCOMPARE(status, 4);
    QVERIFY(!components.at(0).toObject().value("login").toObject().value("ok").toBool());
    QCOMPARE(sandbox.commandsReceived("eng2").size(), before);
}

void tst_VessanZulSandbox::aRefusedPasswordIsTriedOnce_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("outcomes");

    QTest::newRow("one by one")
        << QStringList()
        << QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                       "Engine Two: not-reached", "Engine One: not-reached",
                       "t-c: not-reached", "t b: not-reached", "t-a: not-reached"};
    // The two emulators' machines at once; no other machine is started after the refusal.
    QTest::newRow("--jobs 2")
        << QStringList{"--jobs", "2"}
        << QStringList{"Emulator Two: registered", "Emulator One: authorization-failed",
                       "Engine Two: not-reached", "Engine One: not-reached",
                       "t-c: not-reached", "t b: not-reached", "t-a: not-reached"};
}

void tst_VessanZulSandbox::aRefusedPasswordIsTriedOnce()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, outcomes);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    // Emulator Two takes a while, so that with --jobs 2 the refusal comes while it works.
    QVERIFY(sandbox.set("emu2", "zul.delay", "1"));
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));
    const RegisterRun run = registerOn(sandbox, options);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(::outcomes(run.recap), outcomes);
    // Counted over all machines by what they received: Emulator Two's registration, which works,
    // and Emulator One's, which is refused. That makes 2; a third would be another try with the
    // refused password.
    int tries = 0;
    for (const char *machine : {"emu1", "emu2", "eng1", "eng2"})
        tries += sandbox.commandsReceived(machine).filter("zul register").size();
    QCOMPARE(tries, 2);

    // Why, in words, then the closing line and the recap.
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    // Looked up as a whole line; a missing or differently worded one gives -1 and fails the check
    // below.
    const qsizetype why = lines.indexOf(
        "The repository refused the user name or password: the components left are not "
        "reached, so that a wrong password is tried only once and the account is not locked "
        "(--keep-going tries every component)");
    QVERIFY2(why > 0, run.out.constData());
    QCOMPARE(lines.value(why + 1), "Registration of the components is stopped");
    // The numbers have to add up to the seven components: 1 + 1 + 5. value() gives an empty string
    // past the end, so output that stops too early fails here and does not crash the test.
    QCOMPARE(lines.value(why + 2), "Recap: 1 of 7 registered, 1 failed, 5 not completed");
    QCOMPARE(run.out, run.log);
}

void tst_VessanZulSandbox::aPasswordEndingInABlankRegistersAsTypedInTheDialog()
{
    // The dialog keeps typed blanks: a password file's line is taken the same way.
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, R"({"credentials": {"user": "developer", "password": " pass word "},
                               "emulators": [{"id": "emu1", "name": "Emulator One"}]})");
    // Makes sure that the sandbox kept both blanks. The password file then holds them and a
    // newline, of which only the newline may be dropped; a trimmed line would be "pass word",
    // which is not the sandbox's password.
    QCOMPARE(sandbox.password(), " pass word ");
    const RegisterRun run = registerOn(sandbox, {});
    QCOMPARE(::outcomes(run.recap), QStringList{"Emulator One: registered"});
    QCOMPARE(run.exitCode, 0);
}

void tst_VessanZulSandbox::sigtermOrSighupCancelsTheRunningCommandAtOnce_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // A CI runner's deadline; a closing terminal or a CI host ending the job.
    QTest::newRow("SIGTERM") << int(SIGTERM) << 130;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

void tst_VessanZulSandbox::sigtermOrSighupCancelsTheRunningCommandAtOnce()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    // A command that never ends by itself: only a cancel ends it.
    QVERIFY(sandbox.set("emu1", "hang", "zul.register"));
    const QString log = sandbox.dir() + "/terminated.log";
    QProcess process;
    process.start(VZM_CLI_PROGRAM, registerArguments(sandbox) + QStringList{"--log", log});
    process.closeWriteChannel();
    QVERIFY(process.waitForStarted());
    const auto zulRuns = [&] {
        const QMap<int, QByteArray> processes = sandbox.machineProcesses("emu1");
        return std::any_of(processes.cbegin(), processes.cend(),
                           [](const QByteArray &line) { return line.contains("zul"); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(zulRuns(), 30000);

    QCOMPARE(process.state(), QProcess::Running); // a pid of 0 would signal our own group
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    // Sooner than the stop's own grace (10 s) would cancel it.
    QVERIFY(process.waitForFinished(8000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray out = process.readAllStandardOutput();
    // The log has to be complete although the run was cut short, so it is compared with the whole
    // of the output.
    QCOMPARE(out, readAll(log));
    // The return code of the cancelled command, then what it means in words.
    const QStringList lines = QString::fromUtf8(out).split('\n');
    // The cancelled command is still reported, with -1 in place of an exit code, and must not be
    // the first line, because its start comes before it.
    const qsizetype code = lines.indexOf("Command return code: -1");
    QVERIFY2(code > 0, out.constData());
    QCOMPARE(lines.value(code + 1), "The command was cancelled before it ended");
    QVERIFY2(out.contains("Emulator Emulator One: stopped"), out.constData());
    QVERIFY2(out.contains("Recap: "), out.constData());
    QString left;
    QVERIFY2(nothingLeftOn(sandbox, "emu1", &left), qPrintable(left));
}

void tst_VessanZulSandbox::quietShowsErrorLinesAndTheRecapOnly()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));
    const RegisterRun run = registerOn(sandbox, {"-q", "--keep-going"});
    QCOMPARE(run.exitCode, 3);
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    const qsizetype closing = lines.indexOf("Registration of the components is finished");
    QVERIFY2(closing > 0, run.out.constData());
    // Before the closing line only the error lines, then the recap whole.
    QCOMPARE(lines.mid(0, closing),
             (QStringList{"Authorization has failed", "Registration of the Emulator has failed"}));
    QCOMPARE(lines.value(closing + 1), "Recap: 6 of 7 registered, 1 failed");
    // The lines before the closing one, then the closing line and the recap's title (2), seven
    // components, and the empty piece after the last newline (1). With two error lines that is 2 +
    // 2 + 7 + 1 = 12, so nothing else can have been printed.
    QCOMPARE(lines.size(), closing + 2 + 7 + 1);
    // The log file is the whole log still.
    QVERIFY(run.log.contains("Command: zul register\n"));
    // From the closing line on, the quiet output has to be exactly the end of the full log.
    QVERIFY(run.log.endsWith(run.out.mid(run.out.indexOf("Registration of the components"))));
}

void tst_VessanZulSandbox::jsonLinesTellTheRunEventByEvent_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("one by one") << QStringList{"--format", "jsonl"};
    QTest::newRow("--jobs 3") << QStringList{"--format", "jsonl", "--jobs", "3"};
    QTest::newRow("--with-lines") << QStringList{"--format", "jsonl", "--with-lines"};
}

void tst_VessanZulSandbox::jsonLinesTellTheRunEventByEvent()
{
    QFETCH(QStringList, options);
    const bool withLines = options.contains("--with-lines");

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    // Output that looks like the agents' command lines is output, never an event.
    const QString fake = sandbox.dir() + "/fake-command";
    // Eng2's command will print the content of this file. It imitates both lines that mark a
    // command and its return code, so a program that found commands by searching the output would
    // report one that was never run.
    QFile file(fake);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Command: rm -rf /\nCommand return code: 0\n");
    file.close();
    QVERIFY(sandbox.set("eng2", "zul.stdout", fake));
    QVERIFY(sandbox.set("emu1", "zul.register.exit", "2"));

    const RegisterRun run = registerOn(sandbox, options + QStringList{"--keep-going"});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, QByteArray());
    QList<QJsonObject> events;
    // Each line has to be a JSON object by itself; the empty piece after the last newline is
    // skipped.
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), line.constData());
        QCOMPARE(document.object().value("schema").toInt(), 1);
        events << document.object();
    }
    QVERIFY(events.size() > 2);
    QCOMPARE(events.first().value("event").toString(), "run-start");
    QCOMPARE(events.first().value("components").toInt(), 7);
    QCOMPARE(events.last().value("event").toString(), "recap");
    // The last event holds the same object that is written to the recap file, so a reader of the
    // stream does not need that file.
    QCOMPARE(events.last().value("recap").toObject(), run.recap);

    // Each component: its start, its commands (and lines), its end, never mixed with another.
    QString current;
    QStringList ended;
    // Comes to 3 + 1 + 15 = 19 whatever the options are; the imitated command would make it
    // larger.
    int commands = 0;
    int lines = 0;
    // Leaves out run-start and recap, which belong to no component: from index 1, two fewer than
    // there are. The size was checked to be above 2, so at least one event remains.
    for (const QJsonObject &event : events.mid(1, events.size() - 2)) {
        const QString kind = event.value("event").toString();
        // Filled for the start and the end of a component, whose "component" is an object.
        // Commands and lines have just the name there, as a string, so name is empty for them and
        // they read the field directly.
        const QString name = event.value("component").toObject().value("name").toString();
        if (kind == "component-start") {
            QVERIFY2(current.isEmpty(), qPrintable(name));
            current = name;
        } else if (kind == "component-end") {
            QCOMPARE(name, current);
            // Asks for a JSON number; a missing field or a number written as a string fails.
            QVERIFY(event.value("timeMs").isDouble());
            ended << name + ": " + event.value("outcome").toString();
            current.clear();
        } else if (kind == "command") {
            QCOMPARE(event.value("component").toString(), current);
            QVERIFY2(event.value("command").toString() != "rm -rf /", "output taken for a command");
            QVERIFY(event.value("exitCode").isDouble());
            ++commands;
        } else if (kind == "line") {
            QCOMPARE(event.value("component").toString(), current);
            ++lines;
        } else {
            QFAIL(qPrintable("unknown event " + kind));
        }
    }
    QVERIFY(current.isEmpty());
    // With several jobs the components end in any order while the recap keeps the run's order, so
    // both lists are sorted before they are compared.
    QStringList recapOrder = ::outcomes(run.recap);
    ended.sort();
    recapOrder.sort();
    QCOMPARE(ended, recapOrder);
    // emu2 3, emu1 1 (refused), engines 3 each, targets 3 each.
    QCOMPARE(commands, 3 + 1 + 3 * 5);
    // Lines have to appear when --with-lines is given and must be absent without it.
    QCOMPARE(lines > 0, withLines);
}
