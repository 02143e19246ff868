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
//
// Looks take turns: at most VirtualMachine::MaxConcurrentProbes hold a socket at once, in
// the whole process, so the descriptors they hold do not grow with the number of machines.
// A look someone waits for goes before those that only keep the state current, and some
// turns are kept for it. GUI thread only.
class SshProbe : public QObject
{
    Q_OBJECT

public:
    enum class Priority {
        Awaited, // a caller waits for the answer
        Watch    // only keeps the machine's state current
    };

    explicit SshProbe(QObject *parent = nullptr);
    ~SshProbe() override;

    // Queues the look; it begins from the event loop once it has its turn, and its time
    // limit counts from then. Never reports from inside this call.
    void start(const QString &host, quint16 port, int timeoutMs, Priority priority);
    void hurry();
    void abort();
    bool isRunning() const { return m_stage != Stage::Idle; }

signals:
    void finished(bool answered, const QString &fault);

private:
    enum class Stage {
        Idle,
        Queued,    // waiting for a turn
        Granted,   // has a turn, begins on the next pass of the event loop
        Connecting // has a turn and a socket
    };
    friend struct ProbeTurns;

    void begin();
    void leaveTurns();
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
    QTimer m_turnTimer;
    QByteArray m_received;
    QString m_host;
    quint16 m_port = 0;
    int m_timeoutMs = 0;
    Priority m_priority = Priority::Watch;
    Priority m_turnPriority = Priority::Watch; // what the turn was granted for
    Stage m_stage = Stage::Idle;
};

} // namespace Internal
} // namespace Hoxa
