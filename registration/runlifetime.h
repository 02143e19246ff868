#pragma once

#include <QPointer>

#include <functional>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

class RunFrontEnd;

// When a run's objects go. The run (its Registrator), its log window and its agents have no
// parent; this is where they are let go:
// - an agent once its result's emission has returned: agentReported(), called from the run's
//   result slot, cuts it off and deletes it later;
// - the run once it has ended and its window has closed, whichever comes last (Escape may
//   close the window while an agent works; Retry resumes an ended run): the credentials are
//   wiped then, the run is deleted later, and with it its front end (the window) and any
//   agent still working.
//   A run that ended while its window was closed keeps that window (its log, recap and Retry)
//   until it has been shown and closed again.
// Meanwhile the menu command brings back the window of a run that goes on or is kept, rather
// than start a second run on the same machines.
class RunLifetime
{
public:
    RunLifetime(QObject *run, std::function<void()> forgetCredentials);
    ~RunLifetime();

    RunLifetime(const RunLifetime &) = delete;
    RunLifetime &operator=(const RunLifetime &) = delete;

    void setFrontEnd(RunFrontEnd *frontEnd);

    void begin();
    // Runs the window modally; once it is closed the run may go.
    void execWindow();
    void cancel();

    void agentStarted(QObject *agent);
    // Called inside the agent's emission of its result.
    void agentReported();

    void runEnded();
    void runResumed();
    bool hasRunEnded() const { return m_runEnded; }
    // The window's modal loop has ended (for now: the menu command may bring it back).
    bool isWindowClosed() const { return m_windowClosed; }

    static bool showWindowOfRunningRun();

private:
    void releaseWhenDone();

    QObject *m_run;
    std::function<void()> m_forgetCredentials;
    RunFrontEnd *m_frontEnd = nullptr;
    QPointer<QObject> m_agent;
    bool m_runEnded = false;
    bool m_windowClosed = false;
    bool m_keptForWindow = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
