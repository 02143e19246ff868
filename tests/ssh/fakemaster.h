#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A control socket in place of a real master's, for what a real master does not do on
// demand: it speaks another protocol version, closes at once, refuses every session, or
// serves a session itself, running the command here with every byte of its messages and
// of the command's output handed on apart, or ends its first session without a status and
// answers the next ones late, as a master on a busy machine may. Serves its connections one
// after the other in a thread of its own, with blocking calls and time limits.
class FakeMaster
{
public:
    enum Behaviour {
        OtherVersion, ClosesAtOnce, RefusesSessions, ServesInPieces,
        // The first session without a status; the next ones, after a while, served with one
        // (the connection works) or closed unopened (the connection is gone).
        EndsWithoutStatusThenServesLate,
        EndsWithoutStatusThenClosesLate,
        Silent,                 // reads what comes, never answers
        // Stops reading after the peer's hello, so that its next write fails, waits until the
        // peer gives up or a while has gone, then greets with another version and closes.
        StopsReadingThenOtherVersion,
        // From here on, what misbehave() sends for a session.
        AnswersAnotherRequest,  // the session opened, for another request id
        ExitsForAnotherSession, // opened, then an exit message for another session
        ExitsTwice,             // opened, then two exit messages
        RefusesExec,            // opened, then the exec refused as OpenSSH's master says it
    };

    FakeMaster(const QString &path, Behaviour behaviour);
    ~FakeMaster();

    bool isListening() const { return m_listener >= 0; }
    int connections() const { return m_connections; }
    int sessionsServed() const { return m_served; }
    int bytesReceived() const { return m_bytes; }

    static constexpr char RefusalReason[] = "no sessions here";
    // Longer than a runner may take a dropped connection's news to come by any fixed time.
    static constexpr int LateMs = 1500;

private:
    void serve();
    void handle(int connection);
    void misbehave(int connection, quint32 requestId, int descriptors[3]);
    void runCommand(int connection, quint32 requestId, const QByteArray &command,
                    int descriptors[3], bool withStatus);

    QByteArray m_path;
    Behaviour m_behaviour;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_served{0};
    std::atomic<int> m_bytes{0};
    std::thread m_thread;
};
