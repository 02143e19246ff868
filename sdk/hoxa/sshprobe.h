#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace Hoxa {
namespace Internal {

// One look at a machine: does something on host:port answer with an SSH identification
// line ("SSH-...")? An open port alone is not enough: while a machine boots, a port
// forwarder may already accept connections that nothing serves yet.
class SshProbe : public QObject
{
    Q_OBJECT

public:
    explicit SshProbe(QObject *parent = nullptr);
    ~SshProbe() override;

    void start(const QString &host, quint16 port, int timeoutMs);
    void abort();
    bool isRunning() const { return m_running; }

signals:
    // fault says in a few words why it did not answer; empty when it did
    void finished(bool answered, const QString &fault);

private:
    void readIdentification();
    void onSocketError();
    void onDisconnected();
    void conclude(bool answered, const QString &fault);
    void releaseSocket();
    QString receivedSummary() const;

    // One socket per look, released when the look ends: a socket whose connection was
    // refused keeps its descriptor until it is used again or destroyed.
    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_received;
    int m_timeoutMs = 0;
    bool m_running = false;
};

} // namespace Internal
} // namespace Hoxa
