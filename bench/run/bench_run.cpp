// Wall time of a whole registration run on the sandbox (every machine up, remote tools without
// delay) through the real Registrator, agents and SSH runner, with the credentials dialog and
// the log window answered as a user would; against shared-master.sh, which runs the same
// commands over one ssh master per machine and user, in the same run.
// Each run of ours is a new process, as a run after the IDE's start: its masters are opened
// then (cold). A second run in that process reuses them (warm). A third one (warm too) has
// one command print 100 000 lines (emu2's zypper refresh), against the script carrying the same
// output, so that what the output costs is measured beside what merely moving it costs.
// Each round also times the script's four masters opened at once and the script over them
// (its commands alone): together, what a cold run that is as fast as the script per command and
// opens its masters together would take.
// Before the first round the script runs once unmeasured: the machines' first package refresh
// builds their caches, which would otherwise fall to the first cold run alone. Our process's
// own CPU time in its cold and warm runs is printed too, and that of its ssh processes.
// Every round has our runs twice: the commands as sessions asked of the masters over their
// control sockets (the runner's way), and with an ssh client started per command (its way
// before), side by side.
// Usage: bench_run [RUNS]   (default 5; needs root for the sandbox)

#include <logwindowfrontend.h>
#include <registrator.h>

#include <muxclient.h>
#include <runuser.h>
#include <processes.h>
#include <sandbox.h>
#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;
#include <unistd.h>

using VessanZULManagerPlugin::Internal::LogWindowFrontEnd;
using VessanZULManagerPlugin::Internal::Registrator;

namespace {

const char CHILD_MODE[] = "--child";
// In the child's environment: an ssh client per command, as the runner did before.
const char CLIENT_PER_COMMAND[] = "VZM_BENCH_CLIENT_PER_COMMAND";

// The demo's shape with every machine up: an engine with two targets, an emulator without
// zypper (installed during the run, so the longest emulator path) and one with it.
const char SCENARIO[] = R"({
 "buildEngines": [{"id": "engine", "name": "Vessan Build Engine",
                   "targets": ["VessanOS-armv7hl", "VessanOS-i486"]}],
 "emulators": [{"id": "emu1", "name": "Vessan Emulator", "defaultUser": "kavo", "zypper": false},
               {"id": "emu2", "name": "Vessan Emulator 2", "defaultUser": "yodsdk"}]
})";
const int COMPONENTS = 5;
const int COMMANDS = 19;

void fail(const QString &reason)
{
    std::fputs(qPrintable("bench_run: " + reason + '\n'), stderr);
    std::exit(1);
}

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

void setBehaviour(const QString &sandboxDir, const QString &machine, const QString &setting)
{
    QProcess tool;
    tool.start(VzmTest::Sandbox::program(), {"set", sandboxDir, machine, setting});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        fail("cannot set " + setting + ": " + QString::fromLocal8Bit(tool.readAllStandardError()));
}

// Takes zypper away from emu1 again, so that every run installs it.
void resetZypper(const QString &sandboxDir)
{
    setBehaviour(sandboxDir, "emu1", "zypper=missing");
}

const int OUTPUT_LINES = 100000;

// emu2's zypper refresh prints OUTPUT_LINES lines of a package tool first, or nothing.
void setLargeOutput(const QString &sandboxDir, bool on)
{
    const QString file = sandboxDir + "/large-output.txt";
    if (on && !QFile::exists(file)) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            fail("cannot write " + file);
        for (int i = 1; i <= OUTPUT_LINES; ++i) {
            out.write("Retrieving repository 'vessan-" + QByteArray::number(i)
                      + "' metadata ...............................[done]\n");
        }
    }
    setBehaviour(sandboxDir, "emu2", on ? "zypper.stdout=" + file : QString("zypper.stdout="));
}

// emu2's zypper refresh prints LINES lines first (0: nothing).
void setOutputLines(const QString &sandboxDir, int lines)
{
    const QString file = sandboxDir + QString("/output-%1.txt").arg(lines);
    if (lines > 0 && !QFile::exists(file)) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            fail("cannot write " + file);
        for (int i = 1; i <= lines; ++i) {
            out.write("Retrieving repository 'vessan-" + QByteArray::number(i)
                      + "' metadata ...............................[done]\n");
        }
    }
    setBehaviour(sandboxDir, "emu2", lines > 0 ? "zypper.stdout=" + file : QString("zypper.stdout="));
}

// One run as the plugin's command starts it; returns its wall time in ms.
double registrationRun(const QString &login, const QString &password)
{
    VzmTest::RunUser user;
    user.setPatience(60000);
    user.enterCredentials(login, password);
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QElapsedTimer timer;
    double ms = -1;
    QObject::connect(registrator, &Registrator::registrationFinished,
                     [&] { ms = timer.nsecsElapsed() / 1e6; });
    timer.start();
    registrator->startRegistration(); // returns once the log window is closed
    if (!user.done())
        fail(user.failure());
    if (ms < 0)
        fail("the run did not finish");
    const QStringList log = user.logAtClose();
    const qsizetype successes = std::count_if(log.begin(), log.end(), [](const QString &line) {
        return line.startsWith("[green] Registration of the ") && line.endsWith(" is successful");
    });
    if (successes != COMPONENTS)
        fail(QString("%1 of %2 components registered:\n%3").arg(successes).arg(COMPONENTS)
                 .arg(log.join('\n')));
    return ms;
}

struct Cpu
{
    double user = 0;
    double system = 0;
    double ssh = 0; // of our ssh processes, ended (the clients) and running (the masters)
};

// CPU time so far in ms: this process's own (user, system), what starting the ssh clients and
// the window cost us, and apart from it what our ssh clients and masters spent.
Cpu cpuMs()
{
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    Cpu cpu{ms(self.ru_utime), ms(self.ru_stime),
            ms(children.ru_utime) + ms(children.ru_stime)};
    // This process's children now: its ssh processes, the sandbox's tools, anything else of
    // the bench.
    for (const VzmTest::ProcessStat &child : VzmTest::childProcesses(getpid()))
        cpu.ssh += child.cpuMs();
    return cpu;
}

// In the IDE the SDK's first look at each machine is over long before a user reaches the
// command; a run started right after loading would find them still under way.
void waitForFirstLooks()
{
    QList<Hoxa::VirtualMachine *> machines;
    for (Hoxa::Emulator *emulator : Hoxa::Sdk::emulators())
        machines << emulator->virtualMachine();
    for (Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines())
        machines << engine->virtualMachine();
    QElapsedTimer timer;
    timer.start();
    while (std::any_of(machines.begin(), machines.end(), [](Hoxa::VirtualMachine *machine) {
        return machine->state() == Hoxa::VirtualMachine::Unknown;
    })) {
        if (timer.elapsed() > 30000)
            fail("the SDK's first look at its machines did not end");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Child: a cold, a warm run and one with the output; the password comes on stdin. Prints their
// times in ms, then the CPU time (user, system, ssh processes) in the cold and the warm run.
int childRuns(const QString &sdkFile, const QString &sandboxDir, const QString &login)
{
    if (qEnvironmentVariableIsSet(CLIENT_PER_COMMAND))
        QSsh::Internal::setSessionsOverControlSocket(false);
    QTextStream in(stdin);
    const QString password = in.readLine();
    QString error;
    if (!Hoxa::Sdk::load(sdkFile, &error))
        fail(error);
    waitForFirstLooks();
    const Cpu beforeCold = cpuMs();
    const double cold = registrationRun(login, password);
    const Cpu afterCold = cpuMs();
    resetZypper(sandboxDir); // the sandbox's tool, a process of ours too, is not measured
    const Cpu beforeWarm = cpuMs();
    const double warm = registrationRun(login, password);
    const Cpu afterWarm = cpuMs();
    resetZypper(sandboxDir);
    setLargeOutput(sandboxDir, true);
    const double withOutput = registrationRun(login, password);
    setLargeOutput(sandboxDir, false);
    printLine(QString("%1 %2 %3 %4 %5 %6 %7 %8 %9").arg(cold, 0, 'f', 1).arg(warm, 0, 'f', 1)
                  .arg(withOutput, 0, 'f', 1)
                  .arg(afterCold.user - beforeCold.user, 0, 'f', 1)
                  .arg(afterCold.system - beforeCold.system, 0, 'f', 1)
                  .arg(afterWarm.user - beforeWarm.user, 0, 'f', 1)
                  .arg(afterWarm.system - beforeWarm.system, 0, 'f', 1)
                  .arg(afterCold.ssh - beforeCold.ssh, 0, 'f', 1)
                  .arg(afterWarm.ssh - beforeWarm.ssh, 0, 'f', 1));
    return 0;
}

QList<double> runChild(const VzmTest::Sandbox &sandbox, bool clientPerCommand)
{
    QProcess child;
    if (clientPerCommand) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CLIENT_PER_COMMAND, "1");
        child.setProcessEnvironment(environment);
    }
    child.start(QCoreApplication::applicationFilePath(),
                {CHILD_MODE, sandbox.sdkFile(), sandbox.dir(), sandbox.login()});
    child.write((sandbox.password() + '\n').toUtf8());
    child.closeWriteChannel();
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        fail("our run failed: " + QString::fromLocal8Bit(child.readAllStandardError()));
    }
    QList<double> figures;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    for (const QByteArray &word : words)
        figures << word.toDouble();
    return figures;
}

// Runs PROGRAM with LEADING arguments, then those of shared-master.sh; its wall time in ms.
// With MASTERS, the script uses the masters open in that folder (openMastersTogether).
double scriptRun(const VzmTest::Sandbox &sandbox, const QString &program = SHARED_MASTER_SCRIPT,
                 const QStringList &leading = {}, const QString &masters = {})
{
    const QString port = QString::number(sandbox.port("engine"));
    const QString rootKey = sandbox.keyFile("engine", "root");
    const QString yodsdkKey = sandbox.keyFile("engine", "yodsdk");
    const QString log = sandbox.dir() + "/" + QFileInfo(program).baseName() + ".log";
    QFile::remove(log);
    // In the order the Registrator takes them: emulators, engines, targets, each list last
    // first.
    const QStringList arguments = leading + QStringList{
        sandbox.knownHostsFile(), sandbox.dir() + "/credentials", log,
        QString("emulator:%1:%2").arg(sandbox.port("emu2")).arg(sandbox.keyFile("emu2", "root")),
        QString("emulator:%1:%2").arg(sandbox.port("emu1")).arg(sandbox.keyFile("emu1", "root")),
        QString("engine:%1:%2").arg(port, rootKey),
        QString("target:%1:%2:VessanOS-i486").arg(port, yodsdkKey),
        QString("target:%1:%2:VessanOS-armv7hl").arg(port, yodsdkKey)};
    QProcess script;
    if (!masters.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VZM_MASTER_SOCKETS", masters);
        script.setProcessEnvironment(environment);
    }
    QElapsedTimer timer;
    timer.start();
    script.start(program, arguments);
    if (!script.waitForFinished(300000) || script.exitCode() != 0) {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        fail("the script failed: " + QString::fromLocal8Bit(script.readAllStandardError())
             + QString::fromLocal8Bit(file.readAll()));
    }
    return timer.nsecsElapsed() / 1e6;
}

// The script's four masters (as it opens them, sockets USER-PORT in DIR), all started at once;
// the wall time until every one is up, in ms.
double openMastersTogether(const VzmTest::Sandbox &sandbox, const QString &dir)
{
    const QList<std::pair<QString, QString>> places{
        {"emu2", "root"}, {"emu1", "root"}, {"engine", "root"}, {"engine", "yodsdk"}};
    QList<QProcess *> masters;
    QElapsedTimer timer;
    timer.start();
    for (const auto &[machine, user] : places) {
        const QString port = QString::number(sandbox.port(machine));
        auto master = new QProcess;
        master->start("ssh", {"-F", "/dev/null", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes",
                              "-o", "LogLevel=ERROR", "-o", "StrictHostKeyChecking=accept-new",
                              "-o", "UserKnownHostsFile=" + sandbox.knownHostsFile(),
                              "-i", sandbox.keyFile(machine, user), "-p", port, "-M",
                              "-S", dir + "/" + user + "-" + port, "-f", "-N",
                              user + "@127.0.0.1"});
        masters << master;
    }
    QString failure;
    for (QProcess *master : std::as_const(masters)) {
        if (!master->waitForFinished(30000) || master->exitCode() != 0)
            failure += QString::fromLocal8Bit(master->readAllStandardError());
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    qDeleteAll(masters);
    if (!failure.isEmpty())
        fail("cannot open the script's masters: " + failure);
    return ms;
}

void closeMasters(const QString &dir)
{
    const QStringList sockets = QDir(dir).entryList(QDir::System);
    for (const QString &socket : sockets) {
        QProcess exit; // quiet, as the script's own close is
        exit.setStandardOutputFile(QProcess::nullDevice());
        exit.setStandardErrorFile(QProcess::nullDevice());
        exit.start("ssh", {"-S", dir + "/" + socket, "-O", "exit", "any"});
        exit.waitForFinished(10000);
    }
}

// ansible-playbook of ansible-core from Debian's packages: the system's, else unpacked beside
// this program on first use (bench/run/ansible-core.sh); empty, with the reason, when neither
// is possible.
QString ansiblePlaybook(QString *reason)
{
    const QString installed = QStandardPaths::findExecutable("ansible-playbook");
    if (!installed.isEmpty())
        return installed;
    QProcess setup;
    setup.start(ANSIBLE_CORE_SCRIPT, {QCoreApplication::applicationDirPath() + "/ansible"});
    if (!setup.waitForFinished(600000) || setup.exitStatus() != QProcess::NormalExit
        || setup.exitCode() != 0) {
        *reason = QString::fromLocal8Bit(setup.readAllStandardError()).trimmed();
        if (reason->isEmpty())
            *reason = setup.errorString();
        return {};
    }
    return QString::fromLocal8Bit(setup.readAllStandardOutput()).trimmed();
}

QString ansibleVersion(const QString &playbook)
{
    QProcess version;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYTHONPATH", QFileInfo(playbook).absolutePath()
                                         + "/../lib/python3/dist-packages");
    version.setProcessEnvironment(environment);
    version.start("python3", {playbook, "--version"});
    version.waitForFinished(60000);
    return QString::fromLocal8Bit(version.readAllStandardOutput()).section('\n', 0, 0).trimmed();
}

struct Summary
{
    double median = 0;
    double min = 0;
};

Summary summary(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    return {median, values.first()};
}

QString figure(const Summary &s)
{
    return QString("median %1 ms (min %2)").arg(s.median, 7, 'f', 1).arg(s.min, 0, 'f', 1);
}


// vessan-zul and the baselines of many machines ---------------------------------------------

double timedRun(const QString &program, const QStringList &arguments, const QString &log);

// The playbook vessan.zul.register on the sandbox's inventory from vessan-zul inventory,
// FORKS machines at once; its wall time in ms, failing unless it registered everything.
double ansibleModuleRun(const VzmTest::Sandbox &sandbox, const QString &playbook, int forks)
{
    const QString log = sandbox.dir() + "/ansible-module.log";
    return timedRun(ANSIBLE_MODULE_SCRIPT,
                    {playbook, VESSAN_ZUL_PROGRAM, sandbox.sdkFile(),
                     sandbox.dir() + "/credentials", log, QString::number(forks)},
                    log);
}

struct ProgramRun
{
    double ms = 0;
    double peakRssMiB = 0; // the largest of the process and its children's, as wait4 has it
    int exitCode = -1;
};

struct Spawned
{
    double ms = 0; // to its exit
    int status = 0;
    rusage usage{};
};

// Runs ARGUMENTS (program first) with stdin from /dev/null, its output into OUT (and OUT.err)
// and EXTRA, when given, added to the environment, and waits for it. A plain spawn and wait4,
// so that the usage is that process's own (and its waited-for children's), not that of
// anything else this bench started.
Spawned spawnAndWaitFor(const QStringList &arguments, const QString &out,
                        const QByteArray &extra = {})
{
    QList<QByteArray> args;
    for (const QString &argument : arguments)
        args << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> environment;
    for (char **e = environ; *e; ++e)
        environment << QByteArray(*e);
    if (!extra.isEmpty())
        environment << extra;
    std::vector<char *> envp;
    for (QByteArray &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray outFile = QFile::encodeName(out);
    const QByteArray errFile = QFile::encodeName(out + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Spawned spawned;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail("cannot start " + arguments.first() + ": " + QString::fromLocal8Bit(strerror(error)));
    while (wait4(pid, &spawned.status, 0, &spawned.usage) < 0) {
        if (errno != EINTR)
            fail("wait4 failed");
    }
    spawned.ms = timer.nsecsElapsed() / 1e6;
    return spawned;
}

// Its wall time to its exit, and its peak resident memory.
ProgramRun spawnAndWait(const QStringList &arguments, const QString &out)
{
    const Spawned spawned = spawnAndWaitFor(arguments, out);
    ProgramRun run;
    run.ms = spawned.ms;
    run.peakRssMiB = spawned.usage.ru_maxrss / 1024.0;
    run.exitCode = WIFEXITED(spawned.status) ? WEXITSTATUS(spawned.status) : -1;
    return run;
}

QString passwordFile(const VzmTest::Sandbox &sandbox)
{
    const QString path = sandbox.dir() + "/password";
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly)
            || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            fail("cannot write " + path);
        }
        file.write(sandbox.password().toUtf8() + '\n');
    }
    return path;
}

// `vessan-zul register` on the sandbox with OPTIONS, a new process each time (its masters
// cold); fails unless it says every one of COMPONENTS was registered.
ProgramRun cliRun(const VzmTest::Sandbox &sandbox, const QStringList &options, int components)
{
    const QString out = sandbox.dir() + "/vessan-zul.out";
    const QString recap = sandbox.dir() + "/vessan-zul-recap.json";
    QFile::remove(recap);
    const ProgramRun run = spawnAndWait(
        QStringList{VESSAN_ZUL_PROGRAM, "register", "--sdk", sandbox.sdkFile(), "--user",
                    sandbox.login(), "--password-file", passwordFile(sandbox),
                    "--recap-json", recap} + options, out);
    QFile recapFile(recap);
    recapFile.open(QIODevice::ReadOnly);
    const int registered = QJsonDocument::fromJson(recapFile.readAll()).object()
                               .value("counts").toObject().value("registered").toInt();
    if (run.exitCode != 0 || registered != components) {
        QFile output(out);
        output.open(QIODevice::ReadOnly);
        QFile errors(out + ".err");
        errors.open(QIODevice::ReadOnly);
        fail(QString("vessan-zul %1 exited %2, %3 of %4 registered:\n%5%6")
                 .arg(options.join(' ')).arg(run.exitCode).arg(registered).arg(components)
                 .arg(QString::fromLocal8Bit(errors.readAll()).trimmed(),
                      QString::fromLocal8Bit(output.readAll().right(4000))));
    }
    return run;
}

// Runs PROGRAM with ARGUMENTS; its wall time to its exit in ms, failing unless it exits 0.
double timedRun(const QString &program, const QStringList &arguments, const QString &log)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        fail(QFileInfo(program).fileName() + " failed: "
             + QString::fromLocal8Bit(process.readAllStandardError())
             + QString::fromLocal8Bit(file.readAll().right(4000)));
    }
    return timer.nsecsElapsed() / 1e6;
}

const int MANY_MACHINES = 5;
const int TARGETS_PER_MACHINE = 4;

// `machines` engines of `targets` targets each, engine m's id `id` with m and its targets
// `target` with m and t filled in.
QByteArray enginesScenario(int machines, int targets, const QString &id, const QString &target)
{
    QJsonArray engines;
    for (int m = 1; m <= machines; ++m) {
        QJsonArray names;
        for (int t = 1; t <= targets; ++t)
            names << target.arg(m).arg(t);
        engines << QJsonObject{{"id", id.arg(m)},
                               {"name", QString("Engine %1").arg(m)},
                               {"targets", names}};
    }
    return QJsonDocument(QJsonObject{{"buildEngines", engines}}).toJson(QJsonDocument::Compact);
}

// 25 components on 5 machines.
QByteArray manyMachinesScenario()
{
    return enginesScenario(MANY_MACHINES, TARGETS_PER_MACHINE, "eng%1", "e%1-target%2");
}

// One machine's components as shared-master.sh takes them: the engine, then its targets.
QStringList machineComponents(const VzmTest::Sandbox &sandbox, int m)
{
    const QString id = QString("eng%1").arg(m);
    const QString port = QString::number(sandbox.port(id));
    QStringList components{QString("engine:%1:%2").arg(port, sandbox.keyFile(id, "root"))};
    for (int t = 1; t <= TARGETS_PER_MACHINE; ++t) {
        components << QString("target:%1:%2:e%3-target%4")
                          .arg(port, sandbox.keyFile(id, "yodsdk")).arg(m).arg(t);
    }
    return components;
}

// 25 components on 5 machines: vessan-zul --jobs 5 and --jobs 1, the shell script once per
// machine at once and over all machines one after another, Ansible with forks=5.
void manyMachines(int runs, const QString &playbook, const QString &ansibleMissing)
{
    VzmTest::Sandbox sandbox;
    if (!sandbox.up(manyMachinesScenario()))
        fail(sandbox.errorString());
    const int components = MANY_MACHINES * (1 + TARGETS_PER_MACHINE);
    const QString credentials = sandbox.dir() + "/credentials";
    const QString log = sandbox.dir() + "/baseline.log";
    QStringList all;
    QStringList groups;
    for (int m = 1; m <= MANY_MACHINES; ++m) {
        const QStringList group = machineComponents(sandbox, m);
        all << group;
        groups << group.join(' ');
    }
    const QStringList common{sandbox.knownHostsFile(), credentials, log};
    // Not measured: the machines' first package refresh builds their caches.
    timedRun(PARALLEL_MACHINES_SCRIPT, common + groups, log);

    QList<double> jobs5, jobs1, parallel, sequential, ansible;
    for (int run = 0; run < runs; ++run) {
        jobs5 << cliRun(sandbox, {"--jobs", QString::number(MANY_MACHINES)}, components).ms;
        jobs1 << cliRun(sandbox, {"--jobs", "1"}, components).ms;
        parallel << timedRun(PARALLEL_MACHINES_SCRIPT, common + groups, log + ".1");
        sequential << timedRun(SHARED_MASTER_SCRIPT, common + all, log);
        if (!playbook.isEmpty())
            ansible << ansibleModuleRun(sandbox, playbook, MANY_MACHINES);
    }
    const Summary j5 = summary(jobs5);
    const Summary j1 = summary(jobs1);
    const Summary p = summary(parallel);
    const Summary s = summary(sequential);
    printLine(QString("%1 components on %2 machines (an engine and %3 targets each), "
                      "%4 runs each:")
                  .arg(components).arg(MANY_MACHINES).arg(TARGETS_PER_MACHINE).arg(runs));
    printLine(QString("vessan-zul register --jobs 5                              %1   "
                      "ratio to --jobs 1 %2 (target <= 0.35)")
                  .arg(figure(j5)).arg(j5.median / j1.median, 0, 'f', 2));
    printLine(QString("vessan-zul register --jobs 1                              %1")
                  .arg(figure(j1)));
    printLine(QString("baseline shared-master.sh per machine, all at once (& + wait)  %1   "
                      "--jobs 5 ratio %2")
                  .arg(figure(p)).arg(j5.median / p.median, 0, 'f', 2));
    printLine(QString("baseline shared-master.sh over all machines in turn    %1   "
                      "--jobs 1 ratio %2")
                  .arg(figure(s)).arg(j1.median / s.median, 0, 'f', 2));
    if (ansible.isEmpty()) {
        printLine("baseline Ansible playbook, forks=5: not measured: " + ansibleMissing);
    } else {
        const Summary a = summary(ansible);
        printLine(QString("baseline ansible-playbook vessan.zul.register, forks=5 (%1)  %2   "
                          "--jobs 5 ratio %3")
                      .arg(ansibleVersion(playbook)).arg(figure(a))
                      .arg(j5.median / a.median, 0, 'f', 2));
    }
}

// 100 components side by side: CPU per command of the two ways of the runner -------------------

const int HUNDRED_MACHINES = 20;
const int HUNDRED_TARGETS_PER_MACHINE = 4;

// 100 components.
QByteArray hundredComponentsScenario()
{
    return enginesScenario(HUNDRED_MACHINES, HUNDRED_TARGETS_PER_MACHINE, "h%1", "h%1-target%2");
}

struct MeasuredRun
{
    double ms = 0;
    double cpuMs = 0; // user + system of the process and every process it started
    int orphans = 0;  // of those, how many outlived it and were reaped here
};

QList<int> ownChildren()
{
    QList<int> pids;
    for (const VzmTest::ProcessStat &child : VzmTest::childProcesses(getpid()))
        pids << child.pid;
    return pids;
}

// Runs ARGUMENTS with stdin from /dev/null, output into OUT and OUT.err, and EXTRA added to
// the environment. Its CPU time is that of the process and of all it started: wait4's usage
// holds what its own children used once it waited for them (its ssh clients, its masters as
// it stops them), and this process is a child subreaper meanwhile, so that whatever outlives
// it (a master ending by its parent-death signal) becomes ours, is waited for and counted.
MeasuredRun measuredSpawn(const QStringList &arguments, const QString &out,
                          const QByteArray &extra)
{
    const QList<int> before = ownChildren();
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        fail("cannot become a child subreaper");
    const auto cpu = [](const rusage &u) {
        return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3
               + u.ru_stime.tv_usec / 1e3;
    };
    const Spawned spawned = spawnAndWaitFor(arguments, out, extra);
    MeasuredRun run;
    run.ms = spawned.ms;
    run.cpuMs = cpu(spawned.usage);
    if (!WIFEXITED(spawned.status) || WEXITSTATUS(spawned.status) != 0) {
        QFile errors(out + ".err");
        errors.open(QIODevice::ReadOnly);
        fail(QString("%1 failed: %2").arg(arguments.join(' '),
                                          QString::fromLocal8Bit(errors.readAll().right(4000))));
    }
    // What it left running ends with it (parent-death signal); waited for at most 10 s.
    QElapsedTimer orphanTime;
    orphanTime.start();
    for (;;) {
        QList<int> orphans = ownChildren();
        orphans.removeIf([&](int child) { return before.contains(child); });
        if (orphans.isEmpty())
            break;
        if (orphanTime.elapsed() > 10000)
            fail(QString("%1 processes of vessan-zul outlived it").arg(orphans.size()));
        for (const int orphan : std::as_const(orphans)) {
            rusage orphanUsage{};
            int orphanStatus = 0;
            if (wait4(orphan, &orphanStatus, WNOHANG, &orphanUsage) == orphan) {
                run.cpuMs += cpu(orphanUsage);
                ++run.orphans;
            }
        }
        QThread::msleep(5);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    return run;
}

int commandsReceived(const VzmTest::Sandbox &sandbox)
{
    int count = 0;
    for (int m = 1; m <= HUNDRED_MACHINES; ++m)
        count += sandbox.commandsReceived(QString("h%1").arg(m)).size();
    return count;
}

// 100 components on HUNDRED_MACHINES machines, `vessan-zul register --jobs HUNDRED_MACHINES`,
// its commands as sessions over the masters' control sockets and with an ssh client each
// (VZM_SSH_CLIENT_PER_COMMAND), alternating which goes first: CPU per command on this side
// (vessan-zul and all its processes) and wall time. The commands are counted on the machines.
// Beside it the playbook vessan.zul.register at forks 5, 20 and 50.
void hundredComponents(int runs, const QString &playbook, const QString &ansibleMissing)
{
    VzmTest::Sandbox sandbox;
    if (!sandbox.up(hundredComponentsScenario()))
        fail(sandbox.errorString());
    const int components = HUNDRED_MACHINES * (1 + HUNDRED_TARGETS_PER_MACHINE);
    const QString out = sandbox.dir() + "/vessan-zul-hundred.out";
    const QString recap = sandbox.dir() + "/vessan-zul-hundred.json";
    const QStringList arguments{VESSAN_ZUL_PROGRAM, "register", "--sdk", sandbox.sdkFile(),
                                "--user", sandbox.login(), "--password-file",
                                passwordFile(sandbox), "--recap-json", recap, "--jobs",
                                QString::number(HUNDRED_MACHINES)};
    const auto oneRun = [&](bool clientPerCommand, int *commands) {
        QFile::remove(recap);
        const int before = commandsReceived(sandbox);
        const MeasuredRun run = measuredSpawn(
            arguments, out, clientPerCommand ? QByteArray("VZM_SSH_CLIENT_PER_COMMAND=1")
                                             : QByteArray());
        *commands = commandsReceived(sandbox) - before;
        QFile recapFile(recap);
        recapFile.open(QIODevice::ReadOnly);
        const int registered = QJsonDocument::fromJson(recapFile.readAll()).object()
                                   .value("counts").toObject().value("registered").toInt();
        if (registered != components || *commands <= 0)
            fail(QString("vessan-zul registered %1 of %2").arg(registered).arg(components));
        return run;
    };
    int commands = 0;
    oneRun(false, &commands); // not measured: the machines' first package refresh
    QList<double> muxMs, muxCpu, clientMs, clientCpu;
    int muxCommands = 0;
    int clientCommands = 0;
    int orphans = 0;
    for (int run = 0; run < runs; ++run) {
        for (const bool clientPerCommand : {run % 2 == 1, run % 2 == 0}) {
            const MeasuredRun measured = oneRun(clientPerCommand, &commands);
            orphans += measured.orphans;
            (clientPerCommand ? clientCommands : muxCommands) = commands;
            (clientPerCommand ? clientMs : muxMs) << measured.ms;
            (clientPerCommand ? clientCpu : muxCpu) << measured.cpuMs / commands;
        }
    }
    const Summary mw = summary(muxMs);
    const Summary cw = summary(clientMs);
    const double mc = summary(muxCpu).median;
    const double cc = summary(clientCpu).median;
    printLine(QString("%1 components on %2 machines (an engine and %3 targets each), "
                      "vessan-zul register --jobs %2, %4 runs each, alternating; CPU of "
                      "vessan-zul and all its processes (%5 outlived it, reaped and counted):")
                  .arg(components).arg(HUNDRED_MACHINES).arg(HUNDRED_TARGETS_PER_MACHINE)
                  .arg(runs).arg(orphans));
    printLine(QString("  sessions over the control socket (%1 commands)   CPU %2 ms a command   "
                      "wall %3")
                  .arg(muxCommands).arg(mc, 6, 'f', 2).arg(figure(mw)));
    printLine(QString("  an ssh client per command (%1 commands)          CPU %2 ms a command   "
                      "wall %3")
                  .arg(clientCommands).arg(cc, 6, 'f', 2).arg(figure(cw)));
    printLine(QString("  CPU per command, sessions / a client each: %1 (target <= 0.5); "
                      "wall %2")
                  .arg(mc / cc, 0, 'f', 2).arg(mw.median / cw.median, 0, 'f', 2));
    if (playbook.isEmpty()) {
        printLine("  ansible-playbook vessan.zul.register: not measured: " + ansibleMissing);
        return;
    }
    const QString version = ansibleVersion(playbook);
    const int forkCounts[] = {5, 20, 50};
    QList<double> ansible[std::size(forkCounts)];
    // Which goes first turns every round, so that a change of load falls on all of them.
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < std::size(forkCounts); ++i) {
            const size_t which = (i + run) % std::size(forkCounts);
            ansible[which] << ansibleModuleRun(sandbox, playbook, forkCounts[which]);
        }
    }
    for (size_t i = 0; i < std::size(forkCounts); ++i) {
        const Summary a = summary(ansible[i]);
        printLine(QString("  ansible-playbook vessan.zul.register, forks=%1 (%2)  %3   "
                          "--jobs %4 ratio %5")
                      .arg(forkCounts[i], 2).arg(version, figure(a)).arg(HUNDRED_MACHINES)
                      .arg(mw.median / a.median, 0, 'f', 2));
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The menu command's runs, as the IDE makes them, in the child too.
    LogWindowFrontEnd::install();
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == CHILD_MODE)
        return childRuns(arguments.at(2), arguments.at(3), arguments.at(4));

    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5;
    if (qEnvironmentVariableIsSet("VZM_BENCH_RUN_HUNDRED_ONLY")) {
        QString missing;
        const QString playbook = ansiblePlaybook(&missing);
        hundredComponents(runs, playbook, missing);
        return 0;
    }
    VzmTest::Sandbox sandbox;
    if (!sandbox.up(SCENARIO))
        fail(sandbox.errorString());

    QList<double> cold;
    QList<double> warm;
    QList<double> withOutput;
    QList<double> script;
    QList<double> scriptWithOutput;
    QList<double> ansible;
    QList<double> scriptOverOpenMasters;
    QList<double> mastersTogether;
    QList<double> cliJobs1;
    QList<double> cliRss, cliRssOutput, cliRssLongOutput;
    QList<double> cliMsOutput, cliMsLongOutput;
    QList<double> coldUser, coldSystem, warmUser, warmSystem, coldSsh, warmSsh;
    // The same with an ssh client per command.
    QList<double> oldCold, oldWarm, oldColdUser, oldColdSystem, oldWarmUser, oldWarmSystem,
        oldColdSsh, oldWarmSsh;
    QString ansibleMissing;
    const QString playbook = ansiblePlaybook(&ansibleMissing);
    // Not measured: the machines' first package refresh builds their caches, which would
    // otherwise fall to the first cold run alone.
    resetZypper(sandbox.dir());
    scriptRun(sandbox);
    for (int run = 0; run < runs; ++run) {
        // Which of the two goes first changes every round.
        for (const bool clientPerCommand : {run % 2 == 1, run % 2 == 0}) {
            resetZypper(sandbox.dir());
            const QList<double> ours = runChild(sandbox, clientPerCommand);
            if (clientPerCommand) {
                oldCold << ours.value(0);
                oldWarm << ours.value(1);
                oldColdUser << ours.value(3);
                oldColdSystem << ours.value(4);
                oldWarmUser << ours.value(5);
                oldWarmSystem << ours.value(6);
                oldColdSsh << ours.value(7);
                oldWarmSsh << ours.value(8);
                continue;
            }
            cold << ours.value(0);
            warm << ours.value(1);
            withOutput << ours.value(2);
            coldUser << ours.value(3);
            coldSystem << ours.value(4);
            warmUser << ours.value(5);
            warmSystem << ours.value(6);
            coldSsh << ours.value(7);
            warmSsh << ours.value(8);
        }
        resetZypper(sandbox.dir());
        script << scriptRun(sandbox);
        {
            QTemporaryDir masters("/tmp/vzm-bench-XXXXXX"); // short: a socket path is limited
            if (!masters.isValid())
                fail("cannot make a folder for the script's masters");
            mastersTogether << openMastersTogether(sandbox, masters.path());
            resetZypper(sandbox.dir());
            scriptOverOpenMasters << scriptRun(sandbox, SHARED_MASTER_SCRIPT, {}, masters.path());
            closeMasters(masters.path());
        }
        resetZypper(sandbox.dir());
        setLargeOutput(sandbox.dir(), true);
        scriptWithOutput << scriptRun(sandbox);
        setLargeOutput(sandbox.dir(), false);
        if (!playbook.isEmpty()) {
            resetZypper(sandbox.dir());
            ansible << ansibleModuleRun(sandbox, playbook, 5);
        }
        resetZypper(sandbox.dir());
        cliJobs1 << cliRun(sandbox, {"--jobs", "1"}, COMPONENTS).ms;
        // Its memory with --log too, as CI keeps one: without output, and with one command
        // printing OUTPUT_LINES and ten times as many lines.
        const QStringList logged{"--log", sandbox.dir() + "/vessan-zul.log"};
        resetZypper(sandbox.dir());
        cliRss << cliRun(sandbox, logged, COMPONENTS).peakRssMiB;
        for (const int lines : {OUTPUT_LINES, 10 * OUTPUT_LINES}) {
            resetZypper(sandbox.dir());
            setOutputLines(sandbox.dir(), lines);
            const ProgramRun withLines = cliRun(sandbox, logged, COMPONENTS);
            setOutputLines(sandbox.dir(), 0);
            (lines == OUTPUT_LINES ? cliRssOutput : cliRssLongOutput) << withLines.peakRssMiB;
            (lines == OUTPUT_LINES ? cliMsOutput : cliMsLongOutput) << withLines.ms;
        }
    }

    const Summary c = summary(cold);
    const Summary w = summary(warm);
    const Summary o = summary(withOutput);
    const Summary s = summary(script);
    const Summary so = summary(scriptWithOutput);
    printLine(QString("bench_run: %1 runs each, 2 emulators (one gets zypper), 1 engine, "
                      "2 targets; nproc %2")
                  .arg(runs).arg(QThread::idealThreadCount()));
    const Summary oc = summary(oldCold);
    const Summary ow = summary(oldWarm);
    printLine(QString("whole run, Registrator + agents + runner, cold masters   %1   ratio %2")
                  .arg(figure(c)).arg(c.median / s.median, 0, 'f', 2));
    printLine(QString("whole run, Registrator + agents + runner, warm masters   %1   ratio %2")
                  .arg(figure(w)).arg(w.median / s.median, 0, 'f', 2));
    printLine(QString("the same with an ssh client per command, cold masters     %1   ratio %2")
                  .arg(figure(oc)).arg(oc.median / s.median, 0, 'f', 2));
    printLine(QString("the same with an ssh client per command, warm masters     %1   ratio %2")
                  .arg(figure(ow)).arg(ow.median / s.median, 0, 'f', 2));
    printLine(QString("sessions over the control socket / a client per command: cold %1, warm %2")
                  .arg(c.median / oc.median, 0, 'f', 2).arg(w.median / ow.median, 0, 'f', 2));
    printLine(QString("baseline shared-master.sh (ssh -M, then ssh -S each)    %1")
                  .arg(figure(s)));
    const Summary open = summary(scriptOverOpenMasters);
    const Summary together = summary(mastersTogether);
    printLine(QString("the script over its masters already open (the commands)   %1")
                  .arg(figure(open)));
    printLine(QString("the script's 4 masters opened at once (ssh -M -f -N)      %1")
                  .arg(figure(together)));
    printLine(QString("a cold run with the script's commands and its masters opened at once: "
                      "%1 + %2 = %3 ms, ratio %4")
                  .arg(open.median, 0, 'f', 1).arg(together.median, 0, 'f', 1)
                  .arg(open.median + together.median, 0, 'f', 1)
                  .arg((open.median + together.median) / s.median, 0, 'f', 2));
    const auto cpuLine = [](const QString &what, const QList<double> &user,
                            const QList<double> &system, const QList<double> &ssh) {
        const double u = summary(user).median;
        const double y = summary(system).median;
        const double h = summary(ssh).median;
        return QString("%1 %2 ms user + %3 ms system + %4 ms ssh = %5 ms, %6 ms a command")
            .arg(what).arg(u, 0, 'f', 1).arg(y, 0, 'f', 1).arg(h, 0, 'f', 1)
            .arg(u + y + h, 0, 'f', 1).arg((u + y + h) / COMMANDS, 0, 'f', 2);
    };
    printLine(QString("CPU time per run on this side (our process; its ssh clients and masters), "
                      "medians, %1 commands:").arg(COMMANDS));
    printLine(cpuLine("  control socket, cold:    ", coldUser, coldSystem, coldSsh));
    printLine(cpuLine("  control socket, warm:    ", warmUser, warmSystem, warmSsh));
    printLine(cpuLine("  client per command, cold:", oldColdUser, oldColdSystem, oldColdSsh));
    printLine(cpuLine("  client per command, warm:", oldWarmUser, oldWarmSystem, oldWarmSsh));
    if (ansible.isEmpty()) {
        printLine("baseline Ansible playbook: not measured: " + ansibleMissing);
    } else {
        const Summary a = summary(ansible);
        printLine(QString("baseline ansible-playbook vessan.zul.register (%1, -c ssh)  %2   "
                          "cold ratio %3")
                      .arg(ansibleVersion(playbook)).arg(figure(a))
                      .arg(c.median / a.median, 0, 'f', 2));
    }
    printLine(QString("with one command printing %1 lines:").arg(OUTPUT_LINES));
    printLine(QString("whole run, warm masters, with the output                 %1")
                  .arg(figure(o)));
    printLine(QString("baseline shared-master.sh carrying the same output       %1")
                  .arg(figure(so)));
    const double moving = so.median - s.median;
    printLine(QString("the shell's own time to move the output %1 ms; ours costs %2 ms more than "
                      "without it; bound 1.5 x %3 + %1 = %4 ms")
                  .arg(moving, 0, 'f', 1).arg(o.median - w.median, 0, 'f', 1)
                  .arg(w.median, 0, 'f', 1).arg(1.5 * w.median + moving, 0, 'f', 1));
    const Summary cli = summary(cliJobs1);
    const double floor = open.median + together.median;
    printLine(QString("vessan-zul register --jobs 1 (a new process, cold masters)  %1   "
                      "ratio to the least a cold run can take (%2 ms) %3 (target <= 1.05)")
                  .arg(figure(cli)).arg(floor, 0, 'f', 1).arg(cli.median / floor, 0, 'f', 2));
    printLine(QString("vessan-zul register --log FILE, peak resident memory (with its ssh "
                      "clients), medians: %1 MiB without output; %2 MiB (run %3 ms) with %4 "
                      "lines (%5 MB); %6 MiB (run %7 ms) with %8 lines (%9 MB)")
                  .arg(summary(cliRss).median, 0, 'f', 1)
                  .arg(summary(cliRssOutput).median, 0, 'f', 1)
                  .arg(summary(cliMsOutput).median, 0, 'f', 1).arg(OUTPUT_LINES)
                  .arg(QFileInfo(sandbox.dir() + QString("/output-%1.txt").arg(OUTPUT_LINES))
                           .size() / 1e6, 0, 'f', 1)
                  .arg(summary(cliRssLongOutput).median, 0, 'f', 1)
                  .arg(summary(cliMsLongOutput).median, 0, 'f', 1).arg(10 * OUTPUT_LINES)
                  .arg(QFileInfo(sandbox.dir()
                                 + QString("/output-%1.txt").arg(10 * OUTPUT_LINES))
                           .size() / 1e6, 0, 'f', 1));
    if (qEnvironmentVariableIsEmpty("VZM_BENCH_RUN_ONE_SANDBOX"))
        manyMachines(runs, playbook, ansibleMissing);
    if (qEnvironmentVariableIsEmpty("VZM_BENCH_RUN_ONE_SANDBOX"))
        hundredComponents(runs, playbook, ansibleMissing);
    return 0;
}
