#include "sshprobe.h"

#include "virtualmachine.h"

#include <QList>

#include <utility>

namespace Hoxa {
namespace Internal {

namespace {
// A server may send other lines before its identification; more than this is not SSH.
const int MAX_PRE_IDENTIFICATION_BYTES = 8192;
const char SSH_IDENTIFICATION[] = "SSH-";
} // namespace

// The turns of every probe in the process. A turn is held from the grant to the end of the
// look, so the sockets open at once never outnumber the turns. Watching never takes the last
// few turns: a machine someone connects to begins its look at once, even while thousands of
// silent machines each hold a turn for a whole time limit.
struct ProbeTurns
{
    static constexpr int MaxWatching = VirtualMachine::MaxConcurrentProbes
                                       - VirtualMachine::ProbesKeptForConnecting;

    static ProbeTurns &instance()
    {
        static ProbeTurns turns;
        return turns;
    }

    void enqueue(SshProbe *probe)
    {
        (probe->m_priority == SshProbe::Priority::Awaited ? awaited : watched).append(probe);
        grant();
    }
    void dequeue(SshProbe *probe)
    {
        if (!awaited.removeOne(probe))
            watched.removeOne(probe);
    }
    void hurry(SshProbe *probe)
    {
        if (watched.removeOne(probe))
            awaited.append(probe);
        grant(); // a turn kept for it may be free
    }
    void release(SshProbe::Priority priority)
    {
        --holding;
        if (priority == SshProbe::Priority::Watch)
            --watching;
        grant();
    }
    // The granted look begins from the event loop: a refusal that is reported at once must
    // not start the next look inside this one, and so on down the whole queue.
    void grant()
    {
        while (holding < VirtualMachine::MaxConcurrentProbes) {
            SshProbe *next = nullptr;
            if (!awaited.isEmpty())
                next = awaited.takeFirst();
            else if (!watched.isEmpty() && watching < MaxWatching)
                next = watched.takeFirst();
            else
                return;
            ++holding;
            if (next->m_priority == SshProbe::Priority::Watch)
                ++watching;
            next->m_turnPriority = next->m_priority;
            next->m_stage = SshProbe::Stage::Granted;
            next->m_turnTimer.start(0);
        }
    }

    int holding = 0;
    int watching = 0;
    QList<SshProbe *> awaited;
    QList<SshProbe *> watched;
};

SshProbe::SshProbe(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        conclude(false, tr("no SSH identification within %1 ms").arg(m_timeoutMs));
    });
    m_turnTimer.setSingleShot(true);
    connect(&m_turnTimer, &QTimer::timeout, this, &SshProbe::begin);
}

SshProbe::~SshProbe()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
    leaveTurns();
}

void SshProbe::start(const QString &host, quint16 port, int timeoutMs, Priority priority)
{
    abort();
    m_host = host;
    m_port = port;
    m_timeoutMs = qMax(1, timeoutMs);
    m_priority = priority;
    m_stage = Stage::Queued;
    ProbeTurns::instance().enqueue(this);
}

void SshProbe::hurry()
{
    m_priority = Priority::Awaited;
    if (m_stage == Stage::Queued)
        ProbeTurns::instance().hurry(this);
}

void SshProbe::begin()
{
    if (m_stage != Stage::Granted)
        return;
    m_stage = Stage::Connecting;
    m_received.clear();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &SshProbe::readIdentification);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SshProbe::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &SshProbe::onDisconnected);
    m_timer.start(m_timeoutMs);
    m_socket->connectToHost(m_host, m_port);
}

void SshProbe::leaveTurns()
{
    const Stage stage = std::exchange(m_stage, Stage::Idle);
    switch (stage) {
    case Stage::Idle:
        break;
    case Stage::Queued:
        ProbeTurns::instance().dequeue(this);
        break;
    case Stage::Granted:
        m_turnTimer.stop();
        ProbeTurns::instance().release(m_turnPriority);
        break;
    case Stage::Connecting:
        ProbeTurns::instance().release(m_turnPriority);
        break;
    }
}

void SshProbe::abort()
{
    m_timer.stop();
    releaseSocket();
    leaveTurns();
}

void SshProbe::onSocketError()
{
    if (m_stage != Stage::Connecting)
        return;
    readIdentification();
    if (m_stage != Stage::Connecting)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        conclude(false, tr("the connection was closed without an SSH identification%1")
                            .arg(receivedSummary()));
    else
        conclude(false, m_socket->errorString());
}

void SshProbe::onDisconnected()
{
    if (m_stage != Stage::Connecting)
        return;
    readIdentification();
    if (m_stage == Stage::Connecting) {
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
    if (m_stage != Stage::Connecting)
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
    if (m_stage != Stage::Connecting)
        return;
    m_timer.stop();
    releaseSocket();
    // The turn goes to the next look before this one is reported, so a machine that looks
    // again at once queues behind those already waiting.
    leaveTurns();
    emit finished(answered, fault);
}

} // namespace Internal
} // namespace Hoxa
