#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include <functional>

QT_BEGIN_NAMESPACE
class QAbstractButton;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin::Internal { class RegistrationLogDialog; }

namespace VzmTest {

// Plays the user of a run: answers the modal windows as they come up, one step after the
// other, from a timer, as a person at the screen would. A step that is not reached in time
// (or a window left open after the last step) is a failure, and every modal window is then
// rejected so that the test does not hang.
class RunUser : public QObject
{
public:
    using LogDialog = VessanZULManagerPlugin::Internal::RegistrationLogDialog;

    RunUser();

    void enterCredentials(const QString &login, const QString &password);
    // Copies each text to the clipboard and pastes it into its field with the paste key.
    void pasteCredentials(const QString &login, const QString &password);
    void cancelCredentials();
    // The credentials asked for again (Retry failed): notes what the fields held when the
    // dialog came, then types the password alone and presses OK; an empty one cancels.
    void enterPasswordAgain(const QString &password);
    // Called on every turn while the log window is the modal one, until it returns true; it
    // acts on the window itself and must not block.
    void onLogDialog(const std::function<bool(LogDialog *)> &step);
    // Clicks Abort in the log window once `condition` holds; `seen` gets the window first.
    void clickAbortWhen(const std::function<bool()> &condition,
                        const std::function<void(LogDialog *)> &seen = {});
    // Once a stop is confirmed (Abort hidden): calls `action` on every turn until it returns
    // true.
    void whenStopConfirmed(const std::function<bool()> &action);
    // Answers the stop question; `before` runs first, from the question's own loop.
    void answerStopQuestion(QMessageBox::StandardButton answer,
                            const std::function<void()> &before = {});
    // Once Close is enabled: takes the log and clicks Close.
    void closeLogWhenFinished();
    // Once the run is over and "Retry failed" is shown: `before` runs, then the button is
    // clicked.
    void retryWhenFinished(const std::function<void(LogDialog *)> &before = {});

    // How long a step may take to become possible (default 20 s).
    void setPatience(int milliseconds) { m_patienceMs = milliseconds; }

    bool done() const { return m_next == m_steps.size() && m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QStringList logAtClose() const { return m_logAtClose; }
    // Whether a "Retry failed" button was shown when the window was closed.
    bool retryOfferedAtClose() const { return m_retryOfferedAtClose; }
    QStringList modalClassesSeen() const { return m_modalClassesSeen; }
    // The user name and password fields as each dialog of enterPasswordAgain() came up.
    QList<QStringList> credentialsOfferedAgain() const { return m_credentialsOfferedAgain; }

    // The log's entries, one per paragraph, as "[bold] text", "[red] text", "[green] text"
    // or plain "text".
    static QStringList logLines(LogDialog *dialog);
    static QString logLine(const QTextBlock &block);
    // The log window's "Retry failed" button, if it has one.
    static QAbstractButton *retryButton(LogDialog *dialog);

private:
    struct Step
    {
        QString name;
        std::function<bool(QWidget *)> act; // true: done with this step
    };

    void tick();

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    QPointer<QWidget> m_lastModal;
    int m_patienceMs = 20000;
    QString m_failure;
    QStringList m_logAtClose;
    bool m_retryOfferedAtClose = false;
    QStringList m_modalClassesSeen;
    QList<QStringList> m_credentialsOfferedAgain;
};

} // namespace VzmTest
