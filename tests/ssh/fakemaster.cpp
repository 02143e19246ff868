/*
 * Plays a master's end of the control socket from a thread inside the test process. The
 * constructor binds and listens before it starts that thread, so a peer can connect as soon as
 * isListening() is true. serve() takes one connection at a time and gives it to handle(), which
 * trades hellos, reads a session request with its three descriptors, and then refuses it, breaks
 * the protocol in misbehave() or runs the command in runCommand(). The threads share atomic
 * counters and a stop flag, and the destructor joins before it closes the listener.
 */
#include "fakemaster.h"

#include <QFile>

#include <chrono>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const quint32 Hello = 0x00000001;
const quint32 NewSession = 0x10000002;
const quint32 PermissionDenied = 0x80000002;
const quint32 ExitMessage = 0x80000004;
const quint32 SessionOpened = 0x80000006;
const int Patience = 10000; // ms for any one read

// Also true when the peer has hung up or the descriptor has an error: the recv() that follows then
// returns 0 or -1 instead of blocking.
bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

bool readExactly(int fd, char *data, size_t size)
{
    while (size > 0) {
        // The limit starts anew for each part, so a message that trickles in may take longer than
        // Patience as a whole.
        if (!readable(fd, Patience))
            return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Big-endian: the bytes 80 00 00 02 give 0x80000002. Without uchar, a signed char of 80 would set
// all the upper bits. Past the end the result is 0, which is none of the message types above.
quint32 uint32At(const QByteArray &data, qsizetype at)
{
    if (at + 4 > data.size())
        return 0;
    const auto byte = [&](qsizetype i) { return quint32(uchar(data.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

void putUint32(QByteArray &data, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    data.append(bytes, 4);
}

bool readMessage(int fd, QByteArray *body)
{
    char length[4];
    if (!readExactly(fd, length, 4))
        return false;
    const quint32 size = uint32At(QByteArray(length, 4), 0);
    if (size > 1 << 20)
        return false;
    body->resize(size);
    return readExactly(fd, body->data(), size);
}

// A message, all at once or a byte at a time.
void sendMessage(int fd, const QByteArray &body, bool inPieces)
{
    // The length counts the body alone: a body of 8 bytes goes out as 12.
    QByteArray data;
    putUint32(data, quint32(body.size()));
    data += body;
    if (!inPieces) {
        ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        return;
    }
    for (char c : std::as_const(data)) {
        ::send(fd, &c, 1, MSG_NOSIGNAL);
        ::usleep(200);
    }
}

int receiveDescriptor(int socket)
{
    char byte;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Exactly one byte is read, the one that carries this descriptor, so the next descriptor stays
    // queued. Close-on-exec keeps the runner's pipe out of the command started later, which could
    // otherwise hold it open.
    if (!readable(socket, Patience) || ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    const cmsghdr *header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

QByteArray refusal(quint32 requestId)
{
    QByteArray body;
    putUint32(body, PermissionDenied);
    putUint32(body, requestId);
    putUint32(body, quint32(std::strlen(FakeMaster::RefusalReason)));
    body += FakeMaster::RefusalReason;
    return body;
}

} // namespace

FakeMaster::FakeMaster(const QString &path, Behaviour behaviour)
    : m_path(QFile::encodeName(path))
    , m_behaviour(behaviour)
{
    sockaddr_un address{};
    // The path must leave room for the closing NUL, which the zeroed address supplies. A longer
    // one leaves m_listener at -1 and starts no thread.
    if (m_path.size() >= qsizetype(sizeof address.sun_path))
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0) {
        ::close(m_listener);
        // With -1 the destructor does not unlink the path, which after a failed bind() may belong
        // to another socket.
        m_listener = -1;
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

FakeMaster::~FakeMaster()
{
    // An idle serve() sees the flag within 100 ms; a connection being handled can delay the join.
    // The listener is closed only afterwards, as the thread polls it until then.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_path.constData());
    }
}

void FakeMaster::serve()
{
    // A write into a descriptor whose reader is gone fails here instead of killing the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (!m_stop) {
        if (!readable(m_listener, 100))
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Counted before handle(), so a test can see a connection that is still being held.
        ++m_connections;
        handle(connection);
        ::close(connection);
    }
}

void FakeMaster::handle(int connection)
{
    if (m_behaviour == ClosesAtOnce)
        return;
    if (m_behaviour == Silent) {
        char buffer[4096];
        while (!m_stop && readable(connection, 100)) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            m_bytes += int(n);
        }
        while (!m_stop) { // accepted, and never a word
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1 && ::recv(connection, buffer, sizeof buffer, 0) <= 0)
                return;
        }
        return;
    }
    QByteArray message;
    if (!readMessage(connection, &message) || uint32At(message, 0) != Hello)
        return;
    QByteArray hello;
    putUint32(hello, Hello);
    putUint32(hello, m_behaviour == OtherVersion || m_behaviour == StopsReadingThenOtherVersion
                         ? 3 : 4);
    // Shutting down the reading side makes the peer's writes fail while our hello can still go
    // out. The loop drains what was queued until recv() returns 0. The poll asks for no events, so
    // only a hang-up or an error ends its 500 ms early.
    if (m_behaviour == StopsReadingThenOtherVersion) {
        ::shutdown(connection, SHUT_RD);
        char buffer[65536];
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        // A peer that reports its failed write at once has closed by now.
        pollfd peer{connection, 0, 0};
        ::poll(&peer, 1, 500);
    }
    sendMessage(connection, hello, m_behaviour == ServesInPieces);
    if (m_behaviour == OtherVersion || m_behaviour == StopsReadingThenOtherVersion) {
        readable(connection, Patience); // until the peer has read it and gone
        return;
    }
    while (readMessage(connection, &message)) {
        const quint32 type = uint32At(message, 0);
        const quint32 requestId = uint32At(message, 4);
        int descriptors[3] = {-1, -1, -1};
        if (type == NewSession) {
            // The descriptors for input, output and error follow the request in the same stream,
            // in this order. They are taken before any answer; left there, their bytes would be
            // read as the length of the next message.
            for (int &fd : descriptors)
                fd = receiveDescriptor(connection);
        }
        const bool late = m_behaviour == EndsWithoutStatusThenServesLate
                          || m_behaviour == EndsWithoutStatusThenClosesLate;
        // This relies on the order of the enum: a behaviour placed from AnswersAnotherRequest
        // onwards goes to misbehave().
        if (type == NewSession && m_behaviour >= AnswersAnotherRequest) {
            misbehave(connection, requestId, descriptors);
        } else if ((m_behaviour == ServesInPieces || late) && type == NewSession) {
            // After the id: the reserved string, four flags, the escape character, the
            // terminal type, then the command.
            qsizetype at = 8;
            // With an empty reserved string, at moves from 8 to 8 + 4 + 0 + 20 = 32. A terminal
            // type of 5 characters moves it to 32 + 4 + 5 = 41, where the command's length stands;
            // the command starts at 45.
            at += 4 + uint32At(message, at) + 5 * 4;
            at += 4 + uint32At(message, at);
            const QByteArray command = message.mid(at + 4, uint32At(message, at));
            // runCommand() has counted the first session by now. Later ones wait, then are served
            // with a status or get no answer at all before the connection closes.
            if (late && m_served > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(LateMs));
                if (m_behaviour == EndsWithoutStatusThenServesLate)
                    runCommand(connection, requestId, command, descriptors, true);
            } else {
                runCommand(connection, requestId, command, descriptors, !late);
            }
        } else {
            sendMessage(connection, refusal(requestId), false);
        }
        // Whoever closed a descriptor earlier has set it to -1. Closing its number twice could hit
        // a descriptor the test process has opened since.
        for (int fd : descriptors) {
            if (fd >= 0)
                ::close(fd);
        }
        if (type == NewSession)
            return;
    }
}

// What a master breaking the protocol, or a machine refusing the exec, sends for a session.
void FakeMaster::misbehave(int connection, quint32 requestId, int descriptors[3])
{
    // Exit messages name this number, so session + 1 is a session that was never opened.
    const quint32 session = 7;
    QByteArray opened;
    putUint32(opened, SessionOpened);
    putUint32(opened, m_behaviour == AnswersAnotherRequest ? requestId + 1 : requestId);
    putUint32(opened, session);
    sendMessage(connection, opened, false);
    const auto exitMessage = [&](quint32 forSession, quint32 status) {
        QByteArray exit;
        putUint32(exit, ExitMessage);
        putUint32(exit, forSession);
        putUint32(exit, status);
        sendMessage(connection, exit, false);
    };
    if (m_behaviour == RefusesExec) {
        const char refusal[] = "exec request failed\r\n";
        [[maybe_unused]] const ssize_t n = ::write(descriptors[2], refusal, sizeof refusal - 1);
    }
    for (int i : {0, 1, 2}) {
        ::close(descriptors[i]);
        descriptors[i] = -1;
    }
    if (m_behaviour == ExitsForAnotherSession)
        exitMessage(session + 1, 0);
    if (m_behaviour == ExitsTwice) {
        exitMessage(session, 0);
        exitMessage(session, 1);
    }
    readable(connection, Patience); // until the peer has read it all and gone
}

// Runs the command here in a session of its own, as sshd would on the machine.
void FakeMaster::runCommand(int connection, quint32 requestId, const QByteArray &command,
                            int descriptors[3], bool withStatus)
{
    QByteArray opened;
    putUint32(opened, SessionOpened);
    putUint32(opened, requestId);
    putUint32(opened, 7);
    sendMessage(connection, opened, true);

    int input[2], output[2], error[2];
    // Close-on-exec leaves the command only the ends copied to 0, 1 and 2. If it also inherited
    // the writing end of its own input, it would never see end-of-file there.
    if (::pipe2(input, O_CLOEXEC) || ::pipe2(output, O_CLOEXEC) || ::pipe2(error, O_CLOEXEC))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    QByteArray shellCommand = command;
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char *arguments[] = {shell, dashC, shellCommand.data(), nullptr};
    pid_t child = -1;
    const bool spawned = ::posix_spawn(&child, shell, &actions, &attributes, arguments, environ)
                         == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    if (!spawned) {
        for (int fd : {input[1], output[0], error[0]})
            ::close(fd);
        return;
    }

    // Input as it comes; output and error to the runner a byte at a time.
    int toCommand = input[1];
    int fromOutput = output[0];
    int fromError = error[0];
    int fromRunner = descriptors[0];
    // Runs until both outputs have ended. poll() skips a descriptor of -1, so finished streams
    // simply drop out.
    while (fromOutput >= 0 || fromError >= 0) {
        pollfd watched[3] = {{fromRunner, POLLIN, 0}, {fromOutput, POLLIN, 0},
                             {fromError, POLLIN, 0}};
        if (::poll(watched, 3, Patience) <= 0)
            break;
        char buffer[4096];
        if (fromRunner >= 0 && watched[0].revents) {
            const ssize_t n = ::read(fromRunner, buffer, sizeof buffer);
            // A chunk passed on whole goes back to polling. End-of-file, an error or a short write
            // ends the input, and closing the pipe tells the command so.
            if (n > 0 && ::write(toCommand, buffer, size_t(n)) == n)
                continue;
            fromRunner = -1; // the descriptor is closed with the others
            ::close(toCommand);
            toCommand = -1;
        }
        for (auto [from, to] : {std::pair{&fromOutput, descriptors[1]},
                                std::pair{&fromError, descriptors[2]}}) {
            const int index = from == &fromOutput ? 1 : 2;
            if (*from < 0 || !watched[index].revents)
                continue;
            char c;
            if (::read(*from, &c, 1) == 1) {
                // The runner may be gone.
                [[maybe_unused]] const ssize_t written = ::write(to, &c, 1);
                ::usleep(200);
            } else {
                ::close(*from);
                *from = -1;
            }
        }
    }
    // A command may end its outputs and still read its input; without this close, waitpid() could
    // wait for it for ever.
    if (toCommand >= 0)
        ::close(toCommand);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Raised before the status goes out, so a test that has seen the run end with a status reads
    // the new count.
    ++m_served;
    QByteArray exit;
    putUint32(exit, ExitMessage);
    putUint32(exit, 7);
    // As a shell reports it: exit 42 gives 42, an end by SIGKILL (9) gives 137.
    putUint32(exit, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    // The outputs end before the status comes, as a master closes them with the channel.
    for (int i : {1, 2}) {
        ::close(descriptors[i]);
        descriptors[i] = -1;
    }
    if (withStatus)
        sendMessage(connection, exit, true);
}
