/*
 * Declares a transport that carries one command over one MuxClient session, which checks the
 * listening process before sending it anything.
 */
#pragma once

#include "commandtransport.h"

namespace QSsh {
namespace Internal {

class MuxClient;

// The command in a new session of the running master, over its control socket.
class MasterSessionTransport final : public CommandTransport
{
    Q_OBJECT

public:
    MasterSessionTransport(const QString &socketPath, qint64 masterPid);
    ~MasterSessionTransport() override;

    void start(const QString &remoteCommand, int openLimitMs) override;
    void write(const QByteArray &data) override;
    void closeWriteChannel() override;
    bool mayHaveStarted() const override;
    bool endNow() override;
    void close() override;
    void letFinish(QObject *keeper) override;
    CommandTransport *another() const override;
    bool saysWhyItDidNotStart() const override { return false; }

    QByteArray takeUnsentInput() override;
    bool isWriteChannelClosing() const override;
    bool socketDidNotAnswer() const override;

private:
    const QString m_socketPath;
    // Compared with the pid of the socket's peer right after connecting; 0 or less never matches.
    const qint64 m_masterPid;
    // A child of this object, deleted with it; its destructor closes the descriptors.
    MuxClient *m_session;
};

} // namespace Internal
} // namespace QSsh
