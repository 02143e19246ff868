/*
 * Tests how a VirtualMachine learns whether its machine answers over SSH, runs a start command
 * when it does not, and reports the result through callbacks, state signals and an error text.
 * Most tests have machine() write an sdk.json into a temporary folder and load it through Sdk,
 * then call connectTo() and spin the event loop until an Outcome has counted the callback.
 * Loopback servers, held ports and small shell or Python programs play the machines, while one
 * test runs the sandbox with real sshd. The loaded SDK is global state, so cleanup() has to clear
 * it before the next test function loads its own.
 */
#include <buildengine.h>
#include <emulator.h>
#include <heldport.h>
#include <sandbox.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Hoxa;

namespace {

// Both macros must expand to string literals, as they initialise char arrays. The first is handed
// to python3 as a script; the second is run as a program of its own.
const char BANNER_SERVER[] = HOXA_TEST_BANNER_SERVER;
const char QUIT_HELPER[] = HOXA_TEST_QUIT_HELPER;

// Something listening on loopback that greets like sshd, like a web server, or not at all.
class GreetingServer : public QTcpServer
{
public:
    // Silent accepts the connection and keeps it open without writing a byte, which is a different
    // case from a port that refuses.
    enum Greeting { Ssh, Http, Silent };

    explicit GreetingServer(Greeting greeting)
        : m_greeting(greeting)
    {
        // Runs from the test's own event loop, so a client is greeted only while the test is
        // waiting, for example in a QTRY macro or in qWait().
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Several connections may be queued when the signal is handled, so the loop takes them
            // until none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++m_connections;
                if (m_greeting == Ssh)
                    socket->write("SSH-2.0-OpenSSH_9.2\r\n");
                else if (m_greeting == Http)
                    socket->write("HTTP/1.0 400 Bad Request\r\n\r\n");
                // disconnectFromHost() lets the written bytes go out before it closes, so the
                // greeting is not cut short. A silent socket stays open until the client leaves or
                // the server, its parent, is destroyed.
                if (m_greeting != Silent)
                    socket->disconnectFromHost();
            }
        });
    }
    int connections() const { return m_connections; }

private:
    Greeting m_greeting;
    int m_connections = 0;
};

// Counts the open descriptors of this process, including the one that reading the folder takes.
// That one is in each count, so it cancels out when two counts are subtracted.
int openDescriptors()
{
    // The entries are links, many of them to sockets and pipes; QDir::System takes those in, where
    // a filter for files and folders would leave them out.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Unlike closedPort(), this holds nothing afterwards: the server closes on return, which is what
// lets a start command listen on the port later.
quint16 freePort()
{
    QTcpServer server;
    // QVERIFY contains a bare return and does not compile in a function with a return value, so a
    // failure here ends the run instead.
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("no free port");
    return server.serverPort();
}

// Records what a connectTo() callback reported. Counting the calls tells a callback that never
// came from one that came twice, which a plain flag could not. The callback captures this, so the
// object must neither move nor go away while the callback can still run.
struct Outcome
{
    int calls = 0;
    bool result = false;
    std::function<void(bool)> callback()
    {
        return [this](bool connected) {
            ++calls;
            result = connected;
        };
    }
};

// Builds the "start" object of a machine. The timeoutMs value is the boot time limit that the
// error text quotes when the machine never answers.
QJsonObject startCommand(const QString &program, const QStringList &arguments, int timeoutMs)
{
    return {{"program", program},
            {"arguments", QJsonArray::fromStringList(arguments)},
            {"timeoutMs", timeoutMs}};
}

} // namespace

// Qt Test runs a function that has a _data() partner once for each row, with init() and cleanup()
// around each run, so rows share neither folder, ports nor loaded SDK.
class tst_VirtualMachine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answeringMachineConnectsWithoutRunningItsStartCommand();
    void stateIsKnownWithoutConnecting_data();
    void stateIsKnownWithoutConnecting();
    void poweredOffMachineIsStartedAndConnects_data();
    void poweredOffMachineIsStartedAndConnects();
    void machineThatNeverAnswersFailsAtTheBootTimeLimit_data();
    void machineThatNeverAnswersFailsAtTheBootTimeLimit();
    void startCommandThatCannotRunFailsWithTheReason_data();
    void startCommandThatCannotRunFailsWithTheReason();
    void startCommandExitingWithAnErrorFailsWithItsErrorOutput();
    void machineWithoutStartCommandThatDoesNotSpeakSshFails_data();
    void machineWithoutStartCommandThatDoesNotSpeakSshFails();
    void callbacksOfDestroyedContextsAreNotCalled();
    void connectedMachineIsLookedAtAgainOnConnect();
    void sandboxMachinesAreConnectedAndBooted();
    void refusedProbesLeaveNoDescriptorOpen_data();
    void refusedProbesLeaveNoDescriptorOpen();
    void manyMachinesAreProbedAFewAtATime_data();
    void manyMachinesAreProbedAFewAtATime();
    void startProgramStillRunningAtQuitGetsSigtermFirst_data();
    void startProgramStillRunningAtQuitGetsSigtermFirst();

private:
    // The result belongs to the loaded SDK and is valid until Sdk::clear() in cleanup(); it is
    // null when writing or loading the configuration failed, so callers check it first.
    VirtualMachine *machine(quint16 port, const QJsonObject &start = {});
    quint16 closedPort(bool listening = false);

    // Held until the test function ends, so that the ports keep refusing.
    std::vector<std::unique_ptr<VzmTest::HeldPort>> m_closedPorts;

    // Replaced in init(), so the files of a test function outlive its cleanup() and go when the
    // next one begins.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The states reported by stateChanged for the machine made by machine(), in order. The initial
    // Unknown is not in it, as no signal announces it.
    QList<int> m_states;
};

// Assigning the new folder deletes the previous one with its contents, so marker, pid and log
// files of an earlier row cannot be mistaken for new ones.
void tst_VirtualMachine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_states.clear();
}

// Tears down in a fixed order: the SDK first, then a wait until its first emulator is really
// destroyed, and only then the held ports. Releasing the ports earlier could let another process
// take one while a machine is still being probed.
void tst_VirtualMachine::cleanup()
{
    // A QPointer turns null when its object is destroyed. It is also null when no emulator was
    // loaded, and the wait below then ends at once.
    QPointer<QObject> last;
    if (!Sdk::emulators().isEmpty())
        last = Sdk::emulators().at(0);
    Sdk::clear();
    // The machine's start command goes with it.
    QTRY_VERIFY(!last);
    m_closedPorts.clear();
}

// A port that refuses connections (or, listening, stays silent) until the test function ends.
quint16 tst_VirtualMachine::closedPort(bool listening)
{
    // The vector owns the port and keeps it held after this function returns; only cleanup() lets
    // it go.
    m_closedPorts.push_back(std::make_unique<VzmTest::HeldPort>(
        listening ? VzmTest::HeldPort::Silent : VzmTest::HeldPort::Refusing));
    if (!m_closedPorts.back()->isValid())
        qFatal("no port to hold closed");
    return m_closedPorts.back()->port();
}

// Writes a configuration with a single emulator, loads it and records the state changes of its
// machine in m_states.
VirtualMachine *tst_VirtualMachine::machine(quint16 port, const QJsonObject &start)
{
    QJsonObject machine{{"host", "127.0.0.1"},
                        {"port", port},
                        {"user", "yodsdk"},
                        {"privateKey", m_dir->filePath("keys/emu/id_yodsdk")}};
    // Without a start object the machine has no start command, and a failed probe then leads
    // straight from PoweredOff to Failed.
    if (!start.isEmpty())
        machine.insert("start", start);
    const QJsonObject root{
        {"emulators", QJsonArray{QJsonObject{{"name", "Vessan Emulator"}, {"machine", machine}}}}};
    const QString path = m_dir->filePath("sdk.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0)
        return nullptr;
    // Closing flushes what QFile still buffers; Sdk::load() opens the file by its path and could
    // otherwise read an incomplete one.
    file.close();
    QString error;
    if (!Sdk::load(path, &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    VirtualMachine *vm = Sdk::emulators().at(0)->virtualMachine();
    // Connecting after load() misses no change, since load() leaves the machines Unknown and the
    // probes wait for the event loop.
    connect(vm, &VirtualMachine::stateChanged, this, [this, vm] { m_states.append(vm->state()); });
    return vm;
}

void tst_VirtualMachine::answeringMachineConnectsWithoutRunningItsStartCommand()
{
    GreetingServer server(GreetingServer::Ssh);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The start command would create this file, so its absence at the end proves that the command
    // did not run.
    const QString marker = m_dir->filePath("started");
    VirtualMachine *vm = machine(server.serverPort(),
                                 startCommand("/usr/bin/touch", {marker}, 5000));
    QVERIFY(vm);
    QCOMPARE(vm->state(), VirtualMachine::Unknown);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    QCOMPARE(outcome.calls, 0); // returns at once, reports later
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.result);
    QCOMPARE(vm->state(), VirtualMachine::Connected);
    // The state goes from Unknown to Connected in one step; a PoweredOff or Starting in between
    // would show up here.
    QCOMPARE(m_states, QList<int>{VirtualMachine::Connected});
    QVERIFY(vm->errorString().isEmpty());
    QVERIFY(server.connections() >= 1);
    QVERIFY(!QFile::exists(marker));
}

void tst_VirtualMachine::stateIsKnownWithoutConnecting_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("expected");
    QTest::newRow("up") << true << int(VirtualMachine::Connected);
    QTest::newRow("down") << false << int(VirtualMachine::PoweredOff);
}

void tst_VirtualMachine::stateIsKnownWithoutConnecting()
{
    QFETCH(bool, listening);
    QFETCH(int, expected);
    GreetingServer server(GreetingServer::Ssh);
    // The comma operator makes the server listen before its port is read, as serverPort() is 0
    // until then. In the other row the server never listens and a refusing port is used.
    const quint16 port = listening ? (server.listen(QHostAddress::LocalHost), server.serverPort())
                                   : closedPort();
    const QString marker = m_dir->filePath("started");
    VirtualMachine *vm = machine(port, startCommand("/usr/bin/touch", {marker}, 5000));
    QVERIFY(vm);
    // The SDK looks at its machines on its own; nothing is started for it.
    QTRY_COMPARE(int(vm->state()), expected);
    QCOMPARE(m_states, QList<int>{expected});
    // Being powered off is no error by itself: without connectTo() the machine stays PoweredOff
    // and has no error text.
    QVERIFY(vm->errorString().isEmpty());
    // Leaves time for a second state change or a stray start command to appear before checking
    // that there was none.
    QTest::qWait(100);
    QCOMPARE(m_states.size(), 1);
    QVERIFY(!QFile::exists(marker));
}

void tst_VirtualMachine::poweredOffMachineIsStartedAndConnects_data()
{
    QTest::addColumn<bool>("detached");
    QTest::newRow("start command runs the machine") << false;
    QTest::newRow("start command returns, machine boots later") << true;
}

void tst_VirtualMachine::poweredOffMachineIsStartedAndConnects()
{
    QFETCH(bool, detached);
    const quint16 port = freePort();
    const QString portText = QString::number(port);
    // With sh -c the first argument after the script is $0 and the next is $1, here the server
    // script and the port. The trailing & makes the shell return at once, and the redirection
    // keeps the server left in the background from holding the shell's output channels open.
    const QJsonObject start
        = detached ? startCommand("/bin/sh",
                                  {"-c", R"(python3 "$0" "$1" 0.4 20 >/dev/null 2>&1 &)",
                                   BANNER_SERVER, portText},
                                  15000)
                   : startCommand("python3", {BANNER_SERVER, portText, "0.4", "20"}, 15000);
    VirtualMachine *vm = machine(port, start);
    QVERIFY(vm);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    // The callback must not have run yet when Starting is seen, as it is due only once the machine
    // answers or fails.
    QTRY_COMPARE(vm->state(), VirtualMachine::Starting);
    QCOMPARE(outcome.calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
    QVERIFY2(outcome.result, qPrintable(vm->errorString()));
    QCOMPARE(vm->state(), VirtualMachine::Connected);
    QCOMPARE(m_states, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Starting,
                                   VirtualMachine::Connected}));
    QVERIFY(vm->errorString().isEmpty());

    // Confirms independently of the reported state that the started program still listens on the
    // port.
    QTcpSocket check;
    check.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(check.waitForConnected(2000));
}

void tst_VirtualMachine::machineThatNeverAnswersFailsAtTheBootTimeLimit_data()
{
    QTest::addColumn<bool>("keepsRunning");
    QTest::newRow("start command hangs") << true;
    QTest::newRow("start command returns without booting") << false;
}

void tst_VirtualMachine::machineThatNeverAnswersFailsAtTheBootTimeLimit()
{
    QFETCH(bool, keepsRunning);
    const QString pidFile = m_dir->filePath("start.pid");
    // exec replaces the shell by sleep under the same process id, so the id written to the file is
    // that of the program left hanging. The other script ends at once with code 0, which is no
    // failure by itself: the machine still gets its whole boot time.
    const QString script = keepsRunning ? R"(echo $$ > "$0"; exec sleep 30)"
                                        : R"(echo booting >&2; exit 0)";
    // The limit of 1500 ms is far shorter than the 30 seconds of sleep, so in that row the limit
    // ends the wait and not the command.
    VirtualMachine *vm = machine(closedPort(),
                                 startCommand("/bin/sh", {"-c", script, pidFile}, 1500));
    QVERIFY(vm);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
    QVERIFY(!outcome.result);
    QCOMPARE(vm->state(), VirtualMachine::Failed);
    QCOMPARE(m_states, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Starting,
                                   VirtualMachine::Failed}));
    const QString error = vm->errorString();
    // The error has to name the limit, the address tried and the fault of the probe, so that a
    // user can tell a slow machine from a wrong port.
    QVERIFY2(error.contains("boot time limit of 1500 ms"), qPrintable(error));
    QVERIFY2(error.contains(QString("127.0.0.1:%1").arg(vm->sshParameters().port())),
             qPrintable(error));
    QVERIFY2(error.contains("Connection refused"), qPrintable(error));
    if (keepsRunning) {
        // The hanging start command is not left behind.
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(file.readAll().trimmed());
        QVERIFY(!pid.isEmpty());
        // The /proc entry stays while a killed process has not been waited for, so this checks
        // that the command was both ended and reaped.
        QTRY_VERIFY(!QFileInfo::exists("/proc/" + pid));
    } else {
        // What the command wrote to standard error is quoted even though it exited with code 0.
        QVERIFY2(error.contains("booting"), qPrintable(error));
    }
}

void tst_VirtualMachine::startCommandThatCannotRunFailsWithTheReason_data()
{
    QTest::addColumn<QString>("program"); // relative to the test folder when not absolute
    QTest::addColumn<bool>("createNotExecutable");
    QTest::addColumn<QString>("reason");

    // The reasons are the system's own messages for a failed start, and the error text has to pass
    // them on.
    QTest::newRow("missing program") << "/nonexistent/vm-start" << false << "No such file";
    QTest::newRow("missing program, path relative to the configuration")
        << "bin/vm-start" << false << "No such file";
    QTest::newRow("program not executable") << "vm-start.sh" << true << "Permission denied";
}

void tst_VirtualMachine::startCommandThatCannotRunFailsWithTheReason()
{
    QFETCH(QString, program);
    QFETCH(bool, createNotExecutable);
    QFETCH(QString, reason);

    // A relative path with a folder in it is resolved against the folder of the configuration:
    // bin/vm-start has to appear in the error as the temporary folder followed by /bin/vm-start.
    const QString absolute = QDir::isAbsolutePath(program) ? program : m_dir->filePath(program);
    if (createNotExecutable) {
        QFile file(absolute);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // No execute bit is set for anyone, so on Linux running the file is denied even to root.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        program = absolute; // a bare name would be looked up in PATH
    }
    // The 20000 ms limit is well above the 5000 ms waited below, so only a failure reported as
    // soon as the command cannot run passes.
    VirtualMachine *vm = machine(closedPort(), startCommand(program, {"boot"}, 20000));
    QVERIFY(vm);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    // Long before the boot time limit.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 5000);
    QVERIFY(!outcome.result);
    QCOMPARE(vm->state(), VirtualMachine::Failed);
    const QString error = vm->errorString();
    // The error shows the resolved program with its arguments, for example "/nonexistent/vm-start
    // boot".
    QVERIFY2(error.contains(absolute + " boot"), qPrintable(error));
    QVERIFY2(error.contains("cannot be run"), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_VirtualMachine::startCommandExitingWithAnErrorFailsWithItsErrorOutput()
{
    // Writes to both output channels and exits with 3, so that the error text can be checked for
    // using the one and leaving out the other.
    VirtualMachine *vm = machine(
        closedPort(),
        startCommand("/bin/sh",
                     {"-c", "echo hello-stdout; echo 'VM image is locked' >&2; exit 3"}, 20000));
    QVERIFY(vm);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 5000);
    QVERIFY(!outcome.result);
    QCOMPARE(vm->state(), VirtualMachine::Failed);
    // The word hello-stdout is also part of the script, so an error that quotes the command line
    // may contain it. The last check therefore looks only at the text after "Its error output:".
    const QString error = vm->errorString();
    QVERIFY2(error.contains("exited with code 3"), qPrintable(error));
    QVERIFY2(error.contains("VM image is locked"), qPrintable(error));
    // Standard output is not an error.
    QVERIFY2(!error.section("Its error output:", 1).contains("hello-stdout"), qPrintable(error));
}

void tst_VirtualMachine::machineWithoutStartCommandThatDoesNotSpeakSshFails_data()
{
    QTest::addColumn<int>("greeting"); // -1: nothing listens
    QTest::addColumn<QString>("fault");
    QTest::newRow("port refuses") << -1 << "Connection refused";
    QTest::newRow("web server answers") << int(GreetingServer::Http) << "HTTP/1.0 400";
    QTest::newRow("server says nothing") << int(GreetingServer::Silent) << "no SSH identification";
}

void tst_VirtualMachine::machineWithoutStartCommandThatDoesNotSpeakSshFails()
{
    QFETCH(int, greeting);
    QFETCH(QString, fault);

    std::unique_ptr<GreetingServer> server;
    // Port 0 is a placeholder that the branch below replaces once the server listens.
    quint16 port = greeting < 0 ? closedPort() : 0;
    if (greeting >= 0) {
        server = std::make_unique<GreetingServer>(GreetingServer::Greeting(greeting));
        QVERIFY(server->listen(QHostAddress::LocalHost));
        port = server->serverPort();
    }
    VirtualMachine *vm = machine(port);
    QVERIFY(vm);

    Outcome outcome;
    vm->connectTo({}, this, outcome.callback());
    QCOMPARE(outcome.calls, 0); // also a refusal is reported from the event loop
    // The state does not change inside connectTo() either, so a caller can connect to stateChanged
    // right after the call and miss nothing.
    QVERIFY(m_states.isEmpty());
    // A silent server is given up on only at the probe's own time limit, which has to fit into the
    // default five seconds of QTRY_COMPARE.
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(!outcome.result);
    QCOMPARE(vm->state(), VirtualMachine::Failed);
    // With nothing to start there is no Starting: the machine is found not answering and the
    // attempt fails.
    QCOMPARE(m_states, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Failed}));
    const QString error = vm->errorString();
    QVERIFY2(error.contains("no start command"), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));
    if (server)
        QVERIFY(server->connections() >= 1);
}

void tst_VirtualMachine::callbacksOfDestroyedContextsAreNotCalled()
{
    const quint16 port = freePort();
    // The script appends a line to this file each time it runs, so the number of lines is the
    // number of starts.
    const QString startLog = m_dir->filePath("starts");
    VirtualMachine *vm = machine(
        port, startCommand("/bin/sh",
                           {"-c", R"(echo started >> "$0"; exec python3 "$1" "$2" 0.3 20)",
                            startLog, BANNER_SERVER, QString::number(port)},
                           15000));
    QVERIFY(vm);

    // Three kinds of context are tried on one start: an object destroyed halfway, one that lives
    // on, and none at all.
    auto gone = std::make_unique<QObject>();
    QObject stays;
    Outcome goneOutcome;
    Outcome staysOutcome;
    Outcome noContextOutcome;
    vm->connectTo({}, gone.get(), goneOutcome.callback());
    // The other callers must join while the start is under way, and the first context must still
    // exist until then.
    QTRY_COMPARE(vm->state(), VirtualMachine::Starting);
    // Joining a start under way adds the callback and runs nothing twice.
    vm->connectTo({}, &stays, staysOutcome.callback());
    vm->connectTo({}, nullptr, noContextOutcome.callback());
    // Destroys the context while its callback is pending; the callback has to be dropped without
    // disturbing the start or the other two.
    gone.reset();

    QTRY_COMPARE_WITH_TIMEOUT(staysOutcome.calls, 1, 10000);
    QVERIFY(staysOutcome.result);
    // Compared without waiting, so the callbacks that joined one start have to be reported
    // together.
    QCOMPARE(noContextOutcome.calls, 1);
    QVERIFY(noContextOutcome.result);
    QCOMPARE(goneOutcome.calls, 0);
    QCOMPARE(m_states, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Starting,
                                   VirtualMachine::Connected}));
    QTest::qWait(100); // nothing arrives late
    QCOMPARE(goneOutcome.calls, 0);
    QCOMPARE(staysOutcome.calls, 1);
    QFile log(startLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("started\n")); // one start for all three
}

void tst_VirtualMachine::connectedMachineIsLookedAtAgainOnConnect()
{
    auto server = std::make_unique<GreetingServer>(GreetingServer::Ssh);
    QVERIFY(server->listen(QHostAddress::LocalHost));
    VirtualMachine *vm = machine(server->serverPort());
    QVERIFY(vm);

    Outcome first;
    vm->connectTo({}, this, first.callback());
    QTRY_COMPARE(first.calls, 1);
    QVERIFY(first.result);

    Outcome again;
    vm->connectTo({}, this, again.callback());
    QTRY_COMPARE(again.calls, 1);
    QVERIFY(again.result);
    QCOMPARE(m_states, QList<int>{VirtualMachine::Connected}); // no change, no signal
    // Each connectTo() made one connection: the second was not answered from the remembered state,
    // and the look taken after loading added none of its own.
    QCOMPARE(server->connections(), 2);

    // Destroying the server closes its port, so the next probe is refused. As this machine has no
    // start command, a refusal means Failed.
    server.reset(); // the machine went down
    Outcome down;
    vm->connectTo({}, this, down.callback());
    QTRY_COMPARE(down.calls, 1);
    QVERIFY(!down.result);
    QCOMPARE(vm->state(), VirtualMachine::Failed);
}

// The real thing: sshd machines of the sandbox SDK and its own configuration and start command.
void tst_VirtualMachine::sandboxMachinesAreConnectedAndBooted()
{
    VzmTest::Sandbox sandbox;
    // The engine is up from the beginning while the emulator is powered off and needs half a
    // second to boot, so one run covers both ways of connecting.
    VZM_SANDBOX_UP(sandbox, R"({
        "buildEngines": [{"id": "engine", "name": "Vessan Build Engine",
                          "targets": ["VessanOS-armv7hl"]}],
        "emulators": [{"id": "emu", "name": "Vessan Emulator", "defaultUser": "kavo",
                       "poweredOff": true, "bootDelayMs": 500}]})");
    QString error;
    QVERIFY2(Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));
    QCOMPARE(Sdk::buildEngines().size(), 1);
    QCOMPARE(Sdk::emulators().size(), 1);
    VirtualMachine *engine = Sdk::buildEngines().at(0)->virtualMachine();
    VirtualMachine *emulator = Sdk::emulators().at(0)->virtualMachine();
    // These values come from the sandbox's own configuration file, so they also show that load()
    // reads port, user and key file as the sandbox writes them.
    QCOMPARE(emulator->sshParameters().port(), sandbox.port("emu"));
    QCOMPARE(emulator->sshParameters().userName(), "kavo");
    QCOMPARE(emulator->sshParameters().privateKeyFile, sandbox.keyFile("emu", "kavo"));

    QList<int> engineStates;
    QList<int> emulatorStates;
    connect(engine, &VirtualMachine::stateChanged, this,
            [&] { engineStates.append(engine->state()); });
    connect(emulator, &VirtualMachine::stateChanged, this,
            [&] { emulatorStates.append(emulator->state()); });

    Outcome engineOutcome;
    Outcome emulatorOutcome;
    // Both are asked before either is waited for, so the engine has to connect while the emulator
    // is still to be booted.
    engine->connectTo({}, this, engineOutcome.callback());
    emulator->connectTo({}, this, emulatorOutcome.callback());
    QTRY_COMPARE(engineOutcome.calls, 1);
    QVERIFY2(engineOutcome.result, qPrintable(engine->errorString()));
    QCOMPARE(engineStates, QList<int>{VirtualMachine::Connected});
    QTRY_COMPARE_WITH_TIMEOUT(emulatorOutcome.calls, 1, 20000);
    QVERIFY2(emulatorOutcome.result, qPrintable(emulator->errorString()));
    QCOMPARE(emulatorStates, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Starting,
                                         VirtualMachine::Connected}));
    // The probe did not log in: sshd saw no handshake.
    QCOMPARE(sandbox.acceptedLogins("emu"), 0);

    // A machine that went down is started again by its start command.
    QVERIFY2(sandbox.halt("engine"), qPrintable(sandbox.errorString()));
    // Drops the Connected of the first round, so that the list below holds the restart alone. The
    // engine was last known as Connected and has to be found PoweredOff before it is started.
    engineStates.clear();
    Outcome again;
    engine->connectTo({}, this, again.callback());
    QTRY_COMPARE_WITH_TIMEOUT(again.calls, 1, 20000);
    QVERIFY2(again.result, qPrintable(engine->errorString()));
    QCOMPARE(engineStates, (QList<int>{VirtualMachine::PoweredOff, VirtualMachine::Starting,
                                       VirtualMachine::Connected}));
}

void tst_VirtualMachine::refusedProbesLeaveNoDescriptorOpen_data()
{
    QTest::addColumn<bool>("connect");
    QTest::newRow("probed when loaded") << false;
    QTest::newRow("probed again on connect") << true;
}

void tst_VirtualMachine::refusedProbesLeaveNoDescriptorOpen()
{
    // This variable hides QObject::connect() within the function.
    QFETCH(bool, connect);

    // A hundred powered-off machines: every port refuses.
    const int machines = 100;
    QJsonArray emulators;
    for (int i = 0; i < machines; ++i) {
        const QJsonObject machine{{"host", "127.0.0.1"},
                                  {"port", int(closedPort())},
                                  {"user", "yodsdk"},
                                  {"privateKey", m_dir->filePath("keys/emu/id_yodsdk")}};
        emulators.append(QJsonObject{{"name", QString("Emulator %1").arg(i)},
                                     {"machine", machine}});
    }
    const QString path = m_dir->filePath("sdk.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"emulators", emulators}}).toJson());
    file.close();

    // Taken after the hundred ports are held, so their descriptors are in the count before as well
    // as after and do not blur the difference.
    const int before = openDescriptors();
    QString error;
    QVERIFY2(Sdk::load(path, &error), qPrintable(error));
    const QList<Emulator *> all = Sdk::emulators();
    // Looks at the state of each machine anew whenever it is called, which makes it fit for
    // QTRY_VERIFY.
    const auto allIn = [&all](VirtualMachine::State state) {
        return std::all_of(all.cbegin(), all.cend(), [state](Emulator *emulator) {
            return emulator->virtualMachine()->state() == state;
        });
    };
    QTRY_VERIFY(allIn(VirtualMachine::PoweredOff));
    if (connect) {
        Outcome outcomes[machines];
        for (int i = 0; i < machines; ++i)
            all.at(i)->virtualMachine()->connectTo({}, this, outcomes[i].callback());
        // The machines have no start command, so each refused connect ends in Failed.
        QTRY_VERIFY(allIn(VirtualMachine::Failed));
    }
    // What the event loop releases later is released by now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Flat in the number of machines: a few for the event loop at most, not one each.
    QVERIFY2(openDescriptors() - before < 10,
             qPrintable(QString("%1 descriptors before, %2 after").arg(before)
                            .arg(openDescriptors())));
}

void tst_VirtualMachine::manyMachinesAreProbedAFewAtATime_data()
{
    QTest::addColumn<int>("machines");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("fault");
    // Silent probes each hold their turn for a whole time limit, so the first turns taken
    // end about when the awaited probe, begun at once on a turn kept for it, ends: at most
    // they are done, not the next ones (-1: refusals end too fast to tell).
    QTest::addColumn<int>("lookedAtBeforeAnswer");
    // A silent probe holds its socket for its whole time limit, so fewer of them.
    QTest::newRow("5000 machines, every port refuses")
        << 5000 << false << "Connection refused" << -1;
    // Machines that are only looked at share the turns left once those kept for connecting are
    // taken off, and this difference is the most that may be done before the awaited one answers.
    QTest::newRow("300 machines that accept and stay silent")
        << 300 << true << "no SSH identification"
        << VirtualMachine::MaxConcurrentProbes - VirtualMachine::ProbesKeptForConnecting;
}

// Far more machines than descriptors: each is looked at in its turn, the descriptors held
// stay those of the turns, and a machine someone connects to is not kept waiting behind the
// ones only looked at.
void tst_VirtualMachine::manyMachinesAreProbedAFewAtATime()
{
    QFETCH(int, machines);
    QFETCH(bool, silent);
    QFETCH(QString, fault);
    QFETCH(int, lookedAtBeforeAnswer);

    // Every machine on the same port: this process holds one descriptor for all of them.
    const quint16 port = closedPort(silent);
    QJsonArray emulators;
    for (int i = 0; i < machines; ++i) {
        const QJsonObject machine{{"host", "127.0.0.1"},
                                  {"port", port},
                                  {"user", "yodsdk"},
                                  {"privateKey", m_dir->filePath("keys/emu/id_yodsdk")}};
        emulators.append(QJsonObject{{"name", QString("Emulator %1").arg(i)},
                                     {"machine", machine}});
    }
    const QString path = m_dir->filePath("sdk.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"emulators", emulators}}).toJson());
    file.close();

    // Fewer descriptors than machines, as an IDE under `ulimit -n 1024` has for 5000.
    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &original) == 0);
    const rlim_t lowered = 256;
    rlimit limit = original;
    // Only the soft limit is lowered and never raised: 1024 becomes 256, while 128 stays 128. The
    // hard limit is left as it is, so the old soft limit can be set again without privileges.
    limit.rlim_cur = qMin<rlim_t>(lowered, original.rlim_cur);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    // Restores the limit also when a failing QVERIFY leaves the function early; otherwise the
    // tests that follow would run under the lowered one.
    const auto restore = qScopeGuard([&original] { ::setrlimit(RLIMIT_NOFILE, &original); });
    const int before = openDescriptors();
    // There must be room for a full set of probes under the limit, or the test would measure a
    // shortage of descriptors instead of the queue.
    QVERIFY(before + VirtualMachine::MaxConcurrentProbes < int(limit.rlim_cur));

    QString error;
    QVERIFY2(Sdk::load(path, &error), qPrintable(error));
    const QList<Emulator *> all = Sdk::emulators();
    QCOMPARE(all.size(), machines);
    int peak = openDescriptors();
    QHash<VirtualMachine *, QList<int>> states;
    for (Emulator *emulator : all) {
        VirtualMachine *vm = emulator->virtualMachine();
        QCOMPARE(vm->state(), VirtualMachine::Unknown); // nothing looked at inside load()
        // Collects the states of each machine and samples the descriptors at each change, when a
        // probe has just ended or is about to.
        connect(vm, &VirtualMachine::stateChanged, this, [&states, &peak, vm] {
            states[vm].append(vm->state());
            peak = qMax(peak, openDescriptors());
        });
    }
    // State changes are rare while silent probes wait for their time limit, so a timer samples the
    // descriptors in between as well.
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&peak] { peak = qMax(peak, openDescriptors()); });
    sampler.start(1);

    // A run's first machine, the last of the list: its probe goes before the thousands queued.
    VirtualMachine *awaited = all.last()->virtualMachine();
    Outcome outcome;
    // Stays -1 when the callback never runs, which then fails the comparison with half the
    // machines.
    int unknownAtOutcome = -1;
    // Passes the result on to the outcome and counts, at that very moment, the machines not yet
    // looked at. Counting after the wait would be too late, as none is Unknown by then.
    awaited->connectTo({}, this, [&](bool connected) {
        outcome.callback()(connected);
        unknownAtOutcome = int(std::count_if(all.cbegin(), all.cend(), [](Emulator *e) {
            return e->virtualMachine()->state() == VirtualMachine::Unknown;
        }));
    });
    // A machine gets its entry with its first state change, so the size of the hash is the number
    // of machines looked at so far.
    const auto allLookedAt = [&states, machines] { return states.size() == machines; };
    QTRY_VERIFY_WITH_TIMEOUT(allLookedAt(), 60000);
    sampler.stop();

    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.result);
    // More than half must still be Unknown, at least 2501 of 5000, which shows that the awaited
    // machine, last in the list, did not wait for its place.
    QVERIFY2(unknownAtOutcome > machines / 2,
             qPrintable(QString("%1 of %2 machines still unknown when the awaited one answered")
                            .arg(unknownAtOutcome).arg(machines)));
    if (lookedAtBeforeAnswer >= 0) {
        // The awaited machine is no longer Unknown itself, hence the 1: with 300 machines and 290
        // still Unknown, 300 - 1 - 290 = 9 others were looked at before it.
        QVERIFY2(machines - 1 - unknownAtOutcome <= lookedAtBeforeAnswer,
                 qPrintable(QString("%1 machines looked at before the awaited one answered")
                                .arg(machines - 1 - unknownAtOutcome)));
    }
    // The probe's own fault, not one of running out of descriptors.
    QVERIFY2(awaited->errorString().contains(fault), qPrintable(awaited->errorString()));
    QCOMPARE(states.value(awaited), (QList<int>{VirtualMachine::PoweredOff,
                                                VirtualMachine::Failed}));
    // The others were looked at once and nobody connected to them, so PoweredOff is their only
    // state and none of them may have Failed.
    for (Emulator *emulator : all) {
        VirtualMachine *vm = emulator->virtualMachine();
        if (vm != awaited)
            QCOMPARE(states.value(vm), QList<int>{VirtualMachine::PoweredOff});
    }
    // The peak may exceed the starting count by the turns plus a margin of four, however many
    // machines are loaded.
    QVERIFY2(peak - before <= VirtualMachine::MaxConcurrentProbes + 4,
             qPrintable(QString("%1 descriptors before, %2 at the most").arg(before).arg(peak)));
}

void tst_VirtualMachine::startProgramStillRunningAtQuitGetsSigtermFirst_data()
{
    QTest::addColumn<bool>("endsOnSigterm");
    QTest::newRow("shuts its machine down on SIGTERM") << true;
    QTest::newRow("ignores SIGTERM") << false;
}

void tst_VirtualMachine::startProgramStillRunningAtQuitGetsSigtermFirst()
{
    QFETCH(bool, endsOnSigterm);
    const quint16 port = freePort();
    const QString record = m_dir->filePath("record");
    // The start program is the machine: it runs the server and stays until told to go.
    const QString onTerm = endsOnSigterm ? R"(echo TERM >>"$1"; kill $p; exit 0)"
                                         : R"(echo TERM >>"$1")";
    // The arguments after the script are $0 to $3: sh, the record file, the server script and the
    // port. The trap is in single quotes, so $p is expanded when the signal arrives, by which time
    // it is set. A trapped signal makes wait return early, so the loop waits again for as long as
    // the server lives; without it the script that ignores SIGTERM would simply end.
    const QString script = QString(R"(trap '%1' TERM; echo $$ >"$1.pid"; )"
                                   R"(python3 "$2" "$3" 0 60 & p=$!; echo $p >"$1.server"; )"
                                   R"(while kill -0 $p 2>/dev/null; do wait $p; done)")
                               .arg(onTerm);
    // Called here for the sdk.json it writes, which the helper application is given. Nothing calls
    // connectTo() on the machine loaded in this process, so the start command does not run from
    // here.
    QVERIFY(machine(port, startCommand("/bin/sh",
                                       {"-c", script, "sh", record, BANNER_SERVER,
                                        QString::number(port)},
                                       15000)));
    // Gives 0 when the file cannot be read or holds no number; the users of the id have to rule
    // that out before passing it to kill().
    const auto pidIn = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    };

    QProcess application;
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QUIT_HELPER, {m_dir->filePath("sdk.json")});
    // The wait has to cover the start as well as the grace period that the helper grants a program
    // ignoring SIGTERM.
    QVERIFY2(application.waitForFinished(30000), "the application did not quit");
    // Read only after the helper has quit, when the script has had its time to write both files.
    const int program = pidIn(record + ".pid");
    const int server = pidIn(record + ".server");
    // The server outlives a program that was killed; it goes with the test in any case.
    const auto reapServer = qScopeGuard([server] {
        // An id of 0 would send the signal to the test's own process group and 1 would address
        // init, so both are excluded.
        if (server > 1)
            ::kill(server, SIGKILL);
    });
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);

    QFile received(record);
    QVERIFY(received.open(QIODevice::ReadOnly));
    // Exactly one line: the program got SIGTERM, it got it once, and SIGKILL did not come first.
    QCOMPARE(received.readAll(), QByteArray("TERM\n"));
    // Guards the check below, where kill() with signal 0 sends nothing and merely asks whether the
    // process exists.
    QVERIFY(program > 1);
    // Gone in either case: a program deaf to SIGTERM is killed once the grace period is over.
    QTRY_VERIFY(::kill(program, 0) != 0);
    // Only the handler that exits also ends the server. In the other row the server is left
    // running when the script is killed, and reapServer ends it.
    if (endsOnSigterm)
        QTRY_VERIFY(::kill(server, 0) != 0);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_VirtualMachine)

#include "tst_virtualmachine.moc"
