#include "runinide.h"

#include "vessanzulmanagerconstants.h"

#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/progressmanager/futureprogress.h>
#include <coreplugin/progressmanager/progressmanager.h>
#include <utils/infobar.h>

#include <registrator.h>
#include <runlifetime.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// How long quitting waits for a stopped run to end its commands on the machines.
constexpr int QUIT_WAIT_MS = 5000;
} // namespace

RunInIde::RunInIde(QObject *parent)
    : QObject(parent)
{
    Core::ICore::addPreCloseListener([guard = QPointer<RunInIde>(this)] {
        return !guard || guard->mayQuit();
    });
    // The menu command's runs show in the log window, and here.
    LogWindowFrontEnd::install([this](LogWindowFrontEnd *frontEnd) { watch(frontEnd); });
}

RunInIde::~RunInIde()
{
    watchQuitSignals(false);
    LogWindowFrontEnd::install();
    finishProgress();
}

void RunInIde::watch(LogWindowFrontEnd *frontEnd)
{
    m_frontEnd = frontEnd;
    connect(frontEnd, &LogWindowFrontEnd::started, this, &RunInIde::runStarted);
    connect(frontEnd, &LogWindowFrontEnd::progressed, this, &RunInIde::componentDone);
    connect(frontEnd, &LogWindowFrontEnd::ended, this, &RunInIde::runEnded);
    connect(frontEnd, &LogWindowFrontEnd::released, this, &RunInIde::runReleased);
}

void RunInIde::startOrShow()
{
    removeInfoBarEntry();
    if (RunLifetime::showWindowOfRunningRun())
        return;
    // The run owns itself from here on; startRegistration() returns when its dialogs closed.
    auto run = new Registrator;
    m_run = run;
    m_running = false;
    run->startRegistration();
}

bool RunInIde::mayQuit()
{
    if (!m_run || !m_running)
        return true;
    // A second close while the first one waits for the run: the first one closes.
    if (m_quitting)
        return false;
    const QMessageBox::StandardButton answer
        = QMessageBox::question(Core::ICore::dialogParent(), tr("ZUL Registration"),
                                tr("A ZUL registration is running. Stop it and quit?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    m_quitting = true;
    stopRunForQuit();
    return true;
}

void RunInIde::stopRunForQuit()
{
    // Each running command's remote process group is ended before the IDE closes the
    // connections, which would leave the command running on the machine.
    if (m_run && m_running) {
        QEventLoop loop;
        QTimer::singleShot(QUIT_WAIT_MS, &loop, &QEventLoop::quit);
        connect(m_run, &Registrator::registrationFinished, &loop, &QEventLoop::quit);
        m_run->stopAtOnce();
        if (m_running)
            loop.exec();
    }
    // What is left of the run goes now: its window would otherwise ask its stop question while
    // the IDE closes it, and hold the IDE open.
    delete m_run.data();
}

void RunInIde::watchQuitSignals(bool on)
{
    if (on == bool(m_quitSignals))
        return;
    if (!on) {
        // Possibly from within its own activation.
        m_quitSignalNotifier->setEnabled(false);
        std::exchange(m_quitSignalNotifier, nullptr)->deleteLater();
        m_quitSignals.reset(); // the IDE's own handling is back
        return;
    }
    m_quitSignals = std::make_unique<SignalPipe>();
    if (!m_quitSignals->isValid()) {
        m_quitSignals.reset();
        return;
    }
    m_quitSignalNotifier = new QSocketNotifier(qintptr(m_quitSignals->readFd()),
                                               QSocketNotifier::Read, this);
    connect(m_quitSignalNotifier, &QSocketNotifier::activated, this, &RunInIde::quitOnSignal);
}

// Whoever ends the IDE (a session's logout, a service manager, kill) gets what Quit and Yes
// give: the machines are left with nothing running, then the IDE quits.
void RunInIde::quitOnSignal()
{
    if (!m_quitSignals || m_quitSignals->takeSignals() == 0 || m_quitting)
        return;
    m_quitting = true;
    stopRunForQuit();
    watchQuitSignals(false); // a further signal ends the IDE at once
    Core::ICore::exit();
}

void RunInIde::runStarted(int total)
{
    // A retry: the entry of the run before it goes.
    if (m_progress)
        m_progress->setKeepOnFinish(Core::FutureProgress::HideOnFinish);
    finishProgress();
    m_running = true;
    watchQuitSignals(true);
    // Another pre-close listener may have kept the IDE open after all.
    m_quitting = false;
    m_progressFuture = QFutureInterface<void>();
    m_progressFuture.reportStarted();
    m_progressFuture.setProgressRange(0, total);
    m_progressFuture.setProgressValue(0);
    m_progress = Core::ProgressManager::addTask(m_progressFuture.future(),
                                                tr("ZUL Registration"),
                                                Constants::PROGRESS_TASK_ID);
    // Queued: the window's modal loop and the stop question do not run inside the entry's
    // mouse handler.
    connect(m_progress, &Core::FutureProgress::clicked, this, &RunInIde::showWindow,
            Qt::QueuedConnection);
    connect(m_progress, &Core::FutureProgress::canceled, this, &RunInIde::cancelRequested,
            Qt::QueuedConnection);
}

void RunInIde::componentDone(int done, int total)
{
    m_progressFuture.setProgressRange(0, total);
    m_progressFuture.setProgressValue(done);
}

void RunInIde::runEnded(const QString &recapHeading, bool hidden)
{
    m_running = false;
    watchQuitSignals(false);
    const bool tell = hidden && !m_quitting;
    // Kept, so that a click on it still brings the window back.
    if (tell && m_progress)
        m_progress->setKeepOnFinish(Core::FutureProgress::KeepOnFinish);
    finishProgress();
    if (!tell)
        return;
    Core::MessageManager::writeSilently(tr("ZUL registration has ended. %1").arg(recapHeading));
    Utils::InfoBarEntry entry(Utils::Id(Constants::RUN_ENDED_INFO_ID),
                              tr("ZUL registration has ended. %1").arg(recapHeading));
    entry.addCustomButton(tr("Show Log"), [this] {
        // The info bar's button is gone with its entry before the window's modal loop runs.
        QMetaObject::invokeMethod(this, &RunInIde::showWindow, Qt::QueuedConnection);
    });
    Utils::InfoBar *infoBar = Core::ICore::infoBar();
    infoBar->removeInfo(Utils::Id(Constants::RUN_ENDED_INFO_ID));
    infoBar->addInfo(entry);
}

void RunInIde::runReleased()
{
    removeInfoBarEntry();
    if (m_progress)
        m_progress->setKeepOnFinish(Core::FutureProgress::HideOnFinish);
    m_progress.clear();
    m_running = false;
    watchQuitSignals(false);
    finishProgress();
    m_run.clear();
}

void RunInIde::showWindow()
{
    removeInfoBarEntry();
    RunLifetime::showWindowOfRunningRun();
}

void RunInIde::cancelRequested()
{
    if (!m_run || !m_running)
        return;
    if (m_frontEnd && m_frontEnd->askToStop())
        return; // the entry ends with the run
    if (!m_running || !m_progress)
        return;
    QFutureInterface<void> next;
    next.reportStarted();
    next.setProgressRange(m_progressFuture.progressMinimum(), m_progressFuture.progressMaximum());
    next.setProgressValue(m_progressFuture.progressValue());
    m_cancelledFutures.append(std::exchange(m_progressFuture, next));
    m_progress->setFuture(m_progressFuture.future());
}

void RunInIde::finishProgress()
{
    m_cancelledFutures.append(m_progressFuture);
    for (QFutureInterface<void> &future : m_cancelledFutures) {
        if (future.isRunning())
            future.reportFinished();
    }
    m_cancelledFutures.clear();
}

void RunInIde::removeInfoBarEntry()
{
    Core::ICore::infoBar()->removeInfo(Utils::Id(Constants::RUN_ENDED_INFO_ID));
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
