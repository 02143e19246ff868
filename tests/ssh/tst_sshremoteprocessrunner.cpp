#include "fakemaster.h"

#include <muxclient.h>
#include <processes.h>
#include <sandbox.h>
#include <sshremoteprocessrunner.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <keptoutput.h>

#include <csignal>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using QSsh::SshConnectionParameters;
using QSsh::SshRemoteProcessRunner;

// Milliseconds. It bounds a failing wait and does not slow a passing one, since the waits that use
// it end as soon as their condition holds.
static const int LongWait = 30000;

// Mounts made by the tests stay inside this process: a mount namespace of its own, taken
// before any thread exists.
static bool s_privateMounts = false;
// Succeeds only as root. On any failure the flag stays false, and the rows that need a file system
// of their own skip themselves instead of mounting where the rest of the machine would see it.
static void enterPrivateMountNamespace()
{
    // The cheap check comes first: without root the unshare is not even tried and the process
    // stays in the namespace it was started in.
    if (geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    // A new namespace starts with copies of the mounts and their propagation type. If the root is
    // shared, a later mount here would still spread to the namespace it came from, so everything
    // below the root is made private first. The flag is set only when this step has worked too.
    s_privateMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
// Runs during static initialisation, before main() creates the application. Threads started later
// inherit the namespace of the thread that starts them. The flag has a constant initial value, so
// no later initialiser can overwrite what this function stored.
Q_CONSTRUCTOR_FUNCTION(enterPrivateMountNamespace)

// Every signal of one runner, in the order they came.
class Recorder : public QObject
{
public:
    // The recorder is the context of its connections, so they end with it. Several recorders may
    // listen to one runner: an older one goes on recording later runs, which is why a test that
    // reuses a runner makes a new recorder for the next run. Slots are called in the order they
    // were connected, so a recorder made before a test's own connection has noted the event when
    // that slot runs.
    explicit Recorder(SshRemoteProcessRunner *runner)
    {
        connect(runner, &SshRemoteProcessRunner::processStarted, this,
                [this] { events << "started"; });
        connect(runner, &SshRemoteProcessRunner::processClosed, this,
                [this](const QString &error) {
                    // The event and the error text are stored together, so a test that sees
                    // "closed" can read closeError at once.
                    events << "closed";
                    closeError = error;
                });
        connect(runner, &SshRemoteProcessRunner::connectionError, this,
                [this] { events << "connectionError"; });
    }
    // True after either of the two final signals; "started" alone does not count. It says nothing
    // about duplicates, so tests compare the whole event list afterwards to notice a second or an
    // unexpected signal.
    bool ended() const
    {
        return events.contains("closed") || events.contains("connectionError");
    }

    // A list and not a set of flags: the comparisons depend on order and on repeats, for instance
    // a "started" that came after "closed".
    QStringList events;
    QString closeError;
};

// What /proc told about one process at one moment. An empty command line or environment can mean
// that the process ended before it was read, is a zombie, or did not let itself be read.
struct ProcessInfo
{
    int pid;
    int parent;
    QByteArray commandLine; // arguments joined by NUL
    QByteArray environment;
};

// The list is not a single snapshot: the processes are listed first and their files read one by
// one. A process that ends in between stays in the result with empty strings, so callers that
// search for text simply do not match it.
static QList<ProcessInfo> allProcesses()
{
    QList<ProcessInfo> result;
    for (const VzmTest::ProcessStat &process : VzmTest::processes()) {
        const QString entry = QString::number(process.pid);
        QFile cmdline("/proc/" + entry + "/cmdline");
        QFile environ("/proc/" + entry + "/environ");
        // The byte arrays start empty and are filled only if the files open, so an unreadable
        // process is still counted with its pid and parent.
        ProcessInfo info{process.pid, process.parent(), {}, {}};
        if (cmdline.open(QIODevice::ReadOnly))
            info.commandLine = cmdline.readAll();
        if (environ.open(QIODevice::ReadOnly))
            info.environment = environ.readAll();
        result << info;
    }
    return result;
}

// Our ssh children with this option on their command line: "ControlMaster=no" the runner's
// per-command clients, "ControlMaster=yes" its masters.
static int sshChildren(const QByteArray &option)
{
    int count = 0;
    for (const ProcessInfo &p : allProcesses()) {
        // Three conditions together: a direct child of this process, started by the full path of
        // the ssh found in PATH, with the option among its arguments. The parent check keeps out
        // the ssh processes of a helper application, which belong to the helper.
        if (p.parent == getpid()
            && p.commandLine.startsWith(QFile::encodeName(QStandardPaths::findExecutable("ssh")))
            && p.commandLine.contains(option)) {
            ++count;
        }
    }
    return count;
}

static int runningSshClients()
{
    return sshChildren("ControlMaster=no");
}

// Our children other than the ssh masters (zombies aside): per-command clients, or anything
// else started for a command.
// Beside the masters and the shell that removes the socket folder once the application is gone
// (one per application, started with the folder, not by a command).
static int childrenBesideMasters()
{
    int count = 0;
    for (const ProcessInfo &p : allProcesses()) {
        // The length is given because the text holds NULs, at which a plain conversion would stop
        // after "/bin/sh". It is 7 for the path, 1 for NUL, 2 for "-c", 1 for NUL and 16 for the
        // start of the script, 27 together. The empty command line tested before it is what a
        // zombie shows.
        if (p.parent == getpid() && !p.commandLine.isEmpty()
            && !p.commandLine.contains("ControlMaster=yes")
            && !p.commandLine.startsWith(QByteArray("/bin/sh\0-c\0while read -r _;", 27))) {
            ++count;
        }
    }
    return count;
}

// The pid and control socket of the master whose command line names this file (a known
// hosts file of a test's own makes a place, and so a master, of its own).
static std::pair<int, QString> masterNaming(const QString &file)
{
    // Takes the first match and relies on the file being named by one master only. With a known
    // hosts file shared between tests the answer could be a master that other tests still use.
    for (const ProcessInfo &p : allProcesses()) {
        if (p.parent != getpid() || !p.commandLine.contains("ControlMaster=yes")
            || !p.commandLine.contains(QFile::encodeName(file))) {
            continue;
        }
        // The kernel separates arguments by NUL, so the split gives them back exactly, even when a
        // path holds blanks.
        for (const QByteArray &argument : p.commandLine.split('\0')) {
            if (argument.startsWith("ControlPath=\"") && argument.endsWith('"')) {
                // The prefix up to and including the opening quote is 13 characters, and the
                // closing quote is one more. For ControlPath="/a/b", 18 characters long, mid(13,
                // 4) gives /a/b.
                const QByteArray path = argument.mid(13, argument.size() - 14);
                // ssh expands percent signs in a control path, so a literal one is written twice
                // on the command line. Halving them gives the name as it is in the file system,
                // which the tests need for renaming the socket.
                return {p.pid, QFile::decodeName(path).replace("%%", "%")};
            }
        }
    }
    // Zero and an empty path stand for no such master. Callers check this before they send a
    // signal or rename a file; kill() with pid 0 would reach the test's whole process group.
    return {0, QString()};
}

// The runner's own warnings, taken aside while a test looks at them.
static QStringList s_sshWarnings;
// The handler that was installed before takeSshWarnings. It receives what is not collected and is
// put back by a scope guard at the end of the test.
static QtMessageHandler s_otherMessages = nullptr;

static void takeSshWarnings(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    // Only warnings of the one category are kept. Everything else goes on to the earlier handler,
    // so messages of other parts still appear in the test log.
    if (type == QtWarningMsg && context.category == QByteArray("vzm.ssh"))
        s_sshWarnings << message;
    else
        s_otherMessages(type, context, message);
}

// The runner's warnings into s_sshWarnings, from none, until the end of the scope.
static auto sshWarningsTaken()
{
    s_sshWarnings.clear();
    s_otherMessages = qInstallMessageHandler(takeSshWarnings);
    return qScopeGuard([] { qInstallMessageHandler(s_otherMessages); });
}

// Commands over the master's control socket, or through an ssh client each, until the end of
// the scope.
static auto sessionsOverControlSocket(bool on)
{
    // The switch holds for the whole process, not for one runner. The guard has to be kept in a
    // variable: if the result were dropped, the switch would go back at once. It returns to true
    // rather than to the earlier value, so nested uses would not restore each other.
    QSsh::Internal::setSessionsOverControlSocket(on);
    return qScopeGuard([] { QSsh::Internal::setSessionsOverControlSocket(true); });
}

// A listener of this test in a master's place, until the end of the scope.
static auto standInAllowed()
{
    QSsh::Internal::setControlSocketStandInAllowed(true);
    return qScopeGuard([] { QSsh::Internal::setControlSocketStandInAllowed(false); });
}

// A listener of this test in the place of a master's control socket, taken for our master's;
// the real socket is put aside meanwhile and back when it goes.
class StandInMaster
{
public:
    StandInMaster(const QString &socket, FakeMaster::Behaviour behaviour)
        : m_socket(socket)
        , m_asideAt(socket + ".real")
        , m_aside(!socket.isEmpty() && QFile::rename(socket, m_asideAt))
    {
        QSsh::Internal::setControlSocketStandInAllowed(true);
        if (m_aside)
            m_fake.emplace(socket, behaviour);
    }
    ~StandInMaster()
    {
        m_fake.reset();
        QSsh::Internal::setControlSocketStandInAllowed(false);
        if (m_aside)
            QFile::rename(m_asideAt, m_socket);
    }
    StandInMaster(const StandInMaster &) = delete;
    StandInMaster &operator=(const StandInMaster &) = delete;

    bool isListening() const { return m_fake && m_fake->isListening(); }
    FakeMaster *operator->() { return &*m_fake; }

private:
    const QString m_socket;
    const QString m_asideAt;
    const bool m_aside;
    std::optional<FakeMaster> m_fake;
};

// Processes anywhere whose arguments, joined by blanks, are exactly this.
static int processesRunning(const QByteArray &commandLine)
{
    const QList<ProcessInfo> processes = allProcesses();
    return int(std::count_if(processes.cbegin(), processes.cend(), [&](const ProcessInfo &p) {
        return QByteArray(p.commandLine).replace('\0', ' ').trimmed() == commandLine;
    }));
}

static int processesWith(const QByteArray &token)
{
    int count = 0;
    for (const ProcessInfo &p : allProcesses()) {
        // The helper is left out because it gets the known hosts path as an argument and would
        // match the token itself. Parents are not looked at, so processes that outlived the helper
        // are found as well.
        if (p.commandLine.contains(token) && !p.commandLine.contains("tst_ssh_helper"))
            ++count;
    }
    return count;
}

class tst_SshRemoteProcessRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void exitCodeOfTheRemoteCommandIsReported_data();
    void exitCodeOfTheRemoteCommandIsReported();
    void commandRunsAsTheLoginShellRunsIt_data();
    void commandRunsAsTheLoginShellRunsIt();
    void outputBytesArriveUnchanged_data();
    void outputBytesArriveUnchanged();
    void outputReadLateArrivesWhole();
    void standardInputLinesReachTheCommand();
    void runCanBeCalledAgainFromTheProcessClosedSlot();
    void runCanBeCalledAgainFromTheConnectionErrorSlot();
    void keyAndKnownHostsPathsAreTakenLiterally();
    void failedConnectionsGiveConnectionErrorWithSshsReason_data();
    void failedConnectionsGiveConnectionErrorWithSshsReason();
    void killedSshdDuringACommandGivesConnectionError();
    void commandKilledBySignalEndsWithoutConnectionError_data();
    void commandKilledBySignalEndsWithoutConnectionError();
    void masterEndingDuringACommandGivesConnectionError_data();
    void masterEndingDuringACommandGivesConnectionError();
    void aCommandOverAnOpenConnectionStartsNoProcess_data();
    void aCommandOverAnOpenConnectionStartsNoProcess();
    void standardInputOfAnySizeReachesTheCommand_data();
    void standardInputOfAnySizeReachesTheCommand();
    void aMasterThatTakesNoSessionsLeavesTheCommandToAClient_data();
    void aMasterThatTakesNoSessionsLeavesTheCommandToAClient();
    void aMasterWhoseSocketNoLongerAnswersIsReplaced_data();
    void aMasterWhoseSocketNoLongerAnswersIsReplaced();
    void messagesAndOutputInPiecesAreTakenWhole();
    void aListenerThatIsNotOurMasterIsSentNothing_data();
    void aListenerThatIsNotOurMasterIsSentNothing();
    void aMasterBreakingTheProtocolGivesAConnectionError_data();
    void aMasterBreakingTheProtocolGivesAConnectionError();
    void anEndWithoutStatusIsTheConnectionsOnlyWhenItIsGone_data();
    void anEndWithoutStatusIsTheConnectionsOnlyWhenItIsGone();
    void commandsLeaveNoDescriptorOpen();
    void severalCommandsToOnePlaceCostOneHandshake();
    void passwordWrittenToStdinIsInNoProcessTable();
    void keptOutputHoldsTheStartAndTheEndOfALargeStream_data();
    void keptOutputHoldsTheStartAndTheEndOfALargeStream();
    void endlessOutputIsReadButNotKept();
    void cancelEndsAHangingCommand();
    void cancelWhileConnectingEndsTheRun();
    void cancelWhileTheSessionOpensLeavesNothing_data();
    void cancelWhileTheSessionOpensLeavesNothing();
    void cancelLeavesNothingOfTheCommandRunning_data();
    void cancelLeavesNothingOfTheCommandRunning();
    void destroyingARunnerDuringACommandLeavesNoProcess();
    void noSshProcessOutlivesTheApplication_data();
    void noSshProcessOutlivesTheApplication();
    void environmentSwitchStartsAClientPerCommand_data();
    void environmentSwitchStartsAClientPerCommand();
    void runtimeFolderOfAnyNameServesTheSockets_data();
    void runtimeFolderOfAnyNameServesTheSockets();
    void longestAllowedTimeDoesNotEndTheConnectionAtOnce();
    void hostKeysStayOutOfTheUsersSshFolder();
    void knownHostsFileThatCannotRecordTheKeyEndsTheConnection_data();
    void knownHostsFileThatCannotRecordTheKeyEndsTheConnection();
    void idleConnectionIsClosedAndMadeAgainWhenNeeded();

private:
    // Runs the command and waits until it has ended one way or the other.
    bool runToEnd(SshRemoteProcessRunner &runner, Recorder &recorder, const QString &command,
                  const SshConnectionParameters &parameters);
    // The box as root, as a place of its own (a known hosts file in TEMP), connected.
    SshConnectionParameters connectedPlaceOfItsOwn(const QTemporaryDir &temp);

    VzmTest::Sandbox m_sandbox;
    QString m_loginShell; // "sh" or "bash"
};

// What a test that failed halfway left switched on or halted is mended for the next one.
void tst_SshRemoteProcessRunner::cleanup()
{
    QVERIFY2(m_sandbox.restore(), qPrintable(m_sandbox.errorString()));
}

void tst_SshRemoteProcessRunner::initTestCase()
{
    // box: most tests; counted: handshake count from zero; victim: killed mid-command;
    // spare: powered off, so its port refuses connections; leader: a command's shell leads
    // its process group there, as without a forced command.
    QJsonObject scenario = QJsonDocument::fromJson(R"({
        "buildEngines": [{"id": "box", "targets": []},
                         {"id": "counted", "targets": []},
                         {"id": "leader", "targets": [], "loginExec": true}],
        "emulators": [{"id": "victim", "defaultUser": "yodsdk"},
                      {"id": "spare", "defaultUser": "kavo", "poweredOff": true}]})")
                               .object();
    // The whole suite once more with bash as the users' login shell (a ctest entry of its own).
    m_loginShell = qEnvironmentVariable("VZM_SANDBOX_LOGIN_SHELL", "sh");
    for (const char *kind : {"buildEngines", "emulators"}) {
        QJsonArray machines = scenario.value(kind).toArray();
        for (QJsonValueRef machine : machines) {
            QJsonObject object = machine.toObject();
            object.insert("loginShell", m_loginShell);
            machine = object;
        }
        scenario.insert(kind, machines);
    }
    VZM_SANDBOX_UP(m_sandbox, QJsonDocument(scenario).toJson());
}

// Runs once after the last test, and a sandbox that cannot be taken down counts as a failure with
// the sandbox's own error text.
void tst_SshRemoteProcessRunner::cleanupTestCase()
{
    QVERIFY2(m_sandbox.down(), qPrintable(m_sandbox.errorString()));
}

// The return value tells whether the run ended, not whether it succeeded. Pass a recorder made for
// this run: one that already holds a final event from an earlier run would give true even after
// the time limit.
bool tst_SshRemoteProcessRunner::runToEnd(SshRemoteProcessRunner &runner, Recorder &recorder,
                                          const QString &command,
                                          const SshConnectionParameters &parameters)
{
    // A loop of its own, handling events all along: qWait() would sleep between its turns,
    // and what arrives in pieces would be read at once.
    QEventLoop loop;
    // The local loop is the receiver, so these connections disappear with it and the runner can be
    // used again without quitting a loop that no longer exists.
    connect(&runner, &SshRemoteProcessRunner::processClosed, &loop, &QEventLoop::quit);
    connect(&runner, &SshRemoteProcessRunner::connectionError, &loop, &QEventLoop::quit);
    // The time limit ends the loop in the same way as a signal does; the recorder then tells the
    // two apart.
    QTimer::singleShot(LongWait, &loop, &QEventLoop::quit);
    runner.run(command, parameters, QProcess::ManagedInputChannel);
    loop.exec();
    return recorder.ended();
}

void tst_SshRemoteProcessRunner::exitCodeOfTheRemoteCommandIsReported_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("success") << "true" << 0;
    QTest::newRow("failure") << "exit 1" << 1;
    QTest::newRow("missing tool") << "no-such-tool-here --flag" << 127;
    // ssh itself exits with 255 when a connection fails. A remote command may return the same
    // number, and then the run has to end as "closed" and not as a connection error.
    QTest::newRow("remote 255 is an exit code") << "exit 255" << 255;
    // After C++ escaping the shell sees two different quotings of the word it's. They compare
    // equal only if the quotes arrive unchanged, and only then is 7 returned rather than 1.
    QTest::newRow("quotes in the command") << "[ \"it's\" = 'it'\\''s' ] && exit 7" << 7;
    // The shell cannot run anything of this command, yet "started" is expected as for the other
    // rows. The start therefore must not depend on the command being parsed.
    QTest::newRow("a syntax error") << "if" << 2;
}

void tst_SshRemoteProcessRunner::exitCodeOfTheRemoteCommandIsReported()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, command, m_sandbox.parameters("box", "root")));
    // The whole list is compared, so a second "closed" or a "connectionError" beside it fails the
    // test too.
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), exitCode);
    QCOMPARE(runner.command(), command);
    QVERIFY(!runner.isProcessRunning());
    QVERIFY(runner.lastConnectionErrorString().isEmpty());
}

void tst_SshRemoteProcessRunner::commandRunsAsTheLoginShellRunsIt_data()
{
    // Where dash and bash differ from each other, and an eval from a shell's own -c.
    QTest::addColumn<QString>("command");
    QTest::newRow("$0 names the login shell") << "echo \"$0\"";
    QTest::newRow("return outside a function") << "return 3; echo after";
    QTest::newRow("return inside a function") << "f() { return 4; }; f; echo $?";
    QTest::newRow("an alias defined a line before its use") << "alias say='echo said'\nsay it";
    QTest::newRow("bash's own words") << "[[ a == a ]] && echo double; echo ${BASH_VERSION:+bash}";
}

// As ssh runs a command: the login shell's -c, whatever that shell is (the suite runs on a
// dash login and on a bash login).
void tst_SshRemoteProcessRunner::commandRunsAsTheLoginShellRunsIt()
{
    QFETCH(QString, command);
    command.replace("\\n", "\n");

    QProcess local;
    local.start(m_loginShell == "bash" ? "/bin/bash" : "/bin/sh", {"-c", command});
    QVERIFY(local.waitForFinished(LongWait));
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, command, m_sandbox.parameters("box", "yodsdk")));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), local.readAllStandardOutput());
    QCOMPARE(runner.processExitCode(), local.exitCode());
}

void tst_SshRemoteProcessRunner::outputBytesArriveUnchanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");

    QTest::newRow("nothing") << "true" << QByteArray() << QByteArray();
    // In the shell's printf the escapes are octal: 377, 376 and 300 are the bytes ff, fe and c0,
    // none of which forms valid UTF-8 here. A detour through QString would replace them.
    QTest::newRow("invalid UTF-8") << R"(printf '\377\376ok\300')" << QByteArray("\xff\xfeok\xc0")
                                   << QByteArray();
    QTest::newRow("no trailing newline") << "printf abc" << QByteArray("abc") << QByteArray();
    QTest::newRow("CR LF") << R"(printf 'a\r\nb\r\n')" << QByteArray("a\r\nb\r\n")
                           << QByteArray();
    // The length 3 is needed on the expected side, because a conversion from a C string would end
    // at the NUL and compare with "a" alone.
    QTest::newRow("NUL") << R"(printf 'a\000b')" << QByteArray("a\0b", 3) << QByteArray();
    QTest::newRow("both streams")
        << R"(printf 'out\n'; printf 'err\377' >&2; printf 'more')"
        << QByteArray("out\nmore") << QByteArray("err\xff");
    // The command prints the number of its positional parameters and two variables, with "none" as
    // the text for an unset one. Whatever wraps the command must leave no arguments and neither of
    // these variables behind, which gives 0:none:none.
    QTest::newRow("the shell's state afresh")
        << R"(printf '%s:%s:%s' "$#" "${g-none}" "${s-none}")" << QByteArray("0:none:none")
        << QByteArray();
    // A here-document needs its line feeds and its end mark alone on a line, so joining or
    // re-quoting the lines would break it. The output is "a", then the body with its quote and
    // line feed, then 0 for the parameter count.
    QTest::newRow("several lines and a here-document")
        << "printf 'a'\ncat <<'EOF'\nb'c\nEOF\nprintf '%s' \"$#\"" << QByteArray("ab'c\n0")
        << QByteArray();
    // Octal 036 is the byte 1e. Output of the command that resembles a start marker has to reach
    // the reader as ordinary output, neither removed nor taken for the start.
    QTest::newRow("marker-like bytes") << R"(printf '\036vzm-started-0\036x')"
                                       << QByteArray("\x1evzm-started-0\x1ex") << QByteArray();
    // Three million bytes do not fit into one read or one pipe buffer, so the result depends on
    // reading repeatedly and on joining the pieces in order.
    QTest::newRow("large output") << "head -c 3000000 /dev/zero | tr '\\0' z"
                                  << QByteArray(3000000, 'z') << QByteArray();
}

void tst_SshRemoteProcessRunner::outputBytesArriveUnchanged()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, standardOutput);
    QFETCH(QByteArray, standardError);

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, command, m_sandbox.parameters("box", "yodsdk")));
    // Checked before the event list so that a failed connection shows ssh's reason in the log and
    // not merely two differing lists.
    QVERIFY2(!recorder.events.contains("connectionError"),
             qPrintable(runner.lastConnectionErrorString()));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 0);
    QCOMPARE(runner.readAllStandardOutput(), standardOutput);
    QCOMPARE(runner.readAllStandardError(), standardError);
}

void tst_SshRemoteProcessRunner::outputReadLateArrivesWhole()
{
    // The application is busy while the command writes and ends: the master still holds most
    // of the output (less than the channel's window, so the command could end) when it
    // reports the exit status.
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // A blocking sleep inside the slot stops the event loop for half a second. Nothing is read in
    // that time, so the output waits outside this process while the command comes to its end.
    connect(&runner, &SshRemoteProcessRunner::processStarted, this, [] { QThread::msleep(500); });
    // 1,500,000 bytes over both streams. The exit status may become known before these are read,
    // and a runner that reported the end at that moment would lose the rest.
    QVERIFY(runToEnd(runner, recorder,
                     "head -c 1200000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero >&2",
                     m_sandbox.parameters("box", "root")));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray(1200000, 'o'));
    QCOMPARE(runner.readAllStandardError(), QByteArray(300000, '\0'));
}

void tst_SshRemoteProcessRunner::standardInputLinesReachTheCommand()
{
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // The lines are written once the command runs, in two separate writes. Each read in the shell
    // ends at a line feed, so without those the command would wait on; the second line holds a
    // two-byte character to show that bytes pass unchanged.
    connect(&runner, &SshRemoteProcessRunner::processStarted, this, [&runner] {
        runner.writeDataToProcess("first line\n");
        runner.writeDataToProcess("second \xc3\xa4 line\n");
    });
    QVERIFY(runToEnd(runner, recorder, R"(read a; read b; printf '%s|%s' "$a" "$b")",
                     m_sandbox.parameters("box", "root")));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 0);
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("first line|second \xc3\xa4 line"));
}

void tst_SshRemoteProcessRunner::runCanBeCalledAgainFromTheProcessClosedSlot()
{
    const QStringList commands{"echo one", "echo two; exit 3", "echo three"};
    const SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    SshRemoteProcessRunner runner;
    QStringList seen;
    // The next run is started while the runner is still emitting the signal of the last one.
    // Whatever the runner does after the emission must therefore not touch the new run.
    connect(&runner, &SshRemoteProcessRunner::processClosed, this, [&] {
        // Command, exit code and output are read before run() is called, as afterwards the runner
        // stands for the next command.
        seen << QString("%1:%2:%3").arg(runner.command())
                    .arg(runner.processExitCode())
                    .arg(QString::fromUtf8(runner.readAllStandardOutput()).trimmed());
        // The count of finished runs is also the index of the next command: after the first end it
        // is 1, so commands.at(1) is started. After the third it equals the list's size and the
        // chain stops.
        if (seen.size() < commands.size())
            runner.run(commands.at(seen.size()), parameters);
    });
    QSignalSpy errors(&runner, &SshRemoteProcessRunner::connectionError);
    runner.run(commands.first(), parameters);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, LongWait);
    QCOMPARE(seen, QStringList({"echo one:0:one", "echo two; exit 3:3:two",
                                "echo three:0:three"}));
    QCOMPARE(errors.count(), 0);
}

void tst_SshRemoteProcessRunner::runCanBeCalledAgainFromTheConnectionErrorSlot()
{
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    connect(&runner, &SshRemoteProcessRunner::connectionError, this, [&] {
        // Only the first error starts another run. If the second connection failed too, the count
        // would be 2 and the test would end at its time limit instead of trying again for ever.
        if (recorder.events.count("connectionError") == 1) // our recorder saw it first
            runner.run("echo second", m_sandbox.parameters("box", "root"));
    });
    runner.run("echo first", m_sandbox.parameters("spare", "root"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("closed"), LongWait);
    // Recorded by one recorder over both runs: the failed one contributes just its error, without
    // a "started", and the second one runs normally.
    QCOMPARE(recorder.events, QStringList({"connectionError", "started", "closed"}));
    QCOMPARE(runner.command(), QString("echo second"));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("second\n"));
}

void tst_SshRemoteProcessRunner::keyAndKnownHostsPathsAreTakenLiterally()
{
    // ssh would split at the spaces and expand %h, %d and a leading ~ if handed on raw.
    QTemporaryDir temp;
    // The name combines blanks, quotes, a backslash and percent tokens, each of which means
    // something in ssh's options. The key and the known hosts file below it add %u and a doubled
    // percent sign, which has to stay doubled.
    const QString dir = temp.filePath("odd %h dir \"q\" \\ %d");
    QVERIFY(QDir().mkpath(dir));
    SshConnectionParameters parameters = m_sandbox.parameters("box", "yodsdk");
    parameters.privateKeyFile = dir + "/key %u";
    parameters.knownHostsFile = dir + "/known hosts %%";
    QVERIFY(QFile::copy(m_sandbox.keyFile("box", "yodsdk"), parameters.privateKeyFile));
    // ssh refuses a private key that others can read, so the copy gets owner access only, whatever
    // the copying left.
    QFile::setPermissions(parameters.privateKeyFile, QFile::ReadOwner | QFile::WriteOwner);

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "echo ok", parameters));
    QVERIFY2(recorder.events == QStringList({"started", "closed"}),
             qPrintable(runner.lastConnectionErrorString()));
    // A new host key is accepted and recorded in exactly the file that was named.
    QFile knownHosts(parameters.knownHostsFile);
    QVERIFY(knownHosts.open(QIODevice::ReadOnly));
    // For a port other than 22, OpenSSH writes the host as [address]:port. Finding that text at
    // the start shows both that the named file was used and that the host name was recorded in
    // plain form.
    QVERIFY(knownHosts.readAll().startsWith(
        QString("[127.0.0.1]:%1 ssh-ed25519 ").arg(m_sandbox.port("box")).toUtf8()));
}

void tst_SshRemoteProcessRunner::failedConnectionsGiveConnectionErrorWithSshsReason_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("user");
    // A key of another user of the same machine is a valid key that this user's login does not
    // accept, which leads to a refusal of the login and not to a failure to load the key.
    QTest::addColumn<QString>("keyOf");      // whose key is offered
    QTest::addColumn<bool>("changedHostKey"); // known hosts holds another machine's key
    QTest::addColumn<QString>("reason");

    // Three different stages fail: no connection at all, a connection with a rejected login, and a
    // host key that contradicts the recorded one. The reasons are parts of ssh's own messages.
    QTest::newRow("connection refused") << "spare" << "root" << "root" << false
                                        << "Connection refused";
    QTest::newRow("wrong key") << "box" << "root" << "yodsdk" << false << "Permission denied";
    QTest::newRow("changed host key") << "box" << "root" << "root" << true
                                      << "REMOTE HOST IDENTIFICATION HAS CHANGED";
}

void tst_SshRemoteProcessRunner::failedConnectionsGiveConnectionErrorWithSshsReason()
{
    QFETCH(QString, machine);
    QFETCH(QString, user);
    QFETCH(QString, keyOf);
    QFETCH(bool, changedHostKey);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    SshConnectionParameters parameters = m_sandbox.parameters(machine, user);
    parameters.privateKeyFile = m_sandbox.keyFile(machine, keyOf);
    if (changedHostKey) {
        // The host key of another machine, recorded for this one's address.
        QFile otherKey(m_sandbox.dir() + "/machines/counted/ssh_host_ed25519_key.pub");
        QVERIFY(otherKey.open(QIODevice::ReadOnly));
        // A public key file holds type, key and comment, separated by blanks. The first two fields
        // behind the address make a known hosts entry, so the file says that this address has the
        // key of another machine.
        const QByteArray key = otherKey.readAll().split(' ').mid(0, 2).join(' ');
        parameters.knownHostsFile = temp.filePath("known_hosts");
        QFile knownHosts(parameters.knownHostsFile);
        QVERIFY(knownHosts.open(QIODevice::WriteOnly));
        knownHosts.write(QString("[127.0.0.1]:%1 ").arg(m_sandbox.port(machine)).toUtf8()
                         + key + '\n');
    }

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "echo should-not-run", parameters));
    // No "started": the command must not have begun when the connection could not be made.
    QCOMPARE(recorder.events, QStringList({"connectionError"}));
    QCOMPARE(runner.command(), QString("echo should-not-run"));
    QVERIFY2(runner.lastConnectionErrorString().contains(reason),
             qPrintable(runner.lastConnectionErrorString()));
    const QByteArray standardError = runner.readAllStandardError();
    // The reason is checked in two places, the error string and the standard error, so a caller
    // that shows only one of them still shows why the connection failed.
    QVERIFY2(standardError.contains(reason.toUtf8()), standardError.constData());
    QVERIFY(!runner.readAllStandardOutput().contains("should-not-run"));
    // The value itself is left open. It only must not be 0, which would look like a command that
    // succeeded.
    QVERIFY(runner.processExitCode() != 0);
    QVERIFY(!runner.isProcessRunning());
}

void tst_SshRemoteProcessRunner::commandKilledBySignalEndsWithoutConnectionError_data()
{
    QTest::addColumn<bool>("overControlSocket");
    QTest::newRow("a session over the control socket") << true;
    QTest::newRow("through a client") << false;
}

// The session's own shell killed (where it leads the session, nothing reports its status):
// 255, as a client then exits, and no connection error, the connection still being there.
void tst_SshRemoteProcessRunner::commandKilledBySignalEndsWithoutConnectionError()
{
    QFETCH(bool, overControlSocket);
    const auto way = sessionsOverControlSocket(overControlSocket);
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // $$ is the shell that runs the command, so it kills itself after the echo. What it had
    // written before has to arrive all the same.
    QVERIFY(runToEnd(runner, recorder, "echo before; kill -s KILL $$",
                     m_sandbox.parameters("leader", "root")));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 255);
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("before\n"));
    Recorder again(&runner);
    // Run on the same runner and place. It shows that the ended session has neither closed the
    // connection nor left the runner in a state that blocks the next command.
    QVERIFY(runToEnd(runner, again, "echo fine", m_sandbox.parameters("leader", "root")));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("fine\n"));
}

void tst_SshRemoteProcessRunner::killedSshdDuringACommandGivesConnectionError()
{
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // cat waits for input that is not sent, so the command is surely still running when the
    // machine is halted. The echo before it gives output that must survive the lost connection.
    runner.run("echo before; cat", m_sandbox.parameters("victim", "root"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);
    QVERIFY2(m_sandbox.halt("victim"), qPrintable(m_sandbox.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"started", "connectionError"}));
    QVERIFY(!runner.lastConnectionErrorString().isEmpty());
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("before\n"));

    // Nothing of the broken connection is reused once the machine is back.
    QVERIFY2(m_sandbox.boot("victim"), qPrintable(m_sandbox.errorString()));
    Recorder again(&runner);
    runner.run("true", m_sandbox.parameters("victim", "root"));
    QDeadlineTimer deadline(LongWait);
    // The machine boots in the background; a refused attempt before it listens is fine.
    while (!deadline.hasExpired()) {
        // One attempt per turn: wait for its end, stop at "closed", otherwise start another. If
        // the deadline passes, the comparison after the loop fails because the list does not hold
        // a completed run.
        QTRY_VERIFY_WITH_TIMEOUT(again.ended(), LongWait);
        if (again.events.contains("closed"))
            break;
        // Without clearing, ended() would be true at once for the next attempt because of the old
        // error, and the final comparison would also contain the failed attempts.
        again.events.clear();
        QTest::qWait(50);
        runner.run("true", m_sandbox.parameters("victim", "root"));
    }
    QCOMPARE(again.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 0);
}

// Returns empty parameters when anything fails, as Qt Test's checking macros return without a
// value and cannot be used here. Callers test the host for being empty. The folder must outlive
// the connection's use, because the known hosts file lies in it.
SshConnectionParameters tst_SshRemoteProcessRunner::connectedPlaceOfItsOwn(
    const QTemporaryDir &temp)
{
    SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    parameters.knownHostsFile = temp.filePath("known_hosts");
    // A copy keeps the recorded host keys but has another path, and the path is what separates
    // this place from the shared one. QFile::copy() does not overwrite, so a folder serves for one
    // such place.
    if (!QFile::copy(m_sandbox.knownHostsFile(), parameters.knownHostsFile))
        return {};
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // Waits for a whole command and not just for a socket, so on return the master is up and has
    // carried a session.
    if (!runToEnd(runner, recorder, "true", parameters) || !recorder.events.contains("closed"))
        return {};
    return parameters;
}

void tst_SshRemoteProcessRunner::masterEndingDuringACommandGivesConnectionError_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("overControlSocket");
    QTest::newRow("master killed") << int(SIGKILL) << true;
    QTest::newRow("master terminated") << int(SIGTERM) << true;
    QTest::newRow("master killed, through a client") << int(SIGKILL) << false;
}

void tst_SshRemoteProcessRunner::masterEndingDuringACommandGivesConnectionError()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, overControlSocket);

    const auto way = sessionsOverControlSocket(overControlSocket);
    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const int master = masterNaming(parameters.knownHostsFile).first;
    QVERIFY(master > 0);
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // Neither reads its input nor writes: only the end of the connection can end it.
    runner.run("echo before; sleep 310 </dev/null", parameters);
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += runner.readAllStandardOutput()) == "before\n", LongWait);
    QCOMPARE(recorder.events, QStringList({"started"}));
    QCOMPARE(::kill(master, signalNumber), 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"started", "connectionError"}));
    QVERIFY2(runner.lastConnectionErrorString().contains("The connection to 127.0.0.1 was lost."),
             qPrintable(runner.lastConnectionErrorString()));
    QCOMPARE(runner.processExitCode(), 255);
    QCOMPARE(output + runner.readAllStandardOutput(), QByteArray("before\n"));
    // Without a tty sshd ends nothing when the connection goes; the command's watcher does.
    QTRY_COMPARE_WITH_TIMEOUT(processesRunning("sleep 310"), 0, 10000);

    // The next command gets a new master.
    Recorder again(&runner);
    QVERIFY(runToEnd(runner, again, "echo after", parameters));
    QCOMPARE(again.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("after\n"));
}

void tst_SshRemoteProcessRunner::aCommandOverAnOpenConnectionStartsNoProcess_data()
{
    QTest::addColumn<bool>("overControlSocket");
    QTest::addColumn<int>("processes");
    // The number is what this process has as children beside the masters while one command runs:
    // none over the socket, one ssh client otherwise.
    QTest::newRow("over the master's control socket") << true << 0;
    QTest::newRow("through a client of its own") << false << 1;
}

void tst_SshRemoteProcessRunner::aCommandOverAnOpenConnectionStartsNoProcess()
{
    QFETCH(bool, overControlSocket);
    QFETCH(int, processes);

    const auto way = sessionsOverControlSocket(overControlSocket);
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // cat keeps the command running while the children are counted, and the final echo shows that
    // the command went on after the end of its input and was not cut off.
    runner.run("cat; echo end", m_sandbox.parameters("box", "root"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);
    QCOMPARE(childrenBesideMasters(), processes);
    // Closing the input is the command's end-of-file.
    runner.writeDataToProcess("input\n");
    runner.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 0);
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("input\nend\n"));
}

void tst_SshRemoteProcessRunner::standardInputOfAnySizeReachesTheCommand_data()
{
    QTest::addColumn<qsizetype>("size");
    // 4 MiB in 4096 pieces makes 1 KiB each, and 256 KiB in 64 pieces makes 4 KiB each. With 0
    // pieces nothing is written and the input is only closed.
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("beforeStart");
    QTest::addColumn<bool>("overControlSocket");

    const qsizetype large = 4 * 1024 * 1024; // far more than the socket and the channel hold
    QTest::newRow("4 MiB in one write") << large << 1 << false << true;
    QTest::newRow("4 MiB in writes of 1 KiB") << large << 4096 << false << true;
    QTest::newRow("written before the command started") << qsizetype(256 * 1024) << 64 << true
                                                        << true;
    QTest::newRow("nothing, only closed") << qsizetype(0) << 0 << false << true;
    QTest::newRow("4 MiB in one write, through a client") << large << 1 << false << false;
    QTest::newRow("written before the command started, through a client")
        << qsizetype(256 * 1024) << 64 << true << false;
}

void tst_SshRemoteProcessRunner::standardInputOfAnySizeReachesTheCommand()
{
    QFETCH(qsizetype, size);
    QFETCH(int, pieces);
    QFETCH(bool, beforeStart);
    QFETCH(bool, overControlSocket);

    const auto way = sessionsOverControlSocket(overControlSocket);
    QByteArray data(size, Qt::Uninitialized);
    // The first term repeats after 256 bytes, the second changes at each 2048 bytes. Byte 0 is 0
    // while byte 2048 is 0 xor 1, that is 1. A lost piece, or blocks of different 2 KiB ranges
    // that changed places, therefore alter the checksum.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 131) ^ (i >> 11));
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    const auto feed = [&] {
        // The check avoids a division by zero in the row that writes nothing.
        const qsizetype piece = pieces > 0 ? size / pieces : 0;
        // The last piece takes everything to the end, -1 meaning no limit, so a size that does not
        // divide evenly still goes out whole. Closing follows directly on the last write, with
        // much of the data still waiting; it must not cut that off.
        for (int i = 0; i < pieces; ++i)
            runner.writeDataToProcess(data.mid(i * piece, i + 1 == pieces ? -1 : piece));
        runner.closeWriteChannel();
    };
    // The command reads only once much of the input waits: the writes cannot all complete.
    const QString command = "sleep 0.3; sha256sum";
    // In this case the input is handed over before control returns to the event loop, so the
    // runner has to hold it, and the request to close, until there is a session to take them.
    if (beforeStart) {
        runner.run(command, m_sandbox.parameters("box", "yodsdk"));
        feed();
    } else {
        connect(&runner, &SshRemoteProcessRunner::processStarted, this, feed);
        runner.run(command, m_sandbox.parameters("box", "yodsdk"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 0);
    // sha256sum prints the digest, two blanks and a dash for standard input. Comparing digests
    // keeps 4 MiB of data out of the output and out of a failure message.
    QCOMPARE(runner.readAllStandardOutput(),
             QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  -\n");
}

void tst_SshRemoteProcessRunner::aMasterThatTakesNoSessionsLeavesTheCommandToAClient_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QStringList>("events");
    // There are two commands per row. One fallback means that the second command went to a client
    // without asking the socket again; two means that both asked.
    QTest::addColumn<int>("fallbacks"); // commands that tried the socket before a client
    QTest::addColumn<QString>("reason");

    // The clients find the same socket; as ssh does, they then connect by themselves. The
    // master is not asked again.
    QTest::newRow("another protocol version")
        << int(FakeMaster::OtherVersion) << QStringList({"started", "closed"}) << 1
        << "The master speaks version 3 of the multiplexing protocol, not 4.";
    QTest::newRow("closes before its hello")
        << int(FakeMaster::ClosesAtOnce) << QStringList({"started", "closed"}) << 1
        << "The master closed the control connection"; // with the system's reason or not
    // Each command asks again, as a session may be refused for a while (too many). The
    // client is refused too, and says so: the command could not be run.
    QTest::newRow("refuses every session")
        << int(FakeMaster::RefusesSessions) << QStringList({"connectionError"}) << 2
        << QString("The master refused the session: ") + FakeMaster::RefusalReason;
}

// Two commands to a place whose control socket is not a real master's.
void tst_SshRemoteProcessRunner::aMasterThatTakesNoSessionsLeavesTheCommandToAClient()
{
    QFETCH(int, behaviour);
    QFETCH(QStringList, events);
    QFETCH(int, fallbacks);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const QString socket = masterNaming(parameters.knownHostsFile).second;
    StandInMaster fake(socket, FakeMaster::Behaviour(behaviour));
    QVERIFY(fake.isListening());

    const auto warnings = sshWarningsTaken();
    for (int i = 0; i < 2; ++i) {
        SshRemoteProcessRunner runner;
        Recorder recorder(&runner);
        QVERIFY(runToEnd(runner, recorder, "echo ran; exit 3", parameters));
        QCOMPARE(recorder.events, events);
        if (events.contains("closed")) {
            QCOMPARE(runner.processExitCode(), 3);
            QCOMPARE(runner.readAllStandardOutput(), QByteArray("ran\n"));
        } else {
            // ssh's own words
            QCOMPARE(runner.processExitCode(), 255);
            QVERIFY2(runner.lastConnectionErrorString().contains("master returned error"),
                     qPrintable(runner.lastConnectionErrorString()));
        }
    }
    QCOMPARE(s_sshWarnings.size(), fallbacks);
    for (const QString &warning : std::as_const(s_sshWarnings)) {
        QVERIFY2(warning.startsWith("ssh: no session over the control socket " + socket
                                    + " of the master for 127.0.0.1: " + reason),
                 qPrintable(warning));
        QVERIFY2(warning.endsWith(" through an ssh client of its own."), qPrintable(warning));
    }
    QVERIFY(fake->connections() > fallbacks); // the clients tried it too
}

void tst_SshRemoteProcessRunner::aMasterWhoseSocketNoLongerAnswersIsReplaced_data()
{
    QTest::addColumn<bool>("overControlSocket");
    QTest::newRow("over the master's control socket") << true;
    QTest::newRow("through a client of its own") << false;
}

// The master's process runs, but nothing answers on its socket any more: the command gets a
// new master, as a command to a master that has ended does, not a connection of a client's
// own nor a warning.
void tst_SshRemoteProcessRunner::aMasterWhoseSocketNoLongerAnswersIsReplaced()
{
    QFETCH(bool, overControlSocket);

    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const auto [oldMaster, socket] = masterNaming(parameters.knownHostsFile);
    QVERIFY(oldMaster > 0);
    QVERIFY(QFile::rename(socket, socket + ".gone"));
    const auto cleanup = qScopeGuard([&] { QFile::remove(socket + ".gone"); });

    const auto way = sessionsOverControlSocket(overControlSocket);
    const auto warnings = sshWarningsTaken();
    const int logins = m_sandbox.acceptedLogins("box");
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "echo ran", parameters));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("ran\n"));
    QCOMPARE(s_sshWarnings, QStringList());
    const int newMaster = masterNaming(parameters.knownHostsFile).first;
    QVERIFY(newMaster > 0);
    QVERIFY(newMaster != oldMaster);
    QCOMPARE(m_sandbox.acceptedLogins("box"), logins + 1); // the new master's handshake
}

void tst_SshRemoteProcessRunner::messagesAndOutputInPiecesAreTakenWhole()
{
    // The fake runs the command itself and hands on every byte apart: the control messages,
    // the start marker and the output all arrive in pieces.
    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const QString socket = masterNaming(parameters.knownHostsFile).second;
    StandInMaster fake(socket, FakeMaster::ServesInPieces);
    QVERIFY(fake.isListening());

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    connect(&runner, &SshRemoteProcessRunner::processStarted, this,
            [&runner] { runner.writeDataToProcess("a line\n"); });
    const QString command = R"(read -r a; printf 'out:%s' "$a"; printf 'err' >&2; exit 42)";
    QVERIFY(runToEnd(runner, recorder, command, parameters));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), 42);
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("out:a line"));
    QCOMPARE(runner.readAllStandardError(), QByteArray("err"));
    QCOMPARE(fake->sessionsServed(), 1);
    QVERIFY(m_sandbox.commandsReceived("box").filter("out:%s").isEmpty());
}

void tst_SshRemoteProcessRunner::aListenerThatIsNotOurMasterIsSentNothing_data()
{
    QTest::addColumn<bool>("overControlSocket");
    QTest::addColumn<bool>("standIn");
    QTest::addColumn<QString>("reason");
    // Another process in the master's place (here: the test itself), as a second user who
    // renamed the socket folder would be.
    const QString notOurs = "not by the ssh master";
    QTest::newRow("asked for a session") << true << false << notOurs;
    QTest::newRow("through a client") << false << false << notOurs;
    // Ours, but it never answers (a stopped master): a time limit, not a wait for ever.
    QTest::newRow("silent") << true << true
                            << "The ssh master connection did not open a session within 1 s.";
}

void tst_SshRemoteProcessRunner::aListenerThatIsNotOurMasterIsSentNothing()
{
    QFETCH(bool, overControlSocket);
    QFETCH(bool, standIn);
    QFETCH(QString, reason);

    const auto way = sessionsOverControlSocket(overControlSocket);
    QTemporaryDir temp;
    SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    parameters.timeoutSeconds = 1;
    const auto [master, socket] = masterNaming(parameters.knownHostsFile);
    QVERIFY(master > 0);
    QVERIFY(QFile::rename(socket, socket + ".real"));
    const auto cleanup = qScopeGuard([&] { QFile::remove(socket + ".real"); });
    std::optional<decltype(standInAllowed())> allowed;
    if (standIn)
        allowed.emplace(standInAllowed());
    FakeMaster fake(socket, FakeMaster::Silent);
    QVERIFY(fake.isListening());

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    connect(&runner, &SshRemoteProcessRunner::processStarted, this,
            [&runner] { runner.writeDataToProcess("developer\nsecret\n"); });
    runner.writeDataToProcess("developer\nsecret\n");
    QVERIFY(runToEnd(runner, recorder, "zul register", parameters));
    QCOMPARE(recorder.events, QStringList({"connectionError"}));
    QVERIFY2(runner.lastConnectionErrorString().contains(reason),
             qPrintable(runner.lastConnectionErrorString()));
    if (!standIn)
        QCOMPARE(fake.bytesReceived(), 0);
    QTRY_VERIFY(fake.connections() >= 1); // accepted in its own time
    // The master is given up: the next command has a new one.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(master, 0) != 0, LongWait);
}

void tst_SshRemoteProcessRunner::aMasterBreakingTheProtocolGivesAConnectionError_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("reason");
    // No client after it: the master has the request and may be running the command.
    QTest::newRow("a reply to another request")
        << int(FakeMaster::AnswersAnotherRequest) << "The master answered another request.";
    QTest::newRow("an exit message for another session")
        << int(FakeMaster::ExitsForAnotherSession) << "The master sent a malformed message.";
    QTest::newRow("two exit messages")
        << int(FakeMaster::ExitsTwice) << "The master sent a malformed message.";
    QTest::newRow("the exec refused after the session opened")
        << int(FakeMaster::RefusesExec)
        << "127.0.0.1 did not start the command.\nexec request failed";
}

void tst_SshRemoteProcessRunner::aMasterBreakingTheProtocolGivesAConnectionError()
{
    QFETCH(int, behaviour);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const QString socket = masterNaming(parameters.knownHostsFile).second;
    StandInMaster fake(socket, FakeMaster::Behaviour(behaviour));
    QVERIFY(fake.isListening());

    const auto warnings = sshWarningsTaken();
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "exit 0", parameters));
    QCOMPARE(recorder.events, QStringList({"connectionError"}));
    QCOMPARE(runner.processExitCode(), 255);
    QVERIFY2(runner.lastConnectionErrorString().contains(reason),
             qPrintable(runner.lastConnectionErrorString()));
    QCOMPARE(s_sshWarnings, QStringList()); // no client was tried
}

void tst_SshRemoteProcessRunner::anEndWithoutStatusIsTheConnectionsOnlyWhenItIsGone_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("the connection answers late: the command's own end")
        << int(FakeMaster::EndsWithoutStatusThenServesLate) << QStringList({"started", "closed"});
    QTest::newRow("the connection is gone, which shows late: a connection error")
        << int(FakeMaster::EndsWithoutStatusThenClosesLate)
        << QStringList({"started", "connectionError"});
}

// A session closed without a status after the command started: a command ended by a signal,
// or a connection going away that the master notices late on a busy machine. The master's
// process runs and its socket answers all along; only the connection itself can tell.
void tst_SshRemoteProcessRunner::anEndWithoutStatusIsTheConnectionsOnlyWhenItIsGone()
{
    QFETCH(int, behaviour);
    QFETCH(QStringList, events);

    QTemporaryDir temp;
    const SshConnectionParameters parameters = connectedPlaceOfItsOwn(temp);
    QVERIFY(!parameters.host().isEmpty());
    const QString socket = masterNaming(parameters.knownHostsFile).second;
    StandInMaster fake(socket, FakeMaster::Behaviour(behaviour));
    QVERIFY(fake.isListening());

    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "echo before", parameters));
    QCOMPARE(recorder.events, events);
    QCOMPARE(runner.processExitCode(), 255);
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("before\n"));
    QCOMPARE(fake->sessionsServed(), events.contains("closed") ? 2 : 1);
}

void tst_SshRemoteProcessRunner::commandsLeaveNoDescriptorOpen()
{
    // Counts the entries of this process's descriptor folder. Listing the folder opens a
    // descriptor of its own, but it does so in both measurements and drops out of the comparison.
    const auto descriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    const SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    SshRemoteProcessRunner runner;
    Recorder warm(&runner);
    // The first command may have to make the connection, whose descriptors stay open on purpose.
    // Measuring after it leaves only what the later commands add.
    QVERIFY(runToEnd(runner, warm, "true", parameters));
    const qsizetype before = descriptors();

    // Ended, failed, cancelled and abandoned commands, and their input.
    const QMetaObject::Connection closing = connect(
        &runner, &SshRemoteProcessRunner::processStarted, this, [&runner] {
            runner.writeDataToProcess("input\n");
            runner.closeWriteChannel();
        });
    for (const char *command : {"echo one", "exit 3", "cat; echo two"}) {
        Recorder recorder(&runner);
        QVERIFY(runToEnd(runner, recorder, command, parameters));
        QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    }
    disconnect(closing);
    Recorder cancelled(&runner);
    runner.run("exec sleep 307 </dev/null >/dev/null 2>&1", parameters);
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.events, QStringList({"started"}), LongWait);
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(cancelled.ended(), LongWait);
    Recorder abandoned(&runner);
    // This cat is not ended or cancelled: the next run() on the same runner replaces it while
    // input has just been written. Its descriptors have to be closed as well.
    runner.run("cat", parameters);
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.events, QStringList({"started"}), LongWait);
    runner.writeDataToProcess("input\n");
    Recorder last(&runner);
    QVERIFY(runToEnd(runner, last, "true", parameters));
    // Compared at once and for equality, so a descriptor that is closed some time after the end of
    // a run would be noticed too.
    QCOMPARE(descriptors(), before);
}

void tst_SshRemoteProcessRunner::severalCommandsToOnePlaceCostOneHandshake()
{
    // States the precondition. If an earlier test had connected to this machine, the counts below
    // would mean nothing.
    QCOMPARE(m_sandbox.acceptedLogins("counted"), 0);
    // Two runners at once while the first connection is still being made, then more.
    SshRemoteProcessRunner first;
    SshRemoteProcessRunner second;
    Recorder firstRecorder(&first);
    Recorder secondRecorder(&second);
    // Both runs are started before the event loop turns, so the second finds a connection that is
    // not ready yet. It has to wait for that one instead of making another.
    first.run("echo a", m_sandbox.parameters("counted", "yodsdk"));
    second.run("echo b", m_sandbox.parameters("counted", "yodsdk"));
    QTRY_VERIFY_WITH_TIMEOUT(firstRecorder.ended() && secondRecorder.ended(), LongWait);
    QCOMPARE(firstRecorder.events, QStringList({"started", "closed"}));
    QCOMPARE(secondRecorder.events, QStringList({"started", "closed"}));
    for (int i = 0; i < 5; ++i) {
        Recorder recorder(&first);
        QVERIFY(runToEnd(first, recorder, "true", m_sandbox.parameters("counted", "yodsdk")));
        QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    }
    // Seven commands have run by now, two at once and five in sequence, with one login among them.
    QCOMPARE(m_sandbox.acceptedLogins("counted"), 1);

    // Another user is another place: one more handshake, shared again.
    for (int i = 0; i < 3; ++i) {
        Recorder recorder(&second);
        QVERIFY(runToEnd(second, recorder, "true", m_sandbox.parameters("counted", "root")));
        QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    }
    QCOMPARE(m_sandbox.acceptedLogins("counted"), 2);
}

void tst_SshRemoteProcessRunner::passwordWrittenToStdinIsInNoProcessTable()
{
    // The sandbox's real ZUL check: the password has reached the remote side once it answers.
    const QByteArray password = m_sandbox.password().toUtf8();
    // A password of no length would be contained in any text, and a very short one could match by
    // chance, so the search below would prove nothing.
    QVERIFY(password.size() >= 8);
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    connect(&runner, &SshRemoteProcessRunner::processStarted, this, [&] {
        runner.writeDataToProcess(m_sandbox.login().toUtf8() + '\n');
        runner.writeDataToProcess(password + '\n');
    });
    // The cat keeps the session open after the registration, so the command is still running while
    // the process table is scanned.
    runner.run("zul register && cat", m_sandbox.parameters("box", "root"));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += runner.readAllStandardOutput()).contains("Registered"),
                             LongWait);

    int scanned = 0;
    for (const ProcessInfo &p : allProcesses()) {
        QVERIFY2(!p.commandLine.contains(password), qPrintable(QString::number(p.pid)));
        QVERIFY2(!p.environment.contains(password), qPrintable(QString::number(p.pid)));
        // Counts processes whose command line could be read. Without this, a scan that saw nothing
        // at all would pass as well.
        scanned += p.commandLine.isEmpty() ? 0 : 1;
    }
    QVERIFY(scanned > 5); // the scan saw the sandbox's sshd, our ssh processes, ...
    QVERIFY(sshChildren("ControlMaster=yes") >= 1); // the master carrying the input
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
}

void tst_SshRemoteProcessRunner::keptOutputHoldsTheStartAndTheEndOfALargeStream_data()
{
    using QSsh::KeptOutput;
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qsizetype>("chunkSize");

    QByteArray lines;
    // Ends as soon as the text reaches one and a half times the limit, so something has to be left
    // out, while the line numbers make each line distinct and a wrong cut visible.
    for (int i = 0; lines.size() < KeptOutput::Limit * 3 / 2; ++i)
        lines += "line " + QByteArray::number(i) + " of a package tool's output\n";
    // Two-byte characters after one byte: every cut in the middle falls inside a character.
    const QByteArray characters = 'a' + QString(KeptOutput::Limit, QChar(0xE9)).toUtf8();

    QTest::newRow("small output, one piece") << QByteArray("a\nb\n") << qsizetype(1 << 16);
    // The boundary case: a stream of exactly the limit still has to be kept whole, without a gap.
    QTest::newRow("exactly the limit") << QByteArray(KeptOutput::Limit, '\n') << qsizetype(1 << 16);
    QTest::newRow("lines past the limit, in a pipe's chunks") << lines << qsizetype(1 << 16);
    QTest::newRow("lines past the limit, in one piece") << lines << lines.size();
    // An odd chunk size that does not fall in step with the lines, so chunks end at changing
    // positions within them.
    QTest::newRow("lines past the limit, in odd chunks") << lines << qsizetype(4093);
    QTest::newRow("one line of two-byte characters") << characters << qsizetype(1 << 16);
    QTest::newRow("one line of two-byte characters, in one piece")
        << characters << characters.size();
}

// Whatever comes, what is kept is at most the limit, a start and an end of the stream, cut
// between lines where there are lines and between characters otherwise, and what lies between
// them is counted exactly.
void tst_SshRemoteProcessRunner::keptOutputHoldsTheStartAndTheEndOfALargeStream()
{
    using QSsh::KeptOutput;
    QFETCH(QByteArray, stream);
    QFETCH(qsizetype, chunkSize);

    KeptOutput output;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize)
        output.append(stream.mid(at, chunkSize));
    const QSsh::LeftOutOutput leftOut = output.leftOut();
    const QByteArray kept = output.take();

    if (stream.size() <= KeptOutput::Limit) {
        QCOMPARE(kept, stream);
        QCOMPARE(leftOut.at, qint64(-1));
        QCOMPARE(leftOut.bytes, qint64(0));
        return;
    }
    QVERIFY(kept.size() <= KeptOutput::Limit);
    QVERIFY(leftOut.at > 0 && leftOut.at < kept.size());
    const QByteArray start = kept.left(leftOut.at);
    const QByteArray end = kept.mid(leftOut.at);
    QVERIFY(start.size() <= KeptOutput::PartLimit && end.size() <= KeptOutput::PartLimit);
    QVERIFY(stream.startsWith(start));
    QVERIFY(stream.endsWith(end));
    QCOMPARE(qint64(start.size()) + leftOut.bytes + qint64(end.size()), qint64(stream.size()));
    const QByteArray between = stream.mid(start.size(), leftOut.bytes);
    QCOMPARE(leftOut.lineFeeds, qint64(between.count('\n')));
    // Cut where a reader can cut: at line ends, or at least between characters.
    if (stream.left(KeptOutput::PartLimit).contains('\n')) {
        QVERIFY(start.endsWith('\n'));
        QVERIFY(between.endsWith('\n'));
        // Nothing that fitted was left out.
        QVERIFY(start.size() > KeptOutput::PartLimit - stream.indexOf('\n') - 1);
    }
    QCOMPARE(QString::fromUtf8(start).toUtf8(), start);
    QCOMPARE(QString::fromUtf8(end).toUtf8(), end);
    QVERIFY(!QString::fromUtf8(start).contains(QChar::ReplacementCharacter));
    QVERIFY(!QString::fromUtf8(end).contains(QChar::ReplacementCharacter));
    QVERIFY(start.size() + end.size() > KeptOutput::Limit - 2 * 64);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// What the process holds. Under AddressSanitizer its resident size follows the quarantine of
// freed memory and the allocator's size classes rather than what is held, so the allocator
// is asked instead.
static qint64 heldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
#endif
}

void tst_SshRemoteProcessRunner::endlessOutputIsReadButNotKept()
{
    using QSsh::KeptOutput;
    QVERIFY(m_sandbox.set("box", "endless", "zul.register"));
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    runner.run("zul register", m_sandbox.parameters("box", "root"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);

    // The output goes on for a while (in a loop of its own: qWait() sleeps between its turns
    // and would read a trickle); the process stays within the limit all along.
    const qint64 before = heldBytes();
    qint64 most = before;
    QEventLoop loop;
    QTimer sample;
    int samples = 0;
    connect(&sample, &QTimer::timeout, &loop, [&] {
        most = std::max(most, heldBytes());
        if (++samples == 40)
            loop.quit();
    });
    sample.start(100);
    loop.exec();
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QVERIFY(m_sandbox.set("box", "endless", ""));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QVERIFY2(most - before < 3 * KeptOutput::Limit + 32 * 1024 * 1024,
             qPrintable(QString("grew by %1 MiB").arg((most - before) >> 20)));

    // Far more was read than kept; what is kept are whole lines.
    const QSsh::LeftOutOutput leftOut = runner.standardOutputLeftOut();
    const QByteArray kept = runner.readAllStandardOutput();
    QVERIFY2(leftOut.bytes > KeptOutput::Limit, qPrintable(QString::number(leftOut.bytes)));
    QVERIFY(kept.size() <= KeptOutput::Limit);
    const QList<QByteArray> lines = kept.split('\n');
    QVERIFY(lines.size() > 1000);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        QCOMPARE(lines.at(i), QByteArray("zul: endless output"));
}

void tst_SshRemoteProcessRunner::cancelEndsAHangingCommand()
{
    QVERIFY(m_sandbox.set("box", "hang", "zul.register"));
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    runner.run("zul register", m_sandbox.parameters("box", "root"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);
    QVERIFY(runner.isProcessRunning());
    // Looks at the machine's processes and not at this side's, since the end of the local run does
    // not prove that the remote tool has ended. The list is held in a variable so that both
    // iterators belong to the same one.
    const auto remoteTools = [this] {
        const QList<QByteArray> lines = m_sandbox.machineProcesses("box").values();
        return std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return line.contains("/bin/zul register");
        });
    };
    // Waited for, as the start is reported when the command begins and the tool appears a moment
    // later. Cancelling earlier would test another case.
    QTRY_COMPARE(remoteTools(), 1);
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QVERIFY(m_sandbox.set("box", "hang", ""));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    // A remote exit code lies between 0 and 255, so -1 cannot be confused with a result of the
    // command itself.
    QCOMPARE(runner.processExitCode(), -1);
    QVERIFY(!recorder.closeError.isEmpty());
    QVERIFY(!runner.isProcessRunning());
    QTRY_COMPARE(runningSshClients(), 0);
    // The remote tool sees its input end too and is gone.
    QTRY_COMPARE(remoteTools(), 0);

    // The runner is usable again, and so is the shared connection.
    Recorder again(&runner);
    QVERIFY(runToEnd(runner, again, "echo fine", m_sandbox.parameters("box", "root")));
    QCOMPARE(again.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("fine\n"));
}

void tst_SshRemoteProcessRunner::cancelWhileConnectingEndsTheRun()
{
    // A place not connected yet: the master is still being made when cancel comes.
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    SshConnectionParameters parameters = m_sandbox.parameters("box", "yodsdk");
    parameters.timeoutSeconds = 9; // another place than the other tests' connections
    QTemporaryDir temp;
    parameters.knownHostsFile = temp.filePath("known_hosts");
    runner.run("echo never", parameters);
    // Called in the same turn of the event loop as run(), so no reply of the connection can have
    // been handled yet.
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"closed"}));
    QCOMPARE(runner.processExitCode(), -1);
    // Gives the connection that was being made time to report. Nothing of it may reach the runner
    // after the end has been signalled.
    QTest::qWait(200);
    QCOMPARE(recorder.events, QStringList({"closed"}));
}

void tst_SshRemoteProcessRunner::cancelWhileTheSessionOpensLeavesNothing_data()
{
    // Wherever the cancel falls while the session is being asked for and opened, or while
    // the command's own client starts and meets the master.
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("overControlSocket");
    QTest::newRow("at once") << 0 << true;
    QTest::newRow("after 1 ms") << 1 << true;
    QTest::newRow("after 2 ms") << 2 << true;
    QTest::newRow("after 3 ms") << 3 << true;
    QTest::newRow("after 5 ms") << 5 << true;
    QTest::newRow("after 8 ms") << 8 << true;
    QTest::newRow("through a client, at once") << 0 << false;
    QTest::newRow("through a client, after 2 ms") << 2 << false;
    QTest::newRow("through a client, after 5 ms") << 5 << false;
    QTest::newRow("through a client, after 10 ms") << 10 << false;
    QTest::newRow("through a client, after 15 ms") << 15 << false;
}

void tst_SshRemoteProcessRunner::cancelWhileTheSessionOpensLeavesNothing()
{
    // The delays are small steps around the time that opening takes. No row is tied to a certain
    // stage; together they spread the cancel over several.
    QFETCH(int, waitMs);
    QFETCH(bool, overControlSocket);

    const auto leftovers = [this] {
        const QList<QByteArray> lines = m_sandbox.machineProcesses("box").values();
        return std::count(lines.cbegin(), lines.cend(), QByteArray("sleep 306"));
    };
    const SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    SshRemoteProcessRunner runner;
    Recorder warm(&runner);
    // With the connection made beforehand, the waiting time falls into the opening of the session
    // and not into the login.
    QVERIFY(runToEnd(runner, warm, "true", parameters)); // the master is up

    const auto way = sessionsOverControlSocket(overControlSocket);
    Recorder recorder(&runner);
    // exec replaces the shell by sleep, with its input and outputs turned away from the session.
    // Neither a closed input nor a broken pipe would end it, so the cancel has to.
    runner.run("exec sleep 306 </dev/null >/dev/null 2>&1", parameters);
    if (waitMs > 0) { // events handled all along (qWait() would sleep instead)
        QEventLoop loop;
        QTimer::singleShot(waitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    // Both are right: depending on the moment, the command had begun or not. What may not happen
    // is a connection error, a second end or a start after the end.
    QVERIFY2(recorder.events == QStringList({"closed"})
                 || recorder.events == QStringList({"started", "closed"}),
             qPrintable(recorder.events.join(' ')));
    QCOMPARE(runner.processExitCode(), -1);
    // Checked without waiting. By the time the end is signalled, nothing of the command may be
    // left on the machine.
    QCOMPARE(leftovers(), 0);
    QCOMPARE(childrenBesideMasters(), 0);
    const QStringList events = recorder.events;
    QTest::qWait(200);
    QCOMPARE(recorder.events, events);
}

void tst_SshRemoteProcessRunner::cancelLeavesNothingOfTheCommandRunning_data()
{
    // Each command leaves a "sleep 3xx" behind that neither reads its input nor writes.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("overControlSocket");
    QTest::addColumn<QString>("machine");
    QTest::newRow("detached from its input and output")
        << "exec sleep 301 </dev/null >/dev/null 2>&1" << QByteArray("sleep 301") << "root"
        << true << "box";
    QTest::newRow("a child in the background")
        << "sleep 302 </dev/null >/dev/null 2>&1 & echo begun; wait" << QByteArray("sleep 302")
        << "root" << true << "box";
    QTest::newRow("deaf to SIGTERM")
        << "trap '' TERM; exec sleep 303 </dev/null >/dev/null 2>&1" << QByteArray("sleep 303")
        << "root" << true << "box";
    // The tool's own child is what has to go here. It is the sleep that the sandbox's delay of
    // 304, set in the test below, makes it start.
    QTest::newRow("inside zul register")
        << "zul register" << QByteArray("sleep 304") << "root" << true << "box";
    QTest::newRow("a child in a session of its own")
        << "setsid sleep 305 </dev/null >/dev/null 2>&1 & wait" << QByteArray("sleep 305")
        << "root" << true << "box";
    // setsid -f returns at once and leaves the inner shell in another session. The command itself
    // then becomes "sleep 3006", a different number so that the search for "sleep 306" finds the
    // daemon alone.
    QTest::newRow("a daemon in a session of its own, deaf to SIGTERM")
        << "setsid -f sh -c \"trap '' TERM; exec sleep 306\" </dev/null >/dev/null 2>&1; "
           "exec sleep 3006 </dev/null >/dev/null 2>&1"
        << QByteArray("sleep 306") << "root" << true << "box";
    QTest::newRow("a child in a session of its own, not root")
        << "setsid sleep 307 </dev/null >/dev/null 2>&1 & wait" << QByteArray("sleep 307")
        << "yodsdk" << true << "box";
    QTest::newRow("detached, through a client")
        << "exec sleep 301 </dev/null >/dev/null 2>&1" << QByteArray("sleep 301") << "root"
        << false << "box";
    QTest::newRow("inside zul register, through a client")
        << "zul register" << QByteArray("sleep 304") << "root" << false << "box";
    QTest::newRow("a child in a session of its own, through a client")
        << "setsid sleep 305 </dev/null >/dev/null 2>&1 & wait" << QByteArray("sleep 305")
        << "root" << false << "box";
    // Found only as a member of the command's process group.
    QTest::newRow("a child without the command's environment")
        << "env -i /bin/sleep 308 </dev/null >/dev/null 2>&1 & wait"
        << QByteArray("/bin/sleep 308") << "root" << true << "box";
    // Where the command's shell leads its group, the group is found without /proc.
    QTest::newRow("a child without the command's environment, its shell leading its group")
        << "env -i /bin/sleep 308 </dev/null >/dev/null 2>&1 & wait"
        << QByteArray("/bin/sleep 308") << "root" << true << "leader";
    QTest::newRow("detached, its shell leading its group")
        << "exec sleep 301 </dev/null >/dev/null 2>&1" << QByteArray("sleep 301") << "root"
        << true << "leader";
    QTest::newRow("a child in a session of its own, its shell leading its group, not root")
        << "setsid sleep 307 </dev/null >/dev/null 2>&1 & wait" << QByteArray("sleep 307")
        << "yodsdk" << true << "leader";
    QTest::newRow("inside zul register, its shell leading its group, through a client")
        << "zul register" << QByteArray("sleep 304") << "root" << false << "leader";
}

void tst_SshRemoteProcessRunner::cancelLeavesNothingOfTheCommandRunning()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, leftover);
    QFETCH(QString, user);
    QFETCH(bool, overControlSocket);
    QFETCH(QString, machine);

    const auto way = sessionsOverControlSocket(overControlSocket);
    // The machine is of the shape the row names: a command's shell leads its group or not.
    // A bash login replaces itself with the forced command, so there every shell leads.
    SshRemoteProcessRunner shape;
    Recorder shapeEvents(&shape);
    QVERIFY(runToEnd(shape, shapeEvents, "kill -s 0 -- -$$ 2>/dev/null && echo leads || echo not",
                     m_sandbox.parameters(machine, user)));
    QCOMPARE(shape.readAllStandardOutput(),
             QByteArray(machine == "leader" || m_loginShell == "bash" ? "leads\n" : "not\n"));
    // The sandbox's tools honour a delay with sleep; with its input gone zul still waits.
    QVERIFY(m_sandbox.set(machine, "zul.delay", "304"));
    // Looked for everywhere: a process whose parent ended is no longer below the machine's sshd.
    const auto leftovers = [&] {
        const QList<ProcessInfo> processes = allProcesses();
        return std::count_if(processes.cbegin(), processes.cend(), [&](const ProcessInfo &p) {
            return QByteArray(p.commandLine).replace('\0', ' ').trimmed() == leftover;
        });
    };
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    runner.run(command, m_sandbox.parameters(machine, user));
    QTRY_COMPARE_WITH_TIMEOUT(leftovers(), 1, LongWait);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);

    runner.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QVERIFY(m_sandbox.set(machine, "zul.delay", ""));
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.processExitCode(), -1);
    // Gone by the time the cancel is reported, not some time later.
    QCOMPARE(leftovers(), 0);
    QCOMPARE(runningSshClients(), 0);

    // The shared connection still serves the next command.
    Recorder again(&runner);
    QVERIFY(runToEnd(runner, again, "echo fine", m_sandbox.parameters(machine, user)));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("fine\n"));
}

void tst_SshRemoteProcessRunner::destroyingARunnerDuringACommandLeavesNoProcess()
{
    const auto remoteCats = [this] {
        const QList<QByteArray> lines = m_sandbox.machineProcesses("box").values();
        // The -u makes the command line distinct, so the plain cat of another test is not counted.
        return std::count(lines.cbegin(), lines.cend(), QByteArray("cat -u"));
    };
    auto runner = std::make_unique<SshRemoteProcessRunner>();
    Recorder recorder(runner.get());
    runner->run("exec cat -u", m_sandbox.parameters("box", "root"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);
    QTRY_COMPARE(remoteCats(), 1);
    // The runner is destroyed in the middle of its command, without a cancel. The recorder
    // survives it, since the connections end with either side.
    runner.reset();
    QCOMPARE(childrenBesideMasters(), 0);
    // Its input gone, the command ends.
    QTRY_COMPARE(remoteCats(), 0);
    // Destruction is silent: no end is signalled for a run whose runner is gone.
    QCOMPARE(recorder.events, QStringList({"started"}));
}

void tst_SshRemoteProcessRunner::noSshProcessOutlivesTheApplication_data()
{
    QTest::addColumn<int>("signal"); // 0: the application quits by itself
    QTest::newRow("application quits") << 0;
    QTest::newRow("application is terminated") << int(SIGTERM);
    QTest::newRow("application is killed") << int(SIGKILL);
}

void tst_SshRemoteProcessRunner::noSshProcessOutlivesTheApplication()
{
    QFETCH(int, signal);

    // A known hosts file of its own marks the helper's ssh processes on their command lines.
    // Its sockets go to its runtime folder, where the test can see them.
    QTemporaryDir temp("/tmp/vzm-rt-XXXXXX");
    const QString knownHosts = temp.filePath(QString("known_hosts_helper_%1").arg(signal));
    const auto socketFolders = [&temp] {
        return QDir(temp.path()).entryList({"vzm-ssh-*"}, QDir::Dirs).size();
    };
    QVERIFY(QFile::copy(m_sandbox.knownHostsFile(), knownHosts));
    const QByteArray token = QFile::encodeName(knownHosts);

    QProcess helper;
    // The helper's error output goes straight into the test's log, while its standard output stays
    // readable here.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", temp.path());
    helper.setProcessEnvironment(environment);
    // With a signal to come, the command is a cat that waits for input, so the helper is still
    // busy when it is hit. Without one, the command ends and the helper quits by itself.
    helper.start(QCoreApplication::applicationDirPath() + "/tst_ssh_helper",
                 {"127.0.0.1", QString::number(m_sandbox.port("box")), "root",
                  m_sandbox.keyFile("box", "root"), knownHosts, signal ? "cat" : "echo done"});
    QVERIFY(helper.waitForStarted());
    if (signal) {
        QByteArray said;
        // The output is added up, as "started" could arrive in more than one piece. Only after it
        // is there something running that could be left behind.
        QTRY_VERIFY_WITH_TIMEOUT((said += helper.readAllStandardOutput()).contains("started"),
                                 LongWait);
        QVERIFY(processesWith(token) >= 1); // the master, running the command in a session
        QCOMPARE(socketFolders(), 1);
        ::kill(pid_t(helper.processId()), signal);
    }
    QVERIFY(helper.waitForFinished(LongWait));
    if (!signal) {
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        // After a normal end this is checked without waiting, in contrast to the signal cases,
        // where the folder is removed from outside the application afterwards.
        QCOMPARE(socketFolders(), 0); // removed with its masters when the application quit
    }
    // The known hosts path in the command line finds the master wherever it was re-parented to, so
    // a process that lost its parent is not overlooked.
    QTRY_COMPARE_WITH_TIMEOUT(processesWith(token), 0, LongWait);
    // Not even an empty socket folder is left, however the application ended.
    QTRY_COMPARE_WITH_TIMEOUT(socketFolders(), 0, LongWait);
}

void tst_SshRemoteProcessRunner::environmentSwitchStartsAClientPerCommand_data()
{
    // A variable that is set but empty counts as not set, hence the distinction between a null and
    // an empty string in the first two rows.
    QTest::addColumn<QString>("value"); // of VZM_SSH_CLIENT_PER_COMMAND; null: not set
    QTest::addColumn<int>("clients");
    QTest::newRow("not set") << QString() << 0;
    QTest::newRow("empty") << QString("") << 0;
    QTest::newRow("set") << QString("1") << 1;
}

// A program that cannot choose the way itself (vessan-zul in a benchmark) is given it in its
// environment.
void tst_SshRemoteProcessRunner::environmentSwitchStartsAClientPerCommand()
{
    QFETCH(QString, value);
    QFETCH(int, clients);

    QTemporaryDir temp;
    const QString knownHosts = temp.filePath("known_hosts");
    QVERIFY(QFile::copy(m_sandbox.knownHostsFile(), knownHosts));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taken out first, because the environment of the test itself may contain it and would change
    // the row that expects it to be absent.
    environment.remove("VZM_SSH_CLIENT_PER_COMMAND");
    if (!value.isNull())
        environment.insert("VZM_SSH_CLIENT_PER_COMMAND", value);
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationDirPath() + "/tst_ssh_helper",
                 {"127.0.0.1", QString::number(m_sandbox.port("box")), "root",
                  m_sandbox.keyFile("box", "root"), knownHosts, "cat"});
    QVERIFY(helper.waitForStarted());
    // The command is a cat without an end, so the helper has to be ended on each way out of the
    // test, a failed check included.
    const auto end = qScopeGuard([&helper] {
        helper.terminate();
        helper.waitForFinished(LongWait);
    });
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += helper.readAllStandardOutput()).contains("started"),
                             LongWait);
    // Counts children of the helper and not of the test, which has masters of its own from earlier
    // tests.
    const auto helpersSsh = [&helper](const QByteArray &option) {
        const QList<ProcessInfo> processes = allProcesses();
        return std::count_if(processes.cbegin(), processes.cend(), [&](const ProcessInfo &p) {
            return p.parent == helper.processId() && p.commandLine.contains(option);
        });
    };
    QCOMPARE(helpersSsh("ControlMaster=yes"), 1);
    QCOMPARE(helpersSsh("ControlMaster=no"), clients);
}

void tst_SshRemoteProcessRunner::runtimeFolderOfAnyNameServesTheSockets_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("used");
    // ssh expands %-tokens in a control path, and a blank would end the option.
    QTest::newRow("percent h") << "/tmp/vzm-rt%h-XXXXXX" << 0700 << true;
    QTest::newRow("blank") << "/tmp/vzm-rt sp-XXXXXX" << 0700 << true;
    QTest::newRow("quote, backslash and percent sign") << "/tmp/vzm \"q\\%%-XXXXXX" << 0700
                                                       << true;
    // Another user could rename our folder there and listen in its place.
    QTest::newRow("writable by everyone") << "/tmp/vzm-rt-XXXXXX" << 0777 << false;
    QTest::newRow("sticky, writable by everyone") << "/tmp/vzm-rt-XXXXXX" << 01777 << false;
    QTest::newRow("readable by everyone") << "/tmp/vzm-rt-XXXXXX" << 0755 << false;
}

void tst_SshRemoteProcessRunner::runtimeFolderOfAnyNameServesTheSockets()
{
    QFETCH(QString, pattern);
    QFETCH(int, mode);
    QFETCH(bool, used);

    // A process of its own: the socket folder is chosen once per application.
    QTemporaryDir runtime(pattern);
    QVERIFY(runtime.isValid());
    QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(mode)), 0);
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationDirPath() + "/tst_ssh_helper",
                 {"127.0.0.1", QString::number(m_sandbox.port("box")), "root",
                  m_sandbox.keyFile("box", "root"), m_sandbox.knownHostsFile(),
                  "sleep 1; exit 3"});
    QByteArray output;
    QTRY_COMPARE_WITH_TIMEOUT(output += helper.readAllStandardOutput(), QByteArray("started\n"),
                              LongWait);
    // The command runs: its master's socket folder is there.
    QCOMPARE(QDir(runtime.path()).entryList({"vzm-ssh-*"}, QDir::Dirs).size(), used ? 1 : 0);
    QVERIFY(helper.waitForFinished(LongWait));
    QCOMPARE(helper.exitCode(), 3);
}

void tst_SshRemoteProcessRunner::longestAllowedTimeDoesNotEndTheConnectionAtOnce()
{
    // Far above what any SDK configuration accepts; the library must still not overflow.
    // A known hosts file of its own makes it a new place, so a new master is started.
    QTemporaryDir temp;
    SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    parameters.knownHostsFile = temp.filePath("known_hosts");
    QVERIFY(QFile::copy(m_sandbox.knownHostsFile(), parameters.knownHostsFile));
    // In milliseconds this is 38654704000, far beyond the 2147483647 of a 32-bit int. A
    // calculation that wrapped could give a negative or tiny time and end the connection right
    // away.
    parameters.timeoutSeconds = 38654704;
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    QVERIFY(runToEnd(runner, recorder, "echo ok", parameters));
    QVERIFY2(recorder.events == QStringList({"started", "closed"}),
             qPrintable(runner.lastConnectionErrorString()));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("ok\n"));
}

// Maps each path below the folder to its content, hidden entries included. Folders and files that
// cannot be read are entered with empty content, so an entry that is added or removed changes the
// map as well.
static QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QFile file(entry);
        contents.insert(entry, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return contents;
}

void tst_SshRemoteProcessRunner::hostKeysStayOutOfTheUsersSshFolder()
{
    // ssh finds ~ through the password database, not $HOME: in a mount namespace of its
    // own, the user's home is this test's folder, whose .ssh must stay as it is.
    const passwd *user = ::getpwuid(::getuid());
    QVERIFY(user && user->pw_dir);
    const QString realHome = QFile::decodeName(user->pw_dir);
    const QString helperProgram = QCoreApplication::applicationDirPath() + "/tst_ssh_helper";
    // The mount hides whatever lies in the real home. The helper program and the sandbox's keys
    // must therefore be elsewhere, or the helper could not be started or could not log in.
    if (helperProgram.startsWith(realHome + '/') || m_sandbox.dir().startsWith(realHome + '/'))
        QSKIP("The build or the sandbox lies in the home folder that the test covers.");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.filePath(".ssh")));
    QFile known(home.filePath(".ssh/known_hosts"));
    QVERIFY(known.open(QIODevice::WriteOnly));
    // An existing entry makes the comparison stronger: besides new files, a rewritten or extended
    // known hosts file would be noticed.
    known.write("example.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHkJkeSl6GEUSXWm7fXZg0\n");
    known.close();
    const QMap<QString, QByteArray> before = folderContents(home.filePath(".ssh"));

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Programs that ask $HOME and those that ask the password database now arrive at the same
    // folder. XDG_CONFIG_HOME is removed because it would lead the configuration away from it.
    environment.insert("HOME", home.path());
    environment.remove("XDG_CONFIG_HOME");
    helper.setProcessEnvironment(environment);
    // The words after the script become its $0, $1 and so on: "sh", the real home, then the helper
    // with its arguments. The script mounts the test's folder over $1, drops that argument and
    // replaces itself by the rest. The mount ends with the namespace, so nothing has to be undone.
    helper.start("unshare", {"--mount", "--propagation", "private", "--", "sh", "-c",
                             "mount --bind \"$HOME\" \"$1\" && shift && exec \"$@\"", "sh",
                             realHome, helperProgram, "127.0.0.1",
                             QString::number(m_sandbox.port("box")), "root",
                             m_sandbox.keyFile("box", "root"), "", "echo done"});
    QVERIFY(helper.waitForFinished(LongWait));
    QCOMPARE(helper.readAllStandardOutput(), QByteArray("started\n"));
    QCOMPARE(helper.exitCode(), 0);

    // Compares names and contents, so the folder must be the same as before the connection, byte
    // for byte.
    QCOMPARE(folderContents(home.filePath(".ssh")), before);
    // The key went to the SDK's own file instead.
    QFile own(home.filePath(".config/VessanSDK/known_hosts"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QVERIFY(own.readAll().startsWith(
        QString("[127.0.0.1]:%1 ").arg(m_sandbox.port("box")).toUtf8()));
}

void tst_SshRemoteProcessRunner::knownHostsFileThatCannotRecordTheKeyEndsTheConnection_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("asUser"); // run as nobody, for whom permission bits count
    QTest::addColumn<QStringList>("error"); // parts of the error text, %1 the file; empty: runs

    // The %1 is filled in with the actual path when the output is checked, because the temporary
    // folder's name is not known while the table is built.
    const QString cannotRead = "Cannot read the known hosts file \"%1\": ";
    const QString cannotCreate = "Cannot create the known hosts file \"%1\": ";
    const QString notWritable = "The known hosts file \"%1\" cannot be written: ";
    const QString notRecorded = "The host key of 127.0.0.1 could not be recorded in the known "
                                "hosts file \"%1\", so it is not accepted.";
    // With the file unwritable and the key not in it, two messages are expected: the runner's
    // about the file and this one from ssh, which refuses the unknown key.
    const QString strictRefusal = "Host key verification failed.";

    QTest::newRow("below a regular file") << "under-file" << false
                                          << QStringList{cannotRead + "Not a directory."};
    QTest::newRow("a folder in its place")
        << "folder" << false
        << QStringList{"The known hosts file \"%1\" is not a regular file."};
    QTest::newRow("read-only file system, not made yet")
        << "read-only-missing" << false << QStringList{cannotCreate + "Read-only file system."};
    QTest::newRow("read-only file system, the key not in it")
        << "read-only" << false
        << QStringList{notWritable + "Read-only file system.", strictRefusal};
    // An unwritable file is no hindrance as long as the key is already recorded: nothing has to be
    // written, so the command runs.
    QTest::newRow("read-only file system, the key recorded before")
        << "read-only-known" << false << QStringList();
    QTest::newRow("full file system") << "full" << false << QStringList{notRecorded};
    QTest::newRow("folder without write access") << "locked-folder" << true
                                                 << QStringList{cannotCreate
                                                                + "Permission denied."};
    QTest::newRow("file without read access") << "unreadable" << true
                                              << QStringList{cannotRead + "Permission denied."};
    QTest::newRow("file without write access, the key not in it")
        << "not-writable" << true << QStringList{notWritable + "Permission denied.",
                                                  strictRefusal};
    QTest::newRow("file without write access, the key recorded before")
        << "not-writable-known" << true << QStringList();
}

// ssh itself, with accept-new, accepts any key it cannot append (and says so only below
// LogLevel=ERROR), so such a file would trust whatever key a machine offers.
void tst_SshRemoteProcessRunner::knownHostsFileThatCannotRecordTheKeyEndsTheConnection()
{
    QFETCH(QString, place);
    QFETCH(bool, asUser);
    QFETCH(QStringList, error);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString mountPoint = temp.filePath("mnt");
    QVERIFY(QDir().mkpath(mountPoint));
    // Declared after the temporary folder, so it runs before the folder is removed, which would
    // fail with a file system still mounted in it. Where nothing was mounted the call fails
    // without effect. MNT_DETACH takes the mount away even if a file in it is still open.
    const auto unmount = qScopeGuard([&] { ::umount2(qPrintable(mountPoint), MNT_DETACH); });
    QFile publicKey(m_sandbox.dir() + "/machines/box/ssh_host_ed25519_key.pub");
    QVERIFY(publicKey.open(QIODevice::ReadOnly));
    const QByteArray entry = QString("[127.0.0.1]:%1 ").arg(m_sandbox.port("box")).toUtf8()
                             + publicKey.readAll().split(' ').mid(0, 2).join(' ') + '\n';
    // True only if the whole content was accepted, which makes an incomplete test file a failure
    // of the set-up and not of the runner.
    const auto writeFile = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };

    QString knownHosts = mountPoint + "/known_hosts";
    if (place.startsWith("read-only") || place == "full") {
        if (!s_privateMounts)
            QSKIP("no mount namespace of its own: cannot mount a test file system");
        // A tiny file system in memory, so filling it up takes few writes and touches no real
        // disk.
        QVERIFY(::mount("tmpfs", qPrintable(mountPoint), "tmpfs", 0, "size=16k") == 0);
        // The file has to be made now: once the file system is read-only or full, this would fail.
        // For the full case it is created empty, so it exists but has no room to grow.
        if (place != "read-only-missing")
            QVERIFY(writeFile(knownHosts, place == "read-only-known" ? entry : QByteArray()));
        if (place == "full") {
            QFile fill(mountPoint + "/fill");
            // Unbuffered, so that each write reaches the file system and reports the lack of space
            // itself. With a buffer it would seem to succeed, and the loop would not end when the
            // space does.
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            // Stops at the first write that is short or fails.
            while (fill.write(block) == block.size()) {
            }
        } else {
            // The same mount is changed to read-only after its content has been written, which
            // keeps the files in it.
            QVERIFY(::mount(nullptr, qPrintable(mountPoint), nullptr, MS_REMOUNT | MS_RDONLY,
                            nullptr) == 0);
        }
    } else if (place == "under-file") {
        QVERIFY(writeFile(temp.filePath("plain"), "a file, not a folder\n"));
        // A path that leads through a regular file, so even opening it fails because a component
        // is no folder.
        knownHosts = temp.filePath("plain/known_hosts");
    } else if (place == "folder") {
        QVERIFY(QDir().mkpath(knownHosts));
    } else if (place == "unreadable" || place.startsWith("not-writable")) {
        // The locked-folder case matches none of these branches: its file stays absent, as
        // creating it is what has to fail.
        QVERIFY(writeFile(knownHosts, place == "not-writable-known" ? entry : QByteArray()));
    }

    // The user owns the folders and its key; the permissions make the case.
    QString key = m_sandbox.keyFile("box", "root");
    if (asUser) {
        // The other user could neither reach nor use root's key, so it gets a copy that it will
        // own.
        const QString userKey = temp.filePath("key");
        QVERIFY(QFile::copy(key, userKey));
        key = userKey;
        // The file itself is absent in the case of the locked folder and is passed over. The
        // temporary folder is included because it admits only its owner and also serves the helper
        // as runtime folder.
        for (const QString &path : {temp.path(), mountPoint, key, knownHosts})
            QVERIFY(!QFileInfo::exists(path) || ::chown(qPrintable(path), 65534, 65534) == 0);
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
        // Done after the change of owner, as the owner bits must apply to the new owner. A folder
        // without write access blocks creating, a file without read access blocks the check, and
        // one without write access blocks only the recording.
        if (place == "locked-folder")
            QVERIFY(QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::ExeOwner));
        else if (place == "unreadable")
            QVERIFY(QFile::setPermissions(knownHosts, QFile::WriteOwner));
        else
            QVERIFY(QFile::setPermissions(knownHosts, QFile::ReadOwner));
    }
    // Read by the test's own process, whose rights are not those of the helper. Paths that cannot
    // be opened give an empty array, before and after alike.
    const QByteArray before = [&] {
        QFile file(knownHosts);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // A process of its own: a fresh master, a fresh look at the file.
    const QString command = "echo " + QString(QTest::currentDataTag()).replace(' ', '-');
    QStringList arguments{QCoreApplication::applicationDirPath() + "/tst_ssh_helper",
                          "127.0.0.1", QString::number(m_sandbox.port("box")), "root", key,
                          knownHosts, command};
    if (asUser)
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--"}
                    + arguments;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", temp.path());
    helper.setProcessEnvironment(environment);
    // Without setpriv the list's first element is the program and is taken out, leaving the
    // helper's six arguments. With it, the helper's path stays in the list as the command that
    // setpriv starts.
    const QString program = asUser ? QString("setpriv") : arguments.takeFirst();
    helper.start(program, arguments);
    QVERIFY(helper.waitForFinished(LongWait));
    const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
    // Asks the machine rather than the helper, so a command that ran although an error was
    // reported would be found out.
    const bool reached = m_sandbox.commandsReceived("box").contains("root: " + command);

    if (error.isEmpty()) {
        QVERIFY2(helper.exitCode() == 0, qPrintable(said));
        QCOMPARE(helper.readAllStandardOutput(), QByteArray("started\n"));
        QVERIFY(reached);
        return;
    }
    QCOMPARE(helper.exitCode(), 70); // the helper's connectionError()
    for (const QString &part : std::as_const(error))
        QVERIFY2(said.contains(QString(part).replace("%1", knownHosts)), qPrintable(said));
    // ssh uses these words when it accepts a new key. They must not appear for a key that could
    // not be kept.
    QVERIFY2(!said.contains("Permanently added"), qPrintable(said));
    QVERIFY(!reached);
    QFile after(knownHosts);
    // A refused connection may not have changed the file, nor have left one with content where
    // none was.
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
}

void tst_SshRemoteProcessRunner::idleConnectionIsClosedAndMadeAgainWhenNeeded()
{
    // Lowered from 10 minutes; read whenever a master's idle time starts.
    qputenv("VZM_SSH_IDLE_SECONDS", "2");
    // The variable belongs to the whole process, so it is removed on each way out; otherwise the
    // masters of later tests would close after two seconds.
    const auto restore = qScopeGuard([] { qunsetenv("VZM_SSH_IDLE_SECONDS"); });
    // A known hosts file of its own: a new place, and a mark on its master's command line.
    QTemporaryDir temp;
    SshConnectionParameters parameters = m_sandbox.parameters("box", "root");
    parameters.knownHostsFile = temp.filePath("known_hosts_idle");
    QVERIFY(QFile::copy(m_sandbox.knownHostsFile(), parameters.knownHostsFile));
    const QByteArray mark = QFile::encodeName(parameters.knownHostsFile);
    // Returns pids and not a count, because the test has to tell the same master from a new one.
    const auto masters = [&mark] {
        QList<int> pids;
        for (const ProcessInfo &p : allProcesses()) {
            if (p.parent == getpid() && p.commandLine.contains(mark)
                && p.commandLine.contains("ControlMaster=yes")) {
                pids << p.pid;
            }
        }
        return pids;
    };

    // A command that runs longer than the idle time keeps its master.
    SshRemoteProcessRunner runner;
    Recorder recorder(&runner);
    // Four seconds of running against two of idle time. If the time were counted from the start of
    // the command, the master would be closed in the middle of it.
    runner.run("sleep 4; echo slow", parameters);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"started"}), LongWait);
    const QList<int> first = masters();
    QCOMPARE(first.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), LongWait);
    QCOMPARE(recorder.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("slow\n"));
    // Checked right after the end: the same process is still there, since its idle time has only
    // just begun.
    QCOMPARE(masters(), first);

    // Idle, it is closed; the next command makes a new one.
    QTRY_COMPARE_WITH_TIMEOUT(masters(), QList<int>(), LongWait);
    Recorder again(&runner);
    QVERIFY(runToEnd(runner, again, "echo again", parameters));
    QCOMPARE(again.events, QStringList({"started", "closed"}));
    QCOMPARE(runner.readAllStandardOutput(), QByteArray("again\n"));
    const QList<int> second = masters();
    QCOMPARE(second.size(), 1);
    // One master again, but another process, which shows that the first was really closed and a
    // new connection was made.
    QVERIFY(second != first);
}

// The GUILESS form creates a QCoreApplication, which gives the runner its event loop without
// needing a display. The moc file is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SshRemoteProcessRunner)

#include "tst_sshremoteprocessrunner.moc"
