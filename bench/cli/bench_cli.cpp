// vessan-zul's commands on the sandbox, each a new process timed from its start to its exit:
// `check` beside a `register` of the same components (target: at most half its time), on the
// demo and on 100 components over 20 machines; and how long a register takes from a SIGTERM
// during a command that never ends to its exit (target: 2 s). `--version` and `list` beside
// another build are bench/startup/program-start's.
//
// Usage: bench_cli [ROUNDS]

#include <sandbox.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// Exits with status 1 on the first thing that goes wrong, so callers need no error path after it
// and a failed run never enters a median.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "bench_cli: %s\n", qPrintable(message));
    std::exit(1);
}

// What one finished process gave: its wall time in milliseconds, its exit code and its standard
// output.
struct Timed
{
    double ms = 0;
    int exitCode = -1;
    QByteArray out;
};

// The clock starts before the process does, so the figure includes creating the process and
// loading the program as well as its work.
Timed timed(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Nothing is sent to the program; with its input closed, a read there meets end of file
    // instead of waiting.
    process.closeWriteChannel();
    // The limit is ten minutes. A program that could not be started also ends up here, since
    // waitForFinished() then returns false.
    if (!process.waitForFinished(600000))
        fail(program + " did not end");
    // Braced initializers are evaluated from left to right, so the time is taken before the output
    // is read.
    Timed result{timer.nsecsElapsed() / 1e6, process.exitCode(), process.readAllStandardOutput()};
    return result;
}

// Takes its own copy because sorting reorders it. Nine values give the one at index 4; four give
// the mean of those at indexes 1 and 2. The list must not be empty, which holds because main()
// runs at least one round.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString figure(const QList<double> &values)
{
    return QString("median %1 ms (min %2, max %3)")
        .arg(median(values), 8, 'f', 1)
        .arg(*std::min_element(values.cbegin(), values.cend()), 0, 'f', 1)
        .arg(*std::max_element(values.cbegin(), values.cend()), 0, 'f', 1);
}

// Flushes after each line, so that results show up as they are made even when the output goes to a
// pipe.
void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// 20 engines with 4 targets each: 20 + 80 = 100 components. The ids run from h1 to h20, and the
// target names carry the engine's id, as in h3-target2, so no two are the same.
QByteArray hundredComponents()
{
    QJsonArray engines;
    for (int m = 1; m <= 20; ++m) {
        QJsonArray targets;
        for (int t = 1; t <= 4; ++t)
            targets << QString("h%1-target%2").arg(m).arg(t);
        engines << QJsonObject{{"id", QString("h%1").arg(m)},
                               {"name", QString("Engine %1").arg(m)},
                               {"targets", targets}};
    }
    return QJsonDocument(QJsonObject{{"buildEngines", engines}}).toJson(QJsonDocument::Compact);
}

QString passwordFile(const VzmTest::Sandbox &sandbox)
{
    const QString path = sandbox.dir() + "/bench-password";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        fail("cannot write " + path);
    }
    // Written only once the file is limited to its owner. The QFile's destructor flushes and
    // closes it on return, before any program is started with this path.
    file.write(sandbox.password().toUtf8() + '\n');
    return path;
}

// check and register on the same components, alternating which goes first.
void checkBesideRegister(const QString &title, VzmTest::Sandbox &sandbox, int rounds,
                         const QList<QStringList> &registerJobs, bool zypperAway)
{
    const QString program = VESSAN_ZUL_PROGRAM;
    const QStringList check{"check", "--sdk", sandbox.sdkFile()};
    const QStringList registerArguments{"register", "--sdk", sandbox.sdkFile(), "--user",
                                        sandbox.login(), "--password-file",
                                        passwordFile(sandbox)};
    const auto registerOnce = [&](const QStringList &jobs) {
        // emu1 (the demo's emulator without zypper) loses it again before every run.
        if (zypperAway && !sandbox.set("emu1", "zypper", "missing"))
            fail(sandbox.errorString());
        // The sandbox was prepared above, outside the timed call, so that work is not in the
        // figure.
        const Timed run = timed(program, registerArguments + jobs);
        if (run.exitCode != 0)
            fail(QString("register %1 exited with %2").arg(jobs.join(' ')).arg(run.exitCode));
        return run.ms;
    };
    // Starts from the same sandbox state as registerOnce, so that the two times can be compared.
    const auto checkOnce = [&] {
        if (zypperAway && !sandbox.set("emu1", "zypper", "missing"))
            fail(sandbox.errorString());
        const Timed run = timed(program, check);
        if (run.exitCode != 0)
            fail(QString("check exited with %1:\n%2").arg(run.exitCode)
                     .arg(QString::fromUtf8(run.out)));
        return run.ms;
    };
    // Not measured: the machines' first package refresh builds their caches.
    registerOnce(registerJobs.first());
    QList<double> checks;
    // One list of times for each entry of registerJobs, at the same index.
    QList<QList<double>> registers(registerJobs.size());
    for (int round = 0; round < rounds; ++round) {
        // Check goes first in even rounds and last in odd ones, so neither command always profits
        // from what the other left warm. With 9 rounds it goes first five times.
        if (round % 2 == 0)
            checks << checkOnce();
        for (qsizetype j = 0; j < registerJobs.size(); ++j)
            registers[j] << registerOnce(registerJobs.at(j));
        if (round % 2 == 1)
            checks << checkOnce();
    }
    print(QString("%1, %2 rounds:").arg(title).arg(rounds));
    print(QString("  vessan-zul check                     %1").arg(figure(checks)));
    for (qsizetype j = 0; j < registerJobs.size(); ++j) {
        // The ratio is median by median: a check of 300 ms beside a register of 1000 ms prints
        // 0.30. The target is only printed; missing it does not change the exit code.
        print(QString("  vessan-zul register %1%2   check / register %3 (target <= 0.5)")
                  .arg(registerJobs.at(j).join(' '), -17)
                  .arg(figure(registers.at(j)))
                  .arg(median(checks) / median(registers.at(j)), 0, 'f', 2));
    }
}

// SIGTERM while `zul register` hangs on emu1: the time until the program has exited.
void sigtermToExit(VzmTest::Sandbox &sandbox, int rounds)
{
    // Stays set for all rounds and is cleared after the loop.
    if (!sandbox.set("emu1", "hang", "zul.register"))
        fail(sandbox.errorString());
    const QStringList arguments{"register", "--sdk", sandbox.sdkFile(), "--user",
                                sandbox.login(), "--password-file", passwordFile(sandbox),
                                "--only", "Vessan Emulator 5.0"};
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        process.start(VESSAN_ZUL_PROGRAM, arguments);
        process.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        // Looks at the processes on the machine itself, so that the signal is sent while the
        // remote command is running and not while the program is still starting up.
        const auto zulRuns = [&sandbox] {
            const QMap<int, QByteArray> processes = sandbox.machineProcesses("emu1");
            return std::any_of(processes.cbegin(), processes.cend(),
                               [](const QByteArray &line) { return line.contains("zul"); });
        };
        while (!zulRuns()) {
            if (waited.elapsed() > 30000)
                fail("zul register never ran on emu1");
            QThread::msleep(20);
        }
        // Started only now, so the wait for the command on emu1 is not counted.
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(process.processId()), SIGTERM);
        // Waits far longer than the 2 s target, so that a slow exit is measured and reported as a
        // time; only one beyond 30 s, or an exit code other than 130, ends the benchmark.
        if (!process.waitForFinished(30000) || process.exitCode() != 130)
            fail(QString("SIGTERM: exit %1").arg(process.exitCode()));
        times << timer.nsecsElapsed() / 1e6;
    }
    if (!sandbox.set("emu1", "hang", ""))
        fail(sandbox.errorString());
    print(QString("SIGTERM during a command that never ends, to the exit (130), %1 rounds:")
              .arg(rounds));
    print(QString("  vessan-zul register                  %1   (target <= 2000 ms)")
              .arg(figure(times)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Without an argument there are 9 rounds. Text that is no number converts to 0, which is
    // raised to 1, as are negative numbers.
    const int rounds = std::max(1, arguments.value(1, "9").toInt());
    // The programs started later inherit this environment. LC_ALL has to go because it would
    // override LANG.
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LC_ALL");

    {
        VzmTest::Sandbox demo;
        if (!demo.up())
            fail(demo.errorString());
        // The demo's powered-off emulator is up for both: check does not start machines.
        if (!demo.boot("emu2"))
            fail(demo.errorString());
        // Only the demo is run with zypperAway set, as the machine it changes, emu1, belongs to
        // the demo.
        checkBesideRegister("the demo (5 components on 3 machines)", demo, rounds,
                            {{"--jobs", "1"}}, true);
        sigtermToExit(demo, rounds);
    }
    VzmTest::Sandbox hundred;
    if (!hundred.up(hundredComponents()))
        fail(hundred.errorString());
    // The first entry, 20 jobs, also serves as the unmeasured first run.
    checkBesideRegister("100 components on 20 machines (an engine and 4 targets each)", hundred,
                        rounds, {{"--jobs", "20"}, {"--jobs", "1"}}, false);
    return 0;
}
