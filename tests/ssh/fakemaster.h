#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A control socket in place of a real master's, for what a real master does not do on
// demand: it speaks another protocol version, closes at once, refuses every session, or
// serves a session itself, running the command here with every byte of its messages and
// of the command's output handed on apart. Serves its connections one after the other in a
// thread of its own, with blocking calls and time limits.
class FakeMaster
{
public:
    enum Behaviour {
        OtherVersion, ClosesAtOnce, RefusesSessions, ServesInPieces,
        Silent,                 // reads what comes, never answers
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

private:
    void serve();
    void handle(int connection);
    void misbehave(int connection, quint32 requestId, int descriptors[3]);
    void runCommand(int connection, quint32 requestId, const QByteArray &command,
                    int descriptors[3]);

    QByteArray m_path;
    Behaviour m_behaviour;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_served{0};
    std::atomic<int> m_bytes{0};
    std::thread m_thread;
};
