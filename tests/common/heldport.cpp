/*
 * Binds a TCP socket to a loopback port of the kernel's choice; an open descriptor is what marks
 * the port as held.
 */
#include "heldport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VzmTest {

HeldPort::HeldPort(Kind kind)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port number stays 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || (kind == Silent && ::listen(m_fd, SOMAXCONN) != 0)) {
        release();
        return;
    }
    m_port = ntohs(address.sin_port);
}

HeldPort::~HeldPort()
{
    release();
}

int HeldPort::takeDescriptor()
{
    // Ownership moves to the caller: release() and the destructor then find -1.
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void HeldPort::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace VzmTest
