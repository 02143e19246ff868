#include "virtualmachine.h"

#include "sshprobe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <limits>
#include <utility>

#include <unistd.h>

namespace Hoxa {

namespace {
// Probing is cheap (a loopback connect that is refused at once), so it is done often: the
// wait for a booting machine ends soon after its sshd accepts connections.
const int PROBE_INTERVAL_MS = 50;
// sshd sends its identification as soon as it accepts; a probe waits at most this long.
const int PROBE_TIMEOUT_MS = 1000;
// What is kept of the start command's output for the error text.
const int OUTPUT_TAIL_BYTES = 2048;
const int ERROR_TAIL_CHARACTERS = 400;

void appendTail(QByteArray *tail, const QByteArray &data)
{
    tail->append(data);
    if (tail->size() > OUTPUT_TAIL_BYTES)
        tail->remove(0, tail->size() - OUTPUT_TAIL_BYTES);
}

QString quotedForDisplay(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' '))
        && !argument.contains(QLatin1Char('"'))) {
        return argument;
    }
    QString quoted = argument;
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

class VirtualMachine::Private
{
public:
    struct Waiter
    {
        bool hasContext = false;
        QPointer<const QObject> context;
        std::function<void(bool)> callback;
    };

    enum class Phase {
        Idle,
        Watch,      // what state is it in? (nobody waits; nothing is started)
        FirstProbe, // is it up already?
        Booting     // start command run, probing until SSH answers
    };

    explicit Private(VirtualMachine *q)
        : q(q)
    {}

    void setState(State newState);
    void probeOnce();
    void onProbeFinished(bool answered, const QString &fault);
    void startMachine();
    void onBootTimeLimit();
    void onStartCommandError(QProcess::ProcessError error);
    void onStartCommandFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void finish(bool connected, const QString &error = QString());
    void discardStartCommand();
    QString startCommandLine() const;
    QString errorOutputSentence() const;
    int remainingBootTimeMs() const;

    VirtualMachine *q;
    QString name;
    QSsh::SshConnectionParameters parameters;
    StartCommand start;

    State state = Unknown;
    QString errorString;
    Phase phase = Phase::Idle;
    QList<Waiter> waiters;

    Internal::SshProbe probe;
    QTimer retryTimer;
    QTimer bootTimer;
    QDeadlineTimer bootDeadline;
    QString lastProbeFault;

    QProcess *process = nullptr;
    // Set when the start program has been sent SIGTERM; SIGKILL follows when it runs out.
    QDeadlineTimer stopDeadline;
    bool stopAsked = false;
    QByteArray errorOutputTail;
    QByteArray outputTail;
};

void VirtualMachine::Private::setState(State newState)
{
    if (state == newState)
        return;
    state = newState;
    if (state != Failed)
        errorString.clear();
    emit q->stateChanged();
}

void VirtualMachine::Private::probeOnce()
{
    int timeoutMs = PROBE_TIMEOUT_MS;
    if (phase == Phase::Booting)
        timeoutMs = qBound(1, remainingBootTimeMs(), PROBE_TIMEOUT_MS);
    probe.start(parameters.host(), quint16(parameters.port()), timeoutMs,
                phase == Phase::Watch ? Internal::SshProbe::Priority::Watch
                                      : Internal::SshProbe::Priority::Awaited);
}

int VirtualMachine::Private::remainingBootTimeMs() const
{
    return int(qMin<qint64>(bootDeadline.remainingTime(), std::numeric_limits<int>::max()));
}

void VirtualMachine::Private::onProbeFinished(bool answered, const QString &fault)
{
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::Watch:
        phase = Phase::Idle;
        if (answered)
            lastProbeFault.clear();
        else
            lastProbeFault = fault;
        setState(answered ? Connected : PoweredOff);
        return;
    case Phase::FirstProbe:
        if (answered) {
            finish(true);
            return;
        }
        lastProbeFault = fault;
        if (start.program.isEmpty()) {
            QPointer<VirtualMachine> guard(q);
            setState(PoweredOff);
            if (!guard || phase != Phase::FirstProbe)
                return;
            finish(false, tr("%1 does not answer over SSH on %2:%3 (%4) and has no start "
                             "command.")
                              .arg(name, parameters.host(),
                                   QString::number(parameters.port()), fault));
            return;
        }
        startMachine();
        return;
    case Phase::Booting:
        if (answered) {
            finish(true);
            return;
        }
        lastProbeFault = fault;
        retryTimer.start(PROBE_INTERVAL_MS);
        return;
    }
}

void VirtualMachine::Private::startMachine()
{
    QPointer<VirtualMachine> guard(q);
    phase = Phase::Booting;
    discardStartCommand();
    errorOutputTail.clear();
    outputTail.clear();
    bootDeadline.setRemainingTime(start.timeoutMs);
    bootTimer.start(start.timeoutMs);

    // Observers see that the machine was found off before it is started.
    setState(PoweredOff);
    if (!guard || phase != Phase::Booting)
        return;
    setState(Starting);
    if (!guard || phase != Phase::Booting)
        return;

    stopAsked = false;
    process = new QProcess(q);
    process->setProgram(start.program);
    process->setArguments(start.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // A Ctrl-C at the terminal must not kill a machine's start half way.
    process->setChildProcessModifier([] { ::setsid(); });
    QObject::connect(process, &QProcess::readyReadStandardError, q, [this] {
        appendTail(&errorOutputTail, process->readAllStandardError());
    });
    QObject::connect(process, &QProcess::readyReadStandardOutput, q, [this] {
        appendTail(&outputTail, process->readAllStandardOutput());
    });
    QObject::connect(process, &QProcess::errorOccurred, q,
                     [this](QProcess::ProcessError error) { onStartCommandError(error); });
    QObject::connect(process, &QProcess::finished, q,
                     [this](int exitCode, QProcess::ExitStatus exitStatus) {
                         onStartCommandFinished(exitCode, exitStatus);
                     });
    process->start();
    if (!guard || phase != Phase::Booting)
        return;
    // The start command may bring up a machine that answers at once.
    retryTimer.start(0);
}

void VirtualMachine::Private::onStartCommandError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || phase != Phase::Booting)
        return;
    finish(false, tr("The start command of %1 (%2) cannot be run: %3")
                      .arg(name, startCommandLine(), process->errorString()));
}

void VirtualMachine::Private::onStartCommandFinished(int exitCode,
                                                     QProcess::ExitStatus exitStatus)
{
    appendTail(&errorOutputTail, process->readAllStandardError());
    appendTail(&outputTail, process->readAllStandardOutput());
    if (phase != Phase::Booting)
        return;
    if (exitStatus == QProcess::CrashExit) {
        finish(false, tr("The start command of %1 (%2) crashed before the machine answered "
                         "over SSH.%3")
                          .arg(name, startCommandLine(), errorOutputSentence()));
    } else if (exitCode != 0) {
        finish(false, tr("The start command of %1 (%2) exited with code %3 before the machine "
                         "answered over SSH.%4")
                          .arg(name, startCommandLine(), QString::number(exitCode),
                               errorOutputSentence()));
    }
    // Exit code 0: the machine is on its way up; keep probing until the time limit.
}

void VirtualMachine::Private::onBootTimeLimit()
{
    if (phase != Phase::Booting)
        return;
    probe.abort();
    if (process) {
        appendTail(&errorOutputTail, process->readAllStandardError());
        appendTail(&outputTail, process->readAllStandardOutput());
    }
    const QString error = tr("%1 did not answer over SSH on %2:%3 within its boot time limit "
                             "of %4 ms (last probe: %5).%6")
                              .arg(name, parameters.host(),
                                   QString::number(parameters.port()),
                                   QString::number(start.timeoutMs),
                                   lastProbeFault.isEmpty() ? tr("none finished")
                                                            : lastProbeFault,
                                   errorOutputSentence());
    // A start command still busy after the limit is not going to bring the machine up.
    discardStartCommand();
    finish(false, error);
}

QString VirtualMachine::Private::errorOutputSentence() const
{
    QString text = QString::fromUtf8(errorOutputTail).trimmed();
    if (text.isEmpty())
        return QString();
    if (text.size() > ERROR_TAIL_CHARACTERS)
        text = QStringLiteral("...") + text.right(ERROR_TAIL_CHARACTERS);
    return QLatin1Char(' ') + tr("Its error output: %1").arg(text);
}

QString VirtualMachine::Private::startCommandLine() const
{
    QStringList parts{quotedForDisplay(QDir::toNativeSeparators(start.program))};
    for (const QString &argument : start.arguments)
        parts.append(quotedForDisplay(argument));
    return parts.join(QLatin1Char(' '));
}

void VirtualMachine::Private::discardStartCommand()
{
    if (!process)
        return;
    QProcess *old = process;
    process = nullptr;
    old->disconnect(q);
    if (old->state() != QProcess::NotRunning) {
        old->kill();
        old->waitForFinished(1000);
    }
    old->deleteLater();
}

void VirtualMachine::Private::finish(bool connected, const QString &error)
{
    QPointer<VirtualMachine> guard(q);
    phase = Phase::Idle;
    retryTimer.stop();
    bootTimer.stop();
    probe.abort();
    const QList<Waiter> finished = std::exchange(waiters, {});

    errorString = error;
    setState(connected ? Connected : Failed);
    if (!guard)
        return;
    for (const Waiter &waiter : finished) {
        if (waiter.hasContext && !waiter.context)
            continue;
        if (waiter.callback)
            waiter.callback(connected);
    }
}

VirtualMachine::VirtualMachine(const QString &name,
                               const QSsh::SshConnectionParameters &parameters,
                               const StartCommand &start, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->name = name;
    d->parameters = parameters;
    d->start = start;
    d->retryTimer.setSingleShot(true);
    d->bootTimer.setSingleShot(true);
    connect(&d->retryTimer, &QTimer::timeout, this, [this] { d->probeOnce(); });
    connect(&d->bootTimer, &QTimer::timeout, this, [this] { d->onBootTimeLimit(); });
    connect(&d->probe, &Internal::SshProbe::finished, this,
            [this](bool answered, const QString &fault) { d->onProbeFinished(answered, fault); });
    // Like an SDK that watches its machines, know from the start whether this one is up, so
    // that a caller asking state() before connecting gets an answer, not Unknown. The probe
    // waits for its turn behind the other machines'.
    d->phase = Private::Phase::Watch;
    d->probeOnce();
}

VirtualMachine::~VirtualMachine()
{
    // Nothing may call back into d while it goes.
    d->phase = Private::Phase::Idle;
    d->probe.disconnect(this);
    d->retryTimer.disconnect(this);
    d->bootTimer.disconnect(this);
    if (d->process) {
        // A start program that is the machine itself gets the chance to shut it down cleanly.
        askStartCommandToEnd();
        QProcess *process = std::exchange(d->process, nullptr);
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning
            && !process->waitForFinished(int(qMax<qint64>(0, d->stopDeadline.remainingTime())))) {
            process->kill();
            process->waitForFinished(1000);
        }
        delete process;
    }
}

void VirtualMachine::askStartCommandToEnd()
{
    if (!d->process || d->stopAsked || d->process->state() == QProcess::NotRunning)
        return;
    d->stopAsked = true;
    d->stopDeadline.setRemainingTime(StartCommandStopGraceMs);
    d->process->terminate();
}

QString VirtualMachine::name() const
{
    return d->name;
}

VirtualMachine::State VirtualMachine::state() const
{
    return d->state;
}

QString VirtualMachine::errorString() const
{
    return d->errorString;
}

QSsh::SshConnectionParameters VirtualMachine::sshParameters() const
{
    return d->parameters;
}

void VirtualMachine::connectTo(QFlags<ConnectOption> options, const QObject *context,
                               const std::function<void(bool)> &callback)
{
    Q_UNUSED(options)
    d->waiters.append({context != nullptr, context, callback});
    if (d->phase == Private::Phase::Watch) {
        // The probe under way or queued now serves the waiters, before mere watching.
        d->phase = Private::Phase::FirstProbe;
        d->probe.hurry();
        return;
    }
    if (d->phase != Private::Phase::Idle)
        return; // a start or probe is under way; it reports to every waiter
    // Also a connected machine is looked at again: it may have gone down since.
    d->phase = Private::Phase::FirstProbe;
    d->retryTimer.start(0); // reports from the event loop, never from inside this call
}

} // namespace Hoxa
