#include "muxclient.h"

#include "sshtr.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

// VZM_SSH_CLIENT_PER_COMMAND (any value but empty) starts with a client per command: a switch
// for benchmarks and debugging of a program that cannot call setSessionsOverControlSocket(),
// such as vessan-zul. Both ways connect and check host keys alike.
static bool s_sessionsOverControlSocket
    = qEnvironmentVariableIsEmpty("VZM_SSH_CLIENT_PER_COMMAND");

void setSessionsOverControlSocket(bool on)
{
    s_sessionsOverControlSocket = on;
}

bool sessionsOverControlSocket()
{
    return s_sessionsOverControlSocket;
}

static bool s_standInAllowed = false;

void setControlSocketStandInAllowed(bool allowed)
{
    s_standInAllowed = allowed;
}

bool isOurMaster(int socket, qint64 masterPid, QString *reason)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        *reason = Tr::tr("Cannot tell who listens on the control socket: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool ourPid = (masterPid > 0 && peer.pid == masterPid)
                        || (s_standInAllowed && peer.pid == ::getpid());
    if (peer.uid == ::geteuid() && ourPid)
        return true;
    *reason = Tr::tr("The control socket is held by process %1 of user %2, "
                                         "not by the ssh master (process %3): nothing was sent "
                                         "to it.")
                  .arg(peer.pid).arg(peer.uid).arg(masterPid);
    return false;
}

namespace {

// The protocol's numbers.
const quint32 ProtocolVersion = 4;
const quint32 MsgHello = 0x00000001;
const quint32 MsgNewSession = 0x10000002;
const quint32 MsgPermissionDenied = 0x80000002;
const quint32 MsgFailure = 0x80000003;
const quint32 MsgExitMessage = 0x80000004;
const quint32 MsgSessionOpened = 0x80000006;
const quint32 MsgTtyAllocFail = 0x80000008;
const quint32 NoEscapeChar = 0xffffffff;
const quint32 RequestId = 1;

// A master's messages are a few words; anything far larger is not the protocol.
const quint32 MaxMessage = 256 * 1024;
// Read per turn of the event loop and stream, so that endless output cannot starve the loop.
const qsizetype MaxReadPerTurn = 1024 * 1024;
// The control connection carries a few words per session: a master that floods it is
// read in small turns, so that it cannot hold up the event loop either.
const qsizetype MaxControlReadPerTurn = 64 * 1024;
// A full listen queue: tried again for a while, then the command goes to a client.
const int ConnectRetryMs = 2;
const int ConnectAttempts = 1000;

void putUint32(QByteArray &buffer, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    buffer.append(bytes, 4);
}

void putString(QByteArray &buffer, const QByteArray &value)
{
    putUint32(buffer, quint32(value.size()));
    buffer.append(value);
}

quint32 uint32At(const QByteArray &buffer, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint32(uchar(buffer.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

QByteArray packet(const QByteArray &body)
{
    QByteArray result;
    putUint32(result, quint32(body.size()));
    return result + body;
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One descriptor with one byte: how the master takes each of the three.
bool sendDescriptor(int socket, int fd, int *error)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    for (;;) {
        if (::sendmsg(socket, &message, MSG_NOSIGNAL) == 1)
            return true;
        if (errno != EINTR) {
            *error = errno;
            return false;
        }
    }
}

} // namespace

class MuxClient::Private
{
public:
    enum class Stage { Idle, Connecting, Hello, Requested, Open, Ended };

    explicit Private(MuxClient *q) : q(q) {}
    ~Private() { closeAll(); }

    void connectSocket();
    void connected();
    void readControl();
    // False once the connection is over or given up.
    bool handleMessages();
    void handleMessage(const QByteArray &body);
    void requestSession();
    void flushControl();
    void controlWriteFailed(int error);
    void controlEnded(const QString &reason);
    void readOutput(int &fd, QSocketNotifier *&notifier, bool &done, bool standardError);
    void flushInput();
    void fail(const QString &reason, bool masterUnusable);
    void failHard(const QString &reason);
    void protocolFault();
    void maybeFinish();
    void closeAll();
    QSocketNotifier *notifier(int fd, QSocketNotifier::Type type, void (Private::*handler)());

    MuxClient *q;
    Stage stage = Stage::Idle;
    bool closed = false;
    QString socketPath;
    QByteArray command;
    qint64 masterPid = 0;
    QTimer openLimit;
    quint32 sessionId = 0;
    QString protocolError;
    QTimer connectRetry;
    int connectAttempts = 0;
    bool socketDidNotAnswer = false;

    int control = -1;
    QSocketNotifier *controlRead = nullptr;
    QSocketNotifier *controlWrite = nullptr;
    QByteArray controlOut;
    QByteArray controlIn;
    QString writeError; // our last write to the master failed so
    // The master's ends of the command's input, output and error, until they are passed.
    std::array<int, 3> remoteEnds{-1, -1, -1};
    int descriptorsSent = 0;
    bool descriptorsQueued = false;

    int input = -1;
    QSocketNotifier *inputWrite = nullptr;
    QByteArray pendingInput;
    bool closeInput = false;

    int output = -1;
    QSocketNotifier *outputRead = nullptr;
    int error = -1;
    QSocketNotifier *errorRead = nullptr;

    bool controlDone = false;
    bool outputDone = false;
    bool errorDone = false;
    bool hasExitStatus = false;
    int exitStatus = 0;
};

QSocketNotifier *MuxClient::Private::notifier(int fd, QSocketNotifier::Type type,
                                             void (Private::*handler)())
{
    auto result = new QSocketNotifier(fd, type, q);
    QObject::connect(result, &QSocketNotifier::activated, q,
                     [this, handler] { (this->*handler)(); });
    return result;
}

void MuxClient::Private::connectSocket()
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        fail(Tr::tr("The control socket path is too long."), true);
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    control = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (control < 0) {
        fail(systemError(errno), false);
        return;
    }
    int result;
    do {
        result = ::connect(control, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        QString reason;
        if (!isOurMaster(control, masterPid, &reason)) {
            failHard(reason);
            return;
        }
        connected();
        return;
    }
    const int reason = errno;
    closeDescriptor(control);
    if (reason == EAGAIN && ++connectAttempts < ConnectAttempts) {
        connectRetry.start(ConnectRetryMs); // the master's listen queue is full
        return;
    }
    socketDidNotAnswer = reason != EAGAIN;
    fail(Tr::tr("Cannot connect to the control socket: %1")
             .arg(systemError(reason)), false);
}

void MuxClient::Private::connected()
{
    stage = Stage::Hello;
    controlRead = notifier(control, QSocketNotifier::Read, &Private::readControl);
    controlWrite = notifier(control, QSocketNotifier::Write, &Private::flushControl);
    controlWrite->setEnabled(false);
    QByteArray hello;
    putUint32(hello, MsgHello);
    putUint32(hello, ProtocolVersion);
    controlOut += packet(hello);
    // The request follows our hello at once, without waiting for the master's: a round trip
    // less per command. The master takes its messages one after the other and reads each
    // exactly, so the descriptors stay behind the request's last byte; a master of another
    // version refuses our hello and never reads the request.
    requestSession();
}

void MuxClient::Private::requestSession()
{
    QByteArray body;
    putUint32(body, MsgNewSession);
    putUint32(body, RequestId);
    putString(body, {});         // reserved
    // The four flags are words: OpenSSH's master calls single bytes a malformed message.
    putUint32(body, 0);          // no tty
    putUint32(body, 0);          // no X11 forwarding
    putUint32(body, 0);          // no agent forwarding
    putUint32(body, 0);          // a command, not a subsystem
    putUint32(body, NoEscapeChar);
    putString(body, {});         // terminal type
    putString(body, command);
    controlOut += packet(body);
    descriptorsQueued = true;
    flushControl();
}

void MuxClient::Private::flushControl()
{
    if (control < 0 || !writeError.isEmpty())
        return;
    while (!controlOut.isEmpty()) {
        const ssize_t n = ::send(control, controlOut.constData(), size_t(controlOut.size()),
                                 MSG_NOSIGNAL);
        if (n >= 0) {
            controlOut.remove(0, n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            controlWrite->setEnabled(true);
            return;
        }
        controlWriteFailed(errno);
        return;
    }
    // The descriptors follow the request's last byte, each in a message of its own.
    while (descriptorsQueued && descriptorsSent < int(remoteEnds.size())) {
        int reason = 0;
        if (!sendDescriptor(control, remoteEnds.at(descriptorsSent), &reason)) {
            if (reason == EAGAIN || reason == EWOULDBLOCK) {
                controlWrite->setEnabled(true);
                return;
            }
            controlWriteFailed(reason);
            return;
        }
        // The master holds its own copy now; ours would keep the command's output open.
        closeDescriptor(remoteEnds[descriptorsSent]);
        ++descriptorsSent;
    }
    controlWrite->setEnabled(false);
}

// A master stops reading once it has given its answer (another version, a refusal) and
// closes: the answer, not our failed write, says why. What it still sends before the end is
// taken as any answer; the open limit bounds the wait.
void MuxClient::Private::controlWriteFailed(int error)
{
    writeError = systemError(error);
    controlOut.clear();
    descriptorsQueued = false; // the request did not go whole: nothing can run
    controlWrite->setEnabled(false);
    readControl();
}

void MuxClient::Private::readControl()
{
    char buffer[4096];
    for (qsizetype total = 0; total < MaxControlReadPerTurn;) {
        const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            controlEnded(!writeError.isEmpty() ? writeError
                         : n == 0              ? QString()
                                               : systemError(errno));
            return;
        }
        total += n;
        controlIn.append(buffer, n);
        if (!handleMessages())
            return;
    }
}

bool MuxClient::Private::handleMessages()
{
    while (controlIn.size() >= 4) {
        const quint32 length = uint32At(controlIn, 0);
        if (length < 4 || length > MaxMessage) {
            const QString malformed
                = Tr::tr("The master sent a malformed message.");
            if (stage < Stage::Requested)
                fail(malformed, true); // it never read the request
            else if (stage == Stage::Requested)
                failHard(malformed);
            else
                protocolFault();
            return false;
        }
        if (controlIn.size() < 4 + qsizetype(length))
            return true; // the rest is on its way
        const QByteArray body = controlIn.mid(4, length);
        controlIn.remove(0, 4 + length);
        handleMessage(body);
        if (closed || control < 0)
            return false;
    }
    return true;
}

void MuxClient::Private::handleMessage(const QByteArray &body)
{
    if (body.size() < 4)
        return;
    const quint32 type = uint32At(body, 0);
    switch (stage) {
    case Stage::Hello:
        if (type != MsgHello || body.size() < 8) {
            fail(Tr::tr("The master did not greet with a hello."), true);
            return;
        }
        if (const quint32 version = uint32At(body, 4); version != ProtocolVersion) {
            fail(Tr::tr("The master speaks version %1 of the multiplexing "
                                            "protocol, not %2.")
                     .arg(version).arg(ProtocolVersion), true);
            return;
        }
        stage = Stage::Requested; // asked for already
        return;
    case Stage::Requested:
        // As OpenSSH's own client: a reply to another request, or one of another kind, is
        // a fault of the master, never something to wait past. The master has the request
        // and may be running the command: no client may run it a second time.
        if (body.size() < 8 || uint32At(body, 4) != RequestId) {
            failHard(Tr::tr("The master answered another request."));
            return;
        }
        if (type == MsgSessionOpened && body.size() >= 12) {
            stage = Stage::Open;
            sessionId = uint32At(body, 8);
            openLimit.stop();
            flushInput();
            return;
        }
        if (type == MsgPermissionDenied || type == MsgFailure) {
            QString reason;
            if (body.size() >= 12) {
                const quint32 length = uint32At(body, 8);
                if (qsizetype(length) <= body.size() - 12)
                    reason = QString::fromUtf8(body.mid(12, length));
            }
            fail(Tr::tr("The master refused the session: %1").arg(reason),
                 false);
            return;
        }
        failHard(Tr::tr("The master sent a malformed message."));
        return;
    case Stage::Open:
        // Our end stays open until the master closes it: a passenger gone while the master
        // still drains the command's output into our pipes would lose the rest of it.
        // One exit message, for our session; a failed tty is only news (we ask for none).
        if (body.size() < 8 || uint32At(body, 4) != sessionId) {
            protocolFault();
            return;
        }
        if (type == MsgExitMessage && body.size() >= 12 && !hasExitStatus) {
            hasExitStatus = true;
            exitStatus = int(uint32At(body, 8));
            return;
        }
        if (type != MsgTtyAllocFail)
            protocolFault();
        return;
    case Stage::Idle:
    case Stage::Connecting:
    case Stage::Ended:
        return;
    }
}

void MuxClient::Private::controlEnded(const QString &reason)
{
    if (stage < Stage::Open) {
        const QString why = reason.isEmpty()
                                ? Tr::tr("The master closed the control "
                                                             "connection.")
                                : Tr::tr("The master closed the control "
                                                             "connection (%1).").arg(reason);
        // Closed before its hello: the socket is not a master's that takes our sessions.
        fail(why, stage == Stage::Hello);
        return;
    }
    controlDone = true;
    delete std::exchange(controlRead, nullptr);
    delete std::exchange(controlWrite, nullptr);
    closeDescriptor(control);
    maybeFinish();
}

void MuxClient::Private::readOutput(int &fd, QSocketNotifier *&notifier, bool &done,
                                    bool standardError)
{
    char buffer[65536];
    qsizetype total = 0;
    while (fd >= 0 && total < MaxReadPerTurn) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            total += n;
            const QByteArray data(buffer, n);
            if (standardError)
                emit q->standardErrorRead(data);
            else
                emit q->standardOutputRead(data);
            if (closed)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        delete std::exchange(notifier, nullptr);
        closeDescriptor(fd);
        done = true;
        maybeFinish();
        return;
    }
}

void MuxClient::Private::flushInput()
{
    if (input < 0 || stage != Stage::Open)
        return;
    while (!pendingInput.isEmpty()) {
        const ssize_t n = ::send(input, pendingInput.constData(), size_t(pendingInput.size()),
                                 MSG_NOSIGNAL);
        if (n >= 0) {
            pendingInput.remove(0, n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            inputWrite->setEnabled(true);
            return;
        }
        // The command's input is gone (the session closed it); nothing more can reach it.
        pendingInput.clear();
        delete std::exchange(inputWrite, nullptr);
        closeDescriptor(input);
        return;
    }
    inputWrite->setEnabled(false);
    if (closeInput) {
        delete std::exchange(inputWrite, nullptr);
        closeDescriptor(input);
    }
}

void MuxClient::Private::fail(const QString &reason, bool masterUnusable)
{
    closeAll();
    stage = Stage::Ended;
    // May come from within start(): signalled from the event loop like any outcome.
    QTimer::singleShot(0, q, [this, reason, masterUnusable] {
        if (!closed)
            emit q->unavailable(reason, masterUnusable);
    });
}

void MuxClient::Private::failHard(const QString &reason)
{
    closeAll();
    stage = Stage::Ended;
    QTimer::singleShot(0, q, [this, reason] {
        if (!closed)
            emit q->failed(reason);
    });
}

// The session ran, but what the master says of it cannot be believed any more.
void MuxClient::Private::protocolFault()
{
    protocolError = Tr::tr("The master sent a malformed message.");
    hasExitStatus = false;
    controlEnded(QString());
}

void MuxClient::Private::maybeFinish()
{
    if (stage == Stage::Ended || !controlDone || !outputDone || !errorDone)
        return;
    stage = Stage::Ended;
    closeAll();
    emit q->finished(hasExitStatus, exitStatus);
}

void MuxClient::Private::closeAll()
{
    connectRetry.stop();
    openLimit.stop();
    for (QSocketNotifier **n : {&controlRead, &controlWrite, &inputWrite, &outputRead,
                                &errorRead}) {
        delete std::exchange(*n, nullptr);
    }
    closeDescriptor(control);
    closeDescriptor(input);
    closeDescriptor(output);
    closeDescriptor(error);
    for (int &fd : remoteEnds)
        closeDescriptor(fd);
}

MuxClient::MuxClient(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->connectRetry.setSingleShot(true);
    connect(&d->connectRetry, &QTimer::timeout, this, [this] { d->connectSocket(); });
    // A master that accepts and never answers (stopped, or not a master at all) would hold
    // the command forever; a client of its own would meet the same silence.
    d->openLimit.setSingleShot(true);
    connect(&d->openLimit, &QTimer::timeout, this, [this] {
        d->failHard(Tr::tr("The ssh master connection did not open a session within %n s.",
                           nullptr, (d->openLimit.interval() + 999) / 1000));
    });
}

MuxClient::~MuxClient()
{
    close();
}

void MuxClient::start(const QString &socketPath, const QByteArray &command, qint64 masterPid,
                      int openLimitMs)
{
    d->socketPath = socketPath;
    d->command = command;
    d->masterPid = masterPid;
    d->openLimit.start(openLimitMs);
    d->stage = Private::Stage::Connecting;

    // The input is a socket, not a pipe: a write after the master closed it fails with EPIPE
    // instead of raising SIGPIPE in the application. Close-on-exec everywhere: a child started
    // meanwhile must not hold the command's input open.
    int inputPair[2];
    int outputPipe[2];
    int errorPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0) {
        d->fail(systemError(errno), false);
        return;
    }
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        const int reason = errno;
        ::close(inputPair[0]);
        ::close(inputPair[1]);
        d->fail(systemError(reason), false);
        return;
    }
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int reason = errno;
        for (int fd : {inputPair[0], inputPair[1], outputPipe[0], outputPipe[1]})
            ::close(fd);
        d->fail(systemError(reason), false);
        return;
    }
    d->remoteEnds = {inputPair[1], outputPipe[1], errorPipe[1]};
    d->input = inputPair[0];
    d->output = outputPipe[0];
    d->error = errorPipe[0];
    for (int fd : {d->input, d->output, d->error})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    d->inputWrite = d->notifier(d->input, QSocketNotifier::Write, &Private::flushInput);
    d->inputWrite->setEnabled(false);
    d->outputRead = new QSocketNotifier(d->output, QSocketNotifier::Read, this);
    connect(d->outputRead, &QSocketNotifier::activated, this, [this] {
        d->readOutput(d->output, d->outputRead, d->outputDone, false);
    });
    d->errorRead = new QSocketNotifier(d->error, QSocketNotifier::Read, this);
    connect(d->errorRead, &QSocketNotifier::activated, this, [this] {
        d->readOutput(d->error, d->errorRead, d->errorDone, true);
    });
    d->connectSocket();
}

void MuxClient::write(const QByteArray &data)
{
    if (d->closeInput)
        return;
    d->pendingInput += data;
    d->flushInput();
}

void MuxClient::closeWriteChannel()
{
    d->closeInput = true;
    d->flushInput();
}

void MuxClient::close()
{
    d->closed = true;
    d->closeAll();
}

bool MuxClient::sessionRequested() const
{
    return d->descriptorsQueued;
}

bool MuxClient::socketDidNotAnswer() const
{
    return d->socketDidNotAnswer;
}

QByteArray MuxClient::takeUnsentInput()
{
    return std::exchange(d->pendingInput, QByteArray());
}

bool MuxClient::isWriteChannelClosing() const
{
    return d->closeInput;
}

QString MuxClient::protocolError() const
{
    return d->protocolError;
}

} // namespace Internal
} // namespace QSsh
