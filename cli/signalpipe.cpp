#include "signalpipe.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
volatile sig_atomic_t signalWriteFd = -1;

extern "C" void writeSignalByte(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the pipe full, enough signals are waiting to be read anyway.
    [[maybe_unused]] const ssize_t n = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}
} // namespace

SignalPipe::SignalPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_previousWriteFd = signalWriteFd;
    signalWriteFd = m_writeFd;

    struct sigaction action = {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    // Whatever else is waiting in a system call goes on waiting; the pipe wakes the reader.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_oldInterrupt);
    ::sigaction(SIGTERM, &action, &m_oldTerminate);
    m_installed = true;
}

SignalPipe::~SignalPipe()
{
    if (m_installed) {
        // The pipe first: a signal in between then still reaches the one before, if any.
        signalWriteFd = m_previousWriteFd;
        ::sigaction(SIGINT, &m_oldInterrupt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerminate, nullptr);
    }
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

int SignalPipe::takeSignals(QList<int> *numbers)
{
    int count = 0;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n > 0 && numbers)
            numbers->append(QList<int>(buffer, buffer + n));
        if (n > 0)
            count += int(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return count;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
