#pragma once

#include <QList>

#include <signal.h>

namespace VessanZULManagerPlugin {
namespace Internal {

// SIGINT, SIGTERM and SIGHUP (a closing terminal, a CI host ending the job; served as
// SIGTERM is) turned into bytes on a pipe, so that a poll or an event loop can take
// them up where anything may be done, not inside a signal handler. While one lives, a newer
// one (a prompt during a run) takes the signals; the handling before each comes back when it
// goes.
class SignalPipe final
{
public:
    SignalPipe();
    ~SignalPipe();

    SignalPipe(const SignalPipe &) = delete;
    SignalPipe &operator=(const SignalPipe &) = delete;

    bool isValid() const { return m_readFd >= 0; }
    int readFd() const { return m_readFd; }
    // How many signals arrived since the last call; their numbers, in order, to *numbers.
    int takeSignals(QList<int> *numbers = nullptr);

private:
    int m_readFd = -1;
    int m_writeFd = -1;
    int m_previousWriteFd = -1;
    bool m_installed = false;
    struct sigaction m_oldActions[3] = {};
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
