#include "runlifetime.h"

#include "runfrontend.h"

#include <QObject>
#include <QPointer>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// The run started last; two runs at once would run the same commands on the same machines.
RunLifetime *&currentRun()
{
    static RunLifetime *run = nullptr;
    return run;
}
} // namespace

RunLifetime::RunLifetime(QObject *run, std::function<void()> forgetCredentials)
    : m_run(run)
    , m_forgetCredentials(std::move(forgetCredentials))
{}

RunLifetime::~RunLifetime()
{
    if (currentRun() == this)
        currentRun() = nullptr;
    // Normally the run has ended and its last agent is already on its way out.
    if (m_agent) {
        QObject::disconnect(m_agent, nullptr, m_run, nullptr);
        m_agent->deleteLater();
    }
}

void RunLifetime::setFrontEnd(RunFrontEnd *frontEnd)
{
    m_frontEnd = frontEnd;
}

void RunLifetime::begin()
{
    RunLifetime *earlier = std::exchange(currentRun(), this);
    // Only the current run can be brought back: one kept for its window would wait forever.
    if (earlier && earlier != this && earlier->m_keptForWindow) {
        earlier->m_keptForWindow = false;
        earlier->releaseWhenDone();
    }
}

void RunLifetime::execWindow()
{
    m_windowClosed = false;
    // Shown again: once it is closed the run may go.
    m_keptForWindow = false;
    // The run may be released while its window is shown (the IDE quitting on a signal).
    const QPointer<QObject> run(m_run);
    if (m_frontEnd)
        m_frontEnd->showRun();
    if (!run)
        return;
    m_windowClosed = true;
    releaseWhenDone();
}

void RunLifetime::cancel()
{
    m_runEnded = true;
    m_windowClosed = true;
    releaseWhenDone();
}

void RunLifetime::agentStarted(QObject *agent)
{
    m_agent = agent;
}

void RunLifetime::agentReported()
{
    // The agent may only go once its emission has returned. Cut off from the run first, so
    // that a late stop request (or a stray second result) never reaches a run that moved on.
    if (!m_agent)
        return;
    QObject::disconnect(m_agent, nullptr, m_run, nullptr);
    QObject::disconnect(m_run, nullptr, m_agent, nullptr);
    m_agent->deleteLater();
    m_agent.clear();
}

void RunLifetime::runEnded()
{
    m_runEnded = true;
    // Its end, recap and Retry have not been seen yet.
    m_keptForWindow = m_windowClosed;
    releaseWhenDone();
}

void RunLifetime::runResumed()
{
    m_runEnded = false;
}

bool RunLifetime::showWindowOfRunningRun()
{
    RunLifetime *running = currentRun();
    if (!running || (running->m_runEnded && !running->m_keptForWindow))
        return false;
    // Still in its first modal loop (credentials or log window): that window is in front.
    if (running->m_windowClosed)
        running->execWindow();
    return true;
}

void RunLifetime::releaseWhenDone()
{
    if (!m_runEnded || !m_windowClosed || m_keptForWindow)
        return;
    // Nothing can use the credentials any more: no agent works and no retry can come.
    m_forgetCredentials();
    m_run->deleteLater();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
