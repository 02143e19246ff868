#pragma once

#include <logwindowfrontend.h>
#include <registrator.h>
#include <signalpipe.h>

#include <coreplugin/progressmanager/futureprogress.h>

#include <QFutureInterface>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QSocketNotifier;

namespace VessanZULManagerPlugin {
namespace Internal {

// A run in the IDE's own places for background work: its progress entry (cancel asks the stop
// question, a click brings its window back), and, for a run that ended with its window closed,
// a line in General Messages and an info bar entry that shows the log. Before the IDE quits
// during a run it asks, and stops the run; SIGTERM (or SIGINT, SIGHUP) during a run stops it
// and quits as the question answered Yes does.
class RunInIde : public QObject
{
    Q_OBJECT

public:
    explicit RunInIde(QObject *parent = nullptr);
    ~RunInIde() override;

    // The menu command: brings back the window of a run that goes on or kept its window;
    // otherwise starts a new run.
    void startOrShow();
    bool mayQuit();

    Core::FutureProgress *progressEntry() const { return m_progress; }
    Registrator *run() const { return m_run; }
    bool isRunning() const { return m_run && m_running; }

private:
    void watch(LogWindowFrontEnd *frontEnd);
    void runStarted(int total);
    void componentDone(int done, int total);
    void runEnded(const QString &recapHeading, bool hidden);
    void runReleased();

    void showWindow();
    void cancelRequested();
    // Ends the run's commands on the machines (at most QUIT_WAIT_MS) and lets the run go.
    void stopRunForQuit();
    void watchQuitSignals(bool on);
    void quitOnSignal();
    void finishProgress();
    static void removeInfoBarEntry();

    QPointer<Registrator> m_run;
    QPointer<LogWindowFrontEnd> m_frontEnd;
    bool m_running = false;
    bool m_quitting = false;
    QFutureInterface<void> m_progressFuture;
    // Futures of the entry whose cancel was answered No: a cancelled future stays cancelled,
    // so the entry goes on with a new one; the old ones end with the run.
    QList<QFutureInterface<void>> m_cancelledFutures;
    QPointer<Core::FutureProgress> m_progress;
    // While a run goes on: a signal that would end the IDE ends the run first.
    std::unique_ptr<SignalPipe> m_quitSignals;
    QSocketNotifier *m_quitSignalNotifier = nullptr;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
