#include "sshmasterregistry.h"

#include "knownhostsfile.h"
#include "sshmaster.h"
#include "sshtr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>

#include <memory>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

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
    *error = Tr::tr(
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
