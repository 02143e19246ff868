/*
 * Drives whole registration runs of a Registrator against a made-up SDK and compares the log, the
 * commands and the signals with expectations written out in full. A test loads a TestSdk, scripts
 * the command replies in ScriptedRunner, queues the user's steps in RunUser and only then starts
 * the run, because the dialogs those steps act on appear while it goes. One group of helpers
 * builds the expected lines, another cuts the real log and the recorded commands into the same
 * shape. ScriptedRunner and ObjectWatch keep state shared by the tests, which init() clears.
 */
#include <registrator.h>

#include "objectwatch.h"
#include "runuser.h"
#include "testsdk.h"

#include <authorizationdialog.h>
#include <buildengine.h>
#include <buildenginezulregistrator.h>
#include <coredumpguard.h>
#include <emulator.h>
#include <emulatorzulregistrator.h>
#include <logwindowfrontend.h>
#include <registrationlogdialog.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>
#include <virtualmachine.h>

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <sys/resource.h>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::ObjectWatch;
using VzmTest::RunUser;
using VzmTest::ScriptedReply;
using VzmTest::ScriptedRunner;
using VzmTest::TestSdk;

// Lets QList<ScriptedReply> be the type of a data column, as heldReplies is in the stop test. The
// macro has to stand outside any namespace and ahead of the first use of the type in a table.
Q_DECLARE_METATYPE(VzmTest::ScriptedReply)

namespace {

// Core dumps allowed as far as the hard limit lets a user, until the end of the scope: a
// run's guard must be seen to take them away.
auto coreDumpsAsAUserMayAllow()
{
    rlimit before{};
    ::getrlimit(RLIMIT_CORE, &before);
    rlimit raised = before;
    // A user may raise the soft limit up to the hard one without privileges. The hard limit is
    // left alone, as an ordinary user who lowers it cannot raise it again. With a soft limit of 0
    // and an unlimited hard one, both are unlimited afterwards; with a hard limit of 0 nothing
    // changes, so a caller has to ask CoreDumpGuard what is allowed now instead of assuming it.
    raised.rlim_cur = raised.rlim_max;
    ::setrlimit(RLIMIT_CORE, &raised);
    // The guard carries its own copy of the old limits and sets them again when it is destroyed.
    // The caller must keep it in a variable: a dropped result would put the limits back before the
    // test has begun.
    return qScopeGuard([before] { ::setrlimit(RLIMIT_CORE, &before); });
}

// What RunUser types into the credentials dialog. The tests also spell both values out, with a
// newline added, as the input expected at the registration commands, and one retry row types the
// same password again, so a change here has to be made there too.
const char LOGIN[] = "developer";
const char PASSWORD[] = "s3cret pass";

// The three lines logged ahead of an item's turn and, in a run that is not stopped, once more with
// zeros ahead of the closing line. The item about to start is still counted: with two emulators,
// one engine and two targets, counts(2, 1, 2) comes before the first emulator and counts(1, 1, 2)
// before the second.
QStringList counts(int emulators, int engines, int targets)
{
    return {QStringLiteral("Emulators left for registration: %1").arg(emulators),
            QStringLiteral("Build engines left for registration: %1").arg(engines),
            QStringLiteral("Build targets left for registration: %1").arg(targets)};
}

// Opens an item's turn in the log. The line has the name but not the kind of the component, so the
// rows use different names for their emulators, engines and targets to keep the lines apart.
QString starting(const QString &name)
{
    return QStringLiteral("[bold] Starting to register %1").arg(name);
}

// The outcome lines tell the kind of a component but not its name; what ties one to its item is
// its place right after the starting() line. The bracketed word in front is part of the compared
// text, and the tests also search recaps for "[red] " to find failures.
const QString emulatorSucceeded = "[green] Registration of the Emulator is successful";
const QString emulatorFailed = "[red] Registration of the Emulator has failed";
const QString engineSucceeded = "[green] Registration of the Build Engine is successful";
const QString engineFailed = "[red] Registration of the Build Engine has failed";
const QString targetSucceeded = "[green] Registration of the target is successful";
const QString targetFailed = "[red] Registration of the target has failed";
// One of these two closes a run. A run that has gone through its items is finished even if some of
// them failed; stopped appears only after a confirmed stop, and then without an outcome line for
// the item that was at work.
const QString finished = "[bold] Registration of the components is finished";
const QString stopped = "[bold] Registration of the components is stopped";

// These two mark the borders of a recap in the log: it begins at the first prefix and lasts until
// a line with the second, or until the log ends. The second is followed by the number of
// components tried again, as in retryPrefix + "2".
const QString recapPrefix = "[bold] Recap: ";
const QString retryPrefix = "[bold] Retry for the components not registered: ";

// Registered, failed and not completed add up to the total, and the last figure is written only
// when it is not zero. recapHeading(1, 4, 0, 3) gives "[bold] Recap: 1 of 4 registered, 0 failed,
// 3 not completed", while recapHeading(5, 5, 0) ends after "0 failed".
QString recapHeading(int registered, int total, int failed, int notCompleted = 0)
{
    if (notCompleted == 0)
        return QStringLiteral("[bold] Recap: %1 of %2 registered, %3 failed")
                .arg(registered).arg(total).arg(failed);
    return QStringLiteral("[bold] Recap: %1 of %2 registered, %3 failed, %4 not completed")
            .arg(registered).arg(total).arg(failed).arg(notCompleted);
}

// A recap line with its time written as "t": "Emulator A" and "registered" give
// "[green] Emulator A: registered (t s)".
QString registered(const QString &component)
{
    return QStringLiteral("[green] %1: registered (t s)").arg(component);
}

QString failedAt(const QString &component, const QString &step)
{
    // Both texts go in with a single arg() call, which fills the markers together. Chained calls
    // would look for markers again in the component's name, so that a "%2" inside it would be
    // replaced as well.
    return QStringLiteral("[red] %1: %2 (t s)").arg(component, step);
}

// For a component that neither registered nor failed: stopped, not reached or skipped. Its line
// has no bracketed word in front, so a search for "[red] " does not take it for a failure.
QString notDone(const QString &component, const QString &outcome)
{
    return QStringLiteral("%1: %2 (t s)").arg(component, outcome);
}

// The log without the recaps that follow each run's closing line.
QStringList withoutRecaps(const QStringList &log)
{
    QStringList result;
    // The flag is set or cleared before the line is judged, so a recap's heading is dropped with
    // its recap while the line that announces a retry is kept. From finished, heading, "Emulator
    // B", retry line, starting line there remain finished, retry line, starting line.
    bool inRecap = false;
    for (const QString &line : log) {
        if (line.startsWith(recapPrefix))
            inRecap = true;
        else if (line.startsWith(retryPrefix))
            inRecap = false;
        if (!inRecap)
            result << line;
    }
    return result;
}

// Every recap of the log, each component's time (one decimal, in seconds) written as "t".
QStringList recaps(const QStringList &log)
{
    // Times differ from run to run and cannot be compared. The pattern wants one decimal and the
    // end of the line: " (12.3 s)" turns into " (t s)", whereas a time written in another form
    // stays as it is and makes the comparison fail. The heading has no time and comes through
    // unchanged.
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    QStringList result;
    bool inRecap = false;
    for (const QString &line : log) {
        if (line.startsWith(recapPrefix))
            inRecap = true;
        else if (line.startsWith(retryPrefix))
            inRecap = false;
        // replace() works in place, so it is given a copy of the line; the log itself is constant
        // here.
        if (inRecap)
            result << QString(line).replace(time, " (t s)");
    }
    return result;
}

// The commands an agent runs, as "machine user key: command", the first `count` of them.
QStringList emulatorRuns(const QString &emulator, int count = 3)
{
    // An emulator's refresh carries --non-interactive, which those of engines and targets lack.
    // ScriptedRunner keeps replies by command text, so a row can make the one fail and leave the
    // others alone. count has to lie between 0 and 3, as QList::first() must not be asked for more
    // than the list holds; 1 describes an emulator whose authorization failed.
    const QStringList commands{"zul register", "zul updaterepos",
                               "zypper --non-interactive refresh"};
    QStringList runs;
    for (const QString &command : commands.first(count))
        runs << QStringLiteral("%1 root keys/%1/id_root: %2").arg(emulator, command);
    return runs;
}

QStringList engineRuns(const QString &engine, int count = 3)
{
    // An engine logs in as root with its own key and runs the same "zul register" and "zul
    // updaterepos" as an emulator. Replies scripted for these texts are therefore used up by
    // emulators and engines together, in the order of the run: with one emulator and one engine,
    // the second reply goes to the engine.
    const QStringList commands{"zul register", "zul updaterepos", "zypper refresh"};
    QStringList runs;
    for (const QString &command : commands.first(count))
        runs << QStringLiteral("%1 root keys/%1/id_root: %2").arg(engine, command);
    return runs;
}

QStringList targetRuns(const QString &target, const QString &engine, int count = 3)
{
    // A target has no machine of its own. Its commands go to the machine of its engine, but under
    // another user and key, and wrapped in sb2 with the target's name. targetRuns("t2", "E", 1)
    // gives "E yodsdk keys/E/id_yodsdk: sb2 -t t2 -R zul register".
    const QStringList commands{"zul register", "zul updaterepos", "zypper refresh"};
    QStringList runs;
    for (const QString &command : commands.first(count)) {
        runs << QStringLiteral("%1 yodsdk keys/%1/id_yodsdk: sb2 -t %2 -R %3")
                    .arg(engine, target, command);
    }
    return runs;
}

// Every command the runners were given, told apart by the machine they went to.
QStringList recordedRuns(const TestSdk &sdk)
{
    // The machines are loopback servers, so the port is what tells them apart; one that TestSdk
    // does not know shows as "?" and fails the comparison. The key's path is shortened because the
    // configuration lives in a temporary directory whose name changes from one run of the tests to
    // the next.
    QStringList result;
    for (const VzmTest::ScriptedRun &run : ScriptedRunner::runs()) {
        result << QStringLiteral("%1 %2 %3: %4")
                      .arg(sdk.machineOfPort(run.parameters.url.port()),
                           run.parameters.url.userName(),
                           sdk.relativePath(run.parameters.privateKeyFile), run.command);
    }
    return result;
}

// The run's own lines, in order, among the agents' lines.
QStringList registratorLines(const QStringList &log)
{
    // The recap's heading is not in this list, so recaps do not show up in the result and are
    // compared on their own through recaps(). The line announcing a retry is in it, which is why
    // the expected lines of a retry begin with retryPrefix.
    static const QStringList ownPrefixes{
        "Emulators left for registration: ", "Build engines left for registration: ",
        "Build targets left for registration: ", "[bold] Starting to register ",
        "[green] Registration of the ", "[red] Registration of the ",
        "[bold] Registration of the components is ", retryPrefix};
    QStringList own;
    for (const QString &line : log) {
        // A skip line begins with "[red] " and a name, so no fixed prefix could find it. The recap
        // says "skipped, no longer part of the SDK" without the " is ", and so its line for the
        // same component is not caught here.
        const bool isOwn = line.contains(" is no longer part of the SDK")
                || std::any_of(ownPrefixes.cbegin(), ownPrefixes.cend(),
                               [&line](const QString &prefix) {
                                   return line.startsWith(prefix);
                               });
        if (isOwn)
            own << line;
    }
    return own;
}

// Takes engines in the form TestSdk::load() reads, such as "E:t1,t2", because a target's commands
// contain its name and need replies of their own: three for t1 and three for t2. Call it before
// setExitCodes() or setReplies(), whose lists are meant to take the place of these successes.
void setAllCommandsSucceeding(const QStringList &engines)
{
    const QStringList commands{"zul register", "zul updaterepos", "zypper refresh"};
    for (const QString &command : commands + QStringList{"zypper --non-interactive refresh"})
        ScriptedRunner::setReply(command, {});
    for (const QString &engine : engines) {
        for (const QString &target : TestSdk::targetsOf(engine)) {
            for (const QString &command : commands) {
                ScriptedRunner::setReply(QStringLiteral("sb2 -t %1 -R %2").arg(target, command),
                                         {});
            }
        }
    }
}

// "command=1,0": the command's successive runs exit with these codes; "!" loses the connection.
void setExitCodes(const QStringList &failures)
{
    for (const QString &failure : failures) {
        // The command is the text before the first '=', the codes are the rest, split at commas.
        // For "zul updaterepos=!,0" the first reply loses the connection; its exit code is 0,
        // since toInt() gives 0 for text that is not a number, so it also gets no error output.
        // The second reply is a plain success.
        const QString command = failure.section('=', 0, 0);
        QList<ScriptedReply> replies;
        for (const QString &code : failure.section('=', 1).split(',')) {
            ScriptedReply reply;
            reply.connectionError = code == "!";
            reply.exitCode = code.toInt();
            if (reply.exitCode != 0)
                reply.standardError = "scripted failure\n";
            replies << reply;
        }
        // The tests count on the last reply to go on serving when the list is used up. With "zul
        // register=1,0", emulators A and B and engine E, the first one registered, B, gets 1, and
        // A, E and a retried B all get 0.
        ScriptedRunner::setReplies(command, replies);
    }
}

// The command stays running until ScriptedRunner::finishCurrent() ends it. That gives a test a
// fixed point in the middle of a run: while isHolding() is true, a stop, an Escape or a change of
// the SDK comes neither too early nor too late.
ScriptedReply held()
{
    ScriptedReply reply;
    reply.hold = true;
    return reply;
}

// What the IDE would hear of a run through its front end, one line per signal.
class RecordingObserver
{
public:
    // The lambdas have m_context as their receiver, so Qt cuts the connections when it is
    // destroyed. It is declared after calls and therefore destroyed before it, which means that no
    // signal can still write to a list that has gone. Keep the two in this order.
    void watch(LogWindowFrontEnd *frontEnd)
    {
        QObject::connect(frontEnd, &LogWindowFrontEnd::started, &m_context, [this](int total) {
            calls << QStringLiteral("started %1").arg(total);
        });
        QObject::connect(frontEnd, &LogWindowFrontEnd::progressed, &m_context,
                         [this](int done, int total) {
                             calls << QStringLiteral("done %1/%2").arg(done).arg(total);
                         });
        QObject::connect(frontEnd, &LogWindowFrontEnd::ended, &m_context,
                         [this](const QString &recapHeading, bool hidden) {
                             // Gives "ended: Recap: ..." or "ended hidden: Recap: ...", the latter
                             // when the window was out of sight at the end. The heading is
                             // expected without the "[bold] " it has in the log.
                             calls << QStringLiteral("ended%1: %2")
                                          .arg(hidden ? " hidden" : "", recapHeading);
                         });
        QObject::connect(frontEnd, &LogWindowFrontEnd::released, &m_context,
                         [this] { calls << "released"; });
    }

    // Holds the signals in the order they came, whatever their kind, so one comparison checks the
    // whole sequence. A retry adds its lines after those of the first run.
    QStringList calls;

private:
    // Gone with the observer: a run that outlives it tells it nothing.
    QObject m_context;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows for a slot
// from the one with the same name plus _data. init() and cleanup() run around every single row, so
// rows share neither an SDK nor scripted replies nor recorded commands.
class tst_Registrator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runRegistersEveryItemInOrderWithCountsAndOutcomes_data();
    void runRegistersEveryItemInOrderWithCountsAndOutcomes();
    void nothingToRegisterOpensAnAlreadyFinishedWindow();
    void cancelledCredentialsShowNoWindowAndStartNothing();
    void runWithoutAFrontEndAsksNothingAndStartsNothing();
    void runOpensTheConnectionsOfItsRunningMachinesAtItsStart();
    void stopWhileSecondItemWorksEndsTheRunAfterItsLines_data();
    void stopWhileSecondItemWorksEndsTheRunAfterItsLines();
    void escapeDuringTheRunKeepsItsWindowUntilShownAndClosed();
    void observerHearsTheProgressTheEndAndTheRelease_data();
    void observerHearsTheProgressTheEndAndTheRelease();
    void retryAfterAHiddenEndAsksForThePasswordOnceItIsForgotten_data();
    void retryAfterAHiddenEndAsksForThePasswordOnceItIsForgotten();
    void componentRemovedFromTheSdkDuringTheRunIsSkipped_data();
    void componentRemovedFromTheSdkDuringTheRunIsSkipped();
    void stopAnsweredYesAfterTheRunEndedIsHarmless();
    void retryRunsOnlyTheComponentsNotRegistered_data();
    void retryRunsOnlyTheComponentsNotRegistered();
    void stoppedRetryEndsWithItsOwnRecap();
    void credentialsLiveAsLongAsTheWindow();
    void componentNamesAppearInTheLogAsWritten();
    void pastedCredentialsReachTheInputAsTwoLines_data();
    void pastedCredentialsReachTheInputAsTwoLines();
    void hundredRunsLeaveNoObjectBehind();

private:
    void verifyEverythingReleased();

    // Replaced for each row. It owns the temporary configuration and the servers standing in for
    // the machines, so it has to live until the run is over and the SDK has been cleared.
    std::unique_ptr<TestSdk> m_sdk;
};

void tst_Registrator::initTestCase()
{
    // Done once, before a test makes the first of the objects to be counted.
    ObjectWatch::install();
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
}

void tst_Registrator::init()
{
    // The tests compare the recorded commands and the ended agents as whole lists or by their
    // number, so what an earlier test left there would be counted as part of the next run.
    ScriptedRunner::reset();
    ObjectWatch::forgetAgents();
    m_sdk = std::make_unique<TestSdk>();
}

void tst_Registrator::cleanup()
{
    // Put back here and not at the end of the test that shortens it, since cleanup() also runs
    // after a failure half-way. The value has to be the one
    // retryAfterAHiddenEndAsksForThePasswordOnceItIsForgotten() expects to find when it starts.
    LogWindowFrontEnd::setHiddenCredentialsLimit(std::chrono::minutes(15));
    // The SDK lets go of its engines and emulators while their servers and files still exist; only
    // the next line takes those away.
    Hoxa::Sdk::clear();
    m_sdk.reset();
}

// Waits instead of looking once: QTRY_COMPARE keeps the event loop going, where deferred deletions
// are carried out, until the count is 0 or its time is up. A failing check marks the test as
// failed but returns from this function only, so the caller still goes on with its next line.
void tst_Registrator::verifyEverythingReleased()
{
    QTRY_COMPARE(ObjectWatch::alive<Registrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<AuthorizationDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<BuildEngineZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<QSsh::SshRemoteProcessRunner>(), 0);
    // Each agent outlived the emission of its result, the run's slot included.
    const QList<ObjectWatch::AgentEnd> ends = ObjectWatch::agentEnds();
    for (const ObjectWatch::AgentEnd &end : ends)
        QVERIFY2(end.resultEmissionReturned, qPrintable(end.className));
}

// A row gives the whole outcome of a run: its own lines, the commands with machine, user and key,
// and the recap. The order to expect is emulators, then engines, then targets, each group from the
// last configured to the first. Values must have exactly the type of their column, hence the
// explicit QStringList around the sums.
void tst_Registrator::runRegistersEveryItemInOrderWithCountsAndOutcomes_data()
{
    QTest::addColumn<QStringList>("emulators");
    QTest::addColumn<QStringList>("engines"); // "E:t1,t2": engine E lists t1, then t2
    QTest::addColumn<QStringList>("exitCodes"); // "command=1,0": its runs' exit codes
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QStringList>("expectedRuns");
    QTest::addColumn<QStringList>("expectedRecap");

    // Five items with three commands each make fifteen runs. The counts go down by one per item:
    // 2, 1, 2 before B, 1, 1, 2 before A, 0, 1, 2 before E, then 0, 0, 2 and 0, 0, 1 before the
    // targets and zeros before the closing line.
    QTest::newRow("emulators A B, engine E with t1 t2: B A E t2 t1")
        << QStringList{"A", "B"} << QStringList{"E:t1,t2"} << QStringList{}
        << QStringList(counts(2, 1, 2) + QStringList{starting("B"), emulatorSucceeded}
                       + counts(1, 1, 2) + QStringList{starting("A"), emulatorSucceeded}
                       + counts(0, 1, 2) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 2) + QStringList{starting("t2"), targetSucceeded}
                       + counts(0, 0, 1) + QStringList{starting("t1"), targetSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("B") + emulatorRuns("A") + engineRuns("E")
                       + targetRuns("t2", "E") + targetRuns("t1", "E"))
        << QStringList{recapHeading(5, 5, 0), registered("Emulator B"), registered("Emulator A"),
                       registered("Build engine E"), registered("Build target t2"),
                       registered("Build target t1")};

    // Targets follow the reversed order of the engines and are reversed within their engine as
    // well: b1 of E2 comes first, then a2 and a1 of E1. The expected runs also show that b1 goes
    // to the machine of E2, although E1 was the last engine registered before it.
    QTest::newRow("two engines: each target through its own engine")
        << QStringList{} << QStringList{"E1:a1,a2", "E2:b1"} << QStringList{}
        << QStringList(counts(0, 2, 3) + QStringList{starting("E2"), engineSucceeded}
                       + counts(0, 1, 3) + QStringList{starting("E1"), engineSucceeded}
                       + counts(0, 0, 3) + QStringList{starting("b1"), targetSucceeded}
                       + counts(0, 0, 2) + QStringList{starting("a2"), targetSucceeded}
                       + counts(0, 0, 1) + QStringList{starting("a1"), targetSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(engineRuns("E2") + engineRuns("E1") + targetRuns("b1", "E2")
                       + targetRuns("a2", "E1") + targetRuns("a1", "E1"))
        << QStringList{recapHeading(5, 5, 0), registered("Build engine E2"),
                       registered("Build engine E1"), registered("Build target b1"),
                       registered("Build target a2"), registered("Build target a1")};

    // Without a colon the engine lists no targets. The target count is 0 from the beginning, the
    // total is 2, and the run closes right after the engine.
    QTest::newRow("engine without targets counts as an engine only")
        << QStringList{"A"} << QStringList{"E"} << QStringList{}
        << QStringList(counts(1, 1, 0) + QStringList{starting("A"), emulatorSucceeded}
                       + counts(0, 1, 0) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("A") + engineRuns("E"))
        << QStringList{recapHeading(2, 2, 0), registered("Emulator A"),
                       registered("Build engine E")};

    // B comes first and takes the exit code 1. A failed "zul register" ends the item at once, so B
    // has one command instead of three, and A gets the 0 and runs all of its own.
    QTest::newRow("failing emulator is followed by the next item")
        << QStringList{"A", "B"} << QStringList{} << QStringList{"zul register=1,0"}
        << QStringList(counts(2, 0, 0) + QStringList{starting("B"), emulatorFailed}
                       + counts(1, 0, 0) + QStringList{starting("A"), emulatorSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("B", 1) + emulatorRuns("A"))
        << QStringList{recapHeading(1, 2, 1), failedAt("Emulator B", "authorization failed"),
                       registered("Emulator A")};

    // The refresh is an engine's last command, so E still has three runs although it fails. The
    // code applies to the plain "zypper refresh" only; the target's refresh is a different text,
    // starting with sb2, and succeeds. A failed engine does not keep its targets from being tried.
    QTest::newRow("failing engine is followed by its targets")
        << QStringList{} << QStringList{"E:t1"} << QStringList{"zypper refresh=1"}
        << QStringList(counts(0, 1, 1) + QStringList{starting("E"), engineFailed}
                       + counts(0, 0, 1) + QStringList{starting("t1"), targetSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(engineRuns("E") + targetRuns("t1", "E"))
        << QStringList{recapHeading(1, 2, 1),
                       failedAt("Build engine E", "repository update or refresh failed"),
                       registered("Build target t1")};

    // The failure is tied to the command that names t2. That target ends after one command, t1 on
    // the same engine runs all three, and the recap counts 2 of 3.
    QTest::newRow("failing target is followed by the next target")
        << QStringList{} << QStringList{"E:t1,t2"} << QStringList{"sb2 -t t2 -R zul register=2"}
        << QStringList(counts(0, 1, 2) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 2) + QStringList{starting("t2"), targetFailed}
                       + counts(0, 0, 1) + QStringList{starting("t1"), targetSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(engineRuns("E") + targetRuns("t2", "E", 1) + targetRuns("t1", "E"))
        << QStringList{recapHeading(2, 3, 1), registered("Build engine E"),
                       failedAt("Build target t2", "authorization failed"),
                       registered("Build target t1")};

    // A registers, then loses the connection in its second command: two runs, and the recap says
    // "connection failed" instead of naming the step. The engine's own "zul updaterepos" gets the
    // 0 that follows.
    QTest::newRow("connection error fails the item, the run goes on")
        << QStringList{"A"} << QStringList{"E"} << QStringList{"zul updaterepos=!,0"}
        << QStringList(counts(1, 1, 0) + QStringList{starting("A"), emulatorFailed}
                       + counts(0, 1, 0) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("A", 2) + engineRuns("E"))
        << QStringList{recapHeading(1, 2, 1), failedAt("Emulator A", "connection failed"),
                       registered("Build engine E")};

    // After the exit code 127 of its refresh the emulator is expected to go on to pkcon, first a
    // refresh and then the installation of zypper. The latter fails here, which is the step the
    // recap names. The row scripts both pkcon commands itself, as setAllCommandsSucceeding() has
    // no replies for them.
    QTest::newRow("emulator whose zypper installation fails")
        << QStringList{"A"} << QStringList{}
        << QStringList{"zypper --non-interactive refresh=127", "pkcon refresh=0",
                       "pkcon install -y zypper=1"}
        << QStringList(counts(1, 0, 0) + QStringList{starting("A"), emulatorFailed}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("A")
                       + QStringList{"A root keys/A/id_root: pkcon refresh",
                                     "A root keys/A/id_root: pkcon install -y zypper"})
        << QStringList{recapHeading(0, 1, 1),
                       failedAt("Emulator A", "zypper installation failed")};
}

void tst_Registrator::runRegistersEveryItemInOrderWithCountsAndOutcomes()
{
    QFETCH(QStringList, emulators);
    QFETCH(QStringList, engines);
    QFETCH(QStringList, exitCodes);
    QFETCH(QStringList, expectedLines);
    QFETCH(QStringList, expectedRuns);
    QFETCH(QStringList, expectedRecap);

    QVERIFY2(m_sdk->load(emulators, engines), qPrintable(m_sdk->errorString()));
    // In this order, so that the row's failures take the place of the successes set for the same
    // commands.
    setAllCommandsSucceeding(engines);
    setExitCodes(exitCodes);

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    user.closeLogWhenFinished();

    // The test does not delete the registrator. It has to go by itself once its window is closed,
    // and the QPointer shows that at the end; the spy made from it keeps its count after the
    // object has gone.
    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QCOMPARE(registratorLines(user.logAtClose()), expectedLines);
    // The closing line, then the recap of every component, and nothing after it.
    QCOMPARE(withoutRecaps(user.logAtClose()).last(), expectedLines.last());
    // Comparing the recap whole also covers what follows it, since recaps() takes in all lines up
    // to a retry. The next check finds the heading exactly as many lines from the end as the recap
    // is long; it can be compared as it stands because it has no time in it.
    QCOMPARE(recaps(user.logAtClose()), expectedRecap);
    QCOMPARE(user.logAtClose().mid(user.logAtClose().size() - expectedRecap.size()).first(),
             expectedRecap.first());
    // Retry is offered exactly when something was not registered.
    QCOMPARE(user.retryOfferedAtClose(), !expectedRecap.filter("[red] ").isEmpty());
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(recordedRuns(*m_sdk), expectedRuns);

    // The credentials reach the registration commands' input only, user name first.
    for (const VzmTest::ScriptedRun &run : ScriptedRunner::runs()) {
        // endsWith() covers the targets as well, whose command is "sb2 -t t1 -R zul register". The
        // two writes must arrive separately and in this order, each closed by a newline.
        if (run.command.endsWith("zul register")) {
            QCOMPARE(run.writes, QList<QByteArray>({"developer\n", "s3cret pass\n"}));
        } else {
            QVERIFY(run.writes.isEmpty());
        }
    }
    for (const QString &line : user.logAtClose())
        QVERIFY2(!line.contains(PASSWORD), qPrintable(line));

    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
}

// With an empty SDK there is no item to wait for, so the window must come up in its final state:
// Close enabled, Abort hidden, zero counts and a recap of 0 of 0.
void tst_Registrator::nothingToRegisterOpensAnAlreadyFinishedWindow()
{
    QVERIFY2(m_sdk->load({}, {}), qPrintable(m_sdk->errorString()));

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    // The flags start with the opposite of what is expected, so the checks below fail if the
    // callback was not reached.
    bool closeEnabled = false;
    bool abortVisible = true;
    bool retryShown = true;
    QStringList logAtFirstSight;
    user.onLogDialog([&](RegistrationLogDialog *dialog) {
        auto buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        closeEnabled = buttons->button(QDialogButtonBox::Close)->isEnabled();
        abortVisible = buttons->button(QDialogButtonBox::Abort)->isVisible();
        logAtFirstSight = RunUser::logLines(dialog);
        // Asks whether there is a Retry button at all, not just whether it can be seen:
        // retryButton() may return a null pointer, and here it has to.
        retryShown = RunUser::retryButton(dialog) != nullptr;
        buttons->button(QDialogButtonBox::Close)->click();
        return true;
    });

    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(closeEnabled);
    QVERIFY(!abortVisible);
    QCOMPARE(logAtFirstSight,
             QStringList(counts(0, 0, 0) + QStringList{finished, recapHeading(0, 0, 0)}));
    QVERIFY(!retryShown);
    QVERIFY(ScriptedRunner::runs().isEmpty());
    verifyEverythingReleased();
}

// Cancel has to come before anything with an effect: no log window, no opened connection, no agent
// and no registrationFinished signal. The authorization dialog must be the one modal window the
// user saw.
void tst_Registrator::cancelledCredentialsShowNoWindowAndStartNothing()
{
    QVERIFY2(m_sdk->load({"A"}, {"E:t1"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E:t1"});

    RunUser user;
    user.cancelCredentials();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QCOMPARE(user.modalClassesSeen(),
             QStringList{AuthorizationDialog::staticMetaObject.className()});
    QCOMPARE(finishedSpy.count(), 0);
    QVERIFY(ScriptedRunner::runs().isEmpty());
    QVERIFY(ScriptedRunner::openedConnections().isEmpty());
    QCOMPARE(ObjectWatch::agentEnds().size(), 0);
    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
}

// Outside the IDE nobody installs a front end: the menu command's kind of run has nobody to
// ask, and goes as a cancelled one does.
void tst_Registrator::runWithoutAFrontEndAsksNothingAndStartsNothing()
{
    QVERIFY2(m_sdk->load({"A"}, {"E:t1"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E:t1"});
    Registrator::setFrontEndFactory({});
    // Puts the usual front end back even when a check below returns early; initTestCase() installs
    // it only once, and the later tests need it.
    const auto reinstall = qScopeGuard([] { LogWindowFrontEnd::install(); });

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QCOMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
    QCOMPARE(ObjectWatch::alive<AuthorizationDialog>(), 0);
    // Asked before the event loop gets a turn in verifyEverythingReleased(), as the registrator
    // must still be there to answer.
    QVERIFY(!registrator->holdsCredentials());
    QCOMPARE(finishedSpy.count(), 0);
    QVERIFY(ScriptedRunner::runs().isEmpty());
    QVERIFY(ScriptedRunner::openedConnections().isEmpty());
    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
}

// Every place the run will log into is opened as the run starts, together, in the order the
// run uses them; each exactly as the agent there logs in (machine, user, key, options).
void tst_Registrator::runOpensTheConnectionsOfItsRunningMachinesAtItsStart()
{
    QVERIFY2(m_sdk->load({"A", "B"}, {"E:t1,t2"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E:t1,t2"});
    QList<Hoxa::VirtualMachine *> machines;
    for (Hoxa::Emulator *emulator : Hoxa::Sdk::emulators())
        machines << emulator->virtualMachine();
    for (Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines())
        machines << engine->virtualMachine();
    // A connection is opened ahead of time only for a machine known to be running, so the test
    // waits until the SDK sees all three as connected. Starting earlier would make the outcome
    // depend on timing.
    for (Hoxa::VirtualMachine *machine : std::as_const(machines))
        QTRY_COMPARE(machine->state(), Hoxa::VirtualMachine::Connected);

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    user.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();
    QVERIFY2(user.done(), qPrintable(user.failure()));

    // Machine, user and key together make a place. E counts twice, once as root for the engine and
    // once as yodsdk for its targets.
    const auto place = [this](const QSsh::SshConnectionParameters &p) {
        return QString("%1 as %2 with %3")
            .arg(m_sdk->machineOfPort(p.port()), p.userName(),
                 m_sdk->relativePath(p.privateKeyFile));
    };
    QStringList opened;
    for (const QSsh::SshConnectionParameters &p : ScriptedRunner::openedConnections())
        opened << place(p);
    // The places in the order the commands first reached them: B, A and E as root, then E as
    // yodsdk, which serves both t2 and t1. That makes four.
    QStringList used;
    for (const VzmTest::ScriptedRun &run : ScriptedRunner::runs()) {
        if (!used.contains(place(run.parameters)))
            used << place(run.parameters);
    }
    QCOMPARE(used.size(), 4);
    // A place may be opened more than once. removeDuplicates() keeps the first of equal entries,
    // so the comparison still checks the order in which they were first opened.
    opened.removeDuplicates();
    QCOMPARE(opened, used);
    // The very same parameters, not only the same place.
    for (const QSsh::SshConnectionParameters &p : ScriptedRunner::openedConnections()) {
        const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
        // Two sets of parameters can agree in machine, user and key and still differ in host key
        // checking, known hosts file or timeout. A match in all of them with some command's
        // parameters is needed, since a connection opened with other options is not the one the
        // agent asks for.
        QVERIFY(std::any_of(runs.cbegin(), runs.cend(), [&p](const VzmTest::ScriptedRun &run) {
            const QSsh::SshConnectionParameters &q = run.parameters;
            return q.url == p.url && q.privateKeyFile == p.privateKeyFile
                   && q.hostKeyChecking == p.hostKeyChecking
                   && q.knownHostsFile == p.knownHostsFile
                   && q.timeoutSeconds == p.timeoutSeconds;
        }));
    }
    QTRY_VERIFY(registrator.isNull());
}

// In each row the first item succeeds and the second holds in its registration command when the
// stop comes. The last expected lines are then the second item's starting line and the stopped
// line, with no outcome between them, and its remaining commands are missing from the runs.
void tst_Registrator::stopWhileSecondItemWorksEndsTheRunAfterItsLines_data()
{
    QTest::addColumn<QStringList>("emulators");
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<QString>("heldCommand");
    QTest::addColumn<QList<ScriptedReply>>("heldReplies");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QStringList>("expectedRuns");
    QTest::addColumn<QStringList>("expectedRecap");

    // "zul register" is run by B and then by A, so the second reply, the held one, meets A. The
    // recap counts A as stopped and E and t1 as not reached: 1 registered, 0 failed and 3 not
    // completed out of 4.
    QTest::newRow("second item an emulator")
        << QStringList{"A", "B"} << QStringList{"E:t1"}
        << QString("zul register") << QList<ScriptedReply>{{}, held(), {}}
        << QStringList(counts(2, 1, 1) + QStringList{starting("B"), emulatorSucceeded}
                       + counts(1, 1, 1) + QStringList{starting("A"), stopped})
        << QStringList(emulatorRuns("B") + emulatorRuns("A", 1))
        << QStringList{recapHeading(1, 4, 0, 3), registered("Emulator B"),
                       notDone("Emulator A", "stopped"), notDone("Build engine E", "not reached"),
                       notDone("Build target t1", "not reached")};

    // The same three replies, but with a single emulator the second "zul register" belongs to the
    // engine, and the held one stops E. Its target is then not reached.
    QTest::newRow("second item a build engine")
        << QStringList{"A"} << QStringList{"E:t1"}
        << QString("zul register") << QList<ScriptedReply>{{}, held(), {}}
        << QStringList(counts(1, 1, 1) + QStringList{starting("A"), emulatorSucceeded}
                       + counts(0, 1, 1) + QStringList{starting("E"), stopped})
        << QStringList(emulatorRuns("A") + engineRuns("E", 1))
        << QStringList{recapHeading(1, 3, 0, 2), registered("Emulator A"),
                       notDone("Build engine E", "stopped"),
                       notDone("Build target t1", "not reached")};

    // The command of t2 has a text of its own, so one held reply is enough and the engine's
    // registration is not affected by it.
    QTest::newRow("second item a build target")
        << QStringList{} << QStringList{"E:t1,t2"}
        << QString("sb2 -t t2 -R zul register") << QList<ScriptedReply>{held()}
        << QStringList(counts(0, 1, 2) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 2) + QStringList{starting("t2"), stopped})
        << QStringList(engineRuns("E") + targetRuns("t2", "E", 1))
        << QStringList{recapHeading(1, 3, 0, 2), registered("Build engine E"),
                       notDone("Build target t2", "stopped"),
                       notDone("Build target t1", "not reached")};
}

void tst_Registrator::stopWhileSecondItemWorksEndsTheRunAfterItsLines()
{
    QFETCH(QStringList, emulators);
    QFETCH(QStringList, engines);
    QFETCH(QString, heldCommand);
    QFETCH(QList<ScriptedReply>, heldReplies);
    QFETCH(QStringList, expectedLines);
    QFETCH(QStringList, expectedRuns);
    QFETCH(QStringList, expectedRecap);

    QVERIFY2(m_sdk->load(emulators, engines), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding(engines);
    ScriptedRunner::setReplies(heldCommand, heldReplies);

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    // Abort is clicked only while the second item's command is held. The question is then answered
    // with Yes before the command may end, so the run has to remember the stop until its agent
    // comes back.
    user.clickAbortWhen(&ScriptedRunner::isHolding);
    user.answerStopQuestion(QMessageBox::Yes);
    // The held command ends only after the confirmed stop.
    user.whenStopConfirmed(&ScriptedRunner::finishCurrent);
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    const QStringList log = user.logAtClose();
    QCOMPARE(registratorLines(log), expectedLines);
    // The stopped item's own lines come before the stopped line, and only the recap follows.
    QCOMPARE(withoutRecaps(log).last(), stopped);
    QCOMPARE(recaps(log), expectedRecap);
    QCOMPARE(log.at(log.indexOf(stopped) + 1), expectedRecap.first());
    QVERIFY(user.retryOfferedAtClose());
    // The second item's starting line is the last but one of the expected lines. The search for
    // its command begins there, because in the first two rows the same command text already stands
    // in the log of the first item.
    const qsizetype startedAt = log.indexOf(expectedLines.at(expectedLines.size() - 2));
    const qsizetype commandAt = log.indexOf("Command: " + heldCommand, startedAt);
    QVERIFY(startedAt >= 0);
    QVERIFY(commandAt > startedAt);
    QVERIFY(commandAt < log.indexOf(stopped));
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(recordedRuns(*m_sdk), expectedRuns);
    verifyEverythingReleased();
}

// Escape hides the window but does not stop the run: it goes on to its end, keeps the window and
// its log for later, and lets both go only after the user has seen and closed them.
void tst_Registrator::escapeDuringTheRunKeepsItsWindowUntilShownAndClosed()
{
    QVERIFY2(m_sdk->load({"A"}, {"E"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E"});
    ScriptedRunner::setReplies("zul register", {held(), {}});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    QPointer<RegistrationLogDialog> logDialog;
    user.onLogDialog([&logDialog](RegistrationLogDialog *dialog) {
        // The callback is asked again as long as it returns false, so Escape is pressed only when
        // the first command is known to be running.
        if (!ScriptedRunner::isHolding())
            return false;
        logDialog = dialog;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });

    QPointer<Registrator> registrator = new Registrator;
    QStringList logAtEnd;
    connect(registrator.data(), &Registrator::registrationFinished, this, [&logDialog, &logAtEnd] {
        // Read at the moment the signal comes, to show that the log was complete by then although
        // its window was hidden. Until that moment the list stays empty, which the checks below
        // use to tell that the run goes on.
        logAtEnd = RunUser::logLines(logDialog);
    });
    registrator->startRegistration();

    // The window has gone, the run has not: it still needs the credentials.
    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(registrator->holdsCredentials());
    QVERIFY(logDialog);
    QVERIFY(!logDialog->isVisible());
    QVERIFY(logAtEnd.isEmpty());
    // Lets the event loop carry out any deletion that may be waiting. What is still alive
    // afterwards is kept by the run, not merely late in going.
    QTest::qWait(50);
    QVERIFY(registrator);
    QVERIFY(logDialog);
    QCOMPARE(ObjectWatch::alive<Registrator>(), 1);
    QCOMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 1);
    QCOMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 1);

    QVERIFY(ScriptedRunner::finishCurrent());
    QTRY_VERIFY(!logAtEnd.isEmpty());
    QCOMPARE(registratorLines(logAtEnd),
             QStringList(counts(1, 1, 0) + QStringList{starting("A"), emulatorSucceeded}
                         + counts(0, 1, 0) + QStringList{starting("E"), engineSucceeded}
                         + counts(0, 0, 0) + QStringList{finished}));
    QCOMPARE(recordedRuns(*m_sdk), emulatorRuns("A") + engineRuns("E"));
    // Runs 0 to 2 are those of emulator A, so run 3 is the engine's "zul register". It started
    // after the window had been hidden and must still have got the credentials.
    QCOMPARE(ScriptedRunner::runs().at(3).writes,
             QList<QByteArray>({"developer\n", "s3cret pass\n"}));
    QVERIFY(user.modalClassesSeen().count(RegistrationLogDialog::staticMetaObject.className())
            == 1);

    // Ended out of sight: the run keeps its window, with the log and the recap, for the user.
    QTest::qWait(50);
    QVERIFY(registrator);
    QVERIFY(logDialog);
    QVERIFY(!logDialog->isVisible());
    QCOMPARE(recaps(RunUser::logLines(logDialog)),
             QStringList({recapHeading(2, 2, 0), registered("Emulator A"),
                          registered("Build engine E")}));

    // The menu command brings that window back instead of starting a new run.
    RunUser again;
    QPointer<RegistrationLogDialog> shown;
    again.onLogDialog([&shown](RegistrationLogDialog *dialog) {
        shown = dialog;
        return true;
    });
    again.closeLogWhenFinished();
    Registrator::startOrShowRunning();
    QVERIFY2(again.done(), qPrintable(again.failure()));
    QCOMPARE(shown, logDialog);
    QCOMPARE(again.modalClassesSeen(),
             QStringList{RegistrationLogDialog::staticMetaObject.className()});
    QCOMPARE(again.logAtClose(), RunUser::logLines(logDialog));
    QCOMPARE(withoutRecaps(again.logAtClose()).last(), finished);
    // Three commands for A and three for E, and none more: showing the window again did not start
    // another run.
    QCOMPARE(ScriptedRunner::runs().size(), 6);
    // Shown and closed: now it goes.
    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
    QVERIFY(logDialog.isNull());
}

// The sequence is started with the number of items, done after each of them, ended with the
// recap's heading and released once the window has gone. A retry begins again with its own,
// smaller total, and released comes only once, after the last end.
void tst_Registrator::observerHearsTheProgressTheEndAndTheRelease_data()
{
    QTest::addColumn<QStringList>("failures"); // "command=1,0": its runs' exit codes
    QTest::addColumn<bool>("escape");          // Escape while the first command runs
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("window open")
        << QStringList{} << false << false
        << QStringList{"started 3", "done 1/3", "done 2/3", "done 3/3",
                       "ended: Recap: 3 of 3 registered, 0 failed", "released"};
    QTest::newRow("window closed by Escape: ended hidden")
        << QStringList{} << true << false
        << QStringList{"started 3", "done 1/3", "done 2/3", "done 3/3",
                       "ended hidden: Recap: 3 of 3 registered, 0 failed", "released"};
    QTest::newRow("a retry starts again with what was not registered")
        << QStringList{"sb2 -t t1 -R zypper refresh=1,0"} << false << true
        << QStringList{"started 3", "done 1/3", "done 2/3", "done 3/3",
                       "ended: Recap: 2 of 3 registered, 1 failed", "started 1", "done 1/1",
                       "ended: Recap: 1 of 1 registered, 0 failed", "released"};
}

void tst_Registrator::observerHearsTheProgressTheEndAndTheRelease()
{
    QFETCH(QStringList, failures);
    QFETCH(bool, escape);
    QFETCH(bool, retry);
    QFETCH(QStringList, expected);

    QVERIFY2(m_sdk->load({"A"}, {"E:t1"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E:t1"});
    setExitCodes(failures);
    // Set after setExitCodes(), so that in this row the first registration holds until the window
    // has been escaped; the engine's registration then succeeds.
    if (escape)
        ScriptedRunner::setReplies("zul register", {held(), {}, {}});

    RecordingObserver observer;
    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    if (escape) {
        user.onLogDialog([](RegistrationLogDialog *dialog) {
            if (!ScriptedRunner::isHolding())
                return false;
            QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        });
    }
    if (retry)
        user.retryWhenFinished();
    if (!escape)
        user.closeLogWhenFinished();
    LogWindowFrontEnd::install([&observer](LogWindowFrontEnd *frontEnd) {
        observer.watch(frontEnd);
    });
    // The installed function refers to observer, a local of this test. The guard is declared later
    // and so runs first, replacing that function before observer is destroyed, on an early return
    // too.
    const auto uninstall = qScopeGuard([] { LogWindowFrontEnd::install(); });
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();
    QVERIFY2(user.done(), qPrintable(user.failure() + "\n" + observer.calls.join('\n')));

    if (escape) {
        // Nothing is told before the run has begun, and only the end once it is over.
        QCOMPARE(observer.calls, QStringList{"started 3"});
        QVERIFY(ScriptedRunner::finishCurrent());
        // Everything but "released" may be heard while the hidden window waits. The last line
        // comes only after startOrShowRunning() has brought the window back and the user has
        // closed it.
        QTRY_COMPARE(observer.calls.size(), expected.size() - 1);
        RunUser again;
        again.closeLogWhenFinished();
        Registrator::startOrShowRunning();
        QVERIFY2(again.done(), qPrintable(again.failure()));
    }
    verifyEverythingReleased();
    QCOMPARE(observer.calls, expected);
}

void tst_Registrator::retryAfterAHiddenEndAsksForThePasswordOnceItIsForgotten_data()
{
    QTest::addColumn<bool>("forgotten"); // the limit has passed before Retry failed
    QTest::addColumn<QString>("typed");  // the password typed again; empty: Cancel

    QTest::newRow("within the limit: the held credentials") << false << "";
    QTest::newRow("past the limit: asked, typed again") << true << "an0ther pass";
    QTest::newRow("past the limit: asked, cancelled, nothing retried") << true << "";
}

void tst_Registrator::retryAfterAHiddenEndAsksForThePasswordOnceItIsForgotten()
{
    QFETCH(bool, forgotten);
    QFETCH(QString, typed);

    QCOMPARE(LogWindowFrontEnd::hiddenCredentialsLimit(), std::chrono::minutes(15));
    // One millisecond, well below the wait of 20 that follows the end of the run, so the limit has
    // passed for certain when Retry is clicked.
    if (forgotten)
        LogWindowFrontEnd::setHiddenCredentialsLimit(std::chrono::milliseconds(1));
    const auto dumps = coreDumpsAsAUserMayAllow();
    // Remembered instead of assumed to be true, since a hard limit of 0 would not let the soft one
    // rise. The end of the test compares with this value, once the run's objects have gone.
    const bool dumpsAllowed = CoreDumpGuard::coreDumpsAllowed(); // as the limits let it
    QVERIFY2(m_sdk->load({"A"}, {}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({});
    ScriptedRunner::setReplies("zul register", {held(), {}});
    // The run fails in its refresh and not in its registration. A failed authorization would bring
    // up the question for the password by itself, and the rows could no longer tell whether the
    // limit was the cause.
    setExitCodes({"zypper --non-interactive refresh=1,0"});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    user.onLogDialog([](RegistrationLogDialog *dialog) {
        if (!ScriptedRunner::isHolding())
            return false;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();
    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(ScriptedRunner::finishCurrent());
    QTRY_COMPARE(finishedSpy.count(), 1);
    QTest::qWait(20);
    QCOMPARE(registrator->holdsCredentials(), true); // the user name stays for the question
    QVERIFY(!CoreDumpGuard::coreDumpsAllowed()); // nor may a core file hold them meanwhile
    const qsizetype firstRuns = ScriptedRunner::runs().size();

    RunUser again;
    again.retryWhenFinished();
    const bool asked = forgotten;
    if (asked)
        again.enterPasswordAgain(typed);
    bool finishedAfterCancel = false;
    if (asked && typed.isEmpty()) {
        // Back as the run left it: Close enabled, Abort hidden, the offer still there.
        again.onLogDialog([&finishedAfterCancel](RegistrationLogDialog *dialog) {
            auto buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
            finishedAfterCancel = buttons->button(QDialogButtonBox::Close)->isEnabled()
                                  && !buttons->button(QDialogButtonBox::Abort)->isVisible()
                                  && RunUser::retryButton(dialog)->isVisible();
            return true;
        });
    }
    again.closeLogWhenFinished();
    Registrator::startOrShowRunning();
    QVERIFY2(again.done(), qPrintable(again.failure()));

    // When the user is asked again, the dialog must offer the user name of the first run and an
    // empty password field.
    const QList<QStringList> offeredAgain = asked ? QList<QStringList>({{"developer", ""}})
                                                  : QList<QStringList>();
    QCOMPARE(again.credentialsOfferedAgain(), offeredAgain);
    const QList<VzmTest::ScriptedRun> retryRuns = ScriptedRunner::runs().mid(firstRuns);
    // A cancelled question changes nothing: no further command, no second registrationFinished and
    // no line announcing a retry, while the offer remains.
    if (asked && typed.isEmpty()) {
        QVERIFY(finishedAfterCancel);
        QVERIFY(retryRuns.isEmpty());
        QCOMPARE(finishedSpy.count(), 1);
        QVERIFY(again.retryOfferedAtClose());
        QVERIFY(again.logAtClose().filter(retryPrefix).isEmpty());
    } else {
        QCOMPARE(finishedSpy.count(), 2);
        QVERIFY(!retryRuns.isEmpty());
        QCOMPARE(retryRuns.first().command, QString("zul register"));
        // In this branch an empty typed means that nobody was asked, so the password of the first
        // run has to arrive; otherwise the newly typed one.
        const QByteArray password = (typed.isEmpty() ? QString(PASSWORD) : typed).toUtf8();
        QCOMPARE(retryRuns.first().writes, QList<QByteArray>({"developer\n", password + "\n"}));
        QVERIFY(!again.retryOfferedAtClose());
    }
    verifyEverythingReleased();
    QCOMPARE(CoreDumpGuard::coreDumpsAllowed(), dumpsAllowed);
}

// The component is taken out while the first item still works. Its turn comes all the same: it is
// counted until then, gets a skip line instead of a starting line and appears in the recap as not
// completed, not as failed.
void tst_Registrator::componentRemovedFromTheSdkDuringTheRunIsSkipped_data()
{
    QTest::addColumn<QStringList>("emulators");
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QStringList>("expectedRuns");
    QTest::addColumn<QStringList>("expectedRecap");

    QTest::newRow("emulator")
        << QStringList{"A", "B"} << QStringList{"E"} << QString("A")
        << QStringList(counts(2, 1, 0) + QStringList{starting("B"), emulatorSucceeded}
                       + counts(1, 1, 0)
                       + QStringList{"[red] A is no longer part of the SDK and is skipped"}
                       + counts(0, 1, 0) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("B") + engineRuns("E"))
        << QStringList{recapHeading(2, 3, 0, 1), registered("Emulator B"),
                       notDone("Emulator A", "skipped, no longer part of the SDK"),
                       registered("Build engine E")};

    // Engines go F, E and targets u1, t1. Without F its target cannot be reached, so both are
    // skipped, each at its own turn: the target count stays at 2 until u1 has been passed over. Of
    // five items 3 are registered and 2 are not completed.
    QTest::newRow("engine, and its targets with it")
        << QStringList{"A"} << QStringList{"E:t1", "F:u1"} << QString("F")
        << QStringList(counts(1, 2, 2) + QStringList{starting("A"), emulatorSucceeded}
                       + counts(0, 2, 2)
                       + QStringList{"[red] F is no longer part of the SDK and is skipped"}
                       + counts(0, 1, 2) + QStringList{starting("E"), engineSucceeded}
                       + counts(0, 0, 2)
                       + QStringList{"[red] u1 is skipped: its build engine F is no longer "
                                     "part of the SDK"}
                       + counts(0, 0, 1) + QStringList{starting("t1"), targetSucceeded}
                       + counts(0, 0, 0) + QStringList{finished})
        << QStringList(emulatorRuns("A") + engineRuns("E") + targetRuns("t1", "E"))
        << QStringList{recapHeading(3, 5, 0, 2), registered("Emulator A"),
                       notDone("Build engine F", "skipped, no longer part of the SDK"),
                       registered("Build engine E"),
                       notDone("Build target u1", "skipped, no longer part of the SDK"),
                       registered("Build target t1")};
}

void tst_Registrator::componentRemovedFromTheSdkDuringTheRunIsSkipped()
{
    QFETCH(QStringList, emulators);
    QFETCH(QStringList, engines);
    QFETCH(QString, removed);
    QFETCH(QStringList, expectedLines);
    QFETCH(QStringList, expectedRuns);
    QFETCH(QStringList, expectedRecap);

    QVERIFY2(m_sdk->load(emulators, engines), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding(engines);
    ScriptedRunner::setReplies("zul register", {held(), {}});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    bool removedFromSdk = false;
    user.onLogDialog([&](RegistrationLogDialog *) {
        if (!ScriptedRunner::isHolding())
            return false;
        // Removed while the first command is held, and only then is the command let go, so the SDK
        // has changed for certain before the next item's turn.
        removedFromSdk = m_sdk->remove(removed);
        ScriptedRunner::finishCurrent();
        return true;
    });
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(removedFromSdk);
    QCOMPARE(registratorLines(user.logAtClose()), expectedLines);
    QCOMPARE(recaps(user.logAtClose()), expectedRecap);
    // What has left the SDK cannot be registered again: nothing to retry.
    QVERIFY(!user.retryOfferedAtClose());
    QCOMPARE(recordedRuns(*m_sdk), expectedRuns);
    verifyEverythingReleased();
}

// The run may end while the question about stopping it is still on the screen. A Yes that comes
// afterwards has nothing left to stop: the log keeps its finished line and registrationFinished is
// not sent a second time.
void tst_Registrator::stopAnsweredYesAfterTheRunEndedIsHarmless()
{
    QVERIFY2(m_sdk->load({"A"}, {}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({});
    ScriptedRunner::setReplies("zul register", {held(), {}});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    QPointer<RegistrationLogDialog> logDialog;
    user.clickAbortWhen(&ScriptedRunner::isHolding,
                        [&logDialog](RegistrationLogDialog *dialog) { logDialog = dialog; });
    // While the question is open the run ends; only then the answer comes.
    bool endedBeforeAnswer = false;
    // Ends the run from within the open question and waits until Close is enabled, the sign that
    // the run is over. The failing wait would leave the lambda alone, not the test, so the flag
    // set after it is what proves that the order was kept.
    user.answerStopQuestion(QMessageBox::Yes, [&] {
        ScriptedRunner::finishCurrent();
        QTRY_VERIFY(logDialog && logDialog->findChild<QDialogButtonBox *>("buttonBox")
                                         ->button(QDialogButtonBox::Close)->isEnabled());
        endedBeforeAnswer = true;
    });
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(endedBeforeAnswer);
    QCOMPARE(registratorLines(user.logAtClose()),
             QStringList(counts(1, 0, 0) + QStringList{starting("A"), emulatorSucceeded}
                         + counts(0, 0, 0) + QStringList{finished}));
    QCOMPARE(withoutRecaps(user.logAtClose()).last(), finished);
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(recordedRuns(*m_sdk), emulatorRuns("A"));
    verifyEverythingReleased();
}

void tst_Registrator::retryRunsOnlyTheComponentsNotRegistered_data()
{
    QTest::addColumn<QStringList>("emulators");
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<QStringList>("exitCodes"); // "command=1,0": its runs' exit codes
    QTest::addColumn<QStringList>("expectedFirstRecap");
    QTest::addColumn<QStringList>("expectedRetryLines");
    QTest::addColumn<QStringList>("expectedRetryRuns");
    QTest::addColumn<QStringList>("expectedRetryRecap");
    // After a failed authorization the password is asked again; empty: not asked.
    QTest::addColumn<QString>("newPassword");

    // B takes the 1 for its registration; A, E and the retried B get 0. The refresh of t2 fails
    // once and then works. The retry therefore has two items, announced by "2" and counts(1, 0,
    // 1), and asks for the password because B failed in its authorization.
    QTest::newRow("a failed emulator and a failed target, mended")
        << QStringList{"A", "B"} << QStringList{"E:t1,t2"}
        << QStringList{"zul register=1,0", "sb2 -t t2 -R zypper refresh=1,0"}
        << QStringList{recapHeading(3, 5, 2), failedAt("Emulator B", "authorization failed"),
                       registered("Emulator A"), registered("Build engine E"),
                       failedAt("Build target t2", "repository update or refresh failed"),
                       registered("Build target t1")}
        << QStringList(QStringList{retryPrefix + "2"} + counts(1, 0, 1)
                       + QStringList{starting("B"), emulatorSucceeded} + counts(0, 0, 1)
                       + QStringList{starting("t2"), targetSucceeded} + counts(0, 0, 0)
                       + QStringList{finished})
        << QStringList(emulatorRuns("B") + targetRuns("t2", "E"))
        << QStringList{recapHeading(2, 2, 0), registered("Emulator B"),
                       registered("Build target t2")}
        << "n3w pass";

    // E2 and E1 use up the two codes 1, and both retries get 0. The targets' refreshes are other
    // command texts and succeed, so they are not repeated. As no authorization failed, the
    // credentials are used again without a question.
    QTest::newRow("two engines failed: the same order as the first time")
        << QStringList{} << QStringList{"E1:a1", "E2:b1"}
        << QStringList{"zypper refresh=1,1,0"}
        << QStringList{recapHeading(2, 4, 2),
                       failedAt("Build engine E2", "repository update or refresh failed"),
                       failedAt("Build engine E1", "repository update or refresh failed"),
                       registered("Build target b1"), registered("Build target a1")}
        << QStringList(QStringList{retryPrefix + "2"} + counts(0, 2, 0)
                       + QStringList{starting("E2"), engineSucceeded} + counts(0, 1, 0)
                       + QStringList{starting("E1"), engineSucceeded} + counts(0, 0, 0)
                       + QStringList{finished})
        << QStringList(engineRuns("E2") + engineRuns("E1"))
        << QStringList{recapHeading(2, 2, 0), registered("Build engine E2"),
                       registered("Build engine E1")}
        << "";

    // The codes go to A, then E, then the retried A: 2, 0, 2. The second failure ends in a recap
    // of its own, 0 of 1, and Retry has to be on offer once more.
    QTest::newRow("still failing: offered again")
        << QStringList{"A"} << QStringList{"E"} << QStringList{"zul register=2,0,2"}
        << QStringList{recapHeading(1, 2, 1), failedAt("Emulator A", "authorization failed"),
                       registered("Build engine E")}
        << QStringList(QStringList{retryPrefix + "1"} + counts(1, 0, 0)
                       + QStringList{starting("A"), emulatorFailed} + counts(0, 0, 0)
                       + QStringList{finished})
        << QStringList(emulatorRuns("A", 1))
        << QStringList{recapHeading(0, 1, 1), failedAt("Emulator A", "authorization failed")}
        << "s3cret pass";
}

void tst_Registrator::retryRunsOnlyTheComponentsNotRegistered()
{
    QFETCH(QStringList, emulators);
    QFETCH(QStringList, engines);
    QFETCH(QStringList, exitCodes);
    QFETCH(QStringList, expectedFirstRecap);
    QFETCH(QStringList, expectedRetryLines);
    QFETCH(QStringList, expectedRetryRuns);
    QFETCH(QStringList, expectedRetryRecap);
    QFETCH(QString, newPassword);

    QVERIFY2(m_sdk->load(emulators, engines), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding(engines);
    setExitCodes(exitCodes);

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    QStringList firstLog;
    // These values are the opposite of what the checks below expect, so a callback that was not
    // reached cannot pass for a success.
    qsizetype firstRuns = -1;
    bool closeEnabled = true;
    bool abortVisible = false;
    bool retryVisible = true;
    bool credentialsHeld = false;
    QPointer<Registrator> registrator = new Registrator;
    user.retryWhenFinished([&](RegistrationLogDialog *dialog) {
        // Taken before Retry takes effect. The length of this log and the number of commands so
        // far are where the test later cuts, to compare only what the retry has added.
        firstLog = RunUser::logLines(dialog);
        firstRuns = ScriptedRunner::runs().size();
        credentialsHeld = registrator && registrator->holdsCredentials();
        // Right after the click, before any agent has answered: the window of a run.
        QTimer::singleShot(0, dialog, [&, dialog] {
            auto buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
            closeEnabled = buttons->button(QDialogButtonBox::Close)->isEnabled();
            abortVisible = buttons->button(QDialogButtonBox::Abort)->isVisible();
            retryVisible = RunUser::retryButton(dialog)->isVisible();
        });
    });
    if (!newPassword.isEmpty())
        user.enterPasswordAgain(newPassword);
    user.closeLogWhenFinished();

    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QCOMPARE(recaps(firstLog), expectedFirstRecap);
    QVERIFY(credentialsHeld);
    QVERIFY(!closeEnabled);
    QVERIFY(abortVisible);
    QVERIFY(!retryVisible);

    // The first run's log stays as it was; the retry follows it.
    const QStringList log = user.logAtClose();
    // first() also requires that the log has not become shorter: a retry must add to it, not begin
    // a new one.
    QCOMPARE(log.first(firstLog.size()), firstLog);
    const QStringList retryLog = log.mid(firstLog.size());
    QCOMPARE(registratorLines(retryLog), expectedRetryLines);
    QCOMPARE(recaps(retryLog), expectedRetryRecap);
    QCOMPARE(withoutRecaps(retryLog).last(), finished);
    QCOMPARE(user.retryOfferedAtClose(), !expectedRetryRecap.filter("[red] ").isEmpty());
    QCOMPARE(finishedSpy.count(), 2);

    // Only what was not registered ran again, with the credentials of the first run or, after
    // a failed authorization, the user name and the password typed again.
    const QList<QStringList> offeredAgain = newPassword.isEmpty()
                                                ? QList<QStringList>()
                                                : QList<QStringList>({{"developer", ""}});
    QCOMPARE(user.credentialsOfferedAgain(), offeredAgain);
    QVERIFY(firstRuns > 0);
    QCOMPARE(recordedRuns(*m_sdk).mid(firstRuns), expectedRetryRuns);
    const QByteArray password = (newPassword.isEmpty() ? QString(PASSWORD) : newPassword).toUtf8();
    const QList<VzmTest::ScriptedRun> retryRuns = ScriptedRunner::runs().mid(firstRuns);
    for (const VzmTest::ScriptedRun &run : retryRuns) {
        if (run.command.endsWith("zul register"))
            QCOMPARE(run.writes, QList<QByteArray>({"developer\n", password + "\n"}));
    }
    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
}

void tst_Registrator::stoppedRetryEndsWithItsOwnRecap()
{
    QVERIFY2(m_sdk->load({"A", "B"}, {}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({});
    // B fails, A registers; the retry of B keeps running until it is stopped.
    ScriptedReply rejected;
    rejected.exitCode = 2;
    // The replies go to B, A and the retried B: rejected, success, held. The retry can thus be met
    // in the middle of its first command.
    ScriptedRunner::setReplies("zul register", {rejected, {}, held(), {}});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    qsizetype firstLogSize = 0;
    user.retryWhenFinished([&firstLogSize](RegistrationLogDialog *dialog) {
        firstLogSize = RunUser::logLines(dialog).size();
    });
    user.enterPasswordAgain(PASSWORD); // B's authorization failed
    // While the retry runs: Close is disabled, and closing the window asks the stop question.
    bool closeEnabled = true;
    user.onLogDialog([&closeEnabled](RegistrationLogDialog *dialog) {
        if (!ScriptedRunner::isHolding())
            return false;
        closeEnabled = dialog->findChild<QDialogButtonBox *>("buttonBox")
                               ->button(QDialogButtonBox::Close)->isEnabled();
        // Closing brings up the stop question, which waits for its answer. Put off by a zero
        // timer, it opens after this callback has returned, so RunUser can go on to the step that
        // answers it.
        QTimer::singleShot(0, dialog, &QWidget::close);
        return true;
    });
    user.answerStopQuestion(QMessageBox::No);
    bool stillOpen = false;
    // The condition is true at once, because the command is still held from the step before. What
    // matters is the look at the window: after No it must still be open and the run still going.
    user.clickAbortWhen([] { return true; },
                        [&stillOpen](RegistrationLogDialog *dialog) {
                            stillOpen = dialog->isVisible();
                        });
    user.answerStopQuestion(QMessageBox::Yes);
    user.whenStopConfirmed(&ScriptedRunner::finishCurrent);
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(!closeEnabled);
    QVERIFY(stillOpen);
    const QStringList retryLog = user.logAtClose().mid(firstLogSize);
    QCOMPARE(registratorLines(retryLog),
             QStringList(QStringList{retryPrefix + "1"} + counts(1, 0, 0)
                         + QStringList{starting("B"), stopped}));
    QCOMPARE(recaps(retryLog),
             QStringList({recapHeading(0, 1, 0, 1), notDone("Emulator B", "stopped")}));
    QCOMPARE(withoutRecaps(retryLog).last(), stopped);
    // A stopped component is still not registered: the retry is offered again.
    QVERIFY(user.retryOfferedAtClose());
    QCOMPARE(finishedSpy.count(), 2);
    // B stops after its rejected registration, A runs all three commands, and the retried B has
    // just the one that was held. The second run of A that a full repeat would bring is absent.
    QCOMPARE(recordedRuns(*m_sdk),
             emulatorRuns("B", 1) + emulatorRuns("A") + emulatorRuns("B", 1));
    verifyEverythingReleased();
}

// While Retry is on offer the credentials must still be held, as a retry could need them; once the
// window is closed they must go, even though the offer was not taken up.
void tst_Registrator::credentialsLiveAsLongAsTheWindow()
{
    QVERIFY2(m_sdk->load({"A"}, {}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({});
    setExitCodes({"zul register=2"});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    QPointer<Registrator> registrator = new Registrator;
    bool heldWhileOffered = false;
    user.onLogDialog([&](RegistrationLogDialog *dialog) {
        QAbstractButton *retry = RunUser::retryButton(dialog);
        // The button may not exist yet when the window is first looked at, so both the null
        // pointer and a hidden button mean that the callback has to be asked again.
        if (!retry || !retry->isVisible())
            return false;
        heldWhileOffered = registrator && registrator->holdsCredentials();
        return true;
    });
    user.closeLogWhenFinished();
    registrator->startRegistration();

    // The window closed with a retry on offer: the credentials went with it.
    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(user.retryOfferedAtClose());
    QVERIFY(heldWhileOffered);
    QVERIFY(registrator);
    // The registrator may outlive its window by a moment. It is asked here, before
    // verifyEverythingReleased() lets it go, to show that the credentials went with the window and
    // not only with the object.
    QVERIFY(!registrator->holdsCredentials());
    verifyEverythingReleased();
    QVERIFY(registrator.isNull());
}

void tst_Registrator::componentNamesAppearInTheLogAsWritten()
{
    // Names come from the SDK's configuration: markup in them is text, not formatting.
    const QString emulator = "<i>Emu</i> & <b>Co</b>";
    const QString engine = "Engine <br>2";
    const QString target = "t&lt;1&gt;";
    QVERIFY2(m_sdk->load({emulator}, {engine + ":" + target}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({engine + ":" + target});

    RunUser user;
    user.enterCredentials(LOGIN, PASSWORD);
    user.closeLogWhenFinished();
    auto registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QStringList startLines = registratorLines(user.logAtClose());
    startLines = startLines.filter("Starting to register ");
    QCOMPARE(startLines, QStringList({starting(emulator), starting(engine), starting(target)}));
    verifyEverythingReleased();
}

// The registration command reads two lines, the user name and the password, so a line break inside
// either would shift or add a line. Breaks are expected to be dropped and the pieces joined, and
// blanks at the ends to go: "\tse\r\ncret\r\n" arrives as "secret" with one newline.
void tst_Registrator::pastedCredentialsReachTheInputAsTwoLines_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<QByteArray>>("writes");

    QTest::newRow("extra line in the password")
        << "developer" << "secret\nINJECTED-LINE\n"
        << QList<QByteArray>{"developer\n", "secretINJECTED-LINE\n"};
    QTest::newRow("password in the user name")
        << "developer\nsecret" << "typed"
        << QList<QByteArray>{"developersecret\n", "typed\n"};
    QTest::newRow("carriage returns and blank ends")
        << " developer\r\n" << "\tse\r\ncret\r\n"
        << QList<QByteArray>{"developer\n", "secret\n"};
}

void tst_Registrator::pastedCredentialsReachTheInputAsTwoLines()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QList<QByteArray>, writes);

    QVERIFY2(m_sdk->load({"A"}, {}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({});

    RunUser user;
    user.pasteCredentials(login, password);
    user.closeLogWhenFinished();
    auto registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.first().command, QString("zul register"));
    QCOMPARE(runs.first().writes, writes);
    verifyEverythingReleased();
}

// Repeats the ways a run can end within one process, so that an object left behind now and then
// shows up in the counts. Of a hundred runs ten are cancelled, those ending in 3, and ten are
// escaped, those ending in 7.
void tst_Registrator::hundredRunsLeaveNoObjectBehind()
{
    QVERIFY2(m_sdk->load({"A"}, {"E:t1"}), qPrintable(m_sdk->errorString()));
    setAllCommandsSucceeding({"E:t1"});

    QList<QPointer<Registrator>> registrators;
    for (int run = 0; run < 100; ++run) {
        RunUser user;
        // A mix of the ways a run ends: finished and closed, cancelled, window escaped.
        if (run % 10 == 3) {
            user.cancelCredentials();
        } else {
            user.enterCredentials(LOGIN, PASSWORD);
            if (run % 10 == 7) {
                // Still running when its window is escaped, however late the key comes: its
                // first command holds until then.
                ScriptedReply held;
                held.hold = true;
                // The held reply is used by this run's first command. The success after it serves
                // the engine and, as the last of the list, the runs that follow, until the next
                // escaped run sets the list again.
                ScriptedRunner::setReplies("zul register", {held, {}});
                user.onLogDialog([](RegistrationLogDialog *dialog) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    return true;
                });
                // The run keeps its window until it has been brought back and closed.
                user.closeLogWhenFinished();
            } else {
                user.closeLogWhenFinished();
            }
        }
        auto registrator = new Registrator;
        registrators << registrator;
        registrator->startRegistration();
        if (run % 10 == 7) {
            // The command is let go only once it is known to hold; then the hidden window is
            // brought back, which gives the queued closing step a window to act on.
            QTRY_VERIFY(ScriptedRunner::isHolding());
            QVERIFY(ScriptedRunner::finishCurrent());
            Registrator::startOrShowRunning();
        }
        QVERIFY2(user.done(), qPrintable(QStringLiteral("run %1: %2").arg(run)
                                              .arg(user.failure())));
        // Each registrator must have gone before the next run starts, otherwise
        // startOrShowRunning() could bring back the window of an earlier one.
        QTRY_VERIFY(registrators.last().isNull());
    }
    // The 90 runs that were not cancelled have three items, A, E and t1, with three commands each:
    // 90 * 9 = 810 commands. The 270 agents checked at the end are one per item.
    QCOMPARE(ScriptedRunner::runs().size(), 90 * 9);
    verifyEverythingReleased();
    QCOMPARE(ObjectWatch::agentEnds().size(), 90 * 3);
}

// Supplies main() with an application object and runs the slots of the class. The generated file
// included after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(tst_Registrator)

#include "tst_registrator.moc"
