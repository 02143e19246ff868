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
    // Before its start marker has come.
    virtual bool mayHaveStarted() const = 0;
    // False when the end is still to be signalled.
    virtual bool endNow() = 0;
    // No signal follows.
    virtual void close() = 0;
    // A group kill left to end by itself, at the latest with keeper.
    virtual void letFinish(QObject *keeper) = 0;
    // For a short command of ours beside this one: the same way reaches the same machine.
    virtual CommandTransport *another() const = 0;
    // An ssh client says itself why it could not run the command; a session cannot.
    virtual bool saysWhyItDidNotStart() const = 0;

    // After unavailable(), for a client that takes over.
    virtual QByteArray takeUnsentInput() { return {}; }
    virtual bool isWriteChannelClosing() const { return false; }
    virtual bool socketDidNotAnswer() const { return false; }

signals:
    void standardOutputRead(const QByteArray &data);
    void standardErrorRead(const QByteArray &data);
    void exited(int status);
    // By a signal, or the connection is going: only a second command can tell.
    void endedWithoutStatus();
    // untrusted: the master is not to be used again.
    void failed(const QString &reason, bool untrusted);
    // Sessions only: the command did not run, so a client may still run it.
    void unavailable(const QString &reason, bool masterUnusable);
};

} // namespace Internal
} // namespace QSsh
