// Time per command of QSsh::SshRemoteProcessRunner on a sandbox machine, against, in the same
// run, a bare ssh through an existing master connection and a fresh ssh connection per
// command. The command is `true`, so what is measured is the transport.
//     bench_ssh [COMMANDS]        (default 200; fresh connections: at most 50)
// The three are measured in interleaved rounds and the median round of each is printed.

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

using QSsh::SshConnectionParameters;
using QSsh::SshRemoteProcessRunner;

static QStringList bareOptions(const SshConnectionParameters &p)
{
    return {"-F", "/dev/null", "-T", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes",
            "-o", "LogLevel=ERROR", "-o", "StrictHostKeyChecking=accept-new",
            "-o", "UserKnownHostsFile=" + p.knownHostsFile, "-i", p.privateKeyFile,
            "-l", p.userName(), "-p", QString::number(p.port())};
}

static bool runSsh(const QStringList &arguments)
{
    QProcess ssh;
    ssh.start(QStandardPaths::findExecutable("ssh"), arguments);
    ssh.closeWriteChannel();
    return ssh.waitForFinished(30000) && ssh.exitStatus() == QProcess::NormalExit
           && ssh.exitCode() == 0;
}

// Milliseconds per command, or a negative value when a command failed.
static double timeRunner(const SshConnectionParameters &parameters, int count)
{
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
    QElapsedTimer timer;
    timer.start();
    runner.run("true", parameters);
    loop.exec();
    return failed ? -1 : double(timer.nsecsElapsed()) / 1e6 / count;
}

static double timeBareMultiplexed(const SshConnectionParameters &parameters, int count)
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
    double result = -1;
    if (QFileInfo::exists(socket)) {
        const QStringList arguments = bareOptions(parameters)
                                      + QStringList{"-S", socket, "-o", "ControlMaster=no",
                                                    parameters.host(), "true"};
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        for (int i = 0; i < count && ok; ++i)
            ok = runSsh(arguments);
        result = ok ? double(timer.nsecsElapsed()) / 1e6 / count : -1;
    }
    master.terminate();
    master.waitForFinished(5000);
    return result;
}

static double timeFresh(const SshConnectionParameters &parameters, int count)
{
    const QStringList arguments = bareOptions(parameters)
                                  + QStringList{"-o", "ControlPath=none", parameters.host(),
                                                "true"};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (!runSsh(arguments))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6 / count;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 200;
    const int freshCount = qMin(count, 50);

    VzmTest::Sandbox sandbox;
    if (!sandbox.up(R"({"buildEngines": [{"id": "bench", "targets": []}]})")) {
        std::fprintf(stderr, "bench_ssh: %s\n", qPrintable(sandbox.errorString()));
        return sandbox.isUnavailable() ? 77 : 1;
    }
    const SshConnectionParameters parameters = sandbox.parameters("bench", "root");

    // Warm up: the runner's master, the host key, the page cache.
    if (timeRunner(parameters, 5) < 0 || timeFresh(parameters, 2) < 0) {
        std::fprintf(stderr, "bench_ssh: the sandbox machine does not answer\n");
        return 1;
    }
    // Interleaved rounds, the median of each: other load on the machine hits all three alike.
    const int rounds = 5;
    QList<double> runners, bares, freshes;
    for (int r = 0; r < rounds; ++r) {
        runners << timeRunner(parameters, qMax(1, count / rounds));
        bares << timeBareMultiplexed(parameters, qMax(1, count / rounds));
        freshes << timeFresh(parameters, qMax(1, freshCount / rounds));
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.first() < 0 ? -1.0 : values.at(values.size() / 2);
    };
    const double runner = median(runners);
    const double bare = median(bares);
    const double fresh = median(freshes);
    if (runner < 0 || bare < 0 || fresh < 0) {
        std::fprintf(stderr, "bench_ssh: a command failed\n");
        return 1;
    }
    std::printf("time per command of `true` on a sandbox machine (127.0.0.1), "
                "median of %d interleaved rounds\n", rounds);
    std::printf("  SshRemoteProcessRunner (shared master): %8.2f ms  (%d commands)\n", runner,
                count);
    std::printf("  bare ssh through an existing master:    %8.2f ms  (%d commands)\n", bare,
                count);
    std::printf("  fresh ssh connection per command:       %8.2f ms  (%d commands)\n", fresh,
                freshCount);
    std::printf("  runner / bare multiplexed ssh: %.2f\n", runner / bare);
    std::printf("  runner / fresh connection:     %.2f\n", runner / fresh);
    std::printf("  fresh / runner:                %.1fx faster with the runner\n",
                fresh / runner);
    return 0;
}
