// Whole runs on the sandbox SDK, through the real Registrator, agents and SSH runner, with
// one thing going wrong in each: the log must say what happened, the faulty component must
// fail (or the run stop), and the run must go on and end as written.

#include "e2esupport.h"

#include <commandoutputlog.h>
#include <englishcatalogue.h>
#include <logwindowfrontend.h>
#include <registrationlogdialog.h>
#include <registrator.h>
#include <sandbox.h>
#include <sdk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using VessanZULManagerPlugin::Internal::LogWindowFrontEnd;
using VessanZULManagerPlugin::Internal::Registrator;
using namespace VzmTest;

namespace {

// Mounts made for the save cases stay inside this process: a mount namespace of its own,
// taken before any thread exists, so nothing is left mounted even if the test crashes.
bool s_privateMounts = false;
// Runs as a static constructor, before main(). The flag has a constant initializer, so no later
// static initialization can overwrite what is stored here. Without root, or when unshare() fails,
// the flag stays false and the cases that mount a file system cannot run as meant: the save cases
// are skipped, and the read-only known hosts row fails in its prepare step.
void enterPrivateMountNamespace()
{
    if (geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    // A new mount namespace starts as a copy that keeps the propagation type of its mounts, so
    // mounts below a shared root would still appear outside. Making the whole tree private,
    // recursively, cuts that link; the flag becomes true only if this works too.
    s_privateMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
Q_CONSTRUCTOR_FUNCTION(enterPrivateMountNamespace)

const char FINISHED[] = "[bold] Registration of the components is finished";
const char STOPPED[] = "[bold] Registration of the components is stopped";
// The same entry without its kind prefix: LogWatch compares the bare text of an entry, while the
// lists from logLines() and lines() carry "[bold] ", "[red] " or "[green] ". Use this form for
// remember() and timeOf(), and STOPPED for comparisons with the log.
const char STOPPED_TEXT[] = "Registration of the components is stopped";
const char EMULATOR_FAILED[] = "[red] Registration of the Emulator has failed";
const char EMULATOR_OK[] = "[green] Registration of the Emulator is successful";

// A faulty emulator that is registered first, then a healthy one.
QByteArray emulatorPair(const QByteArray &faultyExtra = {})
{
    // The run takes components from the last to the first, so the faulty one stands second here in
    // order to be registered first. faultyExtra is pasted in right after the "defaultUser" value
    // and must therefore begin with a comma, as in , "poweredOff": true.
    return R"({"emulators": [
        {"id": "emuok", "name": "Healthy Emulator", "defaultUser": "yodsdk"},
        {"id": "emubad", "name": "Faulty Emulator", "defaultUser": "kavo")"
        + faultyExtra + "}]}";
}

// What the test function shares with a row's callbacks. The callbacks capture it by reference and
// run from timers during the run, so it has to live until the run is over.
struct Context
{
    Sandbox &sandbox;
    RunDriver &driver;
    // Still null while prepare runs, because the log window does not exist yet; set before during
    // is called.
    LogWatch *watch = nullptr;
    QString workDir;   // the test's own files
    QString canaryDir; // writable by the machines' users; must stay empty
    // Filled after the run and before check, with the recap included, so counts and comparisons in
    // check cover the recap as well.
    QStringList log;
    // On the clock of the LogWatch, so it can be subtracted from timeOf(). It stays -1 if the
    // question about stopping never came up.
    qint64 stopConfirmedAt = -1;
    qint64 residentBefore = -1;
};

// One fault case. The order of use is: scenario starts the sandbox, prepare changes its files, the
// SDK is loaded, during queues the user's steps, the run takes place, the log is compared with the
// strings, and check comes last. rows() fills the fields by position, so a new field in the middle
// shifts the existing initializers.
struct Row
{
    const char *name;
    QByteArray scenario;  // "@CANARY@" stands for the canary folder
    QString subject;      // the component that goes wrong (first of the row's own lines)
    // Returning false fails the test before the run starts.
    std::function<bool(Context &)> prepare; // before the SDK is loaded
    std::function<void(Context &)> during;  // triggers and user steps
    // Regular expressions, unlike outcome, next, nextOutcome and end, which are plain entries that
    // the test escapes itself. Plain text has to go through literal() here.
    QStringList expected;  // patterns, in this order, after the subject's start
    QStringList forbidden; // patterns no entry of the subject's part may match
    // When empty, the subject's part reaches to the end of the log, so the forbidden patterns are
    // then checked against what follows the subject as well.
    QString outcome;       // the subject's outcome entry; empty when the run stops
    QString next;          // the next component's start entry
    QString nextOutcome;
    QString end;
    std::function<void(Context &)> check; // further checks after the run
};

// Gives plain text with its kind prefix, not a pattern: wrap it in literal() before putting it in
// expected or forbidden. The name is joined with + rather than arg(), so a name that contains "%1"
// stays as it is.
QString starting(const QString &name)
{
    return "[bold] Starting to register " + name;
}

// What the log shows of one command's result.
QStringList commandResult(const QString &command, int exitCode)
{
    // Two patterns, already escaped. arg() fills the lowest numbered marker there is, so "%2"
    // alone works: commandResult("zul register", 255) matches "Command: zul register" and, further
    // down, "Command return code: 255". The rows use 255 where ssh itself failed and -1 where the
    // command was ended by Stop.
    return {literal("Command: " + command), literal(QString("Command return code: %2")
                                                        .arg(exitCode))};
}

// The remote shell's view of a target name, as the commands quote it.
QString shellWord(const QString &word)
{
    // Names made only of these characters are left unquoted. The + asks for at least one
    // character, so an empty name falls through and becomes ''.
    static const QRegularExpression plain("^[A-Za-z0-9._+-]+$");
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: it's becomes 'it'\''s'. Blanks, $, backticks and
    // backslashes need nothing more, as the shell leaves them alone between single quotes.
    quoted.replace("'", "'\\''");
    return "'" + quoted + "'";
}

// Output with everything a log line could trip over. What the log shows and saves of it is
// the decoded text (UTF-8; every byte that is not part of a valid sequence is U+FFFD), split
// at line feeds with empty parts dropped, and then:
// - a carriage return before a line feed (or at the end) is part of the line ending: gone;
// - any other carriage return breaks the entry's line: shown as a line break inside the
//   entry (U+2028 in the document), saved as a line feed;
// - NUL is shown and saved as U+FFFD (a document cannot hold it);
// - markup, "&" and "%1" are text, shown and saved as they are.
const char SPECIAL_OUTPUT[] =
    "<b>not bold</b> & <i>&amp;</i> <a href=\"x\">link</a> &lt;tag&gt;\n"
    "percent %1 %2 %% stays\n"
    "windows line\r\n"
    "\n\n"
    "bad utf8 \xff\xfe end\n"
    "cut sequence \xe2\x82 end\n"
    "nul\0byte\n"
    "tab\there  two  blanks\n"
    "lone\rcarriage return\n"
    "caf\xc3\xa9 \xe2\x82\xac ok\n"
    "no trailing newline";
// The carriage return belongs to the line ending here, so the one entry expected from this is
// "<i>err</i> & done".
const char SPECIAL_ERROR_OUTPUT[] = "<i>err</i> & done\r\n";

// The length is given explicitly because the text holds a NUL: built from the bare pointer, the
// array would end after "nul". The - 1 drops the terminator the compiler adds to the literal.
QByteArray specialOutput()
{
    return QByteArray(SPECIAL_OUTPUT, sizeof(SPECIAL_OUTPUT) - 1);
}

// The entries as the document holds them.
QStringList specialEntries()
{
    // Each undecodable byte counts on its own: \xff\xfe gives two replacement characters, and so
    // does \xe2\x82, the first two bytes of a three-byte sequence.
    const QChar fffd = QChar::ReplacementCharacter;
    // The order is that of SPECIAL_OUTPUT, and the empty lines after "windows line" have no entry.
    // The line with "%1 %2 %%" is given as a plain string, since arg() would replace its markers.
    return {"<b>not bold</b> & <i>&amp;</i> <a href=\"x\">link</a> &lt;tag&gt;",
            "percent %1 %2 %% stays",
            "windows line",
            QString("bad utf8 %1%1 end").arg(fffd),
            QString("cut sequence %1%1 end").arg(fffd),
            QString("nul%1byte").arg(fffd),
            "tab\there  two  blanks",
            QString("lone%1carriage return").arg(QChar(QChar::LineSeparator)),
            QString::fromUtf8("caf\u00e9 \u20ac ok"),
            "no trailing newline"};
}

// The same entries as the saved file holds them.
QByteArray specialSaved()
{
    QByteArray saved;
    for (const QString &entry : specialEntries()) {
        QString line = entry;
        // Two characters, a backslash and an r, not a carriage return byte. "lone", line
        // separator, "carriage return" is thus expected as lone\rcarriage return on a single line
        // of the file.
        line.replace(QChar(QChar::LineSeparator), "\\r");
        saved += line.toUtf8() + '\n';
    }
    return saved;
}

const int MANY_LINES = 100000;

QByteArray manyLinesOutput(int from = 1, int to = MANY_LINES)
{
    QByteArray out;
    out.reserve((to - from + 1) * 24);
    for (int i = from; i <= to; ++i)
        out += "line " + QByteArray::number(i) + " <i>&</i>\n";
    return out;
}

// What the log window holds, as the saved file must hold it.
QByteArray documentAsSaved(const QStringList &log)
{
    // Works from the window's entries, not from what the test injected. It therefore shows that
    // file and window agree, but not that either is right; rows that care about the content also
    // look for the injected text itself.
    QByteArray text;
    for (QString line : log) {
        for (const char *kind : {"[bold] ", "[red] ", "[green] "}) {
            if (line.startsWith(kind)) {
                line = line.mid(qstrlen(kind));
                // One prefix at most is the window's own mark, so the search ends at the first:
                // "[red] Authorization has failed" becomes "Authorization has failed".
                break;
            }
        }
        // In these runs a line break inside an entry is a bare carriage return, saved as \r.
        line.replace(QChar(QChar::LineSeparator), "\\r");
        text += line.toUtf8() + '\n';
    }
    return text;
}

// The process's resident memory now, and the most it has held since the last reset.
qint64 residentKiB(const char *field)
{
    // Lines here look like "VmRSS:    52340 kB": the field name is cut off, the blanks trimmed,
    // and the first word, 52340, is the value in KiB. Pass the name with its colon. The result is
    // -1 when the file cannot be opened or has no such line.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// On Linux, writing 5 to clear_refs sets the peak (VmHWM) back to the present resident size. The
// value returned is the starting point for measuring growth. If the reset does not work, an
// earlier peak remains in VmHWM, which can only make the measured growth larger and the later
// check stricter.
qint64 resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return residentKiB("VmRSS:");
}

// The faulty emulator's zul, turned into an endless writer.
bool writesEndlessly(const Context &c)
{
    // Looks for the endless writer by its text in the command lines of the machine's processes. It
    // serves twice: to click Stop once output is really flowing, and after the run to see that the
    // writer has gone.
    const QList<QByteArray> commands = c.sandbox.machineProcesses("emubad").values();
    return std::any_of(commands.cbegin(), commands.cend(), [](const QByteArray &command) {
        return command.contains("zul: endless output");
    });
}

// The last argument is the word that follows the tool's name: "register" for zul register, but
// "-t" for sb2 -t tb -R zul register.
bool machineTool(const Context &c, const char *machine, const char *tool, const char *sub)
{
    return remoteToolRuns(c.sandbox.dir(), machine, tool, sub);
}

// Called once for the row names and again for each row that runs, which is picked by its index.
// The list must therefore come out the same each time, and building it must have no effect
// outside; files and settings belong in prepare.
QList<Row> rows()
{
    QList<Row> rows;
    const QString emuFaulty = "Faulty Emulator";
    const QString emuNext = starting("Healthy Emulator");

    // The hang keeps the command running until the driver sees it on the machine, so the
    // connection is cut in the middle of it and not before or after. "Authorization" is forbidden
    // because a lost connection must not be reported as refused credentials.
    rows.append({"sshd killed during a command",
                 emulatorPair(R"(, "behaviour": {"hang": "zul.register"})"), emuFaulty, {},
                 [](Context &c) {
                     // A QVERIFY inside a callback leaves just the callback. The test function
                     // looks at currentTestFailed() afterwards to stop there as well.
                     c.driver.onceWhen(
                         [&c] { return machineTool(c, "emubad", "zul", "register"); },
                         [&c] { QVERIFY(c.sandbox.halt("emubad")); });
                 },
                 QStringList{"\\[red\\] Connection error"} + commandResult("zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] Connection to 127\\.0\\.0\\.1 closed by remote "
                                   "host\\."},
                 {".*Authorization.*"}, EMULATOR_FAILED, emuNext, EMULATOR_OK, FINISHED, {}});

    // Engines are registered before targets, and the last is taken first: Engine B, Engine A, tb,
    // ta. The trigger fires on the first success entry, which is Engine B's. Engine A's zypper
    // delay gives the window time to show that entry, so the halt comes before tb's command is
    // sent.
    rows.append({"port refused",
                 R"({"buildEngines": [
                      {"id": "enga", "name": "Engine A", "targets": ["ta"],
                       "behaviour": {"zypper.delay": "1"}},
                      {"id": "engb", "name": "Engine B", "targets": ["tb"]}]})",
                 "tb", {},
                 [](Context &c) {
                     // Engine B answered for its own registration; it goes down while Engine
                     // A's takes its time, before its target's, whose machine still counts as
                     // connected.
                     c.watch->onLine("Registration of the Build Engine is successful",
                                     [&c] { QVERIFY(c.sandbox.halt("engb")); });
                 },
                 QStringList{literal("Engine B connection state: true"),
                             "\\[red\\] Connection error"}
                     + commandResult("sb2 -t tb -R zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] .*port \\d+: Connection refused.*"},
                 {".*Authorization.*"}, "[red] Registration of the target has failed",
                 starting("ta"), "[green] Registration of the target is successful", FINISHED,
                 {}});

    // The machine is up and answers, so this differs from the refused port: the connection is
    // made, and then ssh is turned away at the public key step.
    rows.append({"wrong key", emulatorPair(), emuFaulty,
                 [](Context &c) {
                     // Another valid key, just not one this machine knows.
                     return writeFile(c.sandbox.keyFile("emubad", "root"),
                                      readFile(c.sandbox.keyFile("emuok", "root")));
                 },
                 {},
                 QStringList{"\\[red\\] Connection error"} + commandResult("zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] .*Permission denied \\(publickey\\).*"},
                 {".*Authorization.*"}, EMULATOR_FAILED, emuNext, EMULATOR_OK, FINISHED, {}});

    rows.append({"changed host key", emulatorPair(), emuFaulty,
                 [](Context &c) {
                     // The entry names the machine but holds another machine's key.
                     const QByteArray otherKey = readFile(
                         c.sandbox.dir() + "/machines/emuok/ssh_host_ed25519_key.pub");
                     const QList<QByteArray> parts = otherKey.split(' ');
                     const QByteArray entry = QString("[127.0.0.1]:%1 ")
                                                  .arg(c.sandbox.port("emubad")).toUtf8()
                                              + parts.value(0) + ' ' + parts.value(1) + '\n';
                     // Without two parts the entry would be malformed and would test something
                     // else, so prepare then reports failure instead of writing it.
                     return parts.size() >= 2 && writeFile(c.sandbox.knownHostsFile(), entry);
                 },
                 {},
                 QStringList{"\\[red\\] Connection error"} + commandResult("zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] .*REMOTE HOST IDENTIFICATION HAS CHANGED.*",
                                   "\\[red\\] .*Host key verification failed\\..*"},
                 {".*Authorization.*"}, EMULATOR_FAILED, emuNext, EMULATOR_OK, FINISHED,
                 [](Context &c) {
                     // The wrong entry stays as it was: nothing replaced it with the new key.
                     QVERIFY(!readFile(c.sandbox.knownHostsFile()).contains(
                         readFile(c.sandbox.dir() + "/machines/emubad/ssh_host_ed25519_key.pub")
                             .split(' ').value(1)));
                 }});

    // ssh alone would accept any key it cannot record there, at every connection.
    rows.append({"known hosts file below a regular file", emulatorPair(), emuFaulty,
                 [](Context &c) {
                     // A path below a regular file fails with "Not a directory" for root too, whom
                     // permission bits would not stop.
                     const QString file = c.workDir + "/plain/known_hosts";
                     return writeFile(c.workDir + "/plain", "a file, not a folder\n")
                            && editMachine(c.sandbox.sdkFile(), "Faulty Emulator",
                                           [file](QJsonObject &machine) {
                                               machine.insert("knownHostsFile", file);
                                           });
                 },
                 {},
                 QStringList{"\\[red\\] Connection error"} + commandResult("zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] Cannot read the known hosts file \"/.*/plain/"
                                   "known_hosts\": Not a directory\\."},
                 {".*Authorization.*", ".*Permanently added.*"}, EMULATOR_FAILED, emuNext,
                 EMULATOR_OK, FINISHED, {}});

    // The file exists and can be read, but it is empty and cannot take a new key. The machine's
    // key is therefore unknown and has to be refused, not accepted just for this connection.
    rows.append({"known hosts file on a read-only file system", emulatorPair(), emuFaulty,
                 [](Context &c) {
                     const QString mountPoint = c.workDir + "/mnt";
                     const QString file = mountPoint + "/known_hosts";
                     // The order matters: the file has to be made while the tmpfs is still
                     // writable, and the remount then makes it read-only. The && chain ends at the
                     // first step that fails, which fails the row. cleanup() unmounts the folder
                     // by the same name, "mnt".
                     return s_privateMounts && QDir().mkpath(mountPoint)
                            && ::mount("tmpfs", qPrintable(mountPoint), "tmpfs", 0, "size=64k")
                                   == 0
                            && writeFile(file, {})
                            && ::mount(nullptr, qPrintable(mountPoint), nullptr,
                                       MS_REMOUNT | MS_RDONLY, nullptr) == 0
                            && editMachine(c.sandbox.sdkFile(), "Faulty Emulator",
                                           [file](QJsonObject &machine) {
                                               machine.insert("knownHostsFile", file);
                                           });
                 },
                 {},
                 QStringList{"\\[red\\] Connection error"} + commandResult("zul register", 255)
                     + QStringList{"\\[red\\] Error output:",
                                   "\\[red\\] The known hosts file \"/.*/mnt/known_hosts\" "
                                   "cannot be written: Read-only file system\\. A host key that "
                                   "is not recorded there yet is not accepted\\.",
                                   "\\[red\\] Host key verification failed\\."},
                 {".*Authorization.*", ".*Permanently added.*"}, EMULATOR_FAILED, emuNext,
                 EMULATOR_OK, FINISHED, {}});

    // The boot takes 600 000 ms and the limit is cut to 1500 ms, so the limit is what ends the
    // wait. No "Command:" entry may follow, since nothing can be sent to a machine that is not
    // connected.
    rows.append({"machine that never boots within its time limit",
                 emulatorPair(R"(, "poweredOff": true, "bootDelayMs": 600000)"), emuFaulty,
                 [](Context &c) {
                     return editMachine(c.sandbox.sdkFile(), "Faulty Emulator",
                                        [](QJsonObject &machine) {
                         // value() hands out a copy, so the changed object has to be put back with
                         // insert(); otherwise the SDK file would keep the old limit.
                         QJsonObject start = machine.value("start").toObject();
                         start.insert("timeoutMs", 1500);
                         machine.insert("start", start);
                     });
                 },
                 {},
                 {literal("Faulty Emulator connection state: false"),
                  literal("Starting Faulty Emulator"),
                  "\\[red\\] Faulty Emulator could not be connected: .*did not answer over SSH "
                  "on 127\\.0\\.0\\.1:\\d+ within its boot time limit of 1500 ms.*"},
                 {".*Command:.*", ".*is running"}, EMULATOR_FAILED, emuNext, EMULATOR_OK,
                 FINISHED, {}});

    rows.append({"machine without start command",
                 R"({"buildEngines": [
                      {"id": "engok", "name": "Healthy Engine", "targets": []},
                      {"id": "engbad", "name": "Faulty Engine", "targets": [],
                       "poweredOff": true}]})",
                 "Faulty Engine",
                 [](Context &c) {
                     // The machine stays powered off with nothing to start it. Other than in the
                     // boot limit row, the message has to name the missing start command instead
                     // of a time limit.
                     return editMachine(c.sandbox.sdkFile(), "Faulty Engine",
                                        [](QJsonObject &machine) { machine.remove("start"); });
                 },
                 {},
                 {literal("Faulty Engine connection state: false"),
                  literal("Starting Faulty Engine"),
                  "\\[red\\] Faulty Engine could not be connected: .*does not answer over SSH "
                  "on 127\\.0\\.0\\.1:\\d+ .*and has no start command\\."},
                 {".*Command:.*", ".*is running"},
                 "[red] Registration of the Build Engine has failed",
                 starting("Healthy Engine"),
                 "[green] Registration of the Build Engine is successful", FINISHED, {}});

    rows.append({"machine whose start program is missing",
                 emulatorPair(R"(, "poweredOff": true)"), emuFaulty,
                 [](Context &c) {
                     // The path lies in the sandbox's own folder, where nothing in this test
                     // creates such a file. The rest of the start settings stay as they were, so
                     // the failure comes from launching the program.
                     const QString missing = c.sandbox.dir() + "/no-such-start-program";
                     return editMachine(c.sandbox.sdkFile(), "Faulty Emulator",
                                        [missing](QJsonObject &machine) {
                         QJsonObject start = machine.value("start").toObject();
                         start.insert("program", missing);
                         machine.insert("start", start);
                     });
                 },
                 {},
                 {literal("Starting Faulty Emulator"),
                  "\\[red\\] Faulty Emulator could not be connected: .*no-such-start-program.*"
                  "No such file or directory.*"},
                 {".*Command:.*", ".*is running"}, EMULATOR_FAILED, emuNext, EMULATOR_OK,
                 FINISHED, {}});

    rows.append({"command that hangs, then Stop",
                 emulatorPair(R"(, "behaviour": {"hang": "zul.register"})"), emuFaulty, {},
                 [](Context &c) {
                     // Asked for before the run starts, so that the entry's time is recorded when
                     // it appears; check reads it back through timeOf().
                     c.watch->remember(STOPPED_TEXT);
                     c.driver.clickStopWhen([&c] {
                         return machineTool(c, "emubad", "zul", "register");
                     });
                     // The time is taken just before Yes is given, so the measured span covers
                     // what happens from the answer on and leaves out the wait for the command to
                     // start.
                     c.driver.answerMessageBox(QMessageBox::Yes, [&c](QMessageBox *box) {
                         QCOMPARE(box->text(), "Do you want to stop ZUL registration?");
                         c.stopConfirmedAt = c.watch->elapsed();
                     });
                 },
                 commandResult("zul register", -1),
                 {".*Authorization.*", ".*has failed", literal(emuNext), literal(FINISHED)},
                 {}, {}, {}, STOPPED,
                 [](Context &c) {
                     // Ended by the runner 10 s after the confirmed stop: bounded, not a hang.
                     const qint64 stoppedAt = c.watch->timeOf(STOPPED_TEXT);
                     // Both times must be real before they are subtracted. With stoppedAt still -1
                     // and the stop confirmed at 5000, the difference would be -5001 and would
                     // pass the upper bound below.
                     QVERIFY(c.stopConfirmedAt >= 0);
                     QVERIFY(stoppedAt >= 0);
                     qInfo("stopped %lld ms after the confirmed stop",
                           stoppedAt - c.stopConfirmedAt);
                     // 10 000 ms for the runner's own wait and 15 000 ms of slack for a slow
                     // machine: 25 000 ms in all.
                     QVERIFY2(stoppedAt - c.stopConfirmedAt < 10000 + 15000,
                              qPrintable(QString::number(stoppedAt - c.stopConfirmedAt)));
                     // The stop has to reach the remote side too. The tool may end slightly after
                     // the local run does, hence the wait of up to 5 s instead of a single look.
                     QTRY_VERIFY_WITH_TIMEOUT(!machineTool(c, "emubad", "zul", "register"),
                                              5000);
                 }});

    rows.append({"endless output, then Stop",
                 emulatorPair(R"(, "behaviour": {"endless": "zul.register"})"), emuFaulty, {},
                 [](Context &c) {
                     // Measured as late as possible, with the sandbox, the SDK and the log window
                     // already in place, so their memory does not count as growth.
                     c.residentBefore = resetPeakResident();
                     c.driver.clickStopWhen([&c] { return writesEndlessly(c); });
                     c.driver.answerMessageBox(QMessageBox::Yes);
                 },
                 commandResult("zul register", -1)
                     + QStringList{literal("Output:"), literal("zul: endless output"),
                                   "\\[\\d+ bytes of output \\(\\d+ lines\\) left out here\\]",
                                   literal("zul: endless output")},
                 {".*Authorization.*", ".*has failed", literal(emuNext), literal(FINISHED)},
                 {}, {}, {}, STOPPED,
                 [](Context &c) {
                     // Read all along, kept up to the limit: the process stays far below
                     // what 10 s of such output would take (some GB).
                     const qint64 grown = residentKiB("VmHWM:") - c.residentBefore;
                     // The values are in KiB, and the shift by 10 divides by 1024 to give MiB.
                     qInfo("grew by %lld MiB at most", grown >> 10);
#if defined(__SANITIZE_ADDRESS__)
                     // AddressSanitizer's redzones and its quarantine of freed memory (256 MiB)
                     // multiply what the kept output takes; output collected without end
                     // would still take many GB in the 10 s before the cancel.
                     const qint64 boundKiB = 3 * 1024 * 1024;
#else
                     // 768 * 1024 KiB is 786 432 KiB, or 768 MiB.
                     const qint64 boundKiB = 768 * 1024;
#endif
                     // A starting value of -1 means it could not be read, and growth measured from
                     // it would mean nothing; the first condition fails the row in that case.
                     QVERIFY2(c.residentBefore > 0 && grown < boundKiB,
                              qPrintable(QString("grew by %1 MiB").arg(grown >> 10)));
                     QTRY_VERIFY_WITH_TIMEOUT(!writesEndlessly(c), 5000);
                 }});

    rows.append({"Stop while the machine boots",
                 emulatorPair(R"(, "poweredOff": true, "bootDelayMs": 600000)"), emuFaulty, {},
                 [](Context &c) {
                     // The Stop condition below depends on this: timeOf() gives -1 until the entry
                     // is seen, then a time of 0 or more, which is when Stop gets clicked.
                     c.watch->remember("Starting Faulty Emulator");
                     c.watch->remember(STOPPED_TEXT);
                     c.driver.clickStopWhen([&c] {
                         return c.watch->timeOf("Starting Faulty Emulator") >= 0;
                     });
                     c.driver.answerMessageBox(QMessageBox::Yes, [&c](QMessageBox *) {
                         c.stopConfirmedAt = c.watch->elapsed();
                     });
                 },
                 {literal("Starting Faulty Emulator")},
                 {".*Command:.*", ".*is running", ".*has failed", literal(emuNext),
                  literal(FINISHED)},
                 {}, {}, {}, STOPPED,
                 [](Context &c) {
                     // Nothing runs yet, so there is nothing to wait for.
                     const qint64 stoppedAt = c.watch->timeOf(STOPPED_TEXT);
                     // The stop has to follow the answer. If the run had ended for another reason
                     // first, the difference would be negative and would slip under the bound
                     // below.
                     QVERIFY(c.stopConfirmedAt >= 0 && stoppedAt >= c.stopConfirmedAt);
                     QVERIFY2(stoppedAt - c.stopConfirmedAt < 5000,
                              qPrintable(QString::number(stoppedAt - c.stopConfirmedAt)));
                 }});

    // The hang applies to sb2, so the engine's own registration still succeeds and just the first
    // target taken, tb, gets stuck. Its sibling ta must not be started after the stop.
    rows.append({"build target command that hangs, then Stop",
                 R"({"buildEngines": [{"id": "eng", "name": "Engine", "targets": ["ta", "tb"],
                                       "behaviour": {"hang": "sb2"}}]})",
                 "tb", {},
                 [](Context &c) {
                     c.watch->remember(STOPPED_TEXT);
                     c.driver.clickStopWhen([&c] { return machineTool(c, "eng", "sb2", "-t"); });
                     c.driver.answerMessageBox(QMessageBox::Yes, [&c](QMessageBox *) {
                         c.stopConfirmedAt = c.watch->elapsed();
                     });
                 },
                 commandResult("sb2 -t tb -R zul register", -1),
                 {".*Authorization.*", ".*has failed", literal(starting("ta")),
                  literal(FINISHED)},
                 {}, {}, {}, STOPPED,
                 [](Context &c) {
                     const qint64 stoppedAt = c.watch->timeOf(STOPPED_TEXT);
                     QVERIFY(c.stopConfirmedAt >= 0 && stoppedAt >= c.stopConfirmedAt);
                     qInfo("stopped %lld ms after the confirmed stop",
                           stoppedAt - c.stopConfirmedAt);
                     QVERIFY2(stoppedAt - c.stopConfirmedAt < 10000 + 15000,
                              qPrintable(QString::number(stoppedAt - c.stopConfirmedAt)));
                     // The engine was registered before the stop, and that result stands: its
                     // success entry is in the log exactly once.
                     QCOMPARE(c.log.count(
                                  "[green] Registration of the Build Engine is successful"), 1);
                 }});

    {
        // The expected list is built from specialEntries(), so a change to the injected output has
        // to be made in one place less. literal() is needed since the entries are full of pattern
        // characters such as "(", "|" or "&" and have to match as text.
        QStringList expected = commandResult("zul register", 2) + QStringList{literal("Output:")};
        for (const QString &entry : specialEntries())
            expected << literal(entry);
        expected << literal("[red] Error output:") << literal("[red] <i>err</i> & done")
                 << literal("[red] Authorization has failed");
        rows.append({"output with markup, invalid UTF-8, CR LF, NUL and no final line feed",
                     emulatorPair(), emuFaulty,
                     [](Context &c) {
                         // The sandbox is given files to send, as the raw bytes, NUL included,
                         // could not travel in a plain setting. Exit code 2 makes the registration
                         // fail, which is what brings up the error output.
                         const QString out = c.workDir + "/special.out";
                         const QString err = c.workDir + "/special.err";
                         return writeFile(out, specialOutput())
                                && writeFile(err, SPECIAL_ERROR_OUTPUT)
                                && c.sandbox.set("emubad", "zul.stdout", out)
                                && c.sandbox.set("emubad", "zul.stderr", err)
                                // the output once, exactly as injected
                                && c.sandbox.set("emubad", "zul.register.exit", "2");
                     },
                     [](Context &c) {
                         // Queued here, before the test queues the closing of the window, so the
                         // file is saved while the log is still open.
                         c.driver.saveLogWhenFinished(c.workDir + "/special-log.txt");
                     },
                     expected, {".*Authorization is successful"}, EMULATOR_FAILED, emuNext,
                     EMULATOR_OK, FINISHED,
                     [](Context &c) {
                         const QByteArray saved = readFile(c.workDir + "/special-log.txt");
                         QCOMPARE(saved, documentAsSaved(c.log));
                         // Compared with the injected text and not with the window, so a mistake
                         // that the window and the file share would still be found.
                         const QByteArray section = "Output:\n" + specialSaved()
                                                    + "Error output:\n<i>err</i> & done\n"
                                                      "Authorization has failed\n";
                         QVERIFY2(saved.contains(section), saved.constData());
                         QVERIFY(!saved.contains('\0'));
                         QVERIFY(!saved.contains('\r'));
                         // Bytes that are not valid UTF-8 would be decoded to U+FFFD and come back
                         // as different bytes, so an unchanged round trip shows that the file is
                         // valid.
                         QVERIFY(QString::fromUtf8(saved).toUtf8() == saved);
                         // Plain lines: none of the markup took effect.
                         for (const QString &entry : specialEntries())
                             QVERIFY2(c.log.contains(entry), qPrintable(entry));
                     }});
    }

    rows.append({"100 000 lines of output", emulatorPair(), emuFaulty,
                 [](Context &c) {
                     const QString out = c.workDir + "/many.out";
                     return writeFile(out, manyLinesOutput())
                            && c.sandbox.set("emubad", "zul.stdout", out)
                            && c.sandbox.set("emubad", "zul.register.exit", "2");
                 },
                 [](Context &c) { c.driver.saveLogWhenFinished(c.workDir + "/many-log.txt"); },
                 commandResult("zul register", 2)
                     + QStringList{literal("Output:"), literal("line 1 <i>&</i>"),
                                   literal(QString("line %1 <i>&</i>").arg(MANY_LINES)),
                                   literal("[red] Authorization has failed")},
                 {}, EMULATOR_FAILED, emuNext, EMULATOR_OK, FINISHED,
                 [](Context &c) {
                     // Has to be greater than 0, not just found, because the entry before it is
                     // read next.
                     const qsizetype first = c.log.indexOf("line 1 <i>&</i>");
                     QVERIFY(first > 0);
                     QCOMPARE(c.log.at(first - 1), "Output:");
                     qsizetype at = first;
                     for (int i = 1; i <= MANY_LINES; ++i) {
                         const QString expected = QString("line %1 <i>&</i>").arg(i);
                         if (c.log.at(at++) != expected)
                             QFAIL(qPrintable("entry of line " + QString::number(i)));
                     }
                     QCOMPARE(c.log.at(at), "[red] Authorization has failed");
                     const QByteArray saved = readFile(c.workDir + "/many-log.txt");
                     QCOMPARE(saved, documentAsSaved(c.log));
                     QVERIFY(saved.contains("Output:\n" + manyLinesOutput()
                                            + "Authorization has failed\n"));
                 }});

    {
        // Most of these would, if a shell evaluated them, create a file with a name of its own in
        // the canary folder, so a leftover tells which kind of quoting failed. The others test
        // blanks, both kinds of quotes, "%1", ${HOME} and a backslash.
        const QStringList names = {"VessanOS i486 (two words)",
                                   "it's \"quoted\"",
                                   "a;touch @CANARY@/semicolon;b",
                                   "$(touch @CANARY@/dollar)",
                                   "`touch @CANARY@/backtick`",
                                   "x|touch @CANARY@/pipe&y>@CANARY@/redirect",
                                   "%1 ${HOME} back\\slash"};
        // Built as JSON values so that the quotes and the backslash in the names are escaped
        // properly in the scenario.
        QJsonArray targets;
        for (const QString &name : names)
            targets.append(name);
        const QByteArray scenario
            = R"({"buildEngines": [{"id": "engq", "name": "Quoting Engine", "targets": )"
              + QJsonDocument(targets).toJson(QJsonDocument::Compact) + "}]}";
        // The last name is the subject because targets are taken from the end; the one before it
        // is the next to start. Its command must appear as '%1 ${HOME} back\slash', with nothing
        // expanded.
        rows.append({"target names with blanks, quotes, ; and $()", scenario, names.last(), {},
                     {},
                     commandResult("sb2 -t " + shellWord(names.last()) + " -R zul register", 0)
                         + QStringList{literal("Output:"), literal("Registered as 'developer'.")}
                         + commandResult("sb2 -t " + shellWord(names.last())
                                         + " -R zypper refresh", 0),
                     {".*Error output:.*", ".*unknown target.*"},
                     "[green] Registration of the target is successful",
                     starting(names.at(names.size() - 2)),
                     "[green] Registration of the target is successful", FINISHED,
                     [](Context &c) {
                         // Every target was registered (sb2 found it by its exact name) and
                         // nothing else ran.
                         int registered = 0;
                         // The targets' folders are numbered by their place in the list, 0 to 6,
                         // so odd names do not matter for the path. The 7 has to follow the number
                         // of names above.
                         for (int i = 0; i < 7; ++i) {
                             registered += QFileInfo::exists(
                                 QString("%1/machines/engq/targets/%2/state/registered")
                                     .arg(c.sandbox.dir()).arg(i)) ? 1 : 0;
                         }
                         QCOMPARE(registered, 7);
                         QCOMPARE(c.log.count("[green] Registration of the target is successful"),
                                  7);
                         // Hidden entries are listed too, so that a file with a leading dot would
                         // not go unnoticed.
                         QCOMPARE(QDir(c.canaryDir).entryList(QDir::AllEntries | QDir::Hidden
                                                              | QDir::NoDotAndDotDot),
                                  QStringList());
                     }});
    }
    return rows;
}

} // namespace

// Two data-driven tests: one runs the fault cases of rows(), the other saves the log to places
// that refuse it. Qt Test calls init() and cleanup() around each data row, so a row starts with a
// fresh work folder and no SDK loaded.
class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void faultIsLoggedAndTheRunGoesOn_data();
    void faultIsLoggedAndTheRunGoesOn();

    void savingTheLogNeverPassesAFailureForSuccess_data();
    void savingTheLogNeverPassesAFailureForSuccess();

private:
    std::unique_ptr<QTemporaryDir> m_work;
};

// The expected entries are English texts, so the catalogue has to be in place before a run. A skip
// here skips the test functions as well.
void tst_Faults::initTestCase()
{
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
    QVERIFY(VzmTest::installEnglishCatalogue("VessanZULManager"));
    if (geteuid() != 0)
        QSKIP("the sandbox's machines are real sshd instances: run as root");
}

void tst_Faults::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

// The unmount has to come before the folder is removed, since a mount point in use cannot be
// deleted. Its result is ignored: in most rows nothing is mounted there and the call just fails.
// MNT_DETACH lets it succeed even while a file is still open.
void tst_Faults::cleanup()
{
    Hoxa::Sdk::clear();
    // A failed save case may have left its file system mounted.
    ::umount2(qPrintable(m_work->filePath("mnt")), MNT_DETACH);
    m_work.reset();
}

void tst_Faults::faultIsLoggedAndTheRunGoesOn_data()
{
    // Just the index travels through the data table; the callbacks of a Row are taken from rows()
    // again in the test.
    QTest::addColumn<int>("index");
    const QList<Row> all = rows();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).name) << i;
}

void tst_Faults::faultIsLoggedAndTheRunGoesOn()
{
    QFETCH(int, index);
    // A copy of its own, since the canary path is written into it below.
    Row row = rows().at(index);

    // Writable by the machines' users, so an injected command could really leave a file.
    const QString canaryDir = m_work->filePath("canary");
    QVERIFY(QDir().mkpath(canaryDir));
    // These flags are hexadecimal digits for owner, user, group and others: 0x7777 lets everyone
    // write here.
    QVERIFY(QFile::setPermissions(canaryDir, QFile::Permissions(0x7777)));
    // A temporary folder is made for its owner alone. Without read and search rights for others,
    // the machines' users could not reach the canary folder, and it would stay empty for the wrong
    // reason.
    QVERIFY(QFile::setPermissions(m_work->path(), QFile::Permissions(0x7755)));

    // In patterns the placeholder has been through literal(), so that form is looked for first and
    // gets the path in the same form. In plain texts the second replacement does the work. The
    // forbidden patterns are not treated, so they cannot use the placeholder.
    const auto withCanary = [&canaryDir](QString &text) {
        text.replace(literal("@CANARY@"), literal(canaryDir)).replace("@CANARY@", canaryDir);
    };
    for (QString *text : {&row.subject, &row.outcome, &row.next, &row.nextOutcome, &row.end})
        withCanary(*text);
    for (QString &pattern : row.expected)
        withCanary(pattern);

    Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, QByteArray(row.scenario).replace("@CANARY@", canaryDir.toUtf8()));
    RunDriver driver;
    Context context{sandbox, driver, nullptr, m_work->path(), canaryDir, {}, -1};
    if (row.prepare)
        QVERIFY(row.prepare(context));
    QString error;
    // After prepare, as its edits to the SDK file would otherwise not be seen by the run.
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    driver.enterCredentials(sandbox.login(), sandbox.password());
    // The test does not delete it: the Registrator has to go away by itself after the run, and the
    // guarded pointer turning null at the end shows that it did.
    QPointer<Registrator> registrator = new Registrator;
    LogDialog *dialog = newestLogDialog();
    QVERIFY(dialog);
    // Made before the run starts, so that it sees the log from its first entry.
    LogWatch watch(dialog);
    context.watch = &watch;
    if (row.during)
        row.during(context);
    if (QTest::currentTestFailed())
        return;
    // Steps are played in the order they were queued, so closing has to come after whatever during
    // added.
    driver.closeLogWhenFinished();

    QElapsedTimer clock;
    clock.start();
    // Returns when the run is over; the driver's timer works the windows meanwhile, from inside
    // this call.
    registrator->startRegistration();
    qInfo("run took %lld ms", clock.elapsed());
    QVERIFY2(driver.done(), qPrintable(driver.failure()));
    if (QTest::currentTestFailed())
        return;

    // The run's own lines; the recap that follows its closing line is checked below.
    // Endless output fills more than one page: the watch saw them all.
    const QStringList fullLog = watch.pages() > 1 ? watch.lines() : driver.logAtClose();
    const QStringList log = withoutRecap(fullLog);
    // Something must have been cut off, which shows that the recap was there; without this, a
    // missing recap would pass unnoticed.
    QVERIFY2(log.size() < fullLog.size(), "no recap after the closing line");
    context.log = fullLog; // the whole log, as saved
    const QString start = starting(row.subject);
    const qsizetype from = log.indexOf(start);
    QVERIFY2(from >= 0, qPrintable(start));
    QStringList order = {literal(start)};
    order << row.expected;
    // The strings a stopped run leaves empty are skipped, as an empty pattern would match no real
    // entry.
    for (const QString &line : {row.outcome, row.next, row.nextOutcome, row.end}) {
        if (!line.isEmpty())
            order << literal(line);
    }
    const QString missing = missingInOrder(log, order);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + "\nlog:\n" + log.mid(0, 400).join('\n')));
    QCOMPARE(log.last(), row.end);

    // The subject's own part: from its start to its outcome (or to the end of the run).
    const qsizetype to = row.outcome.isEmpty() ? log.size() : log.indexOf(row.outcome, from);
    // Starts at the subject's start entry and ends before its outcome, so failures or successes of
    // other components do not count against the subject.
    for (qsizetype i = from; i < to; ++i) {
        for (const QString &pattern : row.forbidden) {
            // Anchored, so a pattern has to match the entire entry; that is why the rows write
            // ".*Authorization.*".
            const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
            QVERIFY2(!re.match(log.at(i)).hasMatch(),
                     qPrintable(QString("\"%1\" matches \"%2\"").arg(log.at(i), pattern)));
        }
    }
    if (!row.outcome.isEmpty()) {
        // Between the outcome and the next start only the counts of what is left.
        const qsizetype next = log.indexOf(row.next, to);
        // Exactly three entries in between: with the outcome at 10, the next start is at 14 and
        // the counts are at 11 to 13, emulators first.
        QCOMPARE(next - to, 4);
        QVERIFY(log.at(to + 1).startsWith("Emulators left for registration: "));
    }
    if (row.check)
        row.check(context);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(registrator.isNull());
}

void tst_Faults::savingTheLogNeverPassesAFailureForSuccess_data()
{
    QTest::addColumn<QString>("place");
    // The "%1" stands for the full path of the file and is filled in when the text is compared.
    QTest::addColumn<QString>("error"); // the file error box's text; empty: saved

    QTest::newRow("over an existing file") << "existing" << QString();
    QTest::newRow("below a regular file") << "under-file" << "Unable to open file '%1'";
    QTest::newRow("read-only file system") << "read-only" << "Unable to open file '%1'";
    QTest::newRow("full file system") << "full" << "Unable to write file '%1'";
}

void tst_Faults::savingTheLogNeverPassesAFailureForSuccess()
{
    QFETCH(QString, place);
    QFETCH(QString, error);

    // Root may write anywhere it has permission bits against it: these places fail for root.
    const QString mountPoint = m_work->filePath("mnt");
    QString file;
    // 29 bytes 400 times, 11 600 bytes: more than the new log is meant to take, so a file that was
    // overwritten without being cut would still show the old end.
    const QByteArray oldContent = QByteArray("an older and much longer log\n").repeated(400);
    if (place == "existing") {
        file = m_work->filePath("log.txt");
        QVERIFY(writeFile(file, oldContent));
    } else if (place == "under-file") {
        QVERIFY(writeFile(m_work->filePath("plain"), "a file, not a folder\n"));
        file = m_work->filePath("plain/log.txt");
    } else {
        if (!s_privateMounts)
            QSKIP("no mount namespace of its own: cannot mount a test file system");
        QVERIFY(QDir().mkpath(mountPoint));
        // The file system that gets filled is kept small, 16 KiB, so that filling it takes a
        // moment.
        const char *options = place == "read-only" ? "size=64k" : "size=16k";
        QVERIFY(::mount("tmpfs", qPrintable(mountPoint), "tmpfs", 0, options) == 0);
        file = mountPoint + "/log.txt";
        if (place == "read-only") {
            QVERIFY(::mount(nullptr, qPrintable(mountPoint), nullptr, MS_REMOUNT | MS_RDONLY,
                            nullptr) == 0);
        } else {
            // Unbuffered, so that write() reports the full file system at once. With a buffer it
            // would accept the block and the loop would not notice the end in time.
            QFile fill(mountPoint + "/fill");
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            // Ends at the first short or failed write. Creating log.txt can still work after that,
            // as an empty file needs no data block, so the failure comes on writing; this is why
            // this row expects another text than the read-only one.
            while (fill.write(block) == block.size()) {
            }
            fill.close();
        }
    }

    Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, R"({"emulators": [{"id": "emu", "name": "Emulator"}]})");
    QString loadError;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &loadError), qPrintable(loadError));

    RunDriver driver;
    driver.enterCredentials(sandbox.login(), sandbox.password());
    driver.saveLogWhenFinished(file);
    QString boxTitle;
    QString boxText;
    // Copies the texts, since the box is gone by the time they are compared.
    const auto seeBox = [&](QMessageBox *box) {
        boxTitle = box->windowTitle();
        boxText = box->text();
    };
    // Over an existing file the box is the question about replacing it, in the other places it is
    // the error report. A missing error box would leave this step undone, and driver.done() would
    // be false.
    if (place == "existing") // the file dialog asks before it replaces a file
        driver.answerMessageBox(QMessageBox::Yes);
    else
        driver.answerMessageBox(QMessageBox::Ok, seeBox);
    driver.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();
    QVERIFY2(driver.done(), qPrintable(driver.failure()));
    const QStringList log = driver.logAtClose();
    // A save that failed must not change the result of the run itself.
    QCOMPARE(withoutRecap(log).last(), FINISHED);

    if (error.isEmpty()) {
        // Only the new log: the longer old content is gone, not left behind its end.
        QCOMPARE(readFile(file), documentAsSaved(log));
    } else {
        // The path is part of the text, so the message has to name the very file the user chose.
        QCOMPARE(boxTitle, "File error");
        QCOMPARE(boxText, error.arg(file));
    }
    QTRY_VERIFY(registrator.isNull());
}

QTEST_MAIN(tst_Faults)

#include "tst_faults.moc"
