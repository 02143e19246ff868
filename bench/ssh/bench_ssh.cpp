// Time per command of QSsh::SshRemoteProcessRunner on sandbox machines, its commands asked of
// the master over its control socket, against, in the same run, the runner starting an ssh
// client per command (as it did before), a bare ssh through an existing master connection and
// a fresh ssh connection per command. The command is `true`, so what is measured is the
// transport. Beside the time, the CPU spent on this side per command: this process, its ssh
// clients and its masters (the machine's sshd, the same for all, apart).
//     bench_ssh [COMMANDS]        (default 200; fresh connections: at most 50)
// They are measured in interleaved rounds and the median round of each is printed, on two
// shapes of machine in turn.

#include <muxclient.h>
#include <processes.h>
#include <sandbox.h>
#include <sshremoteprocessrunner.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using QSsh::SshConnectionParameters;
using QSsh::SshRemoteProcessRunner;

static QStringList bareOptions(const SshConnectionParameters &p)
{
    return {"-F", "/dev/null", "-T", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes",
            "-o", "LogLevel=ERROR", "-o", "StrictHostKeyChecking=accept-new",
            "-o", "UserKnownHostsFile=" + p.knownHostsFile, "-i", p.privateKeyFile,
            "-l", p.userName(), "-p", QString::number(p.port())};
}

// CPU time (user and system, ms) of this process, its ended children and its running ones
// (the masters).
static double localCpuMs()
{
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    double total = ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime)
                   + ms(children.ru_stime);
    for (const VzmTest::ProcessStat &child : VzmTest::childProcesses(getpid()))
        total += child.cpuMs();
    return total;
}

struct Measure
{
    double ms = -1;    // wall time per command, negative when a command failed
    double cpuMs = -1; // CPU time per command on this side
};

static bool runSsh(const QStringList &arguments)
{
    QProcess ssh;
    ssh.start(QStandardPaths::findExecutable("ssh"), arguments);
    ssh.closeWriteChannel();
    return ssh.waitForFinished(30000) && ssh.exitStatus() == QProcess::NormalExit
           && ssh.exitCode() == 0;
}

static Measure timeRunner(const SshConnectionParameters &parameters, int count,
                          bool overControlSocket)
{
    QSsh::Internal::setSessionsOverControlSocket(overControlSocket);
    SshRemoteProcessRunner runner;
    QEventLoop loop;
    int done = 0;
    bool failed = false;
    QObject::connect(&runner, &SshRemoteProcessRunner::connectionError, &loop, [&] {
        std::fprintf(stderr, "runner: %s\n", qPrintable(runner.lastConnectionErrorString()));
        failed = true;
        loop.quit();
    });
    QObject::connect(&runner, &SshRemoteProcessRunner::processClosed, &loop, [&] {
        if (runner.processExitCode() != 0) {
            failed = true;
            loop.quit();
        } else if (++done == count) {
            loop.quit();
        } else {
            runner.run("true", parameters);
        }
    });
    const double cpu = localCpuMs();
    QElapsedTimer timer;
    timer.start();
    runner.run("true", parameters);
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6 / count;
    const double cpuMs = (localCpuMs() - cpu) / count;
    QSsh::Internal::setSessionsOverControlSocket(true);
    return failed ? Measure() : Measure{ms, cpuMs};
}

static Measure timeBareMultiplexed(const SshConnectionParameters &parameters, int count)
{
    QTemporaryDir dir("/tmp/vzm-bench-XXXXXX");
    const QString socket = dir.filePath("s");
    QProcess master;
    master.setStandardInputFile(QProcess::nullDevice());
    master.start(QStandardPaths::findExecutable("ssh"),
                 bareOptions(parameters) + QStringList{"-M", "-N", "-S", socket,
                                                       "-o", "ControlPersist=no",
                                                       parameters.host()});
    QElapsedTimer wait;
    wait.start();
    while (!QFileInfo::exists(socket) && wait.elapsed() < 20000
           && master.state() != QProcess::NotRunning) {
        QThread::msleep(2); // the benchmark's own master; a plain wait is good enough here
    }
    Measure result;
    if (QFileInfo::exists(socket)) {
        const QStringList arguments = bareOptions(parameters)
                                      + QStringList{"-S", socket, "-o", "ControlMaster=no",
                                                    parameters.host(), "true"};
        const double cpu = localCpuMs();
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        for (int i = 0; i < count && ok; ++i)
            ok = runSsh(arguments);
        if (ok)
            result = {double(timer.nsecsElapsed()) / 1e6 / count, (localCpuMs() - cpu) / count};
    }
    master.terminate();
    master.waitForFinished(5000);
    return result;
}

static Measure timeFresh(const SshConnectionParameters &parameters, int count)
{
    const QStringList arguments = bareOptions(parameters)
                                  + QStringList{"-o", "ControlPath=none", parameters.host(),
                                                "true"};
    const double cpu = localCpuMs();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (!runSsh(arguments))
            return {};
    }
    return {double(timer.nsecsElapsed()) / 1e6 / count, (localCpuMs() - cpu) / count};
}

// One machine: warm up, then the four measured in interleaved rounds, the median of each.
static bool measureMachine(const SshConnectionParameters &parameters, const char *shape,
                           int count, int freshCount)
{
    // Warm up: the runner's master, the host key, the page cache.
    if (timeRunner(parameters, 5, true).ms < 0 || timeRunner(parameters, 5, false).ms < 0
        || timeFresh(parameters, 2).ms < 0) {
        std::fprintf(stderr, "bench_ssh: the sandbox machine does not answer\n");
        return false;
    }
    // Interleaved rounds: other load on the machine hits all alike.
    const int rounds = 5;
    const int perRound = qMax(1, count / rounds);
    QList<Measure> runners, clientRunners, bares, freshes;
    for (int r = 0; r < rounds; ++r) {
        runners << timeRunner(parameters, perRound, true);
        clientRunners << timeRunner(parameters, perRound, false);
        bares << timeBareMultiplexed(parameters, perRound);
        freshes << timeFresh(parameters, qMax(1, freshCount / rounds));
    }
    const auto median = [](const QList<Measure> &measures, double Measure::*field) {
        QList<double> values;
        for (const Measure &m : measures)
            values << m.*field;
        std::sort(values.begin(), values.end());
        return values.first() < 0 ? -1.0 : values.at(values.size() / 2);
    };
    const double runner = median(runners, &Measure::ms);
    const double clientRunner = median(clientRunners, &Measure::ms);
    const double bare = median(bares, &Measure::ms);
    const double fresh = median(freshes, &Measure::ms);
    if (runner < 0 || clientRunner < 0 || bare < 0 || fresh < 0) {
        std::fprintf(stderr, "bench_ssh: a command failed\n");
        return false;
    }
    std::printf("time per command of `true` on a sandbox machine (127.0.0.1) %s, "
                "median of %d interleaved rounds; CPU on this side per command\n",
                shape, rounds);
    std::printf("  SshRemoteProcessRunner, session over the control socket: %7.2f ms  "
                "CPU %6.2f ms  (%d commands)\n",
                runner, median(runners, &Measure::cpuMs), perRound * rounds);
    std::printf("  SshRemoteProcessRunner, an ssh client per command:       %7.2f ms  "
                "CPU %6.2f ms  (%d commands)\n",
                clientRunner, median(clientRunners, &Measure::cpuMs), perRound * rounds);
    std::printf("  bare ssh through an existing master (ssh -S):            %7.2f ms  "
                "CPU %6.2f ms  (%d commands)\n",
                bare, median(bares, &Measure::cpuMs), perRound * rounds);
    std::printf("  fresh ssh connection per command:                        %7.2f ms  "
                "CPU %6.2f ms  (%d commands)\n",
                fresh, median(freshes, &Measure::cpuMs), qMax(1, freshCount / rounds) * rounds);
    std::printf("  runner / bare ssh -S:                %.2f\n", runner / bare);
    std::printf("  runner / runner with a client each:  %.2f\n", runner / clientRunner);
    std::printf("  runner with a client each / bare:    %.2f\n", clientRunner / bare);
    std::printf("  runner / fresh connection:           %.2f\n", runner / fresh);
    std::fflush(stdout);
    return true;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 200;
    const int freshCount = qMin(count, 50);

    // Two shapes of machine. "forked": the sandbox's own, whose forced command runs the login
    // script as a child of the user's shell, so the command's shell leads no process group.
    // "direct": the login replaces that shell, and the command's shell leads the session's
    // group, as where sshd starts the user's shell for the command itself.
    VzmTest::Sandbox sandbox;
    if (!sandbox.up(R"({"buildEngines": [{"id": "bench", "targets": []},
                                         {"id": "direct", "targets": [], "loginExec": true}]})")) {
        std::fprintf(stderr, "bench_ssh: %s\n", qPrintable(sandbox.errorString()));
        return sandbox.isUnavailable() ? 77 : 1;
    }
    if (!measureMachine(sandbox.parameters("bench", "root"),
                        "whose login forks (the sandbox's own)", count, freshCount)) {
        return 1;
    }
    std::printf("\n");
    if (!measureMachine(sandbox.parameters("direct", "root"),
                        "whose session shell runs the command (as without a forced command)",
                        count, freshCount)) {
        return 1;
    }
    return 0;
}
