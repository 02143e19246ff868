#pragma once

#include <QPointer>

#include <functional>

QT_BEGIN_NAMESPACE
class QDialog;
class QObject;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// When the objects of a run go. The run (its Registrator), its log window and its agents are
// made without a parent, and this is the one place that lets them go:
// - an agent once the emission of its result has returned: the run calls agentReported()
//   from the slot that takes the result, which cuts the agent off and deletes it later;
// - the run, once it has ended and its window has closed, whichever comes last (Escape may
//   close the window while an agent still works, or a retry may start the run again before
//   that): its credentials are forgotten at once, the run itself is deleted later;
// - with the run, its window, and an agent still working if the run is torn down early.
// The menu command meanwhile brings back the window of a run that goes on, instead of starting
// a second run on the same machines.
class RunLifetime
{
public:
    RunLifetime(QObject *run, std::function<void()> forgetCredentials);
    ~RunLifetime();

    RunLifetime(const RunLifetime &) = delete;
    RunLifetime &operator=(const RunLifetime &) = delete;

    // The run's log window; it goes with the run.
    void setWindow(QDialog *window);

    // The run is the one the menu command brings back from now on.
    void begin();
    // Runs the window modally; once it is closed the run may go.
    void execWindow();
    // The credentials were not given: nothing was shown, nothing runs.
    void cancel();

    void agentStarted(QObject *agent);
    // Called inside the agent's emission of its result.
    void agentReported();

    void runEnded();
    // A retry: the run goes on, into the same window.
    void runResumed();
    bool hasRunEnded() const { return m_runEnded; }
    // The window's modal loop has ended (for now: the menu command may bring it back).
    bool isWindowClosed() const { return m_windowClosed; }

    // Brings back the window of the run that goes on, if there is one; false otherwise.
    static bool showWindowOfRunningRun();

private:
    void releaseWhenDone();

    QObject *m_run;
    std::function<void()> m_forgetCredentials;
    QDialog *m_window = nullptr;
    QPointer<QObject> m_agent;
    bool m_runEnded = false;
    bool m_windowClosed = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
