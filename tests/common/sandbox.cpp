/*
 * Runs the vzm-sandbox tool as a child process and reads back the files it leaves in a temporary
 * folder. up() makes the folder, runs the tool and caches the state and credentials that port(),
 * login() and parameters() answer from. set(), halt() and boot() run the tool again on that folder
 * and keep the lists from which restore() works. A failed run leaves its reason in m_error for
 * errorString(). down() runs the tool before it deletes the folder, because the tool is given
 * nothing but that path to work on.
 */
#include "sandbox.h"

#include "processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <unistd.h>

namespace VzmTest {

Sandbox::Sandbox() = default;

Sandbox::~Sandbox()
{
    down();
}

QString Sandbox::program()
{
    // The variable is read at run time and wins over the program path compiled in.
    const QByteArray source = qgetenv("VZM_SOURCE_DIR");
    if (!source.isEmpty())
        return QString::fromLocal8Bit(source) + "/sandbox/vzm-sandbox";
    return QStringLiteral(VZM_SANDBOX_PROGRAM);
}

bool Sandbox::up(const QByteArray &scenario)
{
    if (m_up) {
        m_error = "the sandbox is already up";
        return false;
    }
    m_error.clear();
    m_unavailable = false;
    // Tested before anything is created. No other failure sets m_unavailable, so a fault further
    // down fails a test instead of skipping it.
    if (geteuid() != 0) {
        m_unavailable = true;
        m_error = "the sandbox needs root (its machines are real sshd instances)";
        return false;
    }
    // A short path without white space: sshd_config holds paths of this folder.
    m_tempDir = std::make_unique<QTemporaryDir>("/tmp/vzm-sb-XXXXXX");
    if (!m_tempDir->isValid()) {
        m_error = "cannot create a temporary folder: " + m_tempDir->errorString();
        return false;
    }
    m_dir = m_tempDir->path() + "/sdk";
    QStringList arguments{"up", m_dir};
    if (!scenario.isEmpty()) {
        const QString file = m_tempDir->path() + "/scenario.json";
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(scenario) != scenario.size()) {
            m_error = "cannot write " + file;
            return false;
        }
        // QFile buffers what is written; the tool must find the whole scenario on disk when it
        // starts.
        f.close();
        arguments << file;
    }
    m_up = true; // whatever up managed to start is taken down again
    if (!runTool(arguments) || !readState()) {
        down();
        return false;
    }
    return true;
}

bool Sandbox::upFromFile(const QString &scenarioFile)
{
    QFile f(scenarioFile);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = "cannot read " + scenarioFile;
        return false;
    }
    const QByteArray json = f.readAll();
    // up() takes an empty scenario to mean the demo one, so an empty file would quietly start the
    // wrong machines.
    if (json.isEmpty()) {
        m_error = scenarioFile + " is empty";
        return false;
    }
    return up(json);
}

bool Sandbox::down()
{
    if (!m_up)
        return true;
    // Cleared first, so a failed down() is not repeated by the destructor. The folder is deleted
    // whether or not the tool succeeded.
    m_up = false;
    bool ok = true;
    if (QFile::exists(m_dir + "/sandbox.json"))
        ok = runTool({"down", m_dir});
    m_tempDir.reset();
    return ok;
}

bool Sandbox::set(const QString &machine, const QString &key, const QString &value)
{
    // Whether zypper is there is the machine's package state, changed on purpose as a run's
    // installation changes it, not a switch to clear.
    const QPair<QString, QString> setting(machine, key);
    // An empty value clears the switch and drops its record, even if the tool then fails. A switch
    // set twice is recorded once: "repo" set to "broken" on "engine" leaves the single pair
    // engine, repo.
    if (value.isEmpty())
        m_switches.removeAll(setting);
    else if (key != "zypper" && !m_switches.contains(setting))
        m_switches.append(setting);
    return runTool({"set", m_dir, machine, key + '=' + value});
}

bool Sandbox::halt(const QString &machine)
{
    if (!m_halted.contains(machine))
        m_halted.append(machine); // also when halt failed halfway
    return runTool({"halt", m_dir, machine});
}

bool Sandbox::boot(const QString &machine)
{
    if (!runTool({"boot", m_dir, machine}))
        return false;
    // Forgotten only after a successful run; a machine that failed to boot stays listed for the
    // next restore().
    m_halted.removeAll(machine);
    return true;
}

bool Sandbox::restore()
{
    bool ok = true;
    // A copy, since set() with an empty value removes entries from m_switches while this loop
    // runs. In both loops the call stands before "&& ok", so one failure does not stop the rest
    // from being undone.
    const QList<QPair<QString, QString>> switches = m_switches;
    for (const auto &[machine, key] : switches)
        ok = set(machine, key, QString()) && ok;
    // Copied as boot() shortens m_halted, and needed whole again for the wait below.
    const QStringList halted = m_halted;
    for (const QString &machine : halted)
        ok = boot(machine) && ok;
    // Booting ends with sshd listening, or with the machine off again.
    const QString machines = m_dir + "/machines/";
    // One minute for all the machines together, not for each. The end of boot.pid says that
    // booting is over, and run.pid then tells whether the machine is up.
    QDeadlineTimer deadline(60000);
    for (const QString &machine : halted) {
        while (QFile::exists(machines + machine + "/boot.pid") && !deadline.hasExpired())
            QThread::msleep(20);
        if (!QFile::exists(machines + machine + "/run.pid")) {
            m_error = machine + " did not come back up";
            ok = false;
        }
    }
    return ok;
}

bool Sandbox::isUp() const { return m_up; }
bool Sandbox::isUnavailable() const { return m_unavailable; }
QString Sandbox::errorString() const { return m_error; }
QString Sandbox::dir() const { return m_dir; }
QString Sandbox::sdkFile() const { return m_dir + "/sdk.json"; }
QString Sandbox::credentialsFile() const { return m_dir + "/credentials"; }
QString Sandbox::login() const { return m_login; }
QString Sandbox::password() const { return m_password; }
QString Sandbox::knownHostsFile() const { return m_dir + "/known_hosts"; }

int Sandbox::port(const QString &machine) const
{
    // Read from the state cached by up(), so the tool is not run. An unknown machine gives -1, as
    // does a sandbox whose state was not read.
    const QJsonArray machines = QJsonDocument::fromJson(m_state).object()["machines"].toArray();
    for (const QJsonValue &m : machines) {
        if (m["id"].toString() == machine)
            return m["port"].toInt();
    }
    return -1;
}

QString Sandbox::keyFile(const QString &machine, const QString &user) const
{
    return m_dir + "/keys/" + machine + "/id_" + user;
}

QString Sandbox::sshdLog(const QString &machine) const
{
    return m_dir + "/machines/" + machine + "/sshd.log";
}

int Sandbox::acceptedLogins(const QString &machine) const
{
    QFile f(sshdLog(machine));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Counts log lines of public key logins; a missing log counts as 0.
    return int(f.readAll().count("Accepted publickey for "));
}

QStringList Sandbox::commandsReceived(const QString &machine) const
{
    QFile f(m_dir + "/machines/" + machine + "/commands.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Our SSH runner has the remote shell look up its process group, print a start marker
    // with it, clear what the lookup left, export the command's id, then eval the command
    // single-quoted; the record shows the command itself.
    static const QRegularExpression wrapped(
        "^([^:]*: )(?:g=; .*?)?printf '[^']*'(?: \"\\$g\")?;(?: unset g s; set --;)?"
        "(?: export [A-Z_]+=[0-9a-f]+;)? eval '(.*)'$");
    QStringList commands;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // For example "root: printf 'x'; eval 'echo '\''a'\'''" becomes "root: echo 'a'": the user
        // prefix is kept, the wrapping goes and the quotes are unescaped. A line of another form
        // is passed on unchanged.
        const QRegularExpressionMatch match = wrapped.match(line);
        commands << (match.hasMatch()
                         ? match.captured(1) + match.captured(2).replace("'\\''", "'")
                         : line);
    }
    return commands;
}

QMap<int, QByteArray> Sandbox::machineProcesses(const QString &machine) const
{
    QFile pidFile(m_dir + "/machines/" + machine + "/run.pid");
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // An unreadable number becomes 0, which the climb below cannot meet, so the result is then
    // empty.
    const int sshd = pidFile.readAll().trimmed().toInt();
    QHash<int, int> parents;
    for (const ProcessStat &process : processes())
        parents.insert(process.pid, process.parent());
    QMap<int, QByteArray> result;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        // Climbs from a process through its parents until it meets the machine's sshd. With sshd
        // 200, a session 210 and a tool 220, the climb 220, 210, 200 takes the tool in. A parent
        // missing from the snapshot reads as 0 and ends the climb.
        for (int p = it.key(); p > 1; p = parents.value(p)) {
            if (p != sshd)
                continue;
            QFile cmdline("/proc/" + QString::number(it.key()) + "/cmdline");
            if (cmdline.open(QIODevice::ReadOnly)) // else it has ended meanwhile
                result.insert(it.key(), cmdline.readAll().replace('\0', ' ').trimmed());
            break;
        }
    }
    return result;
}

QSsh::SshConnectionParameters Sandbox::parameters(const QString &machine,
                                                  const QString &user) const
{
    QSsh::SshConnectionParameters p;
    p.url.setScheme("ssh");
    p.url.setHost("127.0.0.1");
    p.url.setPort(port(machine));
    p.url.setUserName(user);
    p.privateKeyFile = keyFile(machine, user);
    p.knownHostsFile = knownHostsFile();
    p.hostKeyChecking = QSsh::HostKeyChecking::AcceptNew;
    p.timeoutSeconds = 10;
    return p;
}

bool Sandbox::runTool(const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    // Both streams in one, so that the error text below shows whatever the tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), arguments);
    if (!p.waitForStarted()) {
        m_error = QString("cannot run %1: %2").arg(program(), p.errorString());
        return false;
    }
    // The tool sees the end of its input at once and cannot wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        m_error = QString("vzm-sandbox %1 did not finish").arg(arguments.join(' '));
        return false;
    }
    const QString output = QString::fromUtf8(p.readAll());
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QString("vzm-sandbox %1 failed (%2): %3")
                      .arg(arguments.join(' '))
                      .arg(p.exitCode())
                      .arg(output.trimmed());
        return false;
    }
    return true;
}

bool Sandbox::readState()
{
    QFile state(m_dir + "/sandbox.json");
    QFile credentials(m_dir + "/credentials");
    if (!state.open(QIODevice::ReadOnly) || !credentials.open(QIODevice::ReadOnly)) {
        m_error = "the sandbox wrote no sandbox.json or credentials in " + m_dir;
        return false;
    }
    m_state = state.readAll();
    // A closing newline yields a third, empty part, hence a minimum of two parts and not exactly
    // two.
    const QList<QByteArray> lines = credentials.readAll().split('\n');
    if (lines.size() < 2) {
        m_error = "the sandbox's credentials file is incomplete";
        return false;
    }
    m_login = QString::fromUtf8(lines.at(0));
    m_password = QString::fromUtf8(lines.at(1));
    return true;
}

} // namespace VzmTest
