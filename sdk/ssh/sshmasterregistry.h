#pragma once

#include "sshconnection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QFileSystemWatcher;
class QProcess;
QT_END_NAMESPACE

namespace QSsh {
namespace Internal {

class SshMaster;

// The application's masters, one per place (host, port, user, key, host key trust), with
// their sockets in one private folder. Taken down when the application quits.
class SshMasterRegistry : public QObject
{
    Q_OBJECT

public:
    static SshMasterRegistry *instance();
    static void shutdown();

    // Without askSocket a running master is taken as live: for a caller that connects to
    // its socket next anyway, and asks again when that fails.
    SshMaster *master(const SshConnectionParameters &parameters, QString *error,
                      bool askSocket = true);

    // Ahead of their use, at most MaxOpening at a time; a place a command needs earlier
    // gets its master at once.
    void open(const QList<SshConnectionParameters> &places);
    // For a master that cannot be trusted or does not answer; the next command makes a new one.
    void discard(SshMaster *master);
    static constexpr int MaxOpening = 4;

private:
    SshMasterRegistry();
    ~SshMasterRegistry() override;

    bool ensureSocketDir(QString *error);
    void openNext();
    void closeIdle(SshMaster *master);
    void startJanitor();

    QString m_socketDir;
    QFileSystemWatcher *m_watcher = nullptr;
    QProcess *m_janitor = nullptr;
    QHash<QString, SshMaster *> m_masters;
    int m_nextSocket = 0;
    QList<SshConnectionParameters> m_toOpen;
    int m_opening = 0;
};

} // namespace Internal
} // namespace QSsh
