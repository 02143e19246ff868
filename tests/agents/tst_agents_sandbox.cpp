// The agents with the real SSH runner against the sandbox's machines (real sshd on loopback).

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>

#include <QtTest>

#include <buildengine.h>
#include <emulator.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <sandbox.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QFile>

using namespace VessanZULManagerPlugin::Internal;

namespace {

// ENGINE is the id by which the sandbox calls address the machine, while ENGINE_NAME is what the
// loaded SDK lists it under. Both must match SCENARIO, or lookups and switches go to nothing.
const char ENGINE[] = "engine";
const char ENGINE_NAME[] = "Vessan Build Engine";
const char TARGET[] = "VessanOS-armv7hl";
// The quotes and the semicolon make this name dangerous to paste into a shell line: unquoted,
// everything after the semicolon would run as a command of its own and leave a marker file. The
// same text stands in SCENARIO, and the marker's path is also spelled out in initTestCase() and in
// the target test, so all of them change together.
const char ODD_TARGET[] = "Target 'two'; touch /tmp/vzm-odd-target";
const char EMULATOR_NAME[] = "Vessan Emulator 5.0";
const char BOOTING_EMULATOR_NAME[] = "Vessan Emulator 4.6";

// Real zypper and sshd: generous limits, never reached when things work.
const int RUN_TIMEOUT_MS = 90000;

// Each machine sets up a different path: the engine has an ordinary and an awkward target, emu1
// lacks zypper so that the agent has to install it, and emu2 starts powered off and needs a second
// to boot. The ids are for the sandbox calls, the names for engine() and emulator().
const char SCENARIO[] = R"({
  "credentials": {"user": "developer"},
  "buildEngines": [{"id": "engine", "name": "Vessan Build Engine",
                    "targets": ["VessanOS-armv7hl", "Target 'two'; touch /tmp/vzm-odd-target"]}],
  "emulators": [{"id": "emu1", "name": "Vessan Emulator 5.0", "defaultUser": "kavo",
                 "zypper": false},
                {"id": "emu2", "name": "Vessan Emulator 4.6", "defaultUser": "yodsdk",
                 "zypper": true, "poweredOff": true, "bootDelayMs": 1000}]
})";

// Collects what an agent reports, so that a test can check it after the run. The lambdas capture
// the recorder's address, so it must not be copied or moved, and it has to stay alive for as long
// as the agent may emit.
template<typename Agent>
struct Recorder
{
    // Construct it before startRegistration(): a line logged inside that call would otherwise be
    // missed.
    explicit Recorder(Agent *agent)
    {
        QObject::connect(agent, &Agent::logStep, agent,
                         [this](const QString &text, RegistrationLogDialog::TEXT_TYPE type) {
                             // Text and type are appended together, so one index serves both
                             // lists: types.at(i) belongs to lines.at(i).
                             lines.append(text);
                             types.append(type);
                         });
        // Results are appended instead of overwritten, so an agent that finishes twice leaves two
        // entries. The tests compare with a list of one and so check the number of endings along
        // with the status.
        QObject::connect(agent, &Agent::registrationFinished, agent,
                         [this](typename Agent::Status status) { results.append(status); });
    }

    // The command lines in the order they ran, from the "Command: %1" result lines.
    QStringList commands() const
    {
        QStringList result;
        for (const QString &line : lines) {
            // The prefix is 9 characters long with its space, so "Command: zul register" yields
            // "zul register". The rest is still in the log's own text form, which is why expected
            // commands go through shown().
            if (line.startsWith("Command: "))
                result.append(line.mid(9));
        }
        return result;
    }

    // The whole log as one text, for the message of a failed check.
    QString dump() const { return lines.join("\n"); }

    QStringList lines;
    QList<RegistrationLogDialog::TEXT_TYPE> types;
    QList<typename Agent::Status> results;
};

// Expected texts pass through the same conversion as the logged ones, so comparisons hold even for
// commands whose characters the log has to change, such as quotes.
QString shown(const QString &command)
{
    return RegistrationLogDialog::plainTextLine(command);
}

// Counts over the whole log, earlier tests included, so a test that wants to see a new login must
// compare with a count taken beforehand. The space after the user name keeps "root" from also
// matching a longer name that begins with it. An unreadable log gives -1, which fails a "> 0"
// check just as no login does.
int acceptedLoginsOf(const QString &sshdLog, const QString &user)
{
    QFile log(sshdLog);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return log.readAll().count(QStringLiteral("Accepted publickey for %1 ").arg(user).toUtf8());
}

} // namespace

// Runs the registration agents against one set of sandbox machines that the tests share.
// initTestCase() brings the machines up and loads their SDK file, each test starts an agent and
// waits in the event loop for its result, and cleanup() restores the machines afterwards. The
// removal test is the exception: it brings up a sandbox of its own and must load the shared SDK
// file again at its end.
class tst_AgentsSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void engineIsRegisteredAsRoot();
    void targetIsRegisteredThroughSb2AsYodsdk_data();
    void targetIsRegisteredThroughSb2AsYodsdk();
    void emulatorWithoutZypperGetsItThroughPkcon();
    void poweredOffEmulatorIsBootedFirst();
    void rejectedPasswordEndsWithAuthorizationError();
    void engineRefreshExiting127IsARefreshError();
    void stopDuringASlowCommandEndsAfterIt();
    void stopDuringAHangingCommandCancelsIt();
    void stopLeavesNothingOfTheCancelledCommandOnTheMachine();
    void killedSshdEndsWithConnectionError();
    void aCommandThatAsksGetsEndOfInput_data();
    void aCommandThatAsksGetsEndOfInput();
    void componentRemovedDuringItsRegistrationEndsIt_data();
    void componentRemovedDuringItsRegistrationEndsIt();

private:
    Hoxa::BuildEngine *engine() const;
    Hoxa::Emulator *emulator(const QString &name) const;

    VzmTest::Sandbox m_sandbox;
};

void tst_AgentsSandbox::initTestCase()
{
    // A marker left by an earlier run would fail the target test, which takes the file's existence
    // as proof that a name was executed.
    QFile::remove("/tmp/vzm-odd-target");
    VZM_SANDBOX_UP(m_sandbox, QByteArray(SCENARIO));
    QString errorString;
    // The sandbox has to be up first, since it supplies the SDK file.
    QVERIFY2(Hoxa::Sdk::load(m_sandbox.sdkFile(), &errorString), qPrintable(errorString));
    // Checked once here, so the tests can pass on what engine() and emulator() return without
    // testing for null.
    QVERIFY(engine());
    QVERIFY(emulator(EMULATOR_NAME));
    QVERIFY(emulator(BOOTING_EMULATOR_NAME));
}

void tst_AgentsSandbox::cleanupTestCase()
{
    Hoxa::Sdk::clear();
    m_sandbox.down();
}

// Qt Test calls this after each data row as well as after each plain test, so every row has to set
// its own behaviour switches.
void tst_AgentsSandbox::cleanup()
{
    // Behaviour switches and halted machines of one test do not leak into the next.
    QVERIFY2(m_sandbox.restore(), qPrintable(m_sandbox.errorString()));
}

// Searches the currently loaded SDK on each call, so the result follows a reload. Returns null
// when the name is not there.
Hoxa::BuildEngine *tst_AgentsSandbox::engine() const
{
    for (Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines()) {
        if (engine->name() == ENGINE_NAME)
            return engine;
    }
    return nullptr;
}

Hoxa::Emulator *tst_AgentsSandbox::emulator(const QString &name) const
{
    for (Hoxa::Emulator *emulator : Hoxa::Sdk::emulators()) {
        if (emulator->name() == name)
            return emulator;
    }
    return nullptr;
}

void tst_AgentsSandbox::engineIsRegisteredAsRoot()
{
    // Taken before the agent starts, so that the later comparison counts only logins made from
    // here on.
    const int rootLogins = acceptedLoginsOf(m_sandbox.sshdLog(ENGINE), "root");
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    // The waiting macro keeps the event loop running, which lets the agent's work and its signals
    // go on meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::Success},
             qPrintable(recorder.dump()));
    // Default-constructed RegistrationCommands address the machine itself. The comparison covers
    // the order too: register, update the repositories, refresh.
    QCOMPARE(recorder.commands(),
             QStringList({shown("zul register"), shown("zul updaterepos"),
                          shown("zypper refresh")}));
    QVERIFY(recorder.lines.contains("Authorization is successful"));
    // Logged in as root, which only root's key allows: the key path named yodsdk before.
    QVERIFY(acceptedLoginsOf(m_sandbox.sshdLog(ENGINE), "root") > rootLogins);
    // The engine's own parameters still name yodsdk's key after the run, although the agent logged
    // in as root.
    QVERIFY(engine()->virtualMachine()->sshParameters().privateKeyFile.contains("yodsdk"));
    // The password must not turn up in any line, whether command, output or message.
    for (const QString &line : std::as_const(recorder.lines))
        QVERIFY2(!line.contains(m_sandbox.password()), qPrintable(line));
}

void tst_AgentsSandbox::targetIsRegisteredThroughSb2AsYodsdk_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("ordinary name") << QString(TARGET);
    QTest::newRow("name that needs quoting") << QString(ODD_TARGET);
}

void tst_AgentsSandbox::targetIsRegisteredThroughSb2AsYodsdk()
{
    QFETCH(QString, target);

    // The agent gets the very object from which the expected list is built, so this test proves
    // that the commands run unchanged and in order. That they really go through sb2 is checked
    // separately by the prefix.
    const RegistrationCommands commands(Hoxa::BuildTargetData{target});
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(commands, "yodsdk", engine());
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::Success},
             qPrintable(recorder.dump()));
    QCOMPARE(recorder.commands(),
             QStringList({shown(commands.registerCommand), shown(commands.updateReposCommand),
                          shown(commands.refreshCommand)}));
    QVERIFY(commands.registerCommand.startsWith("sb2 -t "));
    // Logins share one connection per machine and user: the first row makes it.
    QVERIFY(acceptedLoginsOf(m_sandbox.sshdLog(ENGINE), "yodsdk") > 0);
    // initTestCase() removed the file, so if it exists now, the part of the odd name after the
    // semicolon was executed.
    QVERIFY2(!QFile::exists("/tmp/vzm-odd-target"), "a target name ran as a command");
}

void tst_AgentsSandbox::emulatorWithoutZypperGetsItThroughPkcon()
{
    EmulatorZULRegistrator agent;
    Recorder recorder(&agent);
    agent.startRegistration(m_sandbox.login(), m_sandbox.password(), emulator(EMULATOR_NAME));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{EmulatorZULRegistrator::Success},
             qPrintable(recorder.dump()));
    // The first refresh exits with 127 because zypper is missing. The agent then installs it with
    // pkcon and repeats both the repository update and the refresh, which makes seven commands
    // instead of three; the registration itself is not repeated.
    QCOMPARE(recorder.commands(),
             QStringList({shown("zul register"), shown("zul updaterepos"),
                          shown("zypper --non-interactive refresh"), shown("pkcon refresh"),
                          shown("pkcon install -y zypper"), shown("zul updaterepos"),
                          shown("zypper --non-interactive refresh")}));
    QVERIFY(recorder.lines.contains("Command return code: 127"));
    QVERIFY(recorder.lines.contains("Zypper is not installed"));
    QVERIFY(recorder.lines.contains("Zypper installation"));
    QVERIFY(recorder.lines.contains("Zypper is installed"));
    // The scenario's default user for this emulator is kavo, yet the login that counts here is
    // root's.
    QVERIFY(acceptedLoginsOf(m_sandbox.sshdLog("emu1"), "root") > 0);
}

void tst_AgentsSandbox::poweredOffEmulatorIsBootedFirst()
{
    Hoxa::Emulator *booting = emulator(BOOTING_EMULATOR_NAME);
    // A precondition: if the machine were already connected, the boot path would not be exercised
    // at all.
    QVERIFY(booting->virtualMachine()->state() != Hoxa::VirtualMachine::Connected);

    EmulatorZULRegistrator agent;
    Recorder recorder(&agent);
    agent.startRegistration(m_sandbox.login(), m_sandbox.password(), booting);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{EmulatorZULRegistrator::Success},
             qPrintable(recorder.dump()));
    // The name reaches the log as text.
    const QString name = RegistrationLogDialog::plainTextLine(BOOTING_EMULATOR_NAME);
    QCOMPARE(recorder.lines.value(0), QString("%1 connection state: false").arg(name));
    QCOMPARE(recorder.lines.value(1), QString("Starting %1").arg(name));
    const qsizetype running = recorder.lines.indexOf(QString("%1 is running").arg(name));
    QVERIFY(running > 2);
    QCOMPARE(recorder.lines.at(running - 1), QString("%1 connection state: true").arg(name));
    QCOMPARE(recorder.commands().value(0), shown("zul register"));
    // Exactly three commands: this emulator has zypper, so the detour through pkcon is not taken.
    QCOMPARE(recorder.commands().size(), 3);
}

void tst_AgentsSandbox::rejectedPasswordEndsWithAuthorizationError()
{
    const QString wrongPassword = m_sandbox.password() + "-wrong";
    BuildEngineZULRegistrator agent(m_sandbox.login(), wrongPassword, nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::AuthorizationError},
             qPrintable(recorder.dump()));
    // The chain ends at the first command: after a refused registration neither the update nor the
    // refresh is started.
    QCOMPARE(recorder.commands(), QStringList{shown("zul register")});
    QCOMPARE(recorder.lines.last(), QString("Authorization has failed"));
    QCOMPARE(recorder.types.last(), RegistrationLogDialog::ERROR);
    QVERIFY(recorder.lines.contains("Command return code: 2"));
    QVERIFY(recorder.lines.contains("Error output:"));
    // The password to look for is the one that was sent, not the sandbox's valid one.
    for (const QString &line : std::as_const(recorder.lines))
        QVERIFY2(!line.contains(wrongPassword), qPrintable(line));
}

void tst_AgentsSandbox::engineRefreshExiting127IsARefreshError()
{
    // The same exit code makes the emulator agent install zypper. For an engine it has to count as
    // an ordinary refresh failure.
    QVERIFY(m_sandbox.set(ENGINE, "zypper.refresh.exit", "127"));
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::RefreshError},
             qPrintable(recorder.dump()));
    QCOMPARE(recorder.commands().size(), 3);
    QVERIFY(recorder.lines.contains("Command return code: 127"));
    QCOMPARE(recorder.lines.last(), QString("Error during zypper repository refreshing"));
    // The search is case-sensitive on purpose: "Zypper" matches the messages about installing it,
    // but neither the "zypper refresh" command nor the final error line with its lower-case
    // "zypper".
    for (const QString &line : std::as_const(recorder.lines))
        QVERIFY2(!line.contains("pkcon") && !line.contains("Zypper"), qPrintable(line));
}

void tst_AgentsSandbox::stopDuringASlowCommandEndsAfterIt()
{
    // The delay is in seconds and applies to each zul command, so the update command is still busy
    // when the stop arrives.
    QVERIFY(m_sandbox.set(ENGINE, "zul.delay", "2"));
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    // The update command, slow as well, runs once the registration is through.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.lines.contains("Authorization is successful"),
                             RUN_TIMEOUT_MS);

    agent.stopRegistration();
    // The stop must not report an end at once while a command is running; the result comes later
    // through the event loop.
    QVERIFY(recorder.results.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);

    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::Stopped},
             qPrintable(recorder.dump()));
    // The refresh is missing from the list: the stop lets the current command finish but starts no
    // further one.
    QCOMPARE(recorder.commands(), QStringList({shown("zul register"), shown("zul updaterepos")}));
    // The slow command ran to its end: its own output is in the log.
    QVERIFY2(recorder.lines.contains(shown("Repositories updated: vessan")),
             qPrintable(recorder.dump()));
    // The line right after a command's own line carries its return code. A 0 here shows that the
    // command ended by itself and was not cut off.
    QCOMPARE(recorder.lines.at(recorder.lines.indexOf("Command: " + shown("zul updaterepos")) + 1),
             QString("Command return code: 0"));
}

void tst_AgentsSandbox::stopDuringAHangingCommandCancelsIt()
{
    // Only the update command hangs, so the registration still goes through and gives the test a
    // clear moment for its stop.
    QVERIFY(m_sandbox.set(ENGINE, "hang", "zul.updaterepos"));
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.lines.contains("Authorization is successful"),
                             RUN_TIMEOUT_MS);

    // Unlike the slow command, this one would never end by itself, so waiting for it is not
    // enough. The 30 seconds allowed below are well under RUN_TIMEOUT_MS, which keeps the agent's
    // patience limited.
    agent.stopRegistration();
    // The command waits on its input for ever; the stop ends it after a limited time.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), 30000);
    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::Stopped},
             qPrintable(recorder.dump()));
    QCOMPARE(recorder.commands(), QStringList({shown("zul register"), shown("zul updaterepos")}));
}

void tst_AgentsSandbox::stopLeavesNothingOfTheCancelledCommandOnTheMachine()
{
    // zul sleeps before it reads anything: closing its session alone does not end it.
    QVERIFY(m_sandbox.set(ENGINE, "zul.delay", "300"));
    // Counts the two processes of a delayed registration: the zul script and the sleep it started.
    // The sleep is compared as a whole line, the script only by its ending, because something may
    // stand before its path.
    const auto leftovers = [this] {
        const QList<QByteArray> processes = m_sandbox.machineProcesses(ENGINE).values();
        return std::count_if(processes.cbegin(), processes.cend(), [](const QByteArray &line) {
            return line == "sleep 300" || line.endsWith("/bin/zul register");
        });
    };
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    // Waiting for both processes matters: a stop sent before they exist would make the final count
    // of 0 prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(leftovers(), 2, RUN_TIMEOUT_MS);

    agent.stopRegistration();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), 30000);
    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::Stopped},
             qPrintable(recorder.dump()));
    // Compared once, without waiting: when the agent reports Stopped, the processes must already
    // be gone.
    QCOMPARE(leftovers(), 0);
}

void tst_AgentsSandbox::killedSshdEndsWithConnectionError()
{
    QVERIFY(m_sandbox.set(ENGINE, "hang", "zul.updaterepos"));
    BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
    Recorder recorder(&agent);
    agent.startRegistration(RegistrationCommands(), "root", engine());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.lines.contains("Authorization is successful"),
                             RUN_TIMEOUT_MS);

    // The machine goes down while the update command really runs (it waits on its stdin).
    const auto updateRuns = [this] {
        // The log line about the authorization can come before the update process exists, so the
        // process list of the machine is asked instead.
        const QList<QByteArray> processes = m_sandbox.machineProcesses(ENGINE).values();
        return std::any_of(processes.cbegin(), processes.cend(), [](const QByteArray &line) {
            return line.endsWith("/bin/zul updaterepos");
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(updateRuns(), RUN_TIMEOUT_MS);
    // Halting takes the machine's sshd away in the middle of a command, so the connection breaks
    // without a stop having been asked for.
    QVERIFY(m_sandbox.halt(ENGINE));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);
    QVERIFY2(recorder.results == QList{BuildEngineZULRegistrator::ConnectionError},
             qPrintable(recorder.dump()));
    // The error line comes first, followed by the interrupted command and its return code. The
    // code's value is left open, as it does not come from a normal end of the command.
    const qsizetype error = recorder.lines.indexOf("Connection error");
    QVERIFY(error >= 0);
    QCOMPARE(recorder.types.at(error), RegistrationLogDialog::ERROR);
    QCOMPARE(recorder.lines.value(error + 1), "Command: " + shown("zul updaterepos"));
    QVERIFY(recorder.lines.value(error + 2).startsWith("Command return code: "));
    // Registration and update only: no refresh is tried over the lost connection.
    QCOMPARE(recorder.commands().size(), 2);
    // cleanup() boots the machine again and waits until it runs.
}

// Each row makes one command ask a question. The machine column holds a sandbox id, and "emu1" is
// the value that selects the emulator agent; every other one runs on the engine.
void tst_AgentsSandbox::aCommandThatAsksGetsEndOfInput_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("target"); // empty: the machine itself
    QTest::addColumn<QString>("asking"); // tool.subcommand
    QTest::addColumn<int>("status");     // -1: whatever the rest of the chain makes of it
    QTest::addColumn<QString>("next");   // the command that must follow the asking one

    QTest::newRow("engine: zul register, after the credentials")
        << ENGINE << QString() << "zul.register"
        << int(BuildEngineZULRegistrator::AuthorizationError) << QString();
    // The chain goes on whatever this command returns, so the row fixes no status and checks
    // instead that the refresh follows.
    QTest::newRow("engine: zul updaterepos, whose answer is not looked at")
        << ENGINE << QString() << "zul.updaterepos" << -1 << "zypper refresh";
    QTest::newRow("engine: zypper refresh")
        << ENGINE << QString() << "zypper.refresh" << int(BuildEngineZULRegistrator::RefreshError)
        << QString();
    QTest::newRow("target: zypper refresh inside sb2")
        << ENGINE << QString(TARGET) << "zypper.refresh"
        << int(BuildEngineZULRegistrator::RefreshError) << QString();
    QTest::newRow("emulator: zul updaterepos")
        << "emu1" << QString() << "zul.updaterepos" << -1 << "zypper --non-interactive refresh";
}

// A question gets end-of-file and its default answer, instead of waiting until a Stop.
void tst_AgentsSandbox::aCommandThatAsksGetsEndOfInput()
{
    QFETCH(QString, machine);
    QFETCH(QString, target);
    QFETCH(QString, asking);
    QFETCH(int, status);
    QFETCH(QString, next);

    QVERIFY(m_sandbox.set(machine, "ask", asking));
    // The part before the dot, so "zul.updaterepos" gives "zul", the name with which the tool
    // starts its messages.
    const QString tool = asking.section('.', 0, 0);
    // The two agents are different types with different Status enums. Their logs and results are
    // copied into these common variables, with the status as an int, so that the checks below are
    // written once and outlive the agent and its recorder.
    QStringList lines;
    QList<RegistrationLogDialog::TEXT_TYPE> types;
    QList<int> results;
    if (machine == "emu1") {
        EmulatorZULRegistrator agent;
        Recorder recorder(&agent);
        agent.startRegistration(m_sandbox.login(), m_sandbox.password(), emulator(EMULATOR_NAME));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);
        std::tie(lines, types) = std::pair(recorder.lines, recorder.types);
        results = {recorder.results.value(0)};
    } else {
        BuildEngineZULRegistrator agent(m_sandbox.login(), m_sandbox.password(), nullptr);
        Recorder recorder(&agent);
        // An empty target means the engine itself, registered as root; a named one is registered
        // as yodsdk.
        agent.startRegistration(target.isEmpty() ? RegistrationCommands()
                                                 : RegistrationCommands({target}),
                                target.isEmpty() ? "root" : "yodsdk", engine());
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), RUN_TIMEOUT_MS);
        std::tie(lines, types) = std::pair(recorder.lines, recorder.types);
        results = {recorder.results.value(0)};
    }

    if (status >= 0)
        QVERIFY2(results == QList<int>{status}, qPrintable(lines.join('\n')));
    const qsizetype question
        = lines.indexOf(shown(QString("%1: Continue? [y/n] (n): ").arg(tool)));
    // Index 0 will not do either: the line of the asking command has to come before its output.
    QVERIFY2(question > 0, qPrintable(lines.join('\n')));
    const QString endOfInput
        = QString("%1: end of input, taking the default answer (n)").arg(tool);
    // The answer must come after the question, which shows that the tool did ask and then met the
    // end of its input.
    const qsizetype answer = lines.indexOf(shown(endOfInput));
    QVERIFY2(answer > question, qPrintable(lines.join('\n')));
    QCOMPARE(types.at(answer), RegistrationLogDialog::ERROR);
    // The next command has to follow directly, so nothing may be logged between the default answer
    // and the continuation of the chain.
    if (!next.isEmpty())
        QCOMPARE(lines.value(answer + 1), "Command: " + shown(next));
    // The credentials went through before the question, and nowhere into the log.
    QVERIFY(!lines.join('\n').contains("authentication failed"));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(!line.contains(m_sandbox.password()), qPrintable(line));
}

// Both kinds of component are removed at two moments: while the agent still waits for the boot,
// and while a command runs on the machine.
void tst_AgentsSandbox::componentRemovedDuringItsRegistrationEndsIt_data()
{
    QTest::addColumn<bool>("emulatorKind");
    QTest::addColumn<bool>("whileCommandRuns");
    QTest::newRow("engine, waiting for its machine") << false << false;
    QTest::newRow("engine, during its registration command") << false << true;
    QTest::newRow("emulator, waiting for its machine") << true << false;
    QTest::newRow("emulator, during its registration command") << true << true;
}

namespace {

// Starts the agent on the SDK's only component of its kind, takes the component out of the
// SDK at the given moment and checks that the agent ends on its own.
template<typename Agent, typename Start, typename Remove>
void removeDuringRegistration(VzmTest::Sandbox &sandbox, bool whileCommandRuns, Agent *agent,
                              const Start &start, const Remove &remove)
{
    // A failed check in this helper returns from the helper only, so the caller still gets to load
    // the shared SDK file again.
    Recorder recorder(agent);
    start();
    // "gone" is the id that the calling test writes into its scenario; the log lines use the name
    // "Gone".
    const auto registerRuns = [&] {
        const QList<QByteArray> processes = sandbox.machineProcesses("gone").values();
        return std::any_of(processes.cbegin(), processes.cend(), [](const QByteArray &line) {
            return line.endsWith("/bin/zul register");
        });
    };
    // Each case waits for proof that its moment has come: the process on the machine, or the log
    // line that the boot has begun.
    if (whileCommandRuns)
        QTRY_VERIFY_WITH_TIMEOUT(registerRuns(), RUN_TIMEOUT_MS);
    else
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lines.contains("Starting " + shown("Gone")),
                                 RUN_TIMEOUT_MS);
    QVERIFY(remove());

    QTRY_VERIFY2_WITH_TIMEOUT(!recorder.results.isEmpty(), qPrintable(recorder.dump()), 20000);
    // The removal is reported with the same status as a lost connection; the log line checked next
    // tells the two apart.
    QVERIFY2(recorder.results == QList{Agent::ConnectionError}, qPrintable(recorder.dump()));
    const qsizetype gone = recorder.lines.indexOf(
        shown("Gone") + " was removed from the SDK during its registration");
    QVERIFY2(gone >= 0, qPrintable(recorder.dump()));
    QCOMPARE(recorder.types.at(gone), RegistrationLogDialog::ERROR);
    if (whileCommandRuns) {
        // The hanging registration is logged although it was cut short, its process is gone from
        // the machine, and nothing ran after it.
        QCOMPARE(recorder.commands(), QStringList{shown("zul register")});
        QVERIFY(!registerRuns());
    } else {
        QVERIFY(recorder.commands().isEmpty());
    }
    // Gives a late second registrationFinished the chance to arrive; the recorder would then hold
    // two results.
    QTest::qWait(100);
    QCOMPARE(recorder.results.size(), 1);
}

} // namespace

void tst_AgentsSandbox::componentRemovedDuringItsRegistrationEndsIt()
{
    QFETCH(bool, emulatorKind);
    QFETCH(bool, whileCommandRuns);

    // Powered off, it boots far later than the test waits; running, its registration hangs.
    const QString machine = QString(R"({"id": "gone", "name": "Gone", %1 "poweredOff": %2,
                                        "bootDelayMs": 20000,
                                        "behaviour": {"hang": "zul.register"}})")
                                .arg(emulatorKind ? R"("defaultUser": "kavo",)"
                                                  : R"("targets": [],)",
                                     whileCommandRuns ? "false" : "true");
    // The machine goes into one list and the other stays empty. For an emulator that gives
    // "buildEngines": [] and "emulators" with one entry, so taking value(0) below finds the right
    // component.
    const QString scenario = QString(R"({"buildEngines": [%1], "emulators": [%2]})")
                                 .arg(emulatorKind ? QString() : machine,
                                      emulatorKind ? machine : QString());
    // A sandbox of its own, because the test removes a component and must not take one away from
    // the other tests.
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, scenario.toUtf8());
    QString errorString;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &errorString), qPrintable(errorString));

    if (emulatorKind) {
        EmulatorZULRegistrator agent;
        // value(0) gives null for an empty list instead of failing, hence the check before the
        // pointer is used.
        Hoxa::Emulator *component = Hoxa::Sdk::emulators().value(0);
        QVERIFY(component);
        // The first lambda starts the registration, the second removes the component. Both hold
        // the same pointer, which is not touched again after the removal.
        removeDuringRegistration(sandbox, whileCommandRuns, &agent, [&] {
            agent.startRegistration(sandbox.login(), sandbox.password(), component);
        }, [&] { return Hoxa::Sdk::removeEmulator(component); });
    } else {
        BuildEngineZULRegistrator agent(sandbox.login(), sandbox.password(), nullptr);
        Hoxa::BuildEngine *component = Hoxa::Sdk::buildEngines().value(0);
        QVERIFY(component);
        removeDuringRegistration(sandbox, whileCommandRuns, &agent, [&] {
            agent.startRegistration(RegistrationCommands(), "root", component);
        }, [&] { return Hoxa::Sdk::removeBuildEngine(component); });
    }

    // The other tests' SDK again.
    QVERIFY2(Hoxa::Sdk::load(m_sandbox.sdkFile(), &errorString), qPrintable(errorString));
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(tst_AgentsSandbox)

#include "tst_agents_sandbox.moc"
