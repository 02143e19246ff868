/*
 * Drives the emulator registration agent with scripted command replies and checks the commands it
 * runs, the lines it logs and the status it ends with. A test scripts the replies, starts the
 * agent on the emulator that init() loaded, and compares what ScriptedRunner and a Recorder
 * collected. The scripted replies are static state shared between tests, so init() and cleanup()
 * both reset them, and they must be set before startRegistration(). A held reply freezes the chain
 * at a chosen command, so that a run can be examined or stopped half-way. The later tests feed
 * megabytes of output to check what the log keeps and that the dialog still answers.
 */
#include <emulatorzulregistrator.h>

#include <QtTest>

#include "agenttestsupport.h"

#include <machinewait.h>

#include <commandoutputlog.h>
#include <emulator.h>
#include <englishcatalogue.h>
#include <registrationlogdialog.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>

#include <memory>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::info;
using VzmTest::LogLine;
using VzmTest::ScriptedReply;
using VzmTest::ScriptedRunner;
using Agent = EmulatorZULRegistrator;
using Recorder = VzmTest::Recorder<Agent>;

// Lists of log lines serve as a test data column, and QTest::addColumn() and QFETCH need a
// metatype for that. The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<VzmTest::LogLine>)

namespace {

const char EMULATOR_NAME[] = "Vessan Emulator";
const char LOGIN[] = "kavo-user-7q";
// Holds a letter outside ASCII, a space and an ampersand, characters that an encoding step or a
// shell could change.
const char PASSWORD[] = "s\u00e9cret 9&Zp";

// These texts are both the keys under which replies are scripted and the strings that the recorded
// commands are compared with. A command that the agent spells differently, even by one option,
// therefore finds no scripted reply here and fails the comparison.
const char REGISTER[] = "zul register";
const char UPDATE[] = "zul updaterepos";
const char REFRESH[] = "zypper --non-interactive refresh";
const char PKCON_REFRESH[] = "pkcon refresh";
const char INSTALL[] = "pkcon install -y zypper";

// One command that the agent is expected to run, with the exit code it gets back. A Path lists
// them in running order, and a command may occur twice in it, as the repository update does before
// and after an installation.
struct Step
{
    QString command;
    int exitCode;
};
using Path = QList<Step>;

// Leaves both output streams at their defaults, so the log of such a run has just the command and
// its exit code before any result line.
ScriptedReply exitingWith(int exitCode)
{
    ScriptedReply reply;
    reply.exitCode = exitCode;
    return reply;
}

// The command starts but does not close until finishCurrent() is called. It then closes with the
// default exit code, which the stop test expects to be 0.
ScriptedReply held()
{
    ScriptedReply reply;
    reply.hold = true;
    return reply;
}

// Scripts the steps in order; the next command, if any, is held so the chain stops there.
void scriptPath(const Path &path, const QString &next = {})
{
    // Replies are gathered per command first, because setReplies() takes the whole sequence of one
    // command. In a path that installs zypper and then refreshes well, the refresh gets {127, 0}:
    // the first run finds no zypper, the second succeeds.
    QHash<QString, QList<ScriptedReply>> replies;
    for (const Step &step : path)
        replies[step.command].append(exitingWith(step.exitCode));
    // Appended behind the replies from the path, so when the next command has already run once,
    // that earlier run still closes and the later one is held. For a stop at the second update,
    // the update gets {exit 0, held}.
    if (!next.isEmpty())
        replies[next].append(held());
    for (auto it = replies.cbegin(); it != replies.cend(); ++it)
        ScriptedRunner::setReplies(it.key(), it.value());
}

// Drops the exit codes and keeps the order, which gives the form in which
// ScriptedRunner::commands() reports a run.
QStringList commandsOf(const Path &path)
{
    QStringList commands;
    for (const Step &step : path)
        commands.append(step.command);
    return commands;
}

} // namespace

// Has to follow the namespace, since Path is declared there, and has to be outside it, since the
// macro specialises a template at global scope.
Q_DECLARE_METATYPE(Path)

class tst_EmulatorZULRegistrator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();


    void stepTableDecidesAfterEachCommand_data();
    void stepTableDecidesAfterEachCommand();
    void emulatorWithoutZypperGetsItInstalledOnce();
    void installationCycleIsBoundToOneInstallation();
    void stopTakesEffectWhenTheRunningCommandCloses_data();
    void stopTakesEffectWhenTheRunningCommandCloses();

    void sshUserAndKeyPathAreRewritten_data();
    void sshUserAndKeyPathAreRewritten();

    void largeOutputIsLoggedWithWhatWasLeftOut_data();
    void largeOutputIsLoggedWithWhatWasLeftOut();
    void stopIsAnsweredWhileALargeOutputIsLogged();


private:
    bool loadEmulator(const QJsonObject &machine, QString *errorString,
                      const QString &name = EMULATOR_NAME);
    Hoxa::Emulator *emulator() const;

    // Both are rebuilt by init() and released by cleanup(), which Qt Test calls around each data
    // row, so no row sees the SDK or the machine of the one before.
    std::unique_ptr<VzmTest::TestSdk> m_sdk;
    std::unique_ptr<VzmTest::AnsweringMachine> m_machine;
};

bool tst_EmulatorZULRegistrator::loadEmulator(const QJsonObject &machine, QString *errorString,
                                               const QString &name)
{
    // The SDK gets no build engines and this single emulator, so the first entry that emulator()
    // returns is the one described here.
    const QJsonObject emulator{{"name", name}, {"machine", machine}};
    return m_sdk->load({{"buildEngines", QJsonArray{}}, {"emulators", QJsonArray{emulator}}},
                       errorString);
}

Hoxa::Emulator *tst_EmulatorZULRegistrator::emulator() const
{
    // Looked up on each call instead of being stored, because a test may load another SDK
    // description after init(), as the key path test does. The result is null while no emulator is
    // loaded; the tests call it only after a checked load.
    const QList<Hoxa::Emulator *> emulators = Hoxa::Sdk::emulators();
    return emulators.isEmpty() ? nullptr : emulators.first();
}

void tst_EmulatorZULRegistrator::initTestCase()
{
    // The expected log texts are the English ones, including number forms such as "1 more
    // character" and "91808 more characters". Qt picks such forms from a loaded catalogue, so it
    // has to be in place before the first run logs anything.
    QVERIFY(VzmTest::installEnglishCatalogue("VessanZULManager"));
}

void tst_EmulatorZULRegistrator::init()
{
    ScriptedRunner::reset();
    m_sdk = std::make_unique<VzmTest::TestSdk>();
    m_machine = std::make_unique<VzmTest::AnsweringMachine>();
    QVERIFY(m_machine->listen());
    QString errorString;
    // The port goes into the emulator's description, so the machine must already be listening when
    // the SDK is loaded. The key file is one that names the user kavo.
    QVERIFY2(loadEmulator(m_sdk->machine(m_machine->port(), "keys/emu1/id_kavo"), &errorString),
             qPrintable(errorString));
    // The table and stop tests go straight to startRegistration(), so the connection is made here,
    // before a test begins.
    QVERIFY(VzmTest::connectMachine(emulator()->virtualMachine()));
}

void tst_EmulatorZULRegistrator::cleanup()
{
    // The SDK goes first, while the machine its emulator points to still exists. The scripted
    // replies are cleared last, so none is left for the next row.
    m_sdk.reset();
    m_machine.reset();
    ScriptedRunner::reset();
}

void tst_EmulatorZULRegistrator::stepTableDecidesAfterEachCommand_data()
{
    QTest::addColumn<Path>("path"); // the commands run, the last one is the row's
    QTest::addColumn<QList<LogLine>>("expectedLines"); // after its result lines
    QTest::addColumn<QString>("next");
    // The expected final status, or -1 for a row whose run has not ended because the next command
    // is held. The test does not read it in that case.
    QTest::addColumn<int>("status");

    using VzmTest::error;
    using VzmTest::info;
    const QList<LogLine> none;
    // Each path extends the one before it by one command, so a row adds only the step it is about.
    // The full chain with an installation is register, update, refresh 127, pkcon refresh, pkcon
    // install, and then update and refresh again.
    const Path registered = {{REGISTER, 0}, {UPDATE, 0}};
    const Path missing = registered + Path{{REFRESH, 127}};
    const Path installing = missing + Path{{PKCON_REFRESH, 0}};
    const Path installed = installing + Path{{INSTALL, 0}};

    QTest::newRow("registration exits 0")
        << Path{{REGISTER, 0}} << QList<LogLine>{info("Authorization is successful")}
        << QString(UPDATE) << -1;
    QTest::newRow("registration exits 1")
        << Path{{REGISTER, 1}} << QList<LogLine>{error("Authorization has failed")} << QString()
        << int(Agent::AuthorizationError);
    QTest::newRow("update exits 0") << registered << none << QString(REFRESH) << -1;
    // A failed update does not end the run: the refresh follows just as after exit code 0, and
    // nothing about the failure is logged.
    QTest::newRow("update exits 4")
        << Path{{REGISTER, 0}, {UPDATE, 4}} << none << QString(REFRESH) << -1;
    QTest::newRow("refresh exits 0")
        << registered + Path{{REFRESH, 0}} << none << QString() << int(Agent::Success);
    // 127 is the shell's exit code for a command it cannot find, so here it means that zypper is
    // missing and starts the installation branch.
    QTest::newRow("refresh exits 127")
        << missing << QList<LogLine>{info("Zypper is not installed")} << QString(PKCON_REFRESH)
        << -1;
    QTest::newRow("refresh exits 1")
        << registered + Path{{REFRESH, 1}}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
    // 126 is the shell's code for a command that was found but could not be executed. It lies next
    // to 127 but must count as an ordinary refresh error and not lead to an installation.
    QTest::newRow("refresh exits 126")
        << registered + Path{{REFRESH, 126}}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
    QTest::newRow("package source refresh exits 0")
        << installing << QList<LogLine>{info("Zypper installation")} << QString(INSTALL) << -1;
    // A failed refresh of the package sources is not fatal either; the installation is tried all
    // the same and decides the outcome.
    QTest::newRow("package source refresh exits 1")
        << missing + Path{{PKCON_REFRESH, 1}} << QList<LogLine>{info("Zypper installation")}
        << QString(INSTALL) << -1;
    // After the installation the chain goes back to the update and not to the registration, which
    // has already succeeded.
    QTest::newRow("installation exits 0")
        << installed << QList<LogLine>{info("Zypper is installed")} << QString(UPDATE) << -1;
    QTest::newRow("installation exits 1")
        << installing + Path{{INSTALL, 1}}
        << QList<LogLine>{error("Error during zypper installation")} << QString()
        << int(Agent::InstallationError);
    QTest::newRow("update after the installation")
        << installed + Path{{UPDATE, 0}} << none << QString(REFRESH) << -1;
    QTest::newRow("refresh exits 0 after the installation")
        << installed + Path{{UPDATE, 0}, {REFRESH, 0}} << none << QString()
        << int(Agent::Success);
    // The same exit code that started the installation earlier now ends the run, because a second
    // missing zypper means the installation did not help. This is what keeps the chain from
    // looping.
    QTest::newRow("refresh exits 127 after the installation")
        << installed + Path{{UPDATE, 0}, {REFRESH, 127}}
        << QList<LogLine>{error("Error during zypper installation")} << QString()
        << int(Agent::InstallationError);
    // Codes other than 0 and 127 are still refresh errors after an installation; only a zypper
    // that is still missing is blamed on the installation.
    QTest::newRow("refresh exits 1 after the installation")
        << installed + Path{{UPDATE, 0}, {REFRESH, 1}}
        << QList<LogLine>{error("Error during zypper repository refreshing")} << QString()
        << int(Agent::RefreshError);
}

void tst_EmulatorZULRegistrator::stepTableDecidesAfterEachCommand()
{
    QFETCH(Path, path);
    QFETCH(QList<LogLine>, expectedLines);
    QFETCH(QString, next);
    QFETCH(int, status);

    scriptPath(path, next);
    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());

    QStringList expectedCommands = commandsOf(path);
    // The held command has started, so the runner has recorded it, although the agent logs it only
    // once it closes.
    if (!next.isEmpty())
        expectedCommands.append(next);
    // A finished run is recognised by its result. A held run has none, so there the recorded
    // commands are the sign that the agent has reached the expected point.
    if (next.isEmpty())
        QTRY_COMPARE(recorder.results.size(), 1);
    else
        QTRY_COMPARE(ScriptedRunner::commands(), expectedCommands);
    // Gives a surplus command or a second result time to appear, so that the exact comparisons
    // below can catch it.
    VzmTest::settle();

    QCOMPARE(ScriptedRunner::commands(), expectedCommands);
    QCOMPARE(recorder.linesAfterLastResult(), expectedLines);
    if (next.isEmpty())
        QCOMPARE(recorder.results, QList<Agent::Status>{Agent::Status(status)});
    else
        QVERIFY(recorder.results.isEmpty());
    // The command and its exit code stand right before the result lines, hence the 2. When the
    // first refresh exits 127 the log has nine lines and one of them is expected as the result, so
    // the command is at 9 - 1 - 2 = 6 and the exit code at 7.
    const qsizetype resultAt = recorder.lines.size() - expectedLines.size() - 2;
    QVERIFY(resultAt >= 0);
    QCOMPARE(recorder.lines.at(resultAt), VzmTest::commandLine(path.last().command));
    QCOMPARE(recorder.lines.at(resultAt + 1), VzmTest::exitCodeLine(path.last().exitCode));
}

void tst_EmulatorZULRegistrator::emulatorWithoutZypperGetsItInstalledOnce()
{
    using VzmTest::commandLine;
    using VzmTest::error;
    using VzmTest::exitCodeLine;
    using VzmTest::info;
    using VzmTest::outputLine;

    // The exit code stays at its default, which the expected log shows as 0. The output ends in an
    // empty line, and the log below expects no line for it.
    ScriptedReply registered;
    registered.standardOutput = "Registered\n\n";
    ScriptedRunner::setReply(REGISTER, registered);
    ScriptedRunner::setReply(UPDATE, exitingWith(0));
    ScriptedReply notFound;
    notFound.exitCode = 127;
    notFound.standardError = "sh: zypper: command not found\n";
    // The first refresh fails and the one after the installation succeeds. The update needs no
    // such list, since its single reply serves both of its runs.
    ScriptedRunner::setReplies(REFRESH, {notFound, exitingWith(0)});
    ScriptedRunner::setReply(PKCON_REFRESH, exitingWith(0));
    ScriptedReply installedReply;
    // Lines end in a carriage return and a line feed here. The log splits at the line feed alone,
    // so the expected lines keep their carriage return.
    installedReply.standardOutput = "Installing\r\nDone\r\n";
    ScriptedRunner::setReply(INSTALL, installedReply);

    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});
    VzmTest::settle();

    QCOMPARE(ScriptedRunner::commands(),
             QStringList({REGISTER, UPDATE, REFRESH, PKCON_REFRESH, INSTALL, UPDATE, REFRESH}));
    // Compares the log from the first line to the last, so an extra line, such as one showing the
    // login or the password, would fail here. Error output is marked as an error even though this
    // run goes on to succeed.
    QCOMPARE(recorder.lines,
             QList<LogLine>({VzmTest::stateLine(EMULATOR_NAME, true),
                             commandLine(REGISTER), exitCodeLine(0), info("Output:"),
                             outputLine("Registered"),
                             info("Authorization is successful"),
                             commandLine(UPDATE), exitCodeLine(0),
                             commandLine(REFRESH), exitCodeLine(127), error("Error output:"),
                             outputLine("sh: zypper: command not found", true),
                             info("Zypper is not installed"),
                             commandLine(PKCON_REFRESH), exitCodeLine(0),
                             info("Zypper installation"),
                             commandLine(INSTALL), exitCodeLine(0), info("Output:"),
                             outputLine("Installing\r"), outputLine("Done\r"),
                             info("Zypper is installed"),
                             commandLine(UPDATE), exitCodeLine(0),
                             commandLine(REFRESH), exitCodeLine(0)}));
    QCOMPARE(recorder.results.size(), 1);
}

void tst_EmulatorZULRegistrator::installationCycleIsBoundToOneInstallation()
{
    // A refresh that keeps reporting a missing zypper, whatever the installation says.
    ScriptedRunner::setReply(REGISTER, exitingWith(0));
    ScriptedRunner::setReply(UPDATE, exitingWith(0));
    // A single reply answers each run of its command, so the second refresh reports 127 just as
    // the first did.
    ScriptedRunner::setReply(REFRESH, exitingWith(127));
    ScriptedRunner::setReply(PKCON_REFRESH, exitingWith(0));
    ScriptedRunner::setReply(INSTALL, exitingWith(0));

    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::InstallationError});
    VzmTest::settle();

    QCOMPARE(ScriptedRunner::commands(),
             QStringList({REGISTER, UPDATE, REFRESH, PKCON_REFRESH, INSTALL, UPDATE, REFRESH}));
    QCOMPARE(recorder.lines.last(), VzmTest::error("Error during zypper installation"));
    // Counts one for each text: the second 127 logs the installation error instead of announcing a
    // missing zypper again, and there was a single installation to report.
    QCOMPARE(recorder.texts().count("Zypper is not installed"), 1);
    QCOMPARE(recorder.texts().count("Zypper is installed"), 1);
    QCOMPARE(ScriptedRunner::commands().count(REGISTER), 1);
    QCOMPARE(recorder.results.size(), 1);
}

void tst_EmulatorZULRegistrator::stopTakesEffectWhenTheRunningCommandCloses_data()
{
    QTest::addColumn<Path>("before");
    QTest::addColumn<QString>("stoppedAt");

    const Path missing = {{REGISTER, 0}, {UPDATE, 0}, {REFRESH, 127}};
    QTest::newRow("registration command") << Path() << QString(REGISTER);
    QTest::newRow("update command") << Path{{REGISTER, 0}} << QString(UPDATE);
    QTest::newRow("refresh command") << Path{{REGISTER, 0}, {UPDATE, 0}} << QString(REFRESH);
    QTest::newRow("package source refresh") << missing << QString(PKCON_REFRESH);
    QTest::newRow("installation command")
        << missing + Path{{PKCON_REFRESH, 0}} << QString(INSTALL);
    // The update occurs in the finished part and as the command to stop at, so the first run
    // closes normally and the second is held.
    QTest::newRow("update after the installation")
        << missing + Path{{PKCON_REFRESH, 0}, {INSTALL, 0}} << QString(UPDATE);
}

void tst_EmulatorZULRegistrator::stopTakesEffectWhenTheRunningCommandCloses()
{
    QFETCH(Path, before);
    QFETCH(QString, stoppedAt);

    scriptPath(before, stoppedAt);
    const QStringList expectedCommands = commandsOf(before) + QStringList{stoppedAt};
    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());
    // The stop must meet a running command, so the test waits until the held one has been recorded
    // before it asks for the stop.
    QTRY_COMPARE(ScriptedRunner::commands(), expectedCommands);
    VzmTest::settle();

    agent.stopRegistration();
    VzmTest::settle();
    QVERIFY2(recorder.results.isEmpty(), "the running command is not interrupted");

    // Lets the held command close. Only now can the agent act on the stop, and it reports Stopped
    // although the command itself exits with 0.
    QVERIFY(ScriptedRunner::finishCurrent());
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Stopped});
    VzmTest::settle();
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(ScriptedRunner::commands(), expectedCommands);
    // The interrupted step still logs its command and exit code but no result line, so a
    // registration stopped here does not claim "Authorization is successful".
    QCOMPARE(recorder.lines.mid(recorder.lines.size() - 2),
             QList<LogLine>({VzmTest::commandLine(stoppedAt), VzmTest::exitCodeLine(0)}));
    // The installation may be reported only when the stop came at the update that follows it. A
    // stop during the installation command must not be logged as a finished installation.
    QVERIFY(!recorder.texts().contains("Zypper is installed") || stoppedAt == UPDATE);
}

void tst_EmulatorZULRegistrator::sshUserAndKeyPathAreRewritten_data()
{
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("expectedKeyPath");

    QTest::newRow("key path names kavo") << "keys/emu1/id_kavo" << "keys/emu1/id_root";
    QTest::newRow("key path names yodsdk") << "keys/emu2/id_yodsdk" << "keys/emu2/id_root";
    // Only the key's file name names a user; folders that hold a name stay.
    QTest::newRow("key in a folder named yodsdk")
        << "keys/yodsdk/id_kavo" << "keys/yodsdk/id_root";
    QTest::newRow("key below a folder named after kavo")
        << "srv/kavo-keys/emu1/id_kavo" << "srv/kavo-keys/emu1/id_root";
    // Adjacent names in the file name are replaced as one: id_yodsdkyodsdk becomes id_root and not
    // id_rootroot. The folder holds the same pattern and stays as it is.
    QTest::newRow("names back to back become one")
        << "keys/kavoyodsdkkavo/id_yodsdkyodsdk" << "keys/kavoyodsdkkavo/id_root";
    // Names with other text between them are replaced one by one, so root appears twice.
    QTest::newRow("both names in the file name")
        << "keys/emu1/kavo_id_yodsdk" << "keys/emu1/root_id_root";
    QTest::newRow("key path without a user") << "keys/emu3/id_ed25519" << "keys/emu3/id_ed25519";
    // The names are matched with their case, so Yodsdk is not taken for yodsdk.
    QTest::newRow("other case stays") << "keys/KAVO/id_Yodsdk" << "keys/KAVO/id_Yodsdk";
}

void tst_EmulatorZULRegistrator::sshUserAndKeyPathAreRewritten()
{
    QFETCH(QString, keyPath);
    QFETCH(QString, expectedKeyPath);

    QString errorString;
    // Replaces the emulator loaded in init() with one whose key path comes from the row.
    QVERIFY2(loadEmulator(m_sdk->machine(m_machine->port(), keyPath), &errorString),
             qPrintable(errorString));
    // Taken before the agent runs, as the reference for the connection settings that must reach
    // the commands unchanged.
    const QSsh::SshConnectionParameters original = emulator()->virtualMachine()->sshParameters();
    QCOMPARE(original.privateKeyFile, m_sdk->path(keyPath));
    scriptPath({{REGISTER, 0}, {UPDATE, 0}, {REFRESH, 0}});

    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());
    QTRY_COMPARE(recorder.results, QList<Agent::Status>{Agent::Success});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    // One run for each of register, update and refresh. The loop checks them separately, so that a
    // rewrite applied only to the first command would be noticed.
    QCOMPARE(runs.size(), 3);
    for (const VzmTest::ScriptedRun &run : runs) {
        QCOMPARE(run.parameters.userName(), QString("root"));
        QCOMPARE(run.parameters.privateKeyFile, m_sdk->path(expectedKeyPath));
        QCOMPARE(run.parameters.host(), original.host());
        QCOMPARE(run.parameters.port(), original.port());
        QCOMPARE(run.parameters.knownHostsFile, original.knownHostsFile);
        QCOMPARE(run.parameters.timeoutSeconds, original.timeoutSeconds);
    }
}

void tst_EmulatorZULRegistrator::largeOutputIsLoggedWithWhatWasLeftOut_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("errorStream");
    QTest::addColumn<QList<LogLine>>("expected");

    // 20 000 lines of 1000 bytes: of 20 MB the first and the last 4 MiB are kept as whole lines,
    // the 4194 lines that fit into each; lines 4194 to 15805 are left out.
    const auto numbered = [](int i) {
        // Six digits, a space and 992 letters make 999 bytes; the line feed added below brings a
        // line to 1000.
        return QByteArray::number(i).rightJustified(6, '0') + ' ' + QByteArray(992, 'x');
    };
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += numbered(i) + '\n';
    const auto expectedLines = [&](bool errorStream) {
        QList<LogLine> expected{errorStream ? VzmTest::error("Error output:") : info("Output:")};
        // 4 MiB are 4194304 bytes, which hold 4194 lines of 1000 bytes and 304 bytes of the next.
        // That part is dropped, since only whole lines are kept.
        for (int i = 0; i < 4194; ++i)
            expected << VzmTest::outputLine(QString::fromLatin1(numbered(i)), errorStream);
        expected << LogLine{"[11612000 bytes of output (11612 lines) left out here]",
                            errorStream ? RegistrationLogDialog::ERROR : RegistrationLogDialog::INFO};
        for (int i = 15806; i < 20000; ++i)
            expected << VzmTest::outputLine(QString::fromLatin1(numbered(i)), errorStream);
        return expected;
    };
    QTest::newRow("output past the limit keeps its first and last lines")
        << lines << false << expectedLines(false);
    QTest::newRow("error output past the limit as well") << lines << true << expectedLines(true);

    // The letter takes two bytes in UTF-8, so this line tells a limit in characters from one in
    // bytes: 8192 of 100000 characters are shown and 91808 are counted as left out.
    const QString longLine(100000, QChar(0xE9));
    QTest::newRow("a line longer than the log shows is cut, the rest counted")
        << ("short\n" + longLine.toUtf8() + "\nlast\n") << false
        << QList<LogLine>{info("Output:"), VzmTest::outputLine("short"),
                          VzmTest::outputLine(longLine.left(8192)),
                          info("[91808 more characters of the line above left out]"),
                          VzmTest::outputLine("last")};
    // The smallest excess, which also needs the singular form of the note. The output has no line
    // feed at its end, and its line is logged all the same.
    QTest::newRow("a line one character longer than the log shows")
        << QString(8193, 'b').toUtf8() << false
        << QList<LogLine>{info("Output:"), VzmTest::outputLine(QString(8192, 'b')),
                          info("[1 more character of the line above left out]")};

    // 20 MiB without a line feed: the first and last 4 MiB, each shown as its first 8 Ki.
    const QByteArray oneLine(20 * 1024 * 1024, 'a');
    // With no line feed there is no whole line to keep, so the cut falls at the byte limit:
    // 20971520 - 2 * 4194304 = 12582912 bytes are left out, with 0 line feeds among them. Each
    // kept part is then cut like a long line: 4194304 - 8192 = 4186112.
    QTest::newRow("one line past the limit")
        << oneLine << false
        << QList<LogLine>{info("Output:"), VzmTest::outputLine(QString(8192, 'a')),
                          info("[4186112 more characters of the line above left out]"),
                          info("[12582912 bytes of output (0 lines) left out here]"),
                          VzmTest::outputLine(QString(8192, 'a')),
                          info("[4186112 more characters of the line above left out]")};
}

void tst_EmulatorZULRegistrator::largeOutputIsLoggedWithWhatWasLeftOut()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, errorStream);
    QFETCH(QList<LogLine>, expected);

    // A registration that fails ends the run after one command, so the log holds the output of
    // this command alone.
    ScriptedReply reply = exitingWith(2);
    (errorStream ? reply.standardError : reply.standardOutput) = output;
    ScriptedRunner::setReply(REGISTER, reply);
    Agent agent;
    Recorder recorder(&agent);
    agent.startRegistration(LOGIN, PASSWORD, emulator());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QList<Agent::Status>{Agent::AuthorizationError},
                              60000);

    const QList<LogLine> lines = recorder.lines;
    // If the exit code line is missing, indexOf() gives -1 and first becomes 0, which the next
    // check refuses. Otherwise the output runs from here up to the last line, which is the result
    // and is left out of the comparison.
    const qsizetype first = lines.indexOf(VzmTest::exitCodeLine(2)) + 1;
    QVERIFY(first > 0);
    QCOMPARE(lines.mid(first, lines.size() - first - 1), expected);
    QCOMPARE(lines.last(), VzmTest::error("Authorization has failed"));
}

void tst_EmulatorZULRegistrator::stopIsAnsweredWhileALargeOutputIsLogged()
{
    // A line has at most 47 bytes, so the output stays below 150000 * 47 = 7050000 bytes, less
    // than the 8388608 that are kept.
    const int outputLines = 150000; // under the bytes kept: every line is logged
    const qsizetype logged = outputLines;
    QByteArray output;
    for (int i = 0; i < outputLines; ++i)
        output += "Retrieving repository 'vessan-" + QByteArray::number(i) + "' metadata\n";
    ScriptedReply reply = exitingWith(0);
    reply.standardOutput = output;
    ScriptedRunner::setReply(REGISTER, reply);
    // If the stop came too late, the run would go on to these commands and end in success, which
    // the checks on status and commands would then show.
    scriptPath({{UPDATE, 0}, {REFRESH, 0}});

    RegistrationLogDialog dialog;
    dialog.show();
    Agent agent;
    Recorder recorder(&agent);
    // Connected before the lambda below. Qt calls slots in the order of their connection, so the
    // dialog has taken a line before the lambda reacts to it.
    connect(&agent, &Agent::logStep, &dialog, &RegistrationLogDialog::updateLogText);
    connect(&dialog, &RegistrationLogDialog::stopRegistration, &agent, &Agent::stopRegistration);
    QPushButton *abort = dialog.findChild<QDialogButtonBox *>("buttonBox")
                             ->button(QDialogButtonBox::Abort);
    // Abort is pressed as soon as the output starts to come; the question is answered Yes at
    // the first line logged while it is shown. Not from a timer or a posted event: on a busy
    // machine those came after the whole output, and the run went on to its next command.
    qsizetype loggedWhenAsked = -1;
    bool pressed = false;
    connect(&agent, &Agent::logStep, abort, [&](const QString &text) {
        if (text == "Output:" && !pressed) {
            pressed = true;
            // The click waits for the event loop instead of opening the question from inside the
            // agent's signal. It can therefore only happen in time if the agent returns to the
            // event loop between portions of the output.
            QTimer::singleShot(0, abort, &QAbstractButton::click);
            return;
        }
        // Null while no window is modal or the modal one is not a message box. The second
        // condition below makes sure that the question is answered once.
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || loggedWhenAsked >= 0)
            return;
        loggedWhenAsked = recorder.lines.size();
        box->button(QMessageBox::Yes)->click();
    });

    agent.startRegistration(LOGIN, PASSWORD, emulator());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results, QList<Agent::Status>{Agent::Stopped}, 120000);

    // The question came while the command's output was still being logged.
    QVERIFY(loggedWhenAsked > 0);
    // All of it was logged all the same, in order, and the stop took effect after it.
    const QList<LogLine> lines = recorder.lines;
    // Fewer lines at the time of the question than at the end proves that logging went on
    // afterwards.
    QVERIFY2(loggedWhenAsked < lines.size(), qPrintable(QString::number(loggedWhenAsked)));
    const qsizetype first = lines.indexOf(info("Output:")) + 1;
    // Output is the last thing in the log: no line with the result of the registration follows,
    // because the stop takes its place.
    QCOMPARE(lines.size() - first, logged);
    QCOMPARE(lines.at(first), VzmTest::outputLine("Retrieving repository 'vessan-0' metadata"));
    QCOMPARE(lines.last(), VzmTest::outputLine(QString("Retrieving repository 'vessan-%1' metadata")
                                                   .arg(outputLines - 1)));
    QCOMPARE(ScriptedRunner::commands(), QStringList{REGISTER});
    // The window takes every line, the last one last, and says that the stop is under way.
    QTextDocument *document = dialog.findChild<QTextBrowser *>("logBrowser")->document();
    // The extra block is the dialog's own line about the stop, which is not among the agent's
    // lines. The dialog may still be catching up when the agent ends, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), int(lines.size()) + 1, 120000);
    QCOMPARE(document->lastBlock().text(),
             QString("Retrieving repository 'vessan-%1' metadata").arg(outputLines - 1));
}

// The dialog and its message box are widgets, so this main function has to create a full
// application object.
QTEST_MAIN(tst_EmulatorZULRegistrator)

#include "tst_emulatorzulregistrator.moc"
