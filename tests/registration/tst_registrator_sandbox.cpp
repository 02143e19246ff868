/*
 * Plays whole registration runs against a sandbox of machines described in JSON, and judges them
 * by the log, the commands the machines received and the objects left alive. A test brings the
 * sandbox up, loads its SDK file, and tells a RunUser what to type and click before the run
 * starts, since dialogs appear while it is going on. The Registrator then works through the
 * components, and the log is read once the user is done. The loaded SDK is state shared by the
 * whole process, so a test that reaches its end clears it for the next one.
 */
#include <registrator.h>

#include "objectwatch.h"
#include "runuser.h"

#include <authorizationdialog.h>
#include <buildenginezulregistrator.h>
#include <emulator.h>
#include <emulatorzulregistrator.h>
#include <logwindowfrontend.h>
#include <processes.h>
#include <registrationlogdialog.h>
#include <sandbox.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::ObjectWatch;
using VzmTest::RunUser;

namespace {

// The demo's shape: an engine with two targets, an emulator without zypper, and one that is
// powered off until the run starts it.
const char SCENARIO[] = R"({
 "buildEngines": [{"id": "engine", "name": "Build Engine",
                   "targets": ["VessanOS-armv7hl", "VessanOS-i486"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One", "defaultUser": "kavo", "zypper": false},
               {"id": "emu2", "name": "Emulator Two", "defaultUser": "yodsdk",
                "poweredOff": true, "bootDelayMs": 500}]
})";

// Builds the three log lines that say how much is left, in the order the run writes them.
// counts(2, 1, 2) stands for two emulators, one build engine and two build targets still to do.
QStringList counts(int emulators, int engines, int targets)
{
    return {QStringLiteral("Emulators left for registration: %1").arg(emulators),
            QStringLiteral("Build engines left for registration: %1").arg(engines),
            QStringLiteral("Build targets left for registration: %1").arg(targets)};
}

// Every machine's outcome the sandbox can produce, one machine each; the engine's refresh
// fails inside its target as well.
const char OUTCOMES[] = R"({
 "buildEngines": [{"id": "engine", "name": "Build Engine", "targets": ["VessanOS-i486"],
                   "behaviour": {"zypper.refresh.exit": "1"}}],
 "emulators": [{"id": "emu-ok", "name": "Emulator OK"},
               {"id": "emu-auth", "name": "Emulator Auth",
                "behaviour": {"zul.register.exit": "2"}},
               {"id": "emu-inst", "name": "Emulator Inst", "zypper": false,
                "behaviour": {"pkcon.install.fail": "1"}},
               {"id": "emu-down", "name": "Emulator Down", "poweredOff": true}]
})";

// The recap lines at the end of the log, each time (one decimal, in seconds) written as "t".
QStringList recapAtEnd(const QStringList &log)
{
    // The pattern is anchored at the line's end and wants exactly one decimal, so "registered (3.2
    // s)" becomes "registered (t s)" while "(3 s)" would stay and fail the comparison.
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    QStringList recap;
    // Searching from the end finds the last recap when a retry has left two in the log. Prepending
    // keeps the lines in their written order, heading first.
    for (qsizetype i = log.size() - 1; i >= 0; --i) {
        recap.prepend(QString(log.at(i)).replace(time, " (t s)"));
        if (log.at(i).startsWith("[bold] Recap: "))
            return recap;
    }
    // Without a heading the collected lines are no recap. The empty list makes any comparison with
    // an expected recap fail.
    return {};
}

// Makes the named emulator's start command fail: the machine never comes up.
bool breakStartCommand(const QString &sdkFile, const QString &emulator)
{
    // Call this before the SDK file is loaded: the change is made in the file alone, and
    // components already loaded would not see it.
    QFile file(sdkFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject sdk = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray emulators = sdk.value("emulators").toArray();
    bool found = false;
    for (qsizetype i = 0; i < emulators.size(); ++i) {
        QJsonObject component = emulators.at(i).toObject();
        // Matched by display name, not by the id that the sandbox's own calls take.
        if (component.value("name").toString() != emulator)
            continue;
        QJsonObject machine = component.value("machine").toObject();
        // /bin/false exits with a failure at once, so the start command runs and reports an error
        // instead of being missing.
        machine.insert("start", QJsonObject{{"program", "/bin/false"},
                                            {"arguments", QJsonArray()}});
        // Qt's JSON objects and arrays are values, so the changed copy has to be put back at each
        // level: machine into component, component into the array, and the array into the
        // document.
        component.insert("machine", machine);
        emulators.replace(i, component);
        found = true;
    }
    sdk.insert("emulators", emulators);
    // When no emulator has the name, the file is not opened for writing and keeps its content.
    // Truncating matters because the new text may be shorter than the old.
    return found && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(sdk).toJson()) > 0;
}

// An emulator registered first, whose registration command hangs, and a build engine after it.
const char HANGING_EMULATOR_FIRST[] = R"({
 "buildEngines": [{"id": "engine", "name": "Build Engine", "targets": []}],
 "emulators": [{"id": "emu", "name": "Emulator", "defaultUser": "kavo",
                "behaviour": {"hang": "zul.register"}}]
})";

// Counts the separate runs of a command on a machine, not the processes that carry its text. If
// process 100 runs "zul register" and its subshell 101 shows the same command line, 101 is passed
// over because its parent matches, and the result is 1.
int remoteCommands(const VzmTest::Sandbox &sandbox, const QString &machine,
                   const QByteArray &command)
{
    // A tool's own subshells (command substitution) carry its command line too: only a
    // process whose parent is not one of them is a command of its own.
    const QMap<int, QByteArray> processes = sandbox.machineProcesses(machine);
    // -1: the process has ended since the list was taken (a subshell's life is short).
    const auto parentOf = [](int pid) {
        const VzmTest::ProcessStat found = VzmTest::process(pid);
        return found.pid > 0 ? found.parent() : -1;
    };
    int count = 0;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        if (!it.value().contains(command))
            continue;
        const int parent = parentOf(it.key());
        // A parent outside the machine's list yields an empty command line, which does not contain
        // the command, so its child is counted. A process that ended in the meantime is not.
        if (parent != -1 && !processes.value(parent).contains(command))
            ++count;
    }
    return count;
}

// Reduces a log to the lines that show the run's course: the counts, the start of each component
// and the results. Recaps, commands and their output drop out, so a test can compare the whole
// sequence exactly.
QStringList runLines(const QStringList &log)
{
    QStringList own;
    for (const QString &line : log) {
        // The "] " before "Registration" is the end of the colour tag. It lets one test match
        // green and red results as well as the bold line that closes the run.
        if (line.contains(" left for registration: ")
                || line.startsWith("[bold] Starting to register ")
                || line.contains("] Registration of the ")) {
            own << line;
        }
    }
    return own;
}

} // namespace

class tst_RegistratorSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeRunRegistersEveryMachineAndTarget();
    void recapShowsWhatEveryMachineDid();
    void retryReachesOnlyTheMachinesThatWereNotRegistered();
    void confirmedStopHoldsWhenTheConnectionThenBreaks();
    void commandDuringAHiddenRunBringsItsWindowBack();
    void componentRemovedDuringItsRegistrationFailsAndTheRunGoesOn();
};

// Qt Test calls this before the first test function, and a skip here skips all of them.
void tst_RegistratorSandbox::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("the sandbox's machines are real sshd instances: run as root");
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
    // Installed before the first run, so that the objects the runs create can be counted from the
    // start.
    ObjectWatch::install();
}

// The run in which everything succeeds. It fixes the order of work: emulators, then the engine,
// then its targets, with emulators and targets taken from the last listed to the first. Emulator
// Two therefore comes before Emulator One, and i486 before armv7hl.
void tst_RegistratorSandbox::wholeRunRegistersEveryMachineAndTarget()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    RunUser user;
    user.setPatience(120000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    user.closeLogWhenFinished();

    // Nothing here deletes the registrator: it has to go away by itself after the run. The
    // QPointer turns null when that happens, which is checked further down.
    QPointer<Registrator> registrator = new Registrator;
    // The spy is connected before the start so that no emission can be missed.
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    const QStringList log = user.logAtClose();
    const QString success = "[green] Registration of the %1 is successful";
    // The counts are written before the first component and again after each result, with one
    // number lower by one: 2/1/2, 1/1/2, 0/1/2, 0/0/2, 0/0/1, 0/0/0.
    const QStringList expected(counts(2, 1, 2)
                         + QStringList{"[bold] Starting to register Emulator Two",
                                       success.arg("Emulator")}
                         + counts(1, 1, 2)
                         + QStringList{"[bold] Starting to register Emulator One",
                                       success.arg("Emulator")}
                         + counts(0, 1, 2)
                         + QStringList{"[bold] Starting to register Build Engine",
                                       success.arg("Build Engine")}
                         + counts(0, 0, 2)
                         + QStringList{"[bold] Starting to register VessanOS-i486",
                                       success.arg("target")}
                         + counts(0, 0, 1)
                         + QStringList{"[bold] Starting to register VessanOS-armv7hl",
                                       success.arg("target")}
                         + counts(0, 0, 0)
                         + QStringList{"[bold] Registration of the components is finished"});
    // Comparing two lists reports just the first difference, so the whole log is printed first to
    // show what led to it.
    if (runLines(log) != expected)
        qWarning().noquote() << "The run's log:\n" + log.join('\n');
    QCOMPARE(runLines(log), expected);
    QCOMPARE(recapAtEnd(log),
             QStringList({"[bold] Recap: 5 of 5 registered, 0 failed",
                          "[green] Emulator Emulator Two: registered (t s)",
                          "[green] Emulator Emulator One: registered (t s)",
                          "[green] Build engine Build Engine: registered (t s)",
                          "[green] Build target VessanOS-i486: registered (t s)",
                          "[green] Build target VessanOS-armv7hl: registered (t s)"}));
    // The recap takes the last six lines, a heading and five components, so the line that ends the
    // run is the seventh from the end.
    QCOMPARE(log.at(log.size() - 7), "[bold] Registration of the components is finished");
    QVERIFY(!user.retryOfferedAtClose());
    QCOMPARE(finishedSpy.count(), 1);
    // The powered-off emulator was started by the run; the one without zypper got it.
    QVERIFY(log.contains("Starting Emulator Two"));
    QVERIFY(log.contains("Command: pkcon install -y zypper"));
    // Commands and their output go into the log too, so every line is searched for the password,
    // not only the expected ones.
    for (const QString &line : log)
        QVERIFY2(!line.contains(sandbox.password()), qPrintable(line));
    // These are the ids from the scenario, not the display names. The message names the machine
    // that nobody logged into.
    for (const char *machine : {"emu1", "emu2", "engine"})
        QVERIFY2(sandbox.acceptedLogins(machine) > 0, machine);

    // Retried rather than checked once, because deferred deletions need the event loop to turn
    // after the run has ended.
    QTRY_VERIFY(registrator.isNull());
    QTRY_COMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<AuthorizationDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<BuildEngineZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<QSsh::SshRemoteProcessRunner>(), 0);
    const QList<ObjectWatch::AgentEnd> ends = ObjectWatch::agentEnds();
    // Five ends for five components: two emulators, one engine and two targets.
    QCOMPARE(ends.size(), 5);
    for (const ObjectWatch::AgentEnd &end : ends)
        QVERIFY2(end.resultEmissionReturned, qPrintable(end.className));

    Hoxa::Sdk::clear();
}

// Gives each machine a different fate and checks that the recap names the step at which it failed.
// It also shows that a failure does not end the run, since the components after it still get their
// own line.
void tst_RegistratorSandbox::recapShowsWhatEveryMachineDid()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, OUTCOMES);
    // Has to come before the load below, which reads the changed start command from the file.
    QVERIFY(breakStartCommand(sandbox.sdkFile(), "Emulator Down"));
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    RunUser user;
    user.setPatience(120000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    user.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    const QStringList log = user.logAtClose();
    // Six components are counted: four emulators, the engine and its one target. Only Emulator OK
    // succeeds, hence 1 of 6. As in the log, the last listed emulator comes first.
    const QStringList expected{
        "[bold] Recap: 1 of 6 registered, 5 failed",
        "[red] Emulator Emulator Down: connection failed (t s)",
        "[red] Emulator Emulator Inst: zypper installation failed (t s)",
        "[red] Emulator Emulator Auth: authorization failed (t s)",
        "[green] Emulator Emulator OK: registered (t s)",
        "[red] Build engine Build Engine: repository update or refresh failed (t s)",
        "[red] Build target VessanOS-i486: repository update or refresh failed (t s)"};
    if (recapAtEnd(log) != expected)
        qWarning().noquote() << "The run's log:\n" + log.join('\n');
    QCOMPARE(recapAtEnd(log), expected);
    // The expected recap has seven lines, so this looks at the eighth from the end, the one just
    // before the heading.
    QCOMPARE(log.at(log.size() - expected.size() - 1),
             "[bold] Registration of the components is finished");
    QVERIFY(user.retryOfferedAtClose());
    // The machine that never came up received nothing.
    QCOMPARE(sandbox.commandsReceived("emu-down"), QStringList());
    // A refused registration ends the work on that machine: neither the repository update nor the
    // refresh is sent after it.
    QCOMPARE(sandbox.commandsReceived("emu-auth"), QStringList{"root: zul register"});

    QTRY_VERIFY(registrator.isNull());
    Hoxa::Sdk::clear();
}

// A retry must leave registered machines alone. The commands each machine has received are noted
// when the retry is chosen and compared again at the end, so anything sent needlessly shows up as
// a longer list.
void tst_RegistratorSandbox::retryReachesOnlyTheMachinesThatWereNotRegistered()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    // Emulator Two refuses the registration the first time; it is mended before the retry.
    QVERIFY2(sandbox.set("emu2", "zul.register.exit", "2"), qPrintable(sandbox.errorString()));
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    // Declared before the user, as are the two variables below: the callback keeps references to
    // them, so they have to outlive it.
    const QStringList machines{"emu1", "emu2", "engine"};
    QMap<QString, QStringList> beforeRetry;
    bool mended = false;
    RunUser user;
    user.setPatience(120000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    user.retryWhenFinished([&](RegistrationLogDialog *) {
        // Noted before the second run can send anything, so these lists hold the first run alone.
        for (const QString &machine : machines)
            beforeRetry.insert(machine, sandbox.commandsReceived(machine));
        mended = sandbox.set("emu2", "zul.register.exit", "");
    });
    // Its authorization failed: the password is asked again.
    user.enterPasswordAgain(sandbox.password());
    user.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(mended);
    const QStringList log = user.logAtClose();
    // Retry is offered at the run's end, while the window may still be showing its last lines:
    // the first run is what comes before the retry's heading.
    const QString retryHeading = "[bold] Retry for the components not registered: 1";
    // Exactly one heading means exactly one retry. It also makes sure the index taken next is
    // valid before the log is cut there.
    QCOMPARE(log.count(retryHeading), 1);
    const qsizetype firstLogSize = log.indexOf(retryHeading);
    // Cut before the heading: the first part ends just ahead of it, and the retry's part further
    // down begins with it.
    const QStringList firstLog = log.first(firstLogSize);
    QCOMPARE(recapAtEnd(firstLog),
             QStringList({"[bold] Recap: 4 of 5 registered, 1 failed",
                          "[red] Emulator Emulator Two: authorization failed (t s)",
                          "[green] Emulator Emulator One: registered (t s)",
                          "[green] Build engine Build Engine: registered (t s)",
                          "[green] Build target VessanOS-i486: registered (t s)",
                          "[green] Build target VessanOS-armv7hl: registered (t s)"}));
    // The refused registration is the only command Emulator Two got in the first run, so the retry
    // has to do all the steps for it.
    QCOMPARE(beforeRetry.value("emu2"), QStringList{"root: zul register"});
    // Three steps, done three times: on the engine itself as root, then inside each target through
    // sb2 as yodsdk, one target completed before the next.
    QCOMPARE(beforeRetry.value("engine"),
             QStringList({"root: zul register", "root: zul updaterepos", "root: zypper refresh",
                          "yodsdk: sb2 -t VessanOS-i486 -R zul register",
                          "yodsdk: sb2 -t VessanOS-i486 -R zul updaterepos",
                          "yodsdk: sb2 -t VessanOS-i486 -R zypper refresh",
                          "yodsdk: sb2 -t VessanOS-armv7hl -R zul register",
                          "yodsdk: sb2 -t VessanOS-armv7hl -R zul updaterepos",
                          "yodsdk: sb2 -t VessanOS-armv7hl -R zypper refresh"}));

    // The retry: Emulator Two alone, and its registration now goes through.
    const QStringList retryLog = log.mid(firstLogSize);
    QCOMPARE(retryLog.first(), "[bold] Retry for the components not registered: 1");
    // The retry's recap counts its own components only: 1 of 1, not 5 of 5.
    QCOMPARE(recapAtEnd(retryLog),
             QStringList({"[bold] Recap: 1 of 1 registered, 0 failed",
                          "[green] Emulator Emulator Two: registered (t s)"}));
    QVERIFY(!user.retryOfferedAtClose());
    // Unchanged lists show that the retry sent nothing to the machines already registered.
    QCOMPARE(sandbox.commandsReceived("emu1"), beforeRetry.value("emu1"));
    QCOMPARE(sandbox.commandsReceived("engine"), beforeRetry.value("engine"));
    // The sandbox's record goes on across both runs, so the expected list is the first run's
    // single command followed by the retry's three.
    QCOMPARE(sandbox.commandsReceived("emu2"),
             beforeRetry.value("emu2")
                 + QStringList({"root: zul register", "root: zul updaterepos",
                                "root: zypper --non-interactive refresh"}));
    for (const QString &line : log)
        QVERIFY2(!line.contains(sandbox.password()), qPrintable(line));

    QTRY_VERIFY(registrator.isNull());
    Hoxa::Sdk::clear();
}

// Two endings compete here: the user has confirmed a stop, and then the connection breaks. The
// stop has to win, so the run ends as stopped, reports no failed registration and does not move on
// to the engine.
void tst_RegistratorSandbox::confirmedStopHoldsWhenTheConnectionThenBreaks()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, HANGING_EMULATOR_FIRST);
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    RunUser user;
    user.setPatience(60000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    // Abort is clicked only once the command is seen on the machine, so the stop meets a
    // registration in progress and not one still connecting.
    user.clickAbortWhen([&] { return remoteCommands(sandbox, "emu", "zul register") > 0; });
    user.answerStopQuestion(QMessageBox::Yes);
    // Confirmed; before the agent's cancel comes, the machine drops the connection.
    bool halted = false;
    // The machine is halted from this callback, which places the broken connection after the
    // confirmation. The result is kept and checked later, in the test function itself.
    user.whenStopConfirmed([&] {
        halted = sandbox.halt("emu");
        return true;
    });
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY2(halted, qPrintable(sandbox.errorString()));
    const QStringList log = user.logAtClose();
    if (runLines(log).last() != "[bold] Registration of the components is stopped")
        qWarning().noquote() << "The run's log:\n" + log.join('\n');
    // The connection error has to be in the log, otherwise the break never reached the run and the
    // checks below would prove nothing about it.
    QVERIFY(log.contains("[red] Connection error"));
    QCOMPARE(runLines(log).last(), "[bold] Registration of the components is stopped");
    QVERIFY(!log.contains("[red] Registration of the Emulator has failed"));
    QVERIFY(!log.contains("[bold] Starting to register Build Engine"));
    // The stop and the broken connection could each end the run. One emission shows that it ended
    // once.
    QCOMPARE(finishedSpy.count(), 1);
    // The engine was logged into when the run started (its connection opened ahead), but
    // never registered.
    QVERIFY(!QFile::exists(sandbox.dir() + "/machines/engine/state/registered"));

    QTRY_VERIFY(registrator.isNull());
    QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
    Hoxa::Sdk::clear();
}

// Hides the window of a run and gives the command a second time. That must bring back the same
// window and run, not start another registration beside it.
void tst_RegistratorSandbox::commandDuringAHiddenRunBringsItsWindowBack()
{
    VzmTest::Sandbox sandbox;
    // Slow enough that the run still registers when the command is chosen again.
    VZM_SANDBOX_UP(sandbox, R"({"emulators": [{"id": "emu", "name": "Emulator",
                                               "defaultUser": "kavo",
                                               "behaviour": {"zul.delay": "3"}}]})");
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    // How many registration commands ever ran on the machine at once.
    int mostAtOnce = 0;
    QTimer watch;
    // Samples the machine every 20 ms and keeps the highest count, so two commands that overlap
    // for a while are noticed even if both are over when the test looks.
    connect(&watch, &QTimer::timeout, this, [&] {
        mostAtOnce = qMax(mostAtOnce, remoteCommands(sandbox, "emu", "/bin/zul register"));
    });
    watch.start(20);

    // A QPointer, so that a window deleted instead of hidden reads as null in the check after this
    // block.
    QPointer<RegistrationLogDialog> firstWindow;
    {
        // This user lives only for the block. It is gone before the second one is set up, so the
        // two never act on the same window.
        RunUser user;
        user.enterCredentials(sandbox.login(), sandbox.password());
        user.onLogDialog([&](RegistrationLogDialog *dialog) {
            // Holds Escape back until the registration command is on the machine, so that the
            // window is hidden in the middle of the work.
            if (remoteCommands(sandbox, "emu", "/bin/zul register") == 0)
                return false;
            firstWindow = dialog;
            // Escape closes the window as a user would. Here it may only hide it and must not end
            // the run.
            QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        });
        // The same call is made twice in this test: with no run going on it starts one, and during
        // a run it shows the existing window.
        Registrator::startOrShowRunning();
        QVERIFY2(user.done(), qPrintable(user.failure()));
    }
    QVERIFY(firstWindow);
    QVERIFY(!firstWindow->isVisible());
    QCOMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 1); // the run goes on hidden

    RunUser user;
    bool sameWindow = false;
    user.onLogDialog([&](RegistrationLogDialog *dialog) {
        // Compares addresses: a new window with the same content would not do.
        sameWindow = dialog == firstWindow;
        return true;
    });
    user.closeLogWhenFinished();
    Registrator::startOrShowRunning();
    QVERIFY2(user.done(), qPrintable(user.failure()));

    QVERIFY(sameWindow);
    // The log window is the only modal one seen the second time, so the credentials were not asked
    // for again and no question came up.
    QCOMPARE(user.modalClassesSeen(), QStringList{"VessanZULManagerPlugin::Internal::RegistrationLogDialog"});
    const QStringList log = user.logAtClose();
    QCOMPARE(log.count("[bold] Starting to register Emulator"), 1);
    QCOMPARE(runLines(log).last(), "[bold] Registration of the components is finished");
    QVERIFY(log.contains("[green] Registration of the Emulator is successful"));
    // Exactly one, not at most one: zero would mean the sampling never caught the command and had
    // proved nothing.
    QCOMPARE(mostAtOnce, 1);
    QTRY_COMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
    // startOrShowRunning() hands out no pointer to watch, so the registrator's end is checked by
    // counting live objects.
    QTRY_COMPARE(ObjectWatch::alive<Registrator>(), 0);
    Hoxa::Sdk::clear();
}

// Takes an emulator out of the SDK while its own registration hangs. That component has to fail
// with a reason in the log, its remote command has to end, and the next emulator has to be
// registered as usual.
void tst_RegistratorSandbox::componentRemovedDuringItsRegistrationFailsAndTheRunGoesOn()
{
    VzmTest::Sandbox sandbox;
    // "Gone" is registered first; its registration command waits for ever.
    VZM_SANDBOX_UP(sandbox, R"({"emulators": [
        {"id": "stays", "name": "Stays", "defaultUser": "kavo", "zypper": true},
        {"id": "gone", "name": "Gone", "defaultUser": "kavo", "zypper": true,
         "behaviour": {"hang": "zul.register"}}]})");
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    RunUser user;
    user.setPatience(60000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    bool removed = false;
    user.onLogDialog([&](RegistrationLogDialog *) {
        // The removal waits until the command is running on the machine, so that it happens during
        // the registration and not before it.
        if (remoteCommands(sandbox, "gone", "/bin/zul register") == 0)
            return false;
        const QList<Hoxa::Emulator *> emulators = Hoxa::Sdk::emulators();
        // Index 1 is "Gone", the second in the list, which the run takes first because it works
        // from the end. value() gives a null pointer for a list that is too short, where
        // operator[] would assert or read past the end.
        removed = Hoxa::Sdk::removeEmulator(emulators.value(1));
        return true;
    });
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(removed);
    const QStringList log = user.logAtClose();
    // A failed component is taken off the count like a registered one: the emulators left go from
    // 2 to 1 after the failure, then to 0.
    const QStringList expected = counts(2, 0, 0)
                                 + QStringList{"[bold] Starting to register Gone",
                                               "[red] Registration of the Emulator has failed"}
                                 + counts(1, 0, 0)
                                 + QStringList{"[bold] Starting to register Stays",
                                               "[green] Registration of the Emulator is successful"}
                                 + counts(0, 0, 0)
                                 + QStringList{"[bold] Registration of the components is finished"};
    if (runLines(log) != expected)
        qWarning().noquote() << "The run's log:\n" + log.join('\n');
    QCOMPARE(runLines(log), expected);
    QVERIFY(log.contains("[red] Gone was removed from the SDK during its registration"));
    // The command's group is ended over the connection, which may take a moment after the run.
    QTRY_COMPARE_WITH_TIMEOUT(remoteCommands(sandbox, "gone", "/bin/zul register"), 0, 10000);
    QTRY_VERIFY(registrator.isNull());
    QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
    Hoxa::Sdk::clear();
}

// The runs open dialogs, so the tests need the full application object that this macro creates.
// The class is declared in a source file, which is why its moc output is included below.
QTEST_MAIN(tst_RegistratorSandbox)

#include "tst_registrator_sandbox.moc"
