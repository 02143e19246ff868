#pragma once

#include <runfrontend.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace VessanZULManagerPlugin {
namespace Internal {

class AuthorizationDialog;
class RegistrationLogDialog;
class Registrator;

// The IDE's front end of one run, owned by it: the credentials dialog, the run's log window
// with its stop question and Retry failed (asking again for the credentials when needed), and
// the hold on the credentials of a run that ended with its window closed. What the IDE shows
// elsewhere (progress, General Messages, the info bar) hears of the run through its signals.
class LogWindowFrontEnd final : public QObject, public RunFrontEnd
{
    Q_OBJECT

public:
    explicit LogWindowFrontEnd(Registrator *run);
    ~LogWindowFrontEnd() override;

    // Every Registrator made without a front end (the menu command's) gets one of these;
    // `created` is told of each.
    static void install(std::function<void(LogWindowFrontEnd *)> created = {});

    RegistrationLogDialog *window() const;
    bool askToStop();

    // How long the credentials stay for Retry after a run ended with its window closed.
    static std::chrono::milliseconds hiddenCredentialsLimit();
    static void setHiddenCredentialsLimit(std::chrono::milliseconds limit);

    void line(const QString &text, LogLineKind::TEXT_TYPE kind) override;
    bool askForCredentials(QString *login, QString *password) override;
    void showRun() override;
    void runStarted(qsizetype total) override;
    void progress(qsizetype done, qsizetype total) override;
    void runEnded(const RunRecap &recap) override;

signals:
    void started(int total);
    void progressed(int done, int total);
    // `hidden`: its window had been closed (Escape) when it ended; the run keeps that window
    // until it has been shown and closed again.
    void ended(const QString &recapHeading, bool hidden);
    void released();

private:
    void retryFailed();
    bool askForCredentialsAgain();

    Registrator *m_run;
    QPointer<RegistrationLogDialog> m_window;
    // The first question lives as long as the first showing of the window, as it always did.
    std::unique_ptr<AuthorizationDialog> m_credentialsDialog;
    // Put away after it was shown: the run goes on, or ends, hidden.
    bool m_windowClosed = false;
    // A run that ended hidden forgets its password when this times out.
    QTimer m_hiddenCredentialsTimer;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
