#pragma once

// A stand-in for QSsh::SshRemoteProcessRunner, chosen at link time: link vzm_scriptedrunner
// with the engine's objects (VessanZulEngineObjects, not the engine library, which brings
// QtcSsh) and every runner in the process plays the script below instead of reaching a
// machine. For tests only: faults the real runner cannot produce on demand.
//
//   VzmTest::ScriptedRunner::reset();
//   VzmTest::ScriptedRunner::setReply("zul register", {.exitCode = 1, .standardError = "no"});
//   VzmTest::ScriptedRunner::setReplies("zypper refresh", {{.exitCode = 127}, {}});
//   ... start the code under test ...
//   QTRY_COMPARE(VzmTest::ScriptedRunner::commands(), QStringList({"zul register"}));
//
// Every run() goes like this, each step from the event loop (QTimer::singleShot(0)), never
// inside run(): the command's reply is looked up; a connectionError reply that does not hold
// emits connectionError() and nothing else (no connection could be made); otherwise
// processStarted() is emitted, then, unless the reply holds, processClosed(QString()). A held
// connectionError reply is a connection that breaks while the command runs: processStarted(),
// then connectionError() on finishCurrent(). After the end, processExitCode() and
// readAllStandardOutput()/readAllStandardError() (each read once) give the reply's values;
// they do so after connectionError() too. A command without a reply ends as a shell reports an
// unknown command: exit code 127 and "sh: 1: COMMAND: not found\n" on standard error.

#include <sshconnection.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace VzmTest {

struct ScriptedReply
{
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    bool connectionError = false; // ends with connectionError() instead of processClosed()
    bool hold = false;            // keeps running after processStarted() until finishCurrent()
};

// One call of run(), as the runner saw it.
struct ScriptedRun
{
    QString command;
    QSsh::SshConnectionParameters parameters;
    QProcess::InputChannelMode inputMode = QProcess::ManagedInputChannel;
    QList<QByteArray> writes; // writeDataToProcess() calls while the command ran
    bool inputClosed = false; // closeWriteChannel() while it ran; later writes are refused
};

class ScriptedRunner
{
public:
    // Forgets the script, the record and the cancel count.
    static void reset();

    // The reply for every run of the command.
    static void setReply(const QString &command, const ScriptedReply &reply);
    // Replies for the command's successive runs; the last one stays for any further run.
    static void setReplies(const QString &command, const QList<ScriptedReply> &replies);

    static QList<ScriptedRun> runs();
    static QStringList commands(); // the command of each run, in order

    // Ends the held command (processClosed, or connectionError for such a reply) from the
    // event loop, with the reply's values. Returns false when no command is held.
    static bool finishCurrent();
    // Whether a held command is running now.
    static bool isHolding();

    // How often cancel() ended a running command. A cancelled command closes with exit
    // code -1 and the reply's output.
    static int cancelCount();

    // Every place given to SshRemoteProcessRunner::openConnections(), in order.
    static QList<QSsh::SshConnectionParameters> openedConnections();
};

} // namespace VzmTest
