#include "sshprobe.h"

namespace Hoxa {
namespace Internal {

namespace {
// A server may send other lines before its identification; more than this is not SSH.
const int MAX_PRE_IDENTIFICATION_BYTES = 8192;
const char SSH_IDENTIFICATION[] = "SSH-";
} // namespace

SshProbe::SshProbe(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        conclude(false, tr("no SSH identification within %1 ms").arg(m_timeoutMs));
    });
}

SshProbe::~SshProbe()
{
    m_running = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
}

void SshProbe::start(const QString &host, quint16 port, int timeoutMs)
{
    abort();
    m_running = true;
    m_received.clear();
    m_timeoutMs = qMax(1, timeoutMs);
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &SshProbe::readIdentification);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SshProbe::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &SshProbe::onDisconnected);
    m_timer.start(m_timeoutMs);
    m_socket->connectToHost(host, port);
}

void SshProbe::abort()
{
    m_running = false;
    m_timer.stop();
    releaseSocket();
}

void SshProbe::onSocketError()
{
    if (!m_running)
        return;
    readIdentification();
    if (!m_running)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        conclude(false, tr("the connection was closed without an SSH identification%1")
                            .arg(receivedSummary()));
    else
        conclude(false, m_socket->errorString());
}

void SshProbe::onDisconnected()
{
    if (!m_running)
        return;
    readIdentification();
    if (m_running) {
        conclude(false, tr("the connection was closed without an SSH identification%1")
                            .arg(receivedSummary()));
    }
}

// Called from the socket's own signals too, so it goes later, with its descriptor.
void SshProbe::releaseSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void SshProbe::readIdentification()
{
    if (!m_running)
        return;
    m_received += m_socket->readAll();
    const QByteArray prefix(SSH_IDENTIFICATION);
    // The identification starts a line; an unfinished line is looked at again when more
    // bytes arrive.
    qsizetype lineStart = 0;
    while (lineStart < m_received.size()) {
        if (m_received.mid(lineStart, prefix.size()) == prefix) {
            conclude(true, QString());
            return;
        }
        const qsizetype end = m_received.indexOf('\n', lineStart);
        if (end < 0)
            break;
        lineStart = end + 1;
    }
    if (m_received.size() > MAX_PRE_IDENTIFICATION_BYTES)
        conclude(false, tr("the service does not speak SSH%1").arg(receivedSummary()));
}

QString SshProbe::receivedSummary() const
{
    if (m_received.isEmpty())
        return QString();
    // Only printable ASCII of the first line: the bytes come from whatever listens there.
    QString firstLine;
    for (const char c : m_received) {
        if (c == '\r' || c == '\n' || firstLine.size() >= 40)
            break;
        firstLine.append(c >= 0x20 && c < 0x7f ? QChar::fromLatin1(c) : QChar(u'?'));
    }
    return tr(" (it sent \"%1\")").arg(firstLine);
}

void SshProbe::conclude(bool answered, const QString &fault)
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    releaseSocket();
    emit finished(answered, fault);
}

} // namespace Internal
} // namespace Hoxa
