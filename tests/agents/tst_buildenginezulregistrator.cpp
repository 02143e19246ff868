/*
 * Drives the registration agent with scripted command replies instead of real ones and checks the
 * commands it runs, the log lines it emits and the status it ends with. A test first sets replies
 * keyed by command text, then creates an Agent with a Recorder attached, calls startEngine() and
 * lets the event loop run until the recorder holds a result or the runner has seen the expected
 * commands. The runner is reached through static calls, so its replies and counts are shared state
 * that init() and cleanup() reset. init() also leaves a connected engine behind; tests that need
 * another port, key path or name load a new one before they start the agent.
 */
#include <buildenginezulregistrator.h>

#include <QtTest>

#include "agenttestsupport.h"

#include <buildengine.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QProcess>
#include <QTextBrowser>

#include <memory>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::LogLine;
using VzmTest::ScriptedReply;
using VzmTest::ScriptedRunner;
using Agent = BuildEngineZULRegistrator;
using Recorder = VzmTest::Recorder<Agent>;

// The data tables keep expected log lines in a column, and QTest handles column values by their
// meta-type, so this list type has to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(QList<VzmTest::LogLine>)

namespace {

// Default name in loadEngine(). Tests that look for this text directly in a log line rely on it
// having no markup characters, since escaping then leaves it unchanged.
const char ENGINE_NAME[] = "Vessan Build Engine";
// Holds only characters that need no shell quoting, which is why targetCommands() can spell the
// name without quotes.
const char TARGET_NAME[] = "VessanOS-armv7hl";
// The non-ASCII letter makes the encoding visible: in UTF-8 it takes the two bytes c3 bc, in
// Latin-1 it would be one.
const char LOGIN[] = "j\u00fcrgen-x9q";
// Mixes a space, shell characters and markup characters, so that quoting or escaping on the way to
// the remote command would change the bytes and show up in the comparison.
const char PASSWORD[] = "pw Z7#k&<x";

// The order is the order of the run. Tests take the first n entries with mid() or use an index
// from 0 to 2 as the step, so a new command here shifts their tables too.
QStringList engineCommands()
{
    return {"zul register", "zul updaterepos", "zypper refresh"};
}

// The same three steps at the same indexes as engineCommands(), so that a step number in a data
// row means the same thing in both modes.
QStringList targetCommands()
{
    return {"sb2 -t VessanOS-armv7hl -R zul register",
            "sb2 -t VessanOS-armv7hl -R zul updaterepos",
            "sb2 -t VessanOS-armv7hl -R zypper refresh"};
}

// Produces a reply that differs from a default one only in its exit code; the line checks of the
// step table count on no output lines following the exit code line.
ScriptedReply exitingWith(int exitCode)
{
    ScriptedReply reply;
    reply.exitCode = exitCode;
    return reply;
}

// A held command stays running until the test calls finishCurrent() or the agent cancels it, which
// gives a test a fixed point at which to act.
ScriptedReply held()
{
    ScriptedReply reply;
    reply.hold = true;
    return reply;
}

// Scripts the commands of a path in order, each with its exit code; the next command, if
// any, is held so that the chain stops right there.
void scriptPath(const QStringList &path, const QList<int> &exitCodes, const QString &next = {})
{
    // Replies are gathered per command first because setReplies() takes a command's list in one
    // call. A command that occurs twice in the path gets its replies in path order.
    QHash<QString, QList<ScriptedReply>> replies;
    // value() gives 0 for an index past the end, so a list of exit codes shorter than the path
    // lets the remaining commands succeed.
    for (qsizetype i = 0; i < path.size(); ++i)
        replies[path.at(i)].append(exitingWith(exitCodes.value(i)));
    // For example, the path {"zul register"} with {0} and next "zul updaterepos" lets the first
    // command exit with 0 and leaves the second one running.
    if (!next.isEmpty())
        replies[next].append(held());
    for (auto it = replies.cbegin(); it != replies.cend(); ++it)
        ScriptedRunner::setReplies(it.key(), it.value());
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name. QTest calls
// init() and cleanup() around each row, not just around each function, so no row sees the machine
// or the replies of the row before.
class tst_BuildEngineZULRegistrator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void metaObjectListsSignalsAndSlotsInTheirOrder();
    void statusIsKnownByItsFullName();

    void commandsOfEngineAndTargets_data();
    void commandsOfEngineAndTargets();
    void quotedTargetNameReachesTheShellUnchanged_data();
    void quotedTargetNameReachesTheShellUnchanged();

    void stepTableDecidesAfterEachCommand_data();
    void stepTableDecidesAfterEachCommand();
    void stopTakesEffectWhenTheRunningCommandCloses_data();
    void stopTakesEffectWhenTheRunningCommandCloses();
    void connectionErrorEndsTheRegistration_data();
    void connectionErrorEndsTheRegistration();
    void stopAfterTheEndChangesNothing();
    void confirmedStopCancelsACommandThatHangs();

    void outputIsSplitIntoLines_data();
    void outputIsSplitIntoLines();
    void outputAndCommandLinesReachTheLogWindowAsText_data();
    void outputAndCommandLinesReachTheLogWindowAsText();
    void credentialsGoOnlyToTheRegistrationCommandsInput();
    void sshUserAndKeyPathAreRewritten_data();
    void sshUserAndKeyPathAreRewritten();

    void connectedMachineRunsTheRegistrationAtOnce();
    void machineNeedingStartIsStartedFirst();
    void machineThatNeverConnectsEndsWithConnectionError_data();
    void machineThatNeverConnectsEndsWithConnectionError();
    void stopWhileWaitingForTheMachineEndsAtOnce_data();
    void stopWhileWaitingForTheMachineEndsAtOnce();
    void componentNameIsTextInEveryLine_data();
    void componentNameIsTextInEveryLine();

private:
    // The name has a default because only the test of names with markup needs another one.
    bool loadEngine(const QJsonObject &machine, QString *errorString,
                    const QString &name = ENGINE_NAME);
    bool loadConnectedEngine();
    // Looked up on each call instead of kept in a field, because a test may load another engine
    // after init() and an older pointer would then be out of date.
    Hoxa::BuildEngine *engine() const;
    void startEngine(Agent *agent, bool targetMode = false);

    // Created before m_machine and released before it; the engine it loads in init() refers to
    // that machine's port.
    std::unique_ptr<VzmTest::TestSdk> m_sdk;
    // The listening side that the engine from init() connects to. Tests of the start path leave it
    // alone and use a silent port of their own.
    std::unique_ptr<VzmTest::AnsweringMachine> m_machine;
};

// Describes exactly one engine, which is what engine() relies on when it takes the first entry. On
// failure it returns false and the caller reports errorString.
bool tst_BuildEngineZULRegistrator::loadEngine(const QJsonObject &machine, QString *errorString,
                                               const QString &name)
{
    // The target list is fixed. startEngine() does not read it back but builds its target data
    // from TARGET_NAME itself.
    const QJsonObject engine{{"name", name},
                             {"machine", machine},
                             {"targets", QJsonArray{QJsonObject{{"name", TARGET_NAME}}}}};
    return m_sdk->load({{"buildEngines", QJsonArray{engine}}, {"emulators", QJsonArray{}}},
                       errorString);
}

bool tst_BuildEngineZULRegistrator::loadConnectedEngine()
{
    QString errorString;
    // The key's file name contains the user "yodsdk", which an engine run is expected to replace
    // by "root"; see the table for the SSH user and key path.
    if (!loadEngine(m_sdk->machine(m_machine->port(), "keys/engine/id_yodsdk"), &errorString)) {
        qWarning() << errorString;
        return false;
    }
    Hoxa::VirtualMachine *machine = engine()->virtualMachine();
    // Scopes the callback of connectTo(). It lives until this method returns, and so through the
    // whole wait below.
    QObject context;
    // The answer given to the callback is dropped; the machine's state, polled below, decides
    // whether the connection stands.
    machine->connectTo({}, &context, [](bool) {});
    // qWaitFor() processes events while it polls, without which the connection could make no
    // progress. On a timeout it returns false, and the QVERIFY in init() then fails the test
    // before its body runs.
    return QTest::qWaitFor(
        [machine] { return machine->state() == Hoxa::VirtualMachine::Connected; });
}

Hoxa::BuildEngine *tst_BuildEngineZULRegistrator::engine() const
{
    const QList<Hoxa::BuildEngine *> engines = Hoxa::Sdk::buildEngines();
    // Callers use the result without a null check, so they may call this only after a load that
    // succeeded.
    return engines.isEmpty() ? nullptr : engines.first();
}

// The second argument of startRegistration() is the SSH user of the run: "yodsdk" for commands
// inside a target, "root" for those of the engine itself. The call only begins the run; results
// arrive through the event loop or, on a stop while waiting, straight from the agent.
void tst_BuildEngineZULRegistrator::startEngine(Agent *agent, bool targetMode)
{
    if (targetMode) {
        agent->startRegistration(RegistrationCommands(Hoxa::BuildTargetData{TARGET_NAME}),
                                 "yodsdk", engine());
    } else {
        agent->startRegistration(RegistrationCommands(), "root", engine());
    }
}

// The order matters: the runner is emptied first, and the machine must already listen when the
// engine is loaded with its port and asked to connect.
void tst_BuildEngineZULRegistrator::init()
{
    ScriptedRunner::reset();
    m_sdk = std::make_unique<VzmTest::TestSdk>();
    m_machine = std::make_unique<VzmTest::AnsweringMachine>();
    // port() is passed on to the engine's description, so a machine that failed to listen has to
    // end the test here.
    QVERIFY(m_machine->listen());
    QVERIFY(loadConnectedEngine());
}

// Takes things down in the order SDK, machine, runner, and leaves no scripted reply for the next
// row.
void tst_BuildEngineZULRegistrator::cleanup()
{
    m_sdk.reset();
    m_machine.reset();
    ScriptedRunner::reset();
}

void tst_BuildEngineZULRegistrator::metaObjectListsSignalsAndSlotsInTheirOrder()
{
    const QMetaObject &meta = Agent::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() skips what QObject brings along, so the list holds the agent's
    // own methods only.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Two-way choices: a plain invokable method would be listed as "slot", and a protected one
        // as "private" on the next line. Either would still show up as a surplus or changed entry.
        const char *kind = method.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        const char *access = method.access() == QMetaMethod::Public ? "public" : "private";
        methods.append(QStringLiteral("%1 %2 %3")
                           .arg(access, kind, QString::fromLatin1(method.methodSignature())));
    }
    // Compares the list as a whole, so adding, renaming or reordering a signal or slot fails here.
    // Signatures are in moc's normalized form, where "const QString &" becomes "QString", and type
    // names appear as the declaration spells them.
    QCOMPARE(methods,
             QStringList({"public signal registrationFinished(Status)",
                          "public signal logStep(QString,RegistrationLogDialog::TEXT_TYPE)",
                          "public slot stopRegistration()",
                          "private slot performNextRegistrationStep(QString)",
                          "private slot finishRegistrationOnSshConnectionError()",
                          "private slot authorize()",
                          "private slot runZulRegistrationOnVirtualMachineConnected()"}));
}

void tst_BuildEngineZULRegistrator::statusIsKnownByItsFullName()
{
    const char name[] = "VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator::Status";
    // Created before the lookup below, because fromName() finds a type only after it has been
    // registered under that name.
    Agent agent(LOGIN, PASSWORD, nullptr);
    const QMetaType byName = QMetaType::fromName(name);
    QVERIFY(byName.isValid());
    // Looking the type up by name and by C++ type must lead to the same entry; a second
    // registration under a similar name would break connections that match by type.
    QCOMPARE(byName, QMetaType::fromType<Agent::Status>());
    QCOMPARE(QByteArray(QMetaType::fromType<Agent::Status>().name()), QByteArray(name));

    const QMetaMethod finished = QMetaMethod::fromSignal(&Agent::registrationFinished);
    // The signal's parameter has to resolve to the same meta-type, or a queued connection could
    // not copy the status.
    QCOMPARE(finished.parameterMetaType(0), QMetaType::fromType<Agent::Status>());
    // The numbers are part of the contract. The step table also stores statuses as int and uses -1
    // for "no result yet", which works because the values run from 0 to 4.
    QCOMPARE(int(Agent::Success), 0);
    QCOMPARE(int(Agent::ConnectionError), 1);
    QCOMPARE(int(Agent::AuthorizationError), 2);
    QCOMPARE(int(Agent::RefreshError), 3);
    QCOMPARE(int(Agent::Stopped), 4);
    // The kind its lines carry, known by the log window's name as soon as an agent exists.
    const QMetaType kind = QMetaType::fromName(
        "VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE");
    // An unknown name gives an invalid type, and comparing against that on the next line would say
    // little, so validity is checked first.
    QVERIFY(kind.isValid());
    QCOMPARE(QMetaMethod::fromSignal(&Agent::logStep).parameterMetaType(1), kind);
}

void tst_BuildEngineZULRegistrator::commandsOfEngineAndTargets_data()
{
    QTest::addColumn<bool>("fromTarget");
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QStringList>("expected");

    // The target name is not used in this row, since fromTarget is false.
    QTest::newRow("build engine") << false << QString() << engineCommands();
    QTest::newRow("ordinary target name") << true << QString(TARGET_NAME) << targetCommands();
    // Letters, digits, dot, underscore, plus and minus mean nothing special to the shell, so such
    // a name is passed without quotes.
    QTest::newRow("name of every plain character")
        << true << QString("Aa0.9_+-z")
        << QStringList({"sb2 -t Aa0.9_+-z -R zul register", "sb2 -t Aa0.9_+-z -R zul updaterepos",
                        "sb2 -t Aa0.9_+-z -R zypper refresh"});
    // One character outside the plain set is enough to have the whole name put in single quotes.
    QTest::newRow("name with a space")
        << true << QString("my target")
        << QStringList({"sb2 -t 'my target' -R zul register",
                        "sb2 -t 'my target' -R zul updaterepos",
                        "sb2 -t 'my target' -R zypper refresh"});
    // Nothing can be escaped inside single quotes, so the quote is written by closing the string,
    // adding \' and opening it again: it's becomes 'it'\''s'. The C++ literal doubles the
    // backslash.
    QTest::newRow("name with a single quote")
        << true << QString("it's")
        << QStringList({"sb2 -t 'it'\\''s' -R zul register",
                        "sb2 -t 'it'\\''s' -R zul updaterepos",
                        "sb2 -t 'it'\\''s' -R zypper refresh"});
    // Unquoted, the semicolon would end the sb2 call and run "reboot" as a command of its own.
    QTest::newRow("name with a command")
        << true << QString("x;reboot")
        << QStringList({"sb2 -t 'x;reboot' -R zul register",
                        "sb2 -t 'x;reboot' -R zul updaterepos",
                        "sb2 -t 'x;reboot' -R zypper refresh"});
    // An empty name still needs its pair of quotes. Without them the shell would drop it and sb2
    // would take "-R" as the value of "-t".
    QTest::newRow("empty name")
        << true << QString()
        << QStringList({"sb2 -t '' -R zul register", "sb2 -t '' -R zul updaterepos",
                        "sb2 -t '' -R zypper refresh"});
    // Guards the way the line is put together: with chained QString::arg() calls, a name inserted
    // first would have its "%2" replaced by the next argument.
    QTest::newRow("name with a placeholder")
        << true << QString("%2")
        << QStringList({"sb2 -t '%2' -R zul register", "sb2 -t '%2' -R zul updaterepos",
                        "sb2 -t '%2' -R zypper refresh"});
}

void tst_BuildEngineZULRegistrator::commandsOfEngineAndTargets()
{
    QFETCH(bool, fromTarget);
    QFETCH(QString, targetName);
    QFETCH(QStringList, expected);

    // The inner braces build the target data from the name alone; the default constructor gives
    // the commands without the sb2 prefix.
    const RegistrationCommands commands = fromTarget ? RegistrationCommands({targetName})
                                                     : RegistrationCommands();
    QCOMPARE(QStringList({commands.registerCommand, commands.updateReposCommand,
                          commands.refreshCommand}),
             expected);
}

void tst_BuildEngineZULRegistrator::quotedTargetNameReachesTheShellUnchanged_data()
{
    QTest::addColumn<QString>("targetName");

    QTest::newRow("ordinary") << QString(TARGET_NAME);
    QTest::newRow("space and quote") << QString("it's a 'target'");
    // If either substitution ran, the first would create the file "pwned" in the working
    // directory, and the argument would no longer equal the name.
    QTest::newRow("command substitution") << QString("$(touch pwned)`id`");
    // Covers what ends or redirects a command, including a line feed. An active ">e<f" would also
    // touch files, which the check for an empty directory notices.
    QTest::newRow("separators and redirection") << QString("a;b|c&d>e<f\ng");
    // Inside single quotes the backslash, the globs, the tilde, the variable and the double quotes
    // must all stay as they are.
    QTest::newRow("backslashes and globs") << QString("\\*?[x] ~ $HOME \"q\"");
    QTest::newRow("empty") << QString();
}

// The remote side is a POSIX shell; /bin/sh here reads the line the same way.
void tst_BuildEngineZULRegistrator::quotedTargetNameReachesTheShellUnchanged()
{
    QFETCH(QString, targetName);

    const RegistrationCommands commands(Hoxa::BuildTargetData{targetName});
    const QStringList lines = {commands.registerCommand, commands.updateReposCommand,
                               commands.refreshCommand};
    // Each of the three lines is run, because each one carries its own copy of the quoted name.
    for (const QString &line : lines) {
        // A fresh directory per line, so that a file left there can only come from the line just
        // run.
        QTemporaryDir workDir;
        QProcess shell;
        shell.setWorkingDirectory(workDir.path());
        // "sb2" becomes a function that prints its arguments one per NUL.
        shell.start("/bin/sh", {"-c", "sb2() { printf '%s\\0' \"$@\"; }; " + line});
        // A name that breaks the quoting can also make the shell wait or fail with a syntax error;
        // this check and the exit code below catch that before the output is read.
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);
        // NUL is the one byte an argument cannot contain, so the split is exact even for a name
        // with a line feed. The NUL after the last argument adds one empty element: "-t", name,
        // "-R", "zul", "register" gives six.
        const QList<QByteArray> arguments = shell.readAllStandardOutput().split('\0');
        // Keeps the fixed indexes 0 to 2 below within range if the shell printed less than
        // expected.
        QVERIFY(arguments.size() >= 4);
        QCOMPARE(arguments.at(0), QByteArray("-t"));
        QCOMPARE(QString::fromUtf8(arguments.at(1)), targetName);
        QCOMPARE(arguments.at(2), QByteArray("-R"));
        // Nothing in the name may have had an effect, so the directory must still be empty.
        QCOMPARE(QDir(workDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
}

void tst_BuildEngineZULRegistrator::stepTableDecidesAfterEachCommand_data()
{
    QTest::addColumn<bool>("targetMode");
    QTest::addColumn<QList<int>>("exitCodes"); // of the commands in their order
    QTest::addColumn<QList<LogLine>>("expectedLines"); // after the last result lines
    // The command that must follow and is held there; empty if the run is over after the listed
    // exit codes.
    QTest::addColumn<QString>("next");
    // The final status, or -1 in rows where a next command is still running. The -1 is never
    // compared.
    QTest::addColumn<int>("status");

    using VzmTest::error;
    using VzmTest::info;
    const QStringList e = engineCommands();
    const QStringList t = targetCommands();
    const QList<LogLine> none;

    QTest::newRow("registration exits 0")
        << false << QList<int>{0} << QList<LogLine>{info("Authorization is successful")} << e[1]
        << -1;
    QTest::newRow("registration exits 1")
        << false << QList<int>{1} << QList<LogLine>{error("Authorization has failed")}
        << QString() << int(Agent::AuthorizationError);
    // A shell reports a command it cannot find with 127; the agent is to treat that like any other
    // failed registration.
    QTest::newRow("registration exits 127")
        << false << QList<int>{127} << QList<LogLine>{error("Authorization has failed")}
        << QString() << int(Agent::AuthorizationError);
    // The update step is the one step whose exit code decides nothing: here and in the next row
    // the refresh command follows, and no line of judgement is logged.
    QTest::newRow("update exits 0") << false << QList<int>{0, 0} << none << e[2] << -1;
    QTest::newRow("update exits 3") << false << QList<int>{0, 3} << none << e[2] << -1;
    QTest::newRow("refresh exits 0")
        << false << QList<int>{0, 0, 0} << none << QString() << int(Agent::Success);
    // A failed update leaves no trace in the final status either: the codes 0, 1, 0 end in
    // Success.
    QTest::newRow("refresh exits 0 after a failed update")
        << false << QList<int>{0, 1, 0} << none << QString() << int(Agent::Success);
    // Only the refresh decides between Success and RefreshError, and only its failure adds a line
    // of its own.
    QTest::newRow("refresh exits 1")
        << false << QList<int>{0, 0, 1}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
    QTest::newRow("refresh exits 127 and nothing is installed")
        << false << QList<int>{0, 0, 127}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
    QTest::newRow("target registration exits 0")
        << true << QList<int>{0} << QList<LogLine>{info("Authorization is successful")} << t[1]
        << -1;
    // In target mode the exit code seen is that of the whole sb2 call, so a failing sb2 counts as
    // a failed registration.
    QTest::newRow("target registration exits 1 (sb2 fails)")
        << true << QList<int>{1} << QList<LogLine>{error("Authorization has failed")}
        << QString() << int(Agent::AuthorizationError);
    QTest::newRow("target update exits 2") << true << QList<int>{0, 2} << none << t[2] << -1;
    QTest::newRow("target refresh exits 0")
        << true << QList<int>{0, 0, 0} << none << QString() << int(Agent::Success);
    QTest::newRow("target refresh exits 127")
        << true << QList<int>{0, 0, 127}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
}

void tst_BuildEngineZULRegistrator::stepTableDecidesAfterEachCommand()
{
    QFETCH(bool, targetMode);
    QFETCH(QList<int>, exitCodes);
    QFETCH(QList<LogLine>, expectedLines);
    QFETCH(QString, next);
    QFETCH(int, status);

    // One exit code per command that runs to its end: {0, 3} gives the first two commands.
    const QStringList path = (targetMode ? targetCommands() : engineCommands())
                                 .mid(0, exitCodes.size());
    scriptPath(path, exitCodes, next);

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent, targetMode);

    QStringList expectedCommands = path;
    if (!next.isEmpty())
        expectedCommands.append(next);
    // Rows with a result wait for the result; the others can only wait until the held command has
    // been started.
    if (next.isEmpty())
        QTRY_COMPARE(recorder.results.size(), 1);
    else
        QTRY_COMPARE(ScriptedRunner::commands(), expectedCommands);
    // Both waits return at the first match, so a surplus command or a second result would still be
    // on its way; this gives it time to appear before the checks.
    VzmTest::settle();

    QCOMPARE(ScriptedRunner::commands(), expectedCommands);
    QCOMPARE(recorder.linesAfterLastResult(), expectedLines);
    if (next.isEmpty()) {
        QCOMPARE(recorder.results, QList<Agent::Status>{Agent::Status(status)});
    } else {
        QVERIFY(recorder.results.isEmpty());
        // Shows that the next command is truly running, and that the missing result does not come
        // from a run that came to a halt between two steps.
        QVERIFY(ScriptedRunner::isHolding());
    }
    // The closed command's result lines come right before.
    const qsizetype resultAt = recorder.lines.size() - expectedLines.size() - 2;
    // Counts back from the end over the step's own lines and the two result lines. With exit code
    // {1} the log is state, command, exit code, error: 4 - 1 - 2 = 1, the index of the command
    // line.
    QVERIFY(resultAt >= 0);
    QCOMPARE(recorder.lines.at(resultAt), VzmTest::commandLine(path.last()));
    QCOMPARE(recorder.lines.at(resultAt + 1), VzmTest::exitCodeLine(exitCodes.last()));
}

void tst_BuildEngineZULRegistrator::stopTakesEffectWhenTheRunningCommandCloses_data()
{
    QTest::addColumn<bool>("targetMode");
    // Index into the command list of the step that is running when the stop comes.
    QTest::addColumn<int>("stoppedAt");

    QTest::newRow("registration command") << false << 0;
    QTest::newRow("update command") << false << 1;
    QTest::newRow("refresh command") << false << 2;
    QTest::newRow("target registration command") << true << 0;
    QTest::newRow("target refresh command") << true << 2;
}

void tst_BuildEngineZULRegistrator::stopTakesEffectWhenTheRunningCommandCloses()
{
    QFETCH(bool, targetMode);
    QFETCH(int, stoppedAt);

    const QStringList path = (targetMode ? targetCommands() : engineCommands())
                                 .mid(0, stoppedAt + 1);
    // Commands before the stop exit with 0 and the last one is held. The parentheses matter: they
    // make a list of stoppedAt zeros, while braces would make the two-element list {stoppedAt, 0}.
    scriptPath(path.mid(0, stoppedAt), QList<int>(stoppedAt, 0), path.last());

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent, targetMode);
    // The stop must meet a running command. Sent earlier, it would test the wait for the machine
    // or an earlier step instead.
    QTRY_COMPARE(ScriptedRunner::commands(), path);
    VzmTest::settle();

    agent.stopRegistration();
    VzmTest::settle();
    // Holds only while settle() is shorter than the time the agent grants a command after a stop;
    // once that runs out, the command is cancelled and the result arrives.
    QVERIFY2(recorder.results.isEmpty(), "the running command is not interrupted");

    QVERIFY(ScriptedRunner::finishCurrent());
    // The command closes with exit code 0, which at the refresh step would otherwise mean Success.
    // The stop request takes precedence over the step's own verdict.
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Stopped});
    VzmTest::settle();
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(ScriptedRunner::commands(), path);
    // The two result lines are the very last ones: the command's outcome is still logged, but no
    // "Authorization is successful" or other verdict follows it.
    QCOMPARE(recorder.lines.mid(recorder.lines.size() - 2),
             QList<LogLine>({VzmTest::commandLine(path.last()), VzmTest::exitCodeLine(0)}));
    // The command ended by itself within the time allowed, so the agent had no reason to cancel
    // it.
    QCOMPARE(ScriptedRunner::cancelCount(), 0);
}

void tst_BuildEngineZULRegistrator::connectionErrorEndsTheRegistration_data()
{
    QTest::addColumn<int>("failingAt");
    // If true, the stop is requested while the command still runs, and the connection breaks after
    // that.
    QTest::addColumn<bool>("stopFirst");

    QTest::newRow("at the registration command") << 0 << false;
    QTest::newRow("at the update command") << 1 << false;
    QTest::newRow("at the refresh command") << 2 << false;
    QTest::newRow("after a stop request: stopped") << 1 << true;
}

void tst_BuildEngineZULRegistrator::connectionErrorEndsTheRegistration()
{
    QFETCH(int, failingAt);
    QFETCH(bool, stopFirst);

    const QStringList path = engineCommands().mid(0, failingAt + 1);
    // Only the commands before the failing one are scripted here; the failing one gets its own
    // reply below.
    scriptPath(path.mid(0, failingAt), QList<int>(failingAt, 0));
    ScriptedReply broken;
    broken.connectionError = true;
    broken.exitCode = -1;
    // Output that arrived before the connection broke must not be lost, so both streams carry a
    // line that the expected log contains.
    broken.standardOutput = "partial\n";
    broken.standardError = "Connection closed by 127.0.0.1\n";
    // Without the hold, the command could fail before the test gets to request the stop.
    broken.hold = stopFirst;
    ScriptedRunner::setReply(path.last(), broken);

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    if (stopFirst) {
        QTRY_COMPARE(ScriptedRunner::commands(), path);
        VzmTest::settle();
        agent.stopRegistration();
        QVERIFY(ScriptedRunner::finishCurrent());
    }
    QTRY_COMPARE(recorder.results.size(), 1);
    VzmTest::settle();

    // A confirmed stop holds even when the command then ends with a broken connection.
    QCOMPARE(recorder.results,
             QList<Agent::Status>{stopFirst ? Agent::Stopped : Agent::ConnectionError});
    // No further command may be started over a broken connection, even after the update step,
    // whose exit code is otherwise ignored.
    QCOMPARE(ScriptedRunner::commands(), path);
    // The connection error is announced before the result lines of the command, while the verdict
    // of an ordinary step comes after them. Nothing follows the captured output, not even
    // "Authorization has failed" for the registration command.
    const QList<LogLine> expected = {VzmTest::error("Connection error"),
                                     VzmTest::commandLine(path.last()),
                                     VzmTest::exitCodeLine(-1),
                                     VzmTest::info("Output:"),
                                     VzmTest::outputLine("partial"),
                                     VzmTest::error("Error output:"),
                                     VzmTest::outputLine("Connection closed by 127.0.0.1", true)};
    // Compares just the tail, because the number of lines before it depends on the step at which
    // the connection breaks.
    QCOMPARE(recorder.lines.mid(recorder.lines.size() - expected.size()), expected);
}

void tst_BuildEngineZULRegistrator::stopAfterTheEndChangesNothing()
{
    scriptPath(engineCommands(), {0, 0, 0});
    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});
    // Taken after the result, so that any line added by the late stop changes the count.
    const qsizetype lineCount = recorder.lines.size();

    agent.stopRegistration();
    VzmTest::settle();
    QCOMPARE(recorder.lines.size(), lineCount);
    // A run reports one result only; a stop after the end must neither replace it nor add a
    // second.
    QCOMPARE(recorder.results, QList<Agent::Status>{Agent::Success});
    QCOMPARE(ScriptedRunner::cancelCount(), 0);
}

void tst_BuildEngineZULRegistrator::confirmedStopCancelsACommandThatHangs()
{
    // The update command is held and, unlike in the tests above, finishCurrent() is never called
    // for it.
    scriptPath({"zul register"}, {0}, "zul updaterepos");
    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE(ScriptedRunner::commands(), QStringList({"zul register", "zul updaterepos"}));

    agent.stopRegistration();
    // The command never ends by itself; the agent gives it a limited time after the stop.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QList<Agent::Status>{Agent::Stopped}, 20000);
    // One cancel is what ends the command; a repeated one would mean that the time limit fired
    // again.
    QCOMPARE(ScriptedRunner::cancelCount(), 1);
    // A cancelled command still gets its result lines, with -1 in place of an exit code.
    QCOMPARE(recorder.lines.mid(recorder.lines.size() - 2),
             QList<LogLine>({VzmTest::commandLine("zul updaterepos"), VzmTest::exitCodeLine(-1)}));
    VzmTest::settle();
    // After the stop the chain must not move on, although a failed update would normally be
    // followed by the refresh.
    QCOMPARE(ScriptedRunner::commands(), QStringList({"zul register", "zul updaterepos"}));
}

void tst_BuildEngineZULRegistrator::outputIsSplitIntoLines_data()
{
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");
    QTest::addColumn<QList<LogLine>>("expected");

    using VzmTest::error;
    using VzmTest::info;
    using VzmTest::outputLine;

    QTest::newRow("no output") << QByteArray() << QByteArray() << QList<LogLine>();
    // The heading depends on the stream having bytes, not on a line being left after the split:
    // three line feeds give a heading with nothing below it.
    QTest::newRow("only line feeds")
        << QByteArray("\n\n\n") << QByteArray() << QList<LogLine>{info("Output:")};
    QTest::newRow("blank lines dropped")
        << QByteArray("first\n\n\nsecond\n\nthird") << QByteArray()
        << QList<LogLine>{info("Output:"), outputLine("first"), outputLine("second"),
                          outputLine("third")};
    // Only the line feed separates lines. "\r\n" therefore leaves "\r" behind, and a line
    // consisting of just that is not blank and stays.
    QTest::newRow("carriage returns kept")
        << QByteArray("one\r\ntwo\r\n\r\n") << QByteArray()
        << QList<LogLine>{info("Output:"), outputLine("one\r"), outputLine("two\r"),
                          outputLine("\r")};
    // Lines are not trimmed, and a line of one space is not blank in the sense of the row above;
    // only empty ones are dropped.
    QTest::newRow("spaces kept")
        << QByteArray("  indented  \n \n") << QByteArray()
        << QList<LogLine>{info("Output:"), outputLine("  indented  "), outputLine(" ")};
    // The second argument of outputLine() marks a line as error output.
    QTest::newRow("error output in red")
        << QByteArray() << QByteArray("bad thing\n\nworse thing\n")
        << QList<LogLine>{error("Error output:"), outputLine("bad thing", true),
                          outputLine("worse thing", true)};
    QTest::newRow("error output of only line feeds")
        << QByteArray() << QByteArray("\n") << QList<LogLine>{error("Error output:")};
    // The streams are captured separately, so their true order in time is not kept; standard
    // output is logged first as a block, then the error output.
    QTest::newRow("both streams, output first")
        << QByteArray("out\n") << QByteArray("err\n")
        << QList<LogLine>{info("Output:"), outputLine("out"), error("Error output:"),
                          outputLine("err", true)};
    // The literal is split before the "e" because a hex escape takes as many hex digits as follow,
    // and "\x9fe" would be read as one value.
    QTest::newRow("UTF-8 decoded")
        << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xd0\xbc\xd0\xb8\xd1\x80\n") << QByteArray()
        << QList<LogLine>{info("Output:"), outputLine(QString::fromUtf8("Grüße мир"))};
    QTest::newRow("markup characters kept as data")
        << QByteArray("Usage: zul register <user>\na & b\n<b>bold</b>\n") << QByteArray()
        << QList<LogLine>{info("Output:"), outputLine("Usage: zul register <user>"),
                          outputLine("a & b"), outputLine("<b>bold</b>")};
}

void tst_BuildEngineZULRegistrator::outputIsSplitIntoLines()
{
    QFETCH(QByteArray, standardOutput);
    QFETCH(QByteArray, standardError);
    QFETCH(QList<LogLine>, expected);

    // A failing registration ends the run after one command, so the output lines stand between the
    // exit code line and the one closing verdict.
    ScriptedReply rejected;
    rejected.exitCode = 3;
    rejected.standardOutput = standardOutput;
    rejected.standardError = standardError;
    ScriptedRunner::setReply("zul register", rejected);

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::AuthorizationError});

    QList<LogLine> lines = recorder.lines;
    // Removing the verdict leaves the command's output as the tail of the list, which the last
    // check can then compare in full.
    QCOMPARE(lines.takeLast(), VzmTest::error("Authorization has failed"));
    const QList<LogLine> resultLines = {VzmTest::commandLine("zul register"),
                                        VzmTest::exitCodeLine(3)};
    // indexOf() gives -1 if the line is missing, and mid() would quietly accept that, hence the
    // check that follows.
    const qsizetype resultAt = lines.indexOf(resultLines.first());
    QVERIFY(resultAt >= 0);
    QCOMPARE(lines.mid(resultAt, 2), resultLines);
    QCOMPARE(lines.mid(resultAt + 2), expected);
}

void tst_BuildEngineZULRegistrator::outputAndCommandLinesReachTheLogWindowAsText_data()
{
    QTest::addColumn<int>("connection");

    QTest::newRow("direct, as the run connects them") << int(Qt::AutoConnection);
    // The line's kind is the engine's type under the window's name: it crosses the event
    // loop as a meta-type both sides know.
    QTest::newRow("queued through the event loop") << int(Qt::QueuedConnection);
}

void tst_BuildEngineZULRegistrator::outputAndCommandLinesReachTheLogWindowAsText()
{
    QFETCH(int, connection);

    // Special to the shell and to rich text alike: the name has to be quoted for the command and
    // then appear unchanged in the window.
    const QString target = "a<b>&c";
    const RegistrationCommands commands(Hoxa::BuildTargetData{target});
    ScriptedReply rejected;
    rejected.exitCode = 1;
    rejected.standardOutput = "Usage: zul register <user>\na & b\n<i>x</i>&amp;\n";
    rejected.standardError = "<font color=green>fine</font>\n";
    ScriptedRunner::setReply(commands.registerCommand, rejected);

    RegistrationLogDialog dialog;
    Agent agent(LOGIN, PASSWORD, nullptr);
    // With a queued connection Qt has to copy the arguments by meta-type; for an unregistered type
    // connect() itself would fail, which the QVERIFY catches.
    QVERIFY(connect(&agent, &Agent::logStep, &dialog, &RegistrationLogDialog::updateLogText,
                    Qt::ConnectionType(connection)));
    Recorder recorder(&agent);
    agent.startRegistration(commands, "yodsdk", engine());
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::AuthorizationError});

    auto *log = dialog.findChild<QTextBrowser *>();
    QVERIFY(log);
    // The recorder can have its result before the window has its last line, since queued calls are
    // delivered later; so the window is waited for separately.
    QTRY_VERIFY(log->toPlainText().contains("Authorization has failed"));
    // toPlainText() gives the text after rich text has been interpreted. Correctly escaped lines
    // come back as sent, while a "<b>" taken as a tag would be gone.
    const QStringList shown = log->toPlainText().split('\n');
    QVERIFY2(shown.contains("Command: sb2 -t 'a<b>&c' -R zul register"),
             qPrintable(shown.join('|')));
    QVERIFY(shown.contains("Usage: zul register <user>"));
    QVERIFY(shown.contains("a & b"));
    // Tells escaping from leaving entities alone: "&amp;" must appear as these five characters,
    // whereas unescaped it would shrink to "&".
    QVERIFY(shown.contains("<i>x</i>&amp;"));
    QVERIFY(shown.contains("<font color=green>fine</font>"));
    QVERIFY(shown.contains("Authorization has failed"));
}

void tst_BuildEngineZULRegistrator::credentialsGoOnlyToTheRegistrationCommandsInput()
{
    ScriptedReply echoing; // a remote side that answers without repeating the credentials
    echoing.standardOutput = "registered\n";
    ScriptedRunner::setReply("zul register", echoing);
    scriptPath({"zul updaterepos", "zypper refresh"}, {0, 0});

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    QCOMPARE(runs.size(), 3);
    // Login and password are sent as two writes, each ended by a line feed, in the order in which
    // the command reads them.
    QCOMPARE(runs.at(0).writes,
             QList<QByteArray>({QString(LOGIN).toUtf8() + '\n', QByteArray(PASSWORD) + '\n'}));
    // Spells the bytes out, so the check does not depend on how the compiler or QString treats the
    // constant used in the line above.
    QCOMPARE(runs.at(0).writes.first(), QByteArray("j\xc3\xbcrgen-x9q\n"));
    for (const VzmTest::ScriptedRun &run : runs) {
        // With a managed input channel the process reads what the agent writes, not the standard
        // input of the calling program.
        QCOMPARE(run.inputMode, QProcess::ManagedInputChannel);
        // A command line can be seen by others on the remote side, for example in a process list,
        // so neither value may be part of it.
        QVERIFY(!run.command.contains(LOGIN));
        QVERIFY(!run.command.contains(PASSWORD));
    }
    // Later commands must get no input at all; the credentials belong to the first one only.
    QVERIFY(runs.at(1).writes.isEmpty());
    QVERIFY(runs.at(2).writes.isEmpty());
    for (const LogLine &line : std::as_const(recorder.lines)) {
        QVERIFY2(!line.text.contains(LOGIN), qPrintable(line.text));
        QVERIFY2(!line.text.contains(PASSWORD), qPrintable(line.text));
        // The start of the password has no markup characters, so it would be found even in a line
        // where the rest had been escaped and the full text no longer matched.
        QVERIFY2(!line.text.contains("pw Z7"), qPrintable(line.text));
    }
}

void tst_BuildEngineZULRegistrator::sshUserAndKeyPathAreRewritten_data()
{
    QTest::addColumn<bool>("targetMode");
    // Relative to the SDK's folder; the test turns it and the expected path into full ones with
    // path().
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("expectedUser");
    QTest::addColumn<QString>("expectedKeyPath");

    QTest::newRow("engine key path names yodsdk")
        << false << "keys/engine/id_yodsdk" << "root" << "keys/engine/id_root";
    // Only the key's file name names a user; a folder that holds the name stays.
    QTest::newRow("engine key in a folder named yodsdk")
        << false << "keys/yodsdk/id_yodsdk" << "root" << "keys/yodsdk/id_root";
    QTest::newRow("engine key below a home folder of yodsdk")
        << false << "home/yodsdk/VessanSDK/keys/id_yodsdk" << "root"
        << "home/yodsdk/VessanSDK/keys/id_root";
    // Each occurrence in the file name is replaced: yodsdk_id_yodsdk becomes root_id_root.
    QTest::newRow("engine key file named after yodsdk twice")
        << false << "keys/engine/yodsdk_id_yodsdk" << "root" << "keys/engine/root_id_root";
    // Occurrences that follow each other directly count as one, so id_yodsdkyodsdk becomes id_root
    // and not id_rootroot.
    QTest::newRow("engine key path repeats yodsdk back to back")
        << false << "keys/engine/id_yodsdkyodsdk" << "root" << "keys/engine/id_root";
    // Only "yodsdk" is recognized as a user in the key's name. A key named after another user
    // keeps its name, though the SSH user still changes to root.
    QTest::newRow("engine key path names kavo, which stays")
        << false << "keys/kavo/id_kavo" << "root" << "keys/kavo/id_kavo";
    QTest::newRow("engine key path without a user")
        << false << "keys/engine/id_ed25519" << "root" << "keys/engine/id_ed25519";
    QTest::newRow("target key path stays")
        << true << "keys/engine/id_yodsdk" << "yodsdk" << "keys/engine/id_yodsdk";
    // Target mode applies the same rule with "yodsdk" as the replacement: a single name stays as
    // it is, a doubled one shrinks to one.
    QTest::newRow("target key path with a doubled name gets one")
        << true << "keys/engine/id_yodsdkyodsdk" << "yodsdk" << "keys/engine/id_yodsdk";
}

void tst_BuildEngineZULRegistrator::sshUserAndKeyPathAreRewritten()
{
    QFETCH(bool, targetMode);
    QFETCH(QString, keyPath);
    QFETCH(QString, expectedUser);
    QFETCH(QString, expectedKeyPath);

    QString errorString;
    // Loads the engine again with the row's key path. The port is the one m_machine has been
    // listening on since init(), so the run can still reach it.
    QVERIFY2(loadEngine(m_sdk->machine(m_machine->port(), keyPath), &errorString),
             qPrintable(errorString));
    // A copy taken before the run, against which the parameters used by the commands are compared.
    const QSsh::SshConnectionParameters original = engine()->virtualMachine()->sshParameters();
    QCOMPARE(original.privateKeyFile, m_sdk->path(keyPath));
    QCOMPARE(original.userName(), QString("yodsdk"));
    scriptPath(targetMode ? targetCommands() : engineCommands(), {0, 0, 0});

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent, targetMode);
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    QCOMPARE(runs.size(), 3);
    // Checked for all three commands, since the parameters are handed to the runner anew with each
    // of them.
    for (const VzmTest::ScriptedRun &run : runs) {
        const QSsh::SshConnectionParameters &used = run.parameters;
        QCOMPARE(used.userName(), expectedUser);
        QCOMPARE(used.privateKeyFile, m_sdk->path(expectedKeyPath));
        // Apart from user and key, nothing may change. Losing the host key settings, for instance,
        // would alter how the connection verifies the other side.
        QCOMPARE(used.host(), original.host());
        QCOMPARE(used.port(), original.port());
        QCOMPARE(used.hostKeyChecking, original.hostKeyChecking);
        QCOMPARE(used.knownHostsFile, original.knownHostsFile);
        QCOMPARE(used.timeoutSeconds, original.timeoutSeconds);
    }
    // The machine's own parameters are left alone.
    QCOMPARE(engine()->virtualMachine()->sshParameters().privateKeyFile, m_sdk->path(keyPath));
}

void tst_BuildEngineZULRegistrator::connectedMachineRunsTheRegistrationAtOnce()
{
    scriptPath(engineCommands(), {0, 0, 0});
    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    // Compared without waiting: the state line is emitted inside startRegistration(), before
    // control returns to the event loop.
    QCOMPARE(recorder.lines.value(0), VzmTest::stateLine(ENGINE_NAME, true));
    // The first command's lines need the event loop to run, so at this point the log must hold the
    // state line alone.
    QCOMPARE(recorder.lines.size(), 1);
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});
    // The complete log of a run without trouble. The update and refresh steps add only their
    // result lines, and Success itself is not logged here but reported through the signal.
    QCOMPARE(recorder.lines,
             QList<LogLine>({VzmTest::stateLine(ENGINE_NAME, true),
                             VzmTest::commandLine("zul register"), VzmTest::exitCodeLine(0),
                             VzmTest::info("Authorization is successful"),
                             VzmTest::commandLine("zul updaterepos"), VzmTest::exitCodeLine(0),
                             VzmTest::commandLine("zypper refresh"), VzmTest::exitCodeLine(0)}));
}

void tst_BuildEngineZULRegistrator::machineNeedingStartIsStartedFirst()
{
    VzmTest::AnsweringMachine later;
    // A port on which nothing answers yet, so that the engine is not connected when the run
    // begins.
    const quint16 port = VzmTest::AnsweringMachine::silentPort();
    // The command succeeds at once; the last argument limits how long the machine may take to
    // become reachable.
    const QJsonObject start = VzmTest::TestSdk::start("/bin/true", {}, 20000);
    QString errorString;
    QVERIFY2(loadEngine(m_sdk->machine(port, "keys/engine/id_yodsdk", start), &errorString),
             qPrintable(errorString));
    Hoxa::VirtualMachine *machine = engine()->virtualMachine();
    QVERIFY(machine->state() != Hoxa::VirtualMachine::Connected);

    // The machine comes up once its start has begun.
    int stateChanges = 0;
    connect(machine, &Hoxa::VirtualMachine::stateChanged, this, [&] {
        ++stateChanges;
        if (machine->state() == Hoxa::VirtualMachine::Starting)
            later.listen(port);
    });
    scriptPath(engineCommands(), {0, 0, 0});
    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QList<Agent::Status>{Agent::Success}, 20000);

    const QList<LogLine> lines = recorder.lines;
    // The log opens with the state before the start and the announcement of the start, so lines
    // caused by state changes begin at index 2.
    QCOMPARE(lines.value(0), VzmTest::stateLine(ENGINE_NAME, false));
    QCOMPARE(lines.value(1), VzmTest::startingLine(ENGINE_NAME));
    const qsizetype running = lines.indexOf(VzmTest::runningLine(ENGINE_NAME));
    // Index 2 would mean that the machine was reported as running without a state line before it.
    QVERIFY(running > 2);
    // One state line per change of state, the last one the connected state.
    QCOMPARE(running - 2, stateChanges);
    // Stops one short of the connected line. With two state changes the lines are 0 and 1 fixed, 2
    // false, 3 true and 4 running, so the loop covers index 2 only.
    for (qsizetype i = 2; i < running - 1; ++i)
        QCOMPARE(lines.at(i), VzmTest::stateLine(ENGINE_NAME, false));
    QCOMPARE(lines.at(running - 1), VzmTest::stateLine(ENGINE_NAME, true));
    QCOMPARE(lines.value(running + 1), VzmTest::commandLine("zul register"));
    QCOMPARE(ScriptedRunner::commands(), engineCommands());
    // The connected state must set off the registration once; a second line would mean that the
    // agent had reacted twice.
    QCOMPARE(lines.count(VzmTest::runningLine(ENGINE_NAME)), 1);
}

void tst_BuildEngineZULRegistrator::machineThatNeverConnectsEndsWithConnectionError_data()
{
    QTest::addColumn<QJsonObject>("start");

    // Four different reasons for never connecting that must all lead to the same status: a failing
    // command, one that cannot be run, a boot over its limit and no command at all.
    QTest::newRow("start command fails") << VzmTest::TestSdk::start("/bin/false", {}, 20000);
    QTest::newRow("start command is missing")
        << VzmTest::TestSdk::start("/nonexistent/vzm-boot", {}, 20000);
    // The command would run for 30 seconds but is allowed only 600 ms, so the limit decides and
    // not the command's end.
    QTest::newRow("boot takes longer than allowed")
        << VzmTest::TestSdk::start("/bin/sleep", {"30"}, 600);
    QTest::newRow("no start command") << QJsonObject();
}

void tst_BuildEngineZULRegistrator::machineThatNeverConnectsEndsWithConnectionError()
{
    QFETCH(QJsonObject, start);

    const quint16 port = VzmTest::AnsweringMachine::silentPort();
    QString errorString;
    QVERIFY2(loadEngine(m_sdk->machine(port, "keys/engine/id_yodsdk", start), &errorString),
             qPrintable(errorString));
    Hoxa::VirtualMachine *machine = engine()->virtualMachine();

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QList<Agent::Status>{Agent::ConnectionError},
                              20000);
    // A failing machine may pass through several states; waiting on shows that only one of them
    // produces a result.
    VzmTest::settle();
    QCOMPARE(recorder.results.size(), 1);
    // Without a connection no command may reach the runner, so the credentials are not sent
    // either.
    QVERIFY(ScriptedRunner::commands().isEmpty());
    QCOMPARE(machine->state(), Hoxa::VirtualMachine::Failed);

    const LogLine last = recorder.lines.last();
    QCOMPARE(last.type, int(RegistrationLogDialog::ERROR));
    QVERIFY2(last.text.contains(ENGINE_NAME), qPrintable(last.text));
    // The reason is checked only if the machine gives one; contains() with an empty string is true
    // for any text and would prove nothing.
    if (!machine->errorString().isEmpty()) {
        // The log line holds the reason in the form that plainTextLine() gives it, so the expected
        // text goes through the same conversion.
        QVERIFY2(last.text.contains(RegistrationLogDialog::plainTextLine(machine->errorString())),
                 qPrintable(last.text));
    }
    // The start is announced even in the row without a start command.
    QCOMPARE(recorder.lines.value(1), VzmTest::startingLine(ENGINE_NAME));
}

void tst_BuildEngineZULRegistrator::stopWhileWaitingForTheMachineEndsAtOnce_data()
{
    QTest::addColumn<bool>("comesUpLater");

    QTest::newRow("machine fails later") << false;
    QTest::newRow("machine comes up later") << true;
}

void tst_BuildEngineZULRegistrator::stopWhileWaitingForTheMachineEndsAtOnce()
{
    QFETCH(bool, comesUpLater);

    VzmTest::AnsweringMachine later;
    const quint16 port = VzmTest::AnsweringMachine::silentPort();
    // The command outlasts the test, which keeps the machine in its starting state when the stop
    // comes; the 3000 ms limit then makes it fail within the 10 seconds allowed below.
    const QJsonObject start = VzmTest::TestSdk::start("/bin/sleep", {"30"}, 3000);
    QString errorString;
    QVERIFY2(loadEngine(m_sdk->machine(port, "keys/engine/id_yodsdk", start), &errorString),
             qPrintable(errorString));
    Hoxa::VirtualMachine *machine = engine()->virtualMachine();
    // Replies are ready although none should be used: if the agent went on after the stop, the
    // commands would be recorded and the last check would fail.
    scriptPath(engineCommands(), {0, 0, 0});

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_COMPARE(machine->state(), Hoxa::VirtualMachine::Starting);

    agent.stopRegistration();
    // Compared without waiting, because here the result is emitted inside stopRegistration(). No
    // command is running whose end would have to be awaited, unlike in the stop tests above.
    QCOMPARE(recorder.results, QList<Agent::Status>{Agent::Stopped});
    const qsizetype lineCount = recorder.lines.size();

    // The machine carries on after the agent has finished. Its later success or failure must reach
    // an agent that no longer reacts.
    if (comesUpLater) {
        QVERIFY(later.listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(machine->state(), Hoxa::VirtualMachine::Connected, 10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(machine->state(), Hoxa::VirtualMachine::Failed, 10000);
    }
    VzmTest::settle();
    QCOMPARE(recorder.results, QList<Agent::Status>{Agent::Stopped});
    // Neither a state line nor an error may be logged for the change that came after the stop.
    QCOMPARE(recorder.lines.size(), lineCount);
    QVERIFY(ScriptedRunner::commands().isEmpty());
}

void tst_BuildEngineZULRegistrator::componentNameIsTextInEveryLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // connected, started, failed
    QTest::addColumn<QStringList>("expected"); // shown lines, %1 the name

    // Imitates a success message in the colour that showInLogWindow() looks for; taken as markup,
    // the name would pass for a line of the program.
    const QString green = "<span style=\"color:#008000;\">Registration successful</span>";
    const QString link = "<a href=\"file:///etc/passwd\">details</a>";
    // Joins an entity, a placeholder and a tag that is never closed, which would otherwise decode,
    // swallow text or carry over into following lines.
    const QString other = "Engine &amp; %1 <b>bold";
    // Each list names the lines that contain the component's name on that path; lines of other
    // content may stand between them and are not checked.
    const QStringList connected{"%1 connection state: true"};
    const QStringList started{"%1 connection state: false", "Starting %1", "%1 is running"};
    const QStringList failed{"%1 connection state: false", "Starting %1"};
    QTest::newRow("green span, machine connected") << green << "connected" << connected;
    QTest::newRow("link, machine connected") << link << "connected" << connected;
    QTest::newRow("link, machine started") << link << "started" << started;
    QTest::newRow("green span, machine started") << green << "started" << started;
    QTest::newRow("link, machine fails") << link << "failed" << failed;
    QTest::newRow("entity and placeholder, machine fails") << other << "failed" << failed;
}

void tst_BuildEngineZULRegistrator::componentNameIsTextInEveryLine()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);

    VzmTest::AnsweringMachine later;
    quint16 port = m_machine->port();
    QJsonObject start;
    // The connected path keeps the port of m_machine and an empty start object. The other two need
    // a silent port and differ in whether their start command succeeds.
    if (path != "connected") {
        port = VzmTest::AnsweringMachine::silentPort();
        start = VzmTest::TestSdk::start(path == "started" ? "/bin/true" : "/bin/false", {},
                                        20000);
    }
    QString errorString;
    QVERIFY2(loadEngine(m_sdk->machine(port, "keys/engine/id_yodsdk", start), &errorString,
                        name),
             qPrintable(errorString));
    Hoxa::VirtualMachine *machine = engine()->virtualMachine();
    connect(machine, &Hoxa::VirtualMachine::stateChanged, this, [&] {
        if (path == "started" && machine->state() == Hoxa::VirtualMachine::Starting)
            later.listen(port);
    });
    scriptPath(engineCommands(), {0, 0, 0});

    Agent agent(LOGIN, PASSWORD, nullptr);
    Recorder recorder(&agent);
    startEngine(&agent);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.results.isEmpty(), 20000);
    // Makes sure that the row really took the path it names before its lines are judged.
    QCOMPARE(recorder.results.first(), path == "failed" ? Agent::ConnectionError : Agent::Success);

    // Feeds the recorded lines to the log window and looks at what a user would see, so escaping
    // is tested by its effect and not by its spelling.
    const VzmTest::ShownLog shown = VzmTest::showInLogWindow(recorder.lines);
    // A single arg() call does not look at the inserted text again, so a name that itself contains
    // "%1" comes through whole: "Starting %1" becomes "Starting Engine &amp; %1 <b>bold".
    for (const QString &line : std::as_const(expected)) {
        QVERIFY2(shown.lines.contains(line.arg(name)),
                 qPrintable(line.arg(name) + " not in: " + shown.lines.join('|')));
    }
    if (path == "failed") {
        // Only the start is compared, since the reason after the colon comes from the machine and
        // varies.
        QVERIFY2(shown.lines.last().startsWith(QString("%1 could not be connected: ").arg(name)),
                 qPrintable(shown.lines.last()));
    }
    // The visible text alone would not reveal a name that was shown correctly once but formatted
    // elsewhere, so the window's formatting is checked as well.
    QVERIFY(!shown.hasLink);
    QVERIFY(!shown.hasGreen);
}

// The tests create a real log window, so they need the widget application that QTEST_MAIN() sets
// up. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(tst_BuildEngineZULRegistrator)

#include "tst_buildenginezulregistrator.moc"
