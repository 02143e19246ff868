#pragma once

#include <QtGlobal>

namespace VzmTest {

// A loopback port held for a test. A port that was merely free a moment ago may meanwhile be
// taken by a server of a test running beside this one (a sandbox's sshd), and a "machine that
// never answers" then answers. Bound without SO_REUSEADDR, no other bind gets it: not
// listening, it refuses connections; listening, the kernel completes them and nobody serves
// them, a machine that takes TCP and stays silent.
class HeldPort
{
public:
    enum Kind { Refusing, Silent };

    explicit HeldPort(Kind kind = Refusing);
    ~HeldPort();

    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    bool isValid() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    // Lets the port go.
    void release();
    // Hands the bound socket over, for a machine that is to come up on the port now: it
    // listens on it, and no other bind can take the port in between.
    int takeDescriptor();

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace VzmTest
