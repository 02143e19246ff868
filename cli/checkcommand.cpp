/*
 * Finds out for the chosen components whether a registration run could go through and reports it
 * as a table or as JSON. run() makes one Check per component, groups pointers to them by machine
 * and starts a MachineChecks per group, which gives each component of a connected machine to a
 * ToolLook. These write into the Checks as callbacks arrive in the event loop of run(), and
 * counters at both levels tell when the last one has ended. The pointers lead into a list owned by
 * run(), so that list must neither grow nor detach while the groups are at work. The verdict left
 * in each Check then decides the wording, the JSON and the exit status.
 */
#include "checkcommand.h"

#include "commandline.h"
#include "componentchoice.h"
#include "exitstatus.h"
#include "listcommand.h"
#include "messages.h"
#include "runorder.h"
#include "terminalwriter.h"

#include <agentsupport.h>
#include <registrationconstants.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>
#include <virtualmachine.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// What a run would do on a component, or why it could not go through there.
enum class Verdict {
    Register,        // register, update the repositories, refresh with zypper
    InstallZypper,   // an emulator without zypper: through PackageKit first
    WouldStart,      // not looked at: the machine is down and --start was not given
    NotReachable,
    LoginFailed,
    // Takes precedence over a missing zypper: a component that lacks both is reported with this
    // one.
    NoZul,
    NoRefreshTool,   // an emulator with neither zypper nor pkcon
    NoZypper,        // an engine or target without zypper
    TargetNotEntered // sb2 cannot enter the target
};

// What is known of one component. The defaults describe a machine that does not answer, so a path
// that ends early has to fill in little more than the state and the verdict.
struct Check
{
    RunRecap::Component component;
    QString machineState;     // as list shows it, after any start
    // Set when a ToolLook starts, hence still false for a machine that was down or did not
    // connect.
    bool answers = false;
    // Tells a failed login from one not attempted: with this set and loggedIn false the connection
    // failed, with neither set the table shows "-".
    bool loginTried = false;
    bool loggedIn = false;
    QString user;
    QString problem;          // why the machine or the login failed, as the libraries say
    // Tool name to found or not. A name that is not in the map counts as not found in
    // verdictOfTools().
    QMap<QString, bool> tools;
    Verdict verdict = Verdict::NotReachable;
};

// Tools looked for with the remote shell's own `command -v`; one command per component, so
// that a check costs a handshake per machine and user and one command per component.
QString toolLook(const QStringList &tools)
{
    // Each tool prints a line either way, such as `zul yes` or `pkcon no`, and the last echo
    // leaves the whole command with status 0. lookCommand() relies on that status for targets. The
    // names go into the shell text unquoted, so they have to be plain words.
    QStringList lines;
    for (const QString &tool : tools) {
        lines << QStringLiteral("if command -v %1 >/dev/null 2>&1; then echo '%1 yes'; "
                                "else echo '%1 no'; fi")
                     .arg(tool);
    }
    return lines.join(QLatin1String("; "));
}

// Within single quotes a POSIX shell takes everything literally but the quote itself, so each
// quote closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
QString shellWord(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The command of the look and the tools it reports; a target's are looked for inside it,
// entered as the run enters it, so an sb2 that cannot enter reports none.
QString lookCommand(const RunRecap::Component &component)
{
    switch (component.kind) {
    case RunRecap::Kind::Emulator:
        return toolLook({QStringLiteral("zul"), QStringLiteral("zypper"), QStringLiteral("pkcon")});
    case RunRecap::Kind::BuildEngine:
        return toolLook({QStringLiteral("zul"), QStringLiteral("zypper")});
    case RunRecap::Kind::BuildTarget:
        break;
    }
    // The inner look contains quotes of its own, so it must pass through shellWord() to reach the
    // sh inside the target as one argument.
    const QString inside = toolLook({QStringLiteral("zul"), QStringLiteral("zypper")});
    // The inner look ends with status 0 once it has run, so the part after && or || tells whether
    // sb2 got into the target. That line comes from the outer shell, after any lines from inside.
    return QStringLiteral("sb2 -t %1 -R sh -c %2 && echo 'sb2 yes' || echo 'sb2 no'")
        .arg(shellWord(component.name), shellWord(inside));
}

// The login a component is looked at with. A build engine and its targets go through the same
// function with the same kind of machine parameters; the user name is what differs.
QSsh::SshConnectionParameters loginOf(const RunRecap::Component &component)
{
    const QSsh::SshConnectionParameters machine = component.machine()->sshParameters();
    switch (component.kind) {
    case RunRecap::Kind::Emulator:
        return emulatorSshParameters(machine);
    case RunRecap::Kind::BuildEngine:
        return buildEngineSshParameters(machine,
                                        QString::fromLatin1(Constants::BUILD_ENGINE_SSH_USER));
    case RunRecap::Kind::BuildTarget:
        break;
    }
    return buildEngineSshParameters(machine,
                                    QString::fromLatin1(Constants::BUILD_TARGET_SSH_USER));
}

// The order of the tests decides which lack is named. An emulator with zul and pkcon but no zypper
// passes the zul test, fails the zypper one and ends as InstallZypper; a build engine without
// zypper stops at NoZypper, as PackageKit is a way out for emulators alone.
Verdict verdictOfTools(const Check &check)
{
    const auto has = [&check](const char *tool) {
        return check.tools.value(QString::fromLatin1(tool), false);
    };
    // Asked first, since a target that was not entered reports no zul either, and that would be
    // named as the cause.
    if (check.component.kind == RunRecap::Kind::BuildTarget && !has("sb2"))
        return Verdict::TargetNotEntered;
    if (!has("zul"))
        return Verdict::NoZul;
    if (has("zypper"))
        return Verdict::Register;
    if (check.component.kind != RunRecap::Kind::Emulator)
        return Verdict::NoZypper;
    return has("pkcon") ? Verdict::InstallZypper : Verdict::NoRefreshTool;
}

// WouldStart is not ready: without --start a powered off machine leaves the whole check not ready,
// although a run might well go through.
bool isReady(Verdict verdict)
{
    return verdict == Verdict::Register || verdict == Verdict::InstallZypper;
}

// The words of the JSON field "run". They are not translated, unlike verdictText(), so a script
// can compare them whatever the language.
QString verdictId(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Register:
        return QStringLiteral("register");
    case Verdict::InstallZypper:
        return QStringLiteral("install-zypper");
    case Verdict::WouldStart:
        return QStringLiteral("start-machine");
    case Verdict::NotReachable:
        return QStringLiteral("not-reachable");
    case Verdict::LoginFailed:
        return QStringLiteral("login-failed");
    case Verdict::NoZul:
        return QStringLiteral("no-zul");
    case Verdict::NoRefreshTool:
        return QStringLiteral("no-zypper-or-pkcon");
    case Verdict::NoZypper:
        return QStringLiteral("no-zypper");
    case Verdict::TargetNotEntered:
        return QStringLiteral("target-not-entered");
    }
    // Reached only by a value outside the enum. The switch has no default label, which lets a
    // compiler warn when a new verdict has no case.
    return {};
}

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Register:
        return CheckCommand::tr("would register, update the repositories and refresh");
    case Verdict::InstallZypper:
        return CheckCommand::tr("would install zypper through PackageKit, then refresh");
    case Verdict::WouldStart:
        return CheckCommand::tr("would start the machine first; not checked (--start)");
    case Verdict::NotReachable:
        return CheckCommand::tr("cannot go through: the machine does not answer");
    case Verdict::LoginFailed:
        return CheckCommand::tr("cannot go through: the login fails");
    case Verdict::NoZul:
        return CheckCommand::tr("cannot go through: zul is missing");
    case Verdict::NoRefreshTool:
        return CheckCommand::tr("cannot go through: neither zypper nor pkcon is there");
    case Verdict::NoZypper:
        return CheckCommand::tr("cannot go through: zypper is missing");
    case Verdict::TargetNotEntered:
        return CheckCommand::tr("cannot go through: sb2 cannot enter the target");
    }
    return {};
}

// One component's look at its tools: one command over the login the run would use.
class ToolLook : public QObject
{
public:
    // The Check is borrowed and must outlive this object; done is called from ended(), after the
    // Check has been filled in.
    ToolLook(Check *check, std::function<void()> done)
        : m_check(check)
        , m_done(std::move(done))
    {
        // The argument of the signal is not used: a process that closed shows that the login
        // worked, and its output tells the rest.
        connect(&m_runner, &QSsh::SshRemoteProcessRunner::processClosed, this,
                [this](const QString &) { ended(false); });
        connect(&m_runner, &QSsh::SshRemoteProcessRunner::connectionError, this,
                [this] { ended(true); });
        // Counted from start(), so the limit covers connecting and logging in as well as the
        // command.
        m_limit.setSingleShot(true);
        m_limit.setInterval(CheckCommand::ToolLookLimitMs);
        connect(&m_limit, &QTimer::timeout, this, [this] { m_runner.cancel(); });
    }

    // Called for machines that are connected, which is why answers is set here without a further
    // test. The user is noted before the command is sent, so that a failed login can be shown with
    // its name.
    void start()
    {
        Hoxa::VirtualMachine *machine = m_check->component.machine();
        m_check->machineState = ListCommand::stateText(machine->state());
        m_check->answers = true;
        const QSsh::SshConnectionParameters login = loginOf(m_check->component);
        m_check->user = login.userName();
        m_check->loginTried = true;
        // Started ahead of run(), so that ended() finds it running and can stop it however soon
        // the runner reports.
        m_limit.start();
        m_runner.run(lookCommand(m_check->component), login);
    }

private:
    // The common end of both signals. A connection error keeps the libraries' message and leaves
    // the tools empty; otherwise the output is turned into the tool map and judged.
    void ended(bool connectionError)
    {
        m_limit.stop();
        if (connectionError) {
            m_check->problem = m_runner.lastConnectionErrorString();
            m_check->verdict = Verdict::LoginFailed;
        } else {
            m_check->loggedIn = true;
            const QStringList lines = QString::fromUtf8(m_runner.readAllStandardOutput())
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                const QStringList words = line.split(QLatin1Char(' '));
                // Lines that are not exactly two words are passed over, such as a longer greeting
                // printed by the login. `zypper no` is stored as zypper, false.
                if (words.size() == 2)
                    m_check->tools.insert(words.at(0), words.at(1) == QLatin1String("yes"));
            }
            // Without the closing sb2 line the target counts as not entered. Storing that as false
            // makes the table and the JSON name sb2 among the missing tools.
            if (m_check->component.kind == RunRecap::Kind::BuildTarget
                && !m_check->tools.contains(QStringLiteral("sb2"))) {
                m_check->tools.insert(QStringLiteral("sb2"), false);
            }
            m_check->verdict = verdictOfTools(*m_check);
        }
        // Comes last because it may be the final count that lets run() go on and read the Check.
        m_done();
    }

    Check *m_check;
    std::function<void()> m_done;
    QSsh::SshRemoteProcessRunner m_runner;
    QTimer m_limit;
};

// The components of one machine, once it answers (started first with --start), all looked
// at together over the connections the run would use; the machines all at once.
class MachineChecks : public QObject
{
public:
    // The checks must all belong to one machine and there must be at least one, since begin()
    // takes the machine from the first.
    MachineChecks(QList<Check *> checks, bool start, std::function<void()> done)
        : m_checks(std::move(checks))
        , m_start(start)
        , m_done(std::move(done))
    {}

    // Can finish before it returns, when the machine is neither connected nor to be started. The
    // caller must therefore have its count ready beforehand.
    void begin()
    {
        Hoxa::VirtualMachine *machine = m_checks.first()->component.machine();
        if (machine->state() == Hoxa::VirtualMachine::Connected) {
            look();
        } else if (m_start) {
            machine->connectTo({}, this, [this, machine](bool connected) {
                if (!connected) {
                    // The components share the machine, so its one error is the problem of each.
                    for (Check *check : std::as_const(m_checks))
                        check->problem = machine->errorString();
                    finishAll(Verdict::NotReachable);
                } else {
                    look();
                }
            });
        } else {
            // Without --start nothing is tried. A powered off machine is one a run would start;
            // one in some other unconnected state counts as not reachable.
            finishAll(machine->state() == Hoxa::VirtualMachine::PoweredOff
                          ? Verdict::WouldStart
                          : Verdict::NotReachable);
        }
    }

private:
    // Ends the group without a login. The state is read afresh, so after a failed start the table
    // shows the state the machine ended in.
    void finishAll(Verdict verdict)
    {
        for (Check *check : std::as_const(m_checks)) {
            check->machineState = ListCommand::stateText(check->component.machine()->state());
            check->verdict = verdict;
        }
        m_done();
    }

    void look()
    {
        // Commands to one place share the connection the first of them opens.
        m_left = m_checks.size();
        for (Check *check : std::as_const(m_checks)) {
            m_looks.push_back(std::make_unique<ToolLook>(check, [this] {
                if (--m_left == 0)
                    m_done();
            }));
        }
        // Started once all looks exist and m_left holds the full count, so that one ending at once
        // cannot report the group as done.
        for (const auto &look : m_looks)
            look->start();
    }

    QList<Check *> m_checks;
    bool m_start;
    std::function<void()> m_done;
    // Keeps the looks until the group itself goes, since m_done is called from inside a look,
    // which must not be deleted at that point.
    std::vector<std::unique_ptr<ToolLook>> m_looks;
    qsizetype m_left = 0;
};

// Present tools first, then the missing ones: an engine with zul alone gives "zul; no zypper", one
// with neither "no zul, zypper". The map sorts by name, so the order does not depend on the
// output.
QString toolsText(const Check &check)
{
    if (!check.loggedIn)
        return QStringLiteral("-");
    QStringList present;
    QStringList missing;
    for (auto it = check.tools.cbegin(); it != check.tools.cend(); ++it)
        (it.value() ? present : missing) << it.key();
    QString text = present.join(QLatin1Char(' '));
    if (!missing.isEmpty()) {
        const QString without = CheckCommand::tr("no %1").arg(missing.join(QLatin1String(", ")));
        text = text.isEmpty() ? without : text + QLatin1String("; ") + without;
    }
    return text;
}

void printTable(const QList<Check> &checks)
{
    TerminalWriter writer(STDOUT_FILENO);
    writer.line(TerminalWriter::Title,
                CheckCommand::tr("Check of %1, in the order a run takes the components:")
                    .arg(Hoxa::Sdk::configurationFile()));
    if (checks.isEmpty()) {
        writer.line(TerminalWriter::Info, CheckCommand::tr("none"));
        return;
    }
    QList<QStringList> rows{{CheckCommand::tr("KIND"), CheckCommand::tr("NAME"),
                             CheckCommand::tr("MACHINE"), CheckCommand::tr("ANSWERS"),
                             CheckCommand::tr("LOGIN"), CheckCommand::tr("TOOLS"),
                             CheckCommand::tr("A RUN")}};
    for (const Check &check : checks) {
        QString login = QStringLiteral("-");
        if (check.loginTried) {
            login = check.loggedIn ? CheckCommand::tr("%1: yes").arg(check.user)
                                   : CheckCommand::tr("%1: no").arg(check.user);
        }
        rows.append({RunRecap::kindText(check.component.kind), check.component.name,
                     check.component.machine()->name(),
                     check.answers ? CheckCommand::tr("yes")
                                   : CheckCommand::tr("no (%1)").arg(check.machineState),
                     login, toolsText(check), verdictText(check.verdict)});
    }
    // One entry per component and none for the heading, so rows is one longer than this list.
    QList<int> kinds;
    for (const Check &check : checks)
        kinds << (isReady(check.verdict) ? TerminalWriter::Info : TerminalWriter::Error);
    ListCommand::writeTable(&writer, rows, kinds);
    // The libraries' messages can be long, so they stand below the table instead of widening a
    // column.
    for (const Check &check : checks) {
        if (!check.problem.isEmpty()) {
            writer.line(TerminalWriter::Error, CheckCommand::tr("%1: %2")
                                                   .arg(check.component.name, check.problem));
        }
    }
}

// Some fields appear only when they apply: buildEngine for a target, user once a login was tried,
// problem when there is one. The tools object is there in any case and is empty if nothing was
// looked at.
void printJson(const QList<Check> &checks, bool ready)
{
    QJsonArray components;
    for (const Check &check : checks) {
        QJsonObject object{{"kind", componentKindId(check.component.kind)},
                           {"name", check.component.name}};
        if (check.component.kind == RunRecap::Kind::BuildTarget)
            object.insert("buildEngine", check.component.engineName);
        object.insert("machine", check.component.machine()->name());
        object.insert("answers", check.answers);
        QJsonObject login{{"tried", check.loginTried}, {"ok", check.loggedIn}};
        if (check.loginTried)
            login.insert("user", check.user);
        object.insert("login", login);
        if (!check.problem.isEmpty())
            object.insert("problem", check.problem);
        QJsonObject tools;
        for (auto it = check.tools.cbegin(); it != check.tools.cend(); ++it)
            tools.insert(it.key(), it.value());
        object.insert("tools", tools);
        object.insert("run", verdictId(check.verdict));
        object.insert("ready", isReady(check.verdict));
        components.append(object);
    }
    const QJsonObject root{{"format", CheckCommand::Format},
                           {"version", CheckCommand::Version},
                           {"sdk", Hoxa::Sdk::configurationFile()},
                           {"ready", ready},
                           {"components", components}};
    Messages::print(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
}

} // namespace

int CheckCommand::run(const Options &options)
{
    QList<RunRecap::Component> components;
    if (!loadChosenComponents(options, &components))
        return ExitStatus::UsageError;
    // With the signal ignored, writing to a pipe whose reader has gone, as in `check | head`,
    // fails with an error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Has to come before the groups begin, because begin() chooses its way by the machine's state
    // at that moment.
    ListCommand::waitForFirstLook(components);
    QList<Check> checks;
    checks.reserve(components.size());
    for (const RunRecap::Component &component : std::as_const(components)) {
        Check check;
        check.component = component;
        checks.append(check);
    }

    // One group per machine, in the order of its first component.
    std::vector<std::unique_ptr<MachineChecks>> groups;
    QList<Hoxa::VirtualMachine *> machines;
    QList<QList<Check *>> perMachine;
    // From here on pointers to the elements are held. The list has its final size, and the code
    // below reads it through const access, which does not detach it.
    for (Check &check : checks) {
        Hoxa::VirtualMachine *machine = check.component.machine();
        // Components on machines A, B, A give two groups, the first with components 1 and 3, the
        // second with component 2.
        qsizetype index = machines.indexOf(machine);
        if (index < 0) {
            machines.append(machine);
            perMachine.append(QList<Check *>());
            index = machines.size() - 1;
        }
        perMachine[index].append(&check);
    }
    QEventLoop loop;
    // Set for all groups before the first begins, as some of them end inside begin().
    qsizetype left = perMachine.size();
    for (const QList<Check *> &its : std::as_const(perMachine)) {
        groups.push_back(std::make_unique<MachineChecks>(its, options.start, [&] {
            if (--left == 0)
                loop.quit();
        }));
    }
    for (const auto &group : groups)
        group->begin();
    // If every group ended inside begin(), or there were none, quit() has no loop to stop and
    // exec() would wait forever.
    if (left > 0)
        loop.exec();

    // True for an empty list too, so a configuration without components ends with the status of
    // success.
    const bool ready = std::all_of(checks.cbegin(), checks.cend(),
                                   [](const Check &c) { return isReady(c.verdict); });
    if (options.json)
        printJson(checks, ready);
    else
        printTable(checks);

    // As a run's status would be: a missing tool needs a look at the machine, a machine
    // that is down or refuses the login may only need time.
    const auto any = [&checks](auto predicate) {
        return std::any_of(checks.cbegin(), checks.cend(), predicate);
    };
    // Missing tools outrank machines that are down: one target without zypper beside one
    // unreachable emulator gives NotAllRegistered.
    if (any([](const Check &c) {
            return c.verdict == Verdict::NoZul || c.verdict == Verdict::NoRefreshTool
                   || c.verdict == Verdict::NoZypper || c.verdict == Verdict::TargetNotEntered;
        })) {
        return ExitStatus::NotAllRegistered;
    }
    // Unreachable stands for what remains when not ready: a machine not started, not reachable or
    // refusing the login.
    return ready ? ExitStatus::AllRegistered : ExitStatus::Unreachable;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
