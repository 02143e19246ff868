#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace QSsh {
namespace Internal {

// How one command reaches the machine: a session of the running master, asked for over its
// control socket, or an ssh client of its own. The runner decides what an end means.
class CommandTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(const QString &remoteCommand, int openLimitMs) = 0;
    virtual void write(const QByteArray &data) = 0;
    virtual void closeWriteChannel() = 0;
    // Whether the machine may be running the command already, although its start marker has
    // not come.
    virtual bool mayHaveStarted() const = 0;
    // Ends the command from our side. True when it is over at once and nothing follows;
    // otherwise its end is signalled like any other.
    virtual bool endNow() = 0;
    // Ends everything of ours at once; no signal follows.
    virtual void close() = 0;
    // A short command of ours (a group kill) left to end by itself, at the latest with keeper.
    virtual void letFinish(QObject *keeper) = 0;
    // A short command of ours beside this one, the same way; its output goes nowhere.
    virtual CommandTransport *another() const = 0;
    // An ssh client says itself why it could not run the command; a session cannot.
    virtual bool saysWhyItDidNotStart() const = 0;

    // After unavailable(): what had not gone yet, for a client that takes over.
    virtual QByteArray takeUnsentInput() { return {}; }
    virtual bool isWriteChannelClosing() const { return false; }
    virtual bool socketDidNotAnswer() const { return false; }

signals:
    void standardOutputRead(const QByteArray &data);
    void standardErrorRead(const QByteArray &data);
    // The command's own exit status, as the machine gave it.
    void exited(int status);
    // No status: the command ended by a signal, or the connection is going.
    void endedWithoutStatus();
    // Nothing can be run this way; untrusted: the master is not to be used again.
    void failed(const QString &reason, bool untrusted);
    // The command did not run and may still go through a client (sessions only).
    void unavailable(const QString &reason, bool masterUnusable);
};

} // namespace Internal
} // namespace QSsh
