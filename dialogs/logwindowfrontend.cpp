/*
 * Joins one run to its log window: the run's reports go to the window as lines or out as signals,
 * and the user's choices go back to the run. showRun() blocks in the window's own event loop, so
 * lines and the run's end can arrive while it is still on the stack. m_windowClosed, set once that
 * loop returns, tells runEnded() whether the run ended hidden, in which case a timer starts that
 * makes the run forget its password.
 */
#include "logwindowfrontend.h"

#include "authorizationdialog.h"
#include "registrationlogdialog.h"

#include <registrator.h>

#include <QDialog>
#include <QPointer>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

std::chrono::milliseconds &hiddenCredentialsLimitValue()
{
    // One value shared by every front end; a change applies to timers started afterwards, not to
    // one already running.
    static std::chrono::milliseconds limit = std::chrono::minutes(15);
    return limit;
}

} // namespace

LogWindowFrontEnd::LogWindowFrontEnd(Registrator *run)
    : m_run(run)
    , m_window(new RegistrationLogDialog)
{
    // The window starts out in progress with Close disabled; this signal is what enables it.
    connect(run, &Registrator::registrationFinished,
            m_window, &RegistrationLogDialog::onRegistrationFinished);
    connect(m_window, &RegistrationLogDialog::stopRegistration,
            run, &Registrator::stopRegistration);
    m_hiddenCredentialsTimer.setSingleShot(true);
    connect(&m_hiddenCredentialsTimer, &QTimer::timeout, this, [this] {
        m_run->forgetPassword();
    });
}

LogWindowFrontEnd::~LogWindowFrontEnd()
{
    // Emitted while the window still exists, so a directly connected listener can still reach it.
    emit released();
    delete m_window.data();
}

void LogWindowFrontEnd::install(std::function<void(LogWindowFrontEnd *)> created)
{
    Registrator::setFrontEndFactory([created](Registrator *run) {
        auto frontEnd = std::make_unique<LogWindowFrontEnd>(run);
        if (created)
            created(frontEnd.get());
        return std::unique_ptr<RunFrontEnd>(std::move(frontEnd));
    });
}

RegistrationLogDialog *LogWindowFrontEnd::window() const
{
    return m_window;
}

std::chrono::milliseconds LogWindowFrontEnd::hiddenCredentialsLimit()
{
    return hiddenCredentialsLimitValue();
}

void LogWindowFrontEnd::setHiddenCredentialsLimit(std::chrono::milliseconds limit)
{
    hiddenCredentialsLimitValue() = limit;
}

bool LogWindowFrontEnd::askToStop()
{
    bool stopChosen = false;
    // The window emits this only after a Yes, and the run's own connection hears it too. The
    // lambda refers to a local variable, so it must be disconnected before returning.
    const QMetaObject::Connection chosen = connect(
        m_window, &RegistrationLogDialog::stopRegistration, this,
        [&stopChosen] { stopChosen = true; });
    m_window->askToStop();
    disconnect(chosen);
    return stopChosen;
}

void LogWindowFrontEnd::line(const QString &text, LogLineKind::TEXT_TYPE kind)
{
    if (m_window)
        m_window->updateLogText(text, kind);
}

bool LogWindowFrontEnd::askForCredentials(QString *login, QString *password)
{
    m_credentialsDialog = std::make_unique<AuthorizationDialog>();
    if (m_credentialsDialog->exec() != QDialog::Accepted) {
        m_credentialsDialog.reset();
        return false;
    }
    *login = m_credentialsDialog->login();
    *password = m_credentialsDialog->password();
    // The accepted dialog stays alive until showRun() returns from the window.
    return true;
}

void LogWindowFrontEnd::showRun()
{
    m_windowClosed = false;
    // The IDE quitting on a signal releases the run, and this with it, from within the loop.
    const QPointer<LogWindowFrontEnd> self(this);
    m_window->exec();
    if (!self)
        return;
    m_windowClosed = true;
    m_credentialsDialog.reset();
}

void LogWindowFrontEnd::runStarted(qsizetype total)
{
    emit started(int(total));
}

void LogWindowFrontEnd::progress(qsizetype done, qsizetype total)
{
    emit progressed(int(done), int(total));
}

void LogWindowFrontEnd::runEnded(const RunRecap &recap)
{
    // A window closed by Escape during the run is kept with the offer, for when it is back.
    if (recap.hasAnythingToRetry())
        m_window->offerRetry([this] { retryFailed(); });
    const bool hidden = m_windowClosed;
    if (hidden)
        m_hiddenCredentialsTimer.start(hiddenCredentialsLimit());
    emit ended(recap.heading(), hidden);
}

void LogWindowFrontEnd::retryFailed()
{
    if (m_run->needsCredentialsForRetry() && !askForCredentialsAgain()) {
        // Nothing is retried: the window stays as the run left it, with its offer.
        m_window->offerRetry([this] { retryFailed(); });
        // The window went back to in progress when Retry was pressed, so the offer just renewed
        // keeps its button hidden until this call shows it.
        m_window->onRegistrationFinished();
        return;
    }
    // Stopped before the run restarts, or a timeout left from the hidden end could drop the
    // password mid-retry.
    m_hiddenCredentialsTimer.stop();
    m_run->retryFailed();
}

bool LogWindowFrontEnd::askForCredentialsAgain()
{
    AuthorizationDialog authorizationDialog(m_window);
    authorizationDialog.setLogin(m_run->login());
    if (authorizationDialog.exec() != QDialog::Accepted)
        return false;
    m_run->setCredentials(authorizationDialog.login(), authorizationDialog.password());
    return true;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
