/*
 * Implements the SSH process runner without a network: commands get replies prepared by the test,
 * and what was run is recorded. run() takes the reply, adds a record and returns; the start and
 * the end follow as separate turns of the event loop, with the signals a caller expects. All
 * runners share one script, which ScriptedRunner fills and reads, so a test should reset it and
 * set its replies before the code under test runs. A reply marked as held keeps its command
 * running until finishCurrent() or a cancel ends it.
 */
#include "scriptedrunner.h"

#include <sshremoteprocessrunner.h>

#include <QHash>
#include <QTimer>

#include <utility>

namespace {

using QSsh::SshRemoteProcessRunner;

// What one runner plays; the runner's own private part is this and nothing more.
struct RunnerState
{
    explicit RunnerState(SshRemoteProcessRunner *runner) : q(runner) {}

    void start(quint64 generation);
    void finish(bool cancelled);
    void scheduleFinish(bool cancelled);

    SshRemoteProcessRunner *q;
    QString command;
    VzmTest::ScriptedReply reply;
    qsizetype runIndex = -1; // this runner's latest run in the record
    quint64 generation = 0;  // steps scheduled for an earlier run or end do nothing
    bool started = false;
    bool running = false;    // between run() and its end
    int exitCode = 0;
    QSsh::KeptOutput standardOutput;
    QSsh::KeptOutput standardError;
    QString connectionErrorString;
};

// Shared by all runners in the process. The holder is a plain pointer that owns nothing, so it is
// cleared when its runner ends, runs again or is destroyed.
struct Script
{
    QHash<QString, QList<VzmTest::ScriptedReply>> replies;
    QList<VzmTest::ScriptedRun> runs;
    RunnerState *holder = nullptr;
    int cancelCount = 0;
    QList<QSsh::SshConnectionParameters> openedConnections;
};

Script &script()
{
    static Script instance;
    return instance;
}

// A command without a reply fails as in a shell, with exit code 127 and a "not found" message, so
// a missing entry shows up in the test.
VzmTest::ScriptedReply takeReply(const QString &command)
{
    auto it = script().replies.find(command);
    if (it == script().replies.end() || it->isEmpty()) {
        VzmTest::ScriptedReply notFound;
        notFound.exitCode = 127;
        notFound.standardError = QStringLiteral("sh: 1: %1: not found\n").arg(command).toUtf8();
        return notFound;
    }
    // Replies are used up in order, but the last one stays: with A and B set, three runs get A, B
    // and B.
    return it->size() > 1 ? it->takeFirst() : it->first();
}

void RunnerState::start(quint64 expected)
{
    // The run was replaced or cancelled before its start came up, so no processStarted() is sent
    // for it.
    if (generation != expected || !running)
        return;
    // A connection that fails never starts a process, so the run ends without processStarted().
    if (reply.connectionError && !reply.hold) {
        finish(false);
        return;
    }
    started = true;
    emit q->processStarted();
    // A slot of processStarted() may have called run(), cancel() or finishCurrent(). Each of these
    // raises the generation, so checking again avoids scheduling a second end.
    if (generation == expected && running && !reply.hold)
        scheduleFinish(false);
}

// Ends the run and settles all state before the signal goes out, so that a slot can read the
// results or call run() again at once. A cancel takes precedence over the reply: the exit code is
// -1 and a scripted connection error is not reported.
void RunnerState::finish(bool cancelled)
{
    running = false;
    started = false;
    ++generation;
    if (script().holder == this)
        script().holder = nullptr;
    exitCode = cancelled ? -1 : reply.exitCode;
    // Kept as the real runner keeps what it reads.
    standardOutput.clear();
    standardOutput.append(reply.standardOutput);
    standardError.clear();
    standardError.append(reply.standardError);
    if (reply.connectionError && !cancelled) {
        connectionErrorString = QStringLiteral("scripted connection error");
        emit q->connectionError();
    } else {
        emit q->processClosed(cancelled ? QStringLiteral("cancelled") : QString());
    }
}

void RunnerState::scheduleFinish(bool cancelled)
{
    // Raising the generation makes steps queued earlier void. If an end is queued under 2 and a
    // cancel then queues one under 3, only the cancelled end takes effect.
    const quint64 expected = ++generation;
    // The runner is the timer's context object, so nothing fires once it has been destroyed.
    QTimer::singleShot(0, q, [this, expected, cancelled] {
        if (generation == expected && running)
            finish(cancelled);
    });
}

} // namespace

namespace QSsh {

class SshRemoteProcessRunner::Private : public RunnerState
{
public:
    using RunnerState::RunnerState;
};

SshRemoteProcessRunner::SshRemoteProcessRunner(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{}

SshRemoteProcessRunner::~SshRemoteProcessRunner()
{
    // Otherwise finishCurrent() would reach into a runner that no longer exists.
    if (script().holder == d.get())
        script().holder = nullptr;
}

// Starts a new run even if one is still going on: the old one loses its hold and its queued steps,
// and sends no end signal.
void SshRemoteProcessRunner::run(const QString &command,
                                 const SshConnectionParameters &parameters,
                                 QProcess::InputChannelMode inputMode)
{
    if (script().holder == d.get())
        script().holder = nullptr;
    const quint64 generation = ++d->generation;
    d->command = command;
    d->reply = takeReply(command);
    d->started = false;
    d->running = true;
    d->exitCode = 0;
    d->standardOutput.clear();
    d->standardError.clear();
    d->connectionErrorString.clear();

    VzmTest::ScriptedRun record;
    record.command = command;
    record.parameters = parameters;
    record.inputMode = inputMode;
    script().runs.append(record);
    // Remembered so that input written later is added to this run's record and not to that of
    // another runner.
    d->runIndex = script().runs.size() - 1;
    if (d->reply.hold)
        script().holder = d.get();

    RunnerState *state = d.get();
    // Deferred to the event loop, so the caller gets no signal before run() has returned.
    QTimer::singleShot(0, this, [state, generation] { state->start(generation); });
}

QString SshRemoteProcessRunner::command() const
{
    return d->command;
}

// False between run() and processStarted(), although the run already counts as going on for
// cancel().
bool SshRemoteProcessRunner::isProcessRunning() const
{
    return d->running && d->started;
}

int SshRemoteProcessRunner::processExitCode() const
{
    return d->exitCode;
}

QString SshRemoteProcessRunner::lastConnectionErrorString() const
{
    return d->connectionErrorString;
}

QByteArray SshRemoteProcessRunner::readAllStandardOutput()
{
    return d->standardOutput.take();
}

QByteArray SshRemoteProcessRunner::readAllStandardError()
{
    return d->standardError.take();
}

LeftOutOutput SshRemoteProcessRunner::standardOutputLeftOut() const
{
    return d->standardOutput.leftOut();
}

LeftOutOutput SshRemoteProcessRunner::standardErrorLeftOut() const
{
    return d->standardError.leftOut();
}

void SshRemoteProcessRunner::writeDataToProcess(const QByteArray &data)
{
    // As with a real process, input reaches only a command that has started and not ended.
    if (!isProcessRunning() || d->runIndex < 0 || d->runIndex >= script().runs.size())
        return;
    // Data written after the channel was closed is dropped and does not appear in the record.
    if (!script().runs[d->runIndex].inputClosed)
        script().runs[d->runIndex].writes.append(data);
}

void SshRemoteProcessRunner::closeWriteChannel()
{
    // The range check also covers a reset() during the run, which empties the record while the
    // runner keeps its old index.
    if (isProcessRunning() && d->runIndex >= 0 && d->runIndex < script().runs.size())
        script().runs[d->runIndex].inputClosed = true;
}

void SshRemoteProcessRunner::openConnections(const QList<SshConnectionParameters> &places)
{
    // Opens nothing: the places are only noted, so that a test can see which connections were
    // asked for ahead.
    script().openedConnections.append(places);
}

void SshRemoteProcessRunner::cancel()
{
    // A cancel without a run in progress has no effect and is not counted.
    if (!d->running)
        return;
    ++script().cancelCount;
    // The end comes later from the event loop, not from within this call. If the command had not
    // started yet, it ends without processStarted().
    d->scheduleFinish(true);
}

} // namespace QSsh

namespace VzmTest {

// Clears the shared script only. Runners that still exist keep the reply they took and go on with
// it.
void ScriptedRunner::reset()
{
    script().replies.clear();
    script().runs.clear();
    script().holder = nullptr;
    script().cancelCount = 0;
    script().openedConnections.clear();
}

void ScriptedRunner::setReply(const QString &command, const ScriptedReply &reply)
{
    // The only reply is never used up, so every run of the command gets it until it is replaced.
    script().replies[command] = {reply};
}

void ScriptedRunner::setReplies(const QString &command, const QList<ScriptedReply> &replies)
{
    // An empty list makes the command behave as if no reply had been set.
    script().replies[command] = replies;
}

QList<ScriptedRun> ScriptedRunner::runs()
{
    return script().runs;
}

QStringList ScriptedRunner::commands()
{
    QStringList result;
    for (const ScriptedRun &run : std::as_const(script().runs))
        result.append(run.command);
    return result;
}

// Lets the held command end with its scripted reply. Returns false when nothing is held, so a
// second call for the same command reports that there was nothing to do.
bool ScriptedRunner::finishCurrent()
{
    RunnerState *state = script().holder;
    if (!state)
        return false;
    // Given up at once and not when the end arrives, so isHolding() is false as soon as this call
    // returns.
    script().holder = nullptr;
    // A held command that has not reached processStarted() yet ends right after it.
    state->reply.hold = false;
    if (state->started)
        state->scheduleFinish(false);
    return true;
}

bool ScriptedRunner::isHolding()
{
    return script().holder != nullptr;
}

int ScriptedRunner::cancelCount()
{
    return script().cancelCount;
}

QList<QSsh::SshConnectionParameters> ScriptedRunner::openedConnections()
{
    return script().openedConnections;
}

} // namespace VzmTest
