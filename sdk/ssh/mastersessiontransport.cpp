/*
 * Runs one command through a MuxClient child and translates that child's reports into
 * CommandTransport signals. Calls are handed straight down, while output and outcomes come back
 * over the connections made in the constructor.
 */
#include "mastersessiontransport.h"

#include "muxclient.h"

namespace QSsh {
namespace Internal {

MasterSessionTransport::MasterSessionTransport(const QString &socketPath, qint64 masterPid)
    : m_socketPath(socketPath)
    , m_masterPid(masterPid)
    , m_session(new MuxClient(this))
{
    connect(m_session, &MuxClient::standardOutputRead, this,
            &CommandTransport::standardOutputRead);
    connect(m_session, &MuxClient::standardErrorRead, this,
            &CommandTransport::standardErrorRead);
    connect(m_session, &MuxClient::unavailable, this, &CommandTransport::unavailable);
    // The listener is not our master, or the master is silent or broke the protocol before
    // the session opened.
    connect(m_session, &MuxClient::failed, this,
            [this](const QString &reason) { emit failed(reason, true); });
    connect(m_session, &MuxClient::finished, this, [this](bool hasExitStatus, int status) {
        // Asked first: a protocol fault also clears the exit status, so it would otherwise pass
        // for a command that ended without one.
        if (const QString fault = m_session->protocolError(); !fault.isEmpty())
            emit failed(fault, false);
        else if (hasExitStatus)
            emit exited(status); // the master's word, 255 included
        else
            emit endedWithoutStatus();
    });
}

MasterSessionTransport::~MasterSessionTransport() = default;

void MasterSessionTransport::start(const QString &remoteCommand, int openLimitMs)
{
    m_session->start(m_socketPath, remoteCommand.toUtf8(), m_masterPid, openLimitMs);
}

void MasterSessionTransport::write(const QByteArray &data)
{
    m_session->write(data);
}

void MasterSessionTransport::closeWriteChannel()
{
    m_session->closeWriteChannel();
}

bool MasterSessionTransport::mayHaveStarted() const
{
    // True as soon as the request is queued, even before a byte has left, and false again if
    // writing it fails.
    return m_session->sessionRequested();
}

bool MasterSessionTransport::endNow()
{
    m_session->close();
    // A closed session signals nothing more, so there is no end left to wait for.
    return true;
}

void MasterSessionTransport::close()
{
    m_session->close();
}

void MasterSessionTransport::letFinish(QObject *keeper)
{
    if (!keeper) {
        close();
        deleteLater();
        return;
    }
    // Destroying the session closes its pipes while the command may still run, so it lives on
    // under keeper, whose destruction is the latest end.
    setParent(keeper);
    connect(this, &CommandTransport::exited, this, &QObject::deleteLater);
    connect(this, &CommandTransport::endedWithoutStatus, this, &QObject::deleteLater);
    connect(this, &CommandTransport::unavailable, this, &QObject::deleteLater);
}

CommandTransport *MasterSessionTransport::another() const
{
    // Has no parent: the caller owns it.
    return new MasterSessionTransport(m_socketPath, m_masterPid);
}

QByteArray MasterSessionTransport::takeUnsentInput()
{
    // Input is held until the session opens, so after unavailable() this is everything written so
    // far; a second call returns nothing.
    return m_session->takeUnsentInput();
}

bool MasterSessionTransport::isWriteChannelClosing() const
{
    return m_session->isWriteChannelClosing();
}

bool MasterSessionTransport::socketDidNotAnswer() const
{
    return m_session->socketDidNotAnswer();
}

} // namespace Internal
} // namespace QSsh
