#include "sshmaster.h"

#include "knownhostsfile.h"
#include "muxclient.h"
#include "sshremoteprocessrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <csignal>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

QString sshProgram()
{
    static const QString program = QStandardPaths::findExecutable("ssh");
    return program;
}

// A file option as ssh's configuration parser takes it literally: quoted (white space),
// with '%' doubled (ssh expands %-tokens in file names) and quotes and backslashes escaped.
QString pathOption(const char *name, const QString &path)
{
    QString literal = path;
    literal.replace('%', "%%");
    literal.replace('\\', "\\\\");
    literal.replace('"', "\\\"");
    return QString("%1=\"%2\"").arg(QLatin1String(name), literal);
}

QString defaultKnownHostsFile()
{
    // Beside the SDK's default configuration; ssh does not make a missing folder itself.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + "/VessanSDK";
    QDir().mkpath(folder);
    return folder + "/known_hosts";
}

QStringList commonSshOptions(const SshConnectionParameters &parameters, const char *logLevel)
{
    const int timeout = qMax(1, parameters.timeoutSeconds);
    QStringList options{
        "-F", "/dev/null",
        "-o", "BatchMode=yes",
        "-o", "IdentitiesOnly=yes",
        "-o", "PasswordAuthentication=no",
        "-o", "KbdInteractiveAuthentication=no",
        "-o", pathOption("IdentityFile", parameters.privateKeyFile),
        "-l", parameters.userName(),
        "-p", QString::number(parameters.port()),
        "-o", QString("ConnectTimeout=%1").arg(timeout),
        "-o", QString("ServerAliveInterval=%1").arg(timeout),
        "-o", "ServerAliveCountMax=3",
        "-o", QString("LogLevel=%1").arg(QLatin1String(logLevel)),
        "-o", "ForwardAgent=no",
        "-o", "ForwardX11=no",
        "-o", "ClearAllForwardings=yes",
        "-o", "PermitLocalCommand=no",
        "-o", "UpdateHostKeys=no",
        // Plain entries for the host name alone: what the master looks for after a new key.
        "-o", "HashKnownHosts=no",
        "-o", "CheckHostIP=no",
    };
    // The SDK's machines never reach the user's ~/.ssh (ssh would record their keys there).
    // A key that cannot be recorded is never accepted: then only known keys are.
    const KnownHostsFile knownHosts = KnownHostsFile::inspect(parameters);
    options << "-o" << (knownHosts.recordsNewKeys ? QString("StrictHostKeyChecking=accept-new")
                                                  : QString("StrictHostKeyChecking=yes"))
            << "-o" << pathOption("UserKnownHostsFile", knownHosts.path)
            << "-o" << "GlobalKnownHostsFile=/dev/null";
    return options;
}

void setParentDeathSignal(QProcess *process)
{
    const pid_t parent = getpid();
    process->setChildProcessModifier([parent] {
        // Out of the terminal's process group: a Ctrl-C is the run's to handle, not ssh's.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the application died before the prctl
            ::_exit(255);
    });
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The modifier only makes system calls, so it may run in a vfork child: a fork of the IDE
    // would copy its page tables for every command and then fault on each page it writes.
    process->setUnixProcessParameters(QProcess::UnixProcessFlag::UseVFork);
#endif
}

static bool socketAnswers(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (native.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

SshMaster::SshMaster(const SshConnectionParameters &parameters, const QString &socketPath,
                     QObject *parent)
    : QObject(parent)
    , m_parameters(parameters)
    , m_socketPath(socketPath)
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_users == 0 && m_state == State::Ready)
            emit idle();
    });
}

std::chrono::milliseconds SshMaster::idleTime()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VZM_SSH_IDLE_SECONDS", &ok);
    if (!ok || seconds < 1)
        return std::chrono::minutes(10);
    return std::chrono::seconds(qMin(seconds, 24 * 3600));
}

void SshMaster::addUser()
{
    ++m_users;
    m_idleTimer.stop();
}

void SshMaster::removeUser()
{
    if (--m_users == 0 && m_state == State::Ready)
        m_idleTimer.start(idleTime());
}

void SshMaster::close()
{
    m_idleTimer.stop();
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        m_state = State::Ended;
        deleteLater();
        return;
    }
    m_state = State::Ended;
    m_process->disconnect(this);
    connect(m_process, &QProcess::finished, this, [this] {
        QFile::remove(m_socketPath);
        deleteLater();
    });
    m_process->terminate(); // ssh removes its socket on SIGTERM
    QTimer::singleShot(2000, this, [this] { m_process->kill(); });
}

SshMaster::~SshMaster()
{
    stop();
}

void SshMaster::start()
{
    m_knownHosts = KnownHostsFile::inspect(m_parameters);
    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setReadChannel(QProcess::StandardError); // see checkSocket()
    setParentDeathSignal(m_process);
    connect(m_process, &QProcess::readyReadStandardError, this, &SshMaster::readStandardError);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readStandardError();
        if (status == QProcess::CrashExit)
            finish(SshRemoteProcessRunner::tr("The ssh master connection ended unexpectedly."));
        else
            finish(SshRemoteProcessRunner::tr("The ssh master connection ended with exit code %1.")
                       .arg(code));
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(SshRemoteProcessRunner::tr("Cannot start ssh: %1")
                       .arg(m_process->errorString()));
    });

    // A foreground master (-N, ControlPersist=no) stays our child and ends with us.
    // LogLevel=INFO: only there does ssh say that it could not record a key it accepted.
    QStringList arguments = commonSshOptions(m_parameters, "INFO");
    arguments << "-M" << "-N" << "-T"
              << "-o" << "ControlMaster=yes"
              << "-o" << pathOption("ControlPath", m_socketPath)
              << "-o" << "ControlPersist=no"
              << "--" << m_parameters.host();

    // BatchMode and ConnectTimeout bound the handshake; this guards against the rest.
    auto guard = new QTimer(this);
    guard->setSingleShot(true);
    connect(guard, &QTimer::timeout, this, [this] {
        if (m_state != State::Starting)
            return;
        m_errorString = SshRemoteProcessRunner::tr("Timed out connecting to %1.")
                            .arg(m_parameters.host());
        m_process->kill();
    });
    const qint64 guardMs = (qint64(qMax(1, m_parameters.timeoutSeconds)) * 3 + 5) * 1000;
    guard->start(int(qMin<qint64>(guardMs, std::numeric_limits<int>::max())));

    const QString program = sshProgram();
    if (program.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            finish(SshRemoteProcessRunner::tr("The ssh client is not installed."));
        });
        return;
    }
    m_process->start(program, arguments);
}

void SshMaster::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->disconnect(this);
    if (!m_askedToEnd)
        m_process->terminate(); // ssh removes its socket on SIGTERM
    if (!m_process->waitForFinished(2000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    QFile::remove(m_socketPath);
    m_state = State::Ended;
}

void SshMaster::askToEnd()
{
    if (!m_process || m_process->state() == QProcess::NotRunning || m_askedToEnd)
        return;
    m_askedToEnd = true;
    m_process->terminate();
}

bool SshMaster::isAlive() const
{
    return isRunning() && socketAnswers(m_socketPath);
}

qint64 SshMaster::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool SshMaster::listenerIsOurs(QString *reason) const
{
    const QByteArray native = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    if (native.size() >= int(sizeof(address.sun_path))) {
        *reason = SshRemoteProcessRunner::tr("The control socket path is too long.");
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // Nothing listens: the client finds that out by itself and says so.
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    const bool ours = isOurMaster(fd, processId(), reason);
    ::close(fd);
    return ours;
}

bool SshMaster::isRunning() const
{
    return m_state == State::Ready && m_process->state() == QProcess::Running;
}

// ssh's words when it accepted a host key that it could not append to the known hosts file.
static const char KeyNotRecorded[] = "Failed to add the host to the list of known hosts";
// The INFO line that is no warning: a new host key was recorded, as it should be.
static const char KeyRecorded[] = "Warning: Permanently added '";

// The host as the notice names it ("[127.0.0.1]:2222"); empty without a notice.
static QByteArray addedHostSpec(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(KeyRecorded)) {
            const QByteArray rest = line.mid(qstrlen(KeyRecorded));
            const qsizetype end = rest.indexOf('\'');
            if (end > 0)
                return rest.left(end);
        }
    }
    return {};
}

void SshMaster::checkSocket()
{
    if (m_state != State::Starting || !QFileInfo::exists(m_socketPath))
        return;
    // ssh checked the host key before it authenticated and made the socket: whatever it
    // said about the key is in the pipe by now.
    m_process->waitForReadyRead(0);
    readStandardError();
    if (m_state != State::Starting)
        return;
    bool unrecorded = m_stderr.contains(KeyNotRecorded);
    if (!unrecorded && m_knownHosts.recordsNewKeys) {
        // ssh says it added the key even when writing it failed (a full file system).
        const QByteArray added = addedHostSpec(m_stderr);
        unrecorded = !added.isEmpty() && !m_knownHosts.holdsEntryAddedSince(added);
    }
    if (unrecorded) {
        refuse(SshRemoteProcessRunner::tr("The host key of %1 could not be recorded in the known "
                                          "hosts file \"%2\", so it is not accepted.")
                   .arg(m_parameters.host(), m_knownHosts.path));
        return;
    }
    m_state = State::Ready;
    if (m_users == 0) // opened ahead of its use, or its command was cancelled meanwhile
        m_idleTimer.start(idleTime());
    emit ready();
}

void SshMaster::refuse(const QString &reason)
{
    m_errorString = reason;
    m_stderr.prepend(reason.toLocal8Bit() + '\n');
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(2000);
    finish(reason);
}

static QByteArray withoutKeyRecordedNotices(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray &line) { return line.startsWith(KeyRecorded); });
    return lines.join('\n');
}

QByteArray SshMaster::standardError() const
{
    return withoutKeyRecordedNotices(m_stderr);
}

void SshMaster::collectExit()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(1000);
    readStandardError();
}

void SshMaster::readStandardError()
{
    if (m_process)
        m_stderr += m_process->readAllStandardError();
}

void SshMaster::finish(const QString &reason)
{
    if (m_state == State::Ended)
        return;
    const State previous = m_state;
    m_state = State::Ended;
    m_idleTimer.stop();
    QFile::remove(m_socketPath);
    if (previous == State::Starting && !m_knownHosts.notWritable.isEmpty())
        m_stderr.prepend(m_knownHosts.notWritable.toLocal8Bit() + '\n');
    const QString sshReason = QString::fromLocal8Bit(standardError()).trimmed();
    if (m_errorString.isEmpty())
        m_errorString = sshReason.isEmpty() ? reason : sshReason;
    if (previous == State::Starting)
        emit failed();
    else
        emit ended();
}

static SshMasterRegistry *s_registry = nullptr;

SshMasterRegistry *SshMasterRegistry::instance()
{
    if (!s_registry) {
        s_registry = new SshMasterRegistry;
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine(&SshMasterRegistry::shutdown);
        }
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, s_registry,
                             &SshMasterRegistry::shutdown);
        }
    }
    return s_registry;
}

void SshMasterRegistry::shutdown()
{
    delete s_registry;
    s_registry = nullptr;
}

SshMasterRegistry::SshMasterRegistry() = default;

SshMasterRegistry::~SshMasterRegistry()
{
    // Closing ones included: they are no longer in m_masters.
    const QList<SshMaster *> masters = findChildren<SshMaster *>(Qt::FindDirectChildrenOnly);
    for (SshMaster *master : masters)
        master->askToEnd();
    for (SshMaster *master : masters)
        master->stop();
    qDeleteAll(masters);
    m_masters.clear();
    if (!m_socketDir.isEmpty())
        QDir(m_socketDir).removeRecursively();
    if (m_janitor) {
        m_janitor->closeWriteChannel(); // nothing left for it to do
        m_janitor->waitForFinished(1000);
    }
}

// Removes the socket folder when this process ends without taking its masters down itself
// (SIGTERM, SIGKILL, a crash): its input is a pipe that only this process holds, and the
// masters, which end then too (PR_SET_PDEATHSIG), remove only their sockets. In a session of
// its own, so that a terminal's signals for us do not end it first.
void SshMasterRegistry::startJanitor()
{
    m_janitor = new QProcess(this);
    m_janitor->setStandardOutputFile(QProcess::nullDevice());
    m_janitor->setStandardErrorFile(QProcess::nullDevice());
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    m_janitor->setUnixProcessParameters(QProcess::UnixProcessFlag::CreateNewSession
                                        | QProcess::UnixProcessFlag::ResetSignalHandlers
                                        | QProcess::UnixProcessFlag::UseVFork);
#else
    m_janitor->setChildProcessModifier([] { ::setsid(); });
#endif
    // Masters still ending may add or remove a socket meanwhile: tried until the folder is gone.
    static const char script[]
        = "while read -r _; do :; done; i=0; "
          "while [ -e \"$1\" ] && [ $i -lt 50 ]; do rm -rf -- \"$1\"; [ -e \"$1\" ] || exit 0; "
          "sleep 0.1 2>/dev/null || sleep 1; i=$((i+1)); done";
    m_janitor->start("/bin/sh", {"-c", QLatin1String(script), "sh", m_socketDir});
}

// A runtime folder that another user can write to lets that user rename our socket folder
// and listen in its place: it is used only when it is ours, mode 0700 and no link. /tmp is
// sticky, so there nobody but us can rename our folder.
static bool isPrivateFolder(const QString &path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 07777) == 0700;
}

bool SshMasterRegistry::ensureSocketDir(QString *error)
{
    if (!m_socketDir.isEmpty())
        return true;
    // A short folder: a socket path must fit into sockaddr_un (about 104 bytes).
    QStringList bases;
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && runtime.size() < 40 && isPrivateFolder(runtime))
        bases << runtime;
    bases << "/tmp";
    for (const QString &base : std::as_const(bases)) {
        QByteArray pattern = QFile::encodeName(base + "/vzm-ssh-XXXXXX");
        if (::mkdtemp(pattern.data())) { // mode 0700
            m_socketDir = QFile::decodeName(pattern);
            auto watcher = new QFileSystemWatcher(QStringList{m_socketDir}, this);
            connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
                const QList<SshMaster *> masters = m_masters.values();
                for (SshMaster *master : masters)
                    master->checkSocket();
            });
            m_watcher = watcher;
            startJanitor();
            return true;
        }
    }
    *error = SshRemoteProcessRunner::tr(
        "Cannot create a private folder for the ssh connection sockets.");
    return false;
}

static QString placeKey(const SshConnectionParameters &p)
{
    return QStringList{p.host(), QString::number(p.port()), p.userName(), p.privateKeyFile,
                       QString::number(int(p.hostKeyChecking)), p.knownHostsFile}
        .join(QChar(0));
}

SshMaster *SshMasterRegistry::master(const SshConnectionParameters &parameters, QString *error,
                                     bool askSocket)
{
    const QString key = placeKey(parameters);
    if (SshMaster *existing = m_masters.value(key)) {
        if (existing->state() == SshMaster::State::Starting
            || (askSocket ? existing->isAlive() : existing->isRunning())) {
            return existing;
        }
        m_masters.remove(key);
        existing->stop();
        existing->deleteLater();
    }
    const KnownHostsFile knownHosts = KnownHostsFile::inspect(parameters);
    if (!knownHosts.error.isEmpty()) {
        *error = knownHosts.error;
        return nullptr;
    }
    if (!ensureSocketDir(error))
        return nullptr;
    const QString socket = QString("%1/%2").arg(m_socketDir).arg(m_nextSocket++);
    QFile::remove(socket);
    auto master = new SshMaster(parameters, socket, this);
    m_masters.insert(key, master);
    connect(master, &SshMaster::idle, this, [this, master] { closeIdle(master); });
    master->start();
    return master;
}

void SshMasterRegistry::discard(SshMaster *master)
{
    closeIdle(master);
}

void SshMasterRegistry::closeIdle(SshMaster *master)
{
    // Its place gets a new master on its next use.
    for (auto it = m_masters.begin(); it != m_masters.end(); ++it) {
        if (it.value() == master) {
            m_masters.erase(it);
            break;
        }
    }
    master->close();
}

void SshMasterRegistry::open(const QList<SshConnectionParameters> &places)
{
    m_toOpen.append(places);
    openNext();
}

void SshMasterRegistry::openNext()
{
    while (m_opening < MaxOpening && !m_toOpen.isEmpty()) {
        const SshConnectionParameters place = m_toOpen.takeFirst();
        SshMaster *existing = m_masters.value(placeKey(place));
        if (existing && (existing->state() == SshMaster::State::Starting || existing->isAlive()))
            continue; // opening or open already
        QString error;
        SshMaster *master = this->master(place, &error);
        if (!master)
            continue;
        ++m_opening;
        // Counted until it is up or has failed, whichever comes first.
        auto done = std::make_shared<bool>(false);
        const auto finished = [this, done] {
            if (*done)
                return;
            *done = true;
            --m_opening;
            QTimer::singleShot(0, this, [this] { openNext(); });
        };
        connect(master, &SshMaster::ready, this, finished);
        connect(master, &SshMaster::failed, this, finished);
        connect(master, &QObject::destroyed, this, finished);
    }
}

} // namespace Internal
} // namespace QSsh
