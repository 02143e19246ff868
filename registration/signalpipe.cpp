#include "signalpipe.h"

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
volatile sig_atomic_t signalWriteFd = -1;
// The signals that ask a run to stop; each is one byte on the pipe.
const int StopSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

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
    static_assert(std::size(StopSignalNumbers) == std::size(decltype(m_oldActions){}));
    for (size_t i = 0; i < std::size(StopSignalNumbers); ++i)
        ::sigaction(StopSignalNumbers[i], &action, &m_oldActions[i]);
    m_installed = true;
}

SignalPipe::~SignalPipe()
{
    if (m_installed) {
        // The pipe first: a signal in between then still reaches the one before, if any.
        signalWriteFd = m_previousWriteFd;
        for (size_t i = 0; i < std::size(StopSignalNumbers); ++i)
            ::sigaction(StopSignalNumbers[i], &m_oldActions[i], nullptr);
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
