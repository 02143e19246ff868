#include "sshmaster.h"

#include "muxclient.h"
#include "sshoptions.h"
#include "sshtr.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <limits>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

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
            finish(Tr::tr("The ssh master connection ended unexpectedly."));
        else
            finish(Tr::tr("The ssh master connection ended with exit code %1.")
                       .arg(code));
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(Tr::tr("Cannot start ssh: %1")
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
        m_errorString = Tr::tr("Timed out connecting to %1.")
                            .arg(m_parameters.host());
        m_process->kill();
    });
    const qint64 guardMs = (qint64(qMax(1, m_parameters.timeoutSeconds)) * 3 + 5) * 1000;
    guard->start(int(qMin<qint64>(guardMs, std::numeric_limits<int>::max())));

    const QString program = sshProgram();
    if (program.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            finish(Tr::tr("The ssh client is not installed."));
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
        *reason = Tr::tr("The control socket path is too long.");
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
        refuse(Tr::tr("The host key of %1 could not be recorded in the known "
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

} // namespace Internal
} // namespace QSsh
