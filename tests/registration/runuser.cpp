/*
 * Plays queued steps against whichever modal window is active, driven by a repeating timer that
 * keeps firing inside the windows' own event loops. The queueing methods append closures to
 * m_steps, so they must be called in the order in which the windows are to be handled. tick()
 * tries the closure at m_next and moves on when it returns true; false means "not yet", and the
 * same closure is tried again on a later tick. What the closures learn, such as the log at Close,
 * stays in members for the test to read afterwards. Once m_failure is set, no further step runs.
 */
#include "runuser.h"

#include <authorizationdialog.h>
#include <registrationlogdialog.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDialogButtonBox>
#include <QFont>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using VessanZULManagerPlugin::Internal::AuthorizationDialog;
using VessanZULManagerPlugin::Internal::RegistrationLogDialog;

namespace VzmTest {

namespace {
// Also the pause between two tries of a step: with the default patience of 20000 ms, a step gets
// up to about 4000 tries.
const int TICK_MS = 5;

// Null when the dialog has no button box of that name, and also when the box lacks that standard
// button.
QAbstractButton *button(QWidget *dialog, const char *box, QDialogButtonBox::StandardButton which)
{
    auto buttons = dialog->findChild<QDialogButtonBox *>(QString::fromLatin1(box));
    return buttons ? buttons->button(which) : nullptr;
}
} // namespace

RunUser::RunUser()
{
    connect(&m_timer, &QTimer::timeout, this, &RunUser::tick);
    m_timer.start(TICK_MS);
    // The first step's patience counts from construction, not from the moment the step is queued.
    m_sinceProgress.start();
}

void RunUser::enterCredentials(const QString &login, const QString &password)
{
    // The texts are captured by value because the closure runs from a later tick, when the
    // caller's strings may be gone.
    m_steps.append({"enter the credentials", [login, password](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        // Another kind of window leaves the step pending, not skipped, so it can wait for its
        // dialog behind earlier ones.
        if (!dialog)
            return false;
        QTest::keyClicks(dialog->findChild<QLineEdit *>("loginEdit"), login);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("passwordEdit"), password);
        QAbstractButton *ok = button(dialog, "controlBox", QDialogButtonBox::Ok);
        if (!ok || !ok->isEnabled())
            return false;
        ok->click();
        return true;
    }});
}

void RunUser::pasteCredentials(const QString &login, const QString &password)
{
    m_steps.append({"paste the credentials", [login, password](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        if (!dialog)
            return false;
        // The key events are delivered before keySequence() returns, so the first text is in its
        // field before the second replaces it on the clipboard.
        const auto paste = [dialog](const char *field, const QString &text) {
            QApplication::clipboard()->setText(text);
            QTest::keySequence(dialog->findChild<QLineEdit *>(QString::fromLatin1(field)),
                               QKeySequence(QKeySequence::Paste));
        };
        paste("loginEdit", login);
        paste("passwordEdit", password);
        QAbstractButton *ok = button(dialog, "controlBox", QDialogButtonBox::Ok);
        if (!ok || !ok->isEnabled())
            return false;
        ok->click();
        return true;
    }});
}

void RunUser::cancelCredentials()
{
    m_steps.append({"cancel the credentials", [](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        if (!dialog)
            return false;
        button(dialog, "controlBox", QDialogButtonBox::Cancel)->click();
        return true;
    }});
}

void RunUser::enterPasswordAgain(const QString &password)
{
    m_steps.append({"enter the password again", [this, password](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        if (!dialog)
            return false;
        auto passwordEdit = dialog->findChild<QLineEdit *>("passwordEdit");
        // Read before anything is typed, as a pair with the login at index 0 and the password at
        // index 1.
        m_credentialsOfferedAgain.append(
            {dialog->findChild<QLineEdit *>("loginEdit")->text(), passwordEdit->text()});
        if (password.isEmpty()) {
            button(dialog, "controlBox", QDialogButtonBox::Cancel)->click();
            return true;
        }
        QTest::keyClicks(passwordEdit, password);
        QAbstractButton *ok = button(dialog, "controlBox", QDialogButtonBox::Ok);
        if (!ok || !ok->isEnabled())
            return false;
        ok->click();
        return true;
    }});
}

void RunUser::onLogDialog(const std::function<bool(LogDialog *)> &step)
{
    m_steps.append({"act in the log window", [step](QWidget *modal) {
        auto dialog = qobject_cast<RegistrationLogDialog *>(modal);
        return dialog && step(dialog);
    }});
}

void RunUser::clickAbortWhen(const std::function<bool()> &condition,
                              const std::function<void(LogDialog *)> &seen)
{
    // The condition is asked again on each turn with the log window in front; `seen` runs once, as
    // the step ends in that same turn.
    onLogDialog([condition, seen](LogDialog *dialog) {
        if (!condition())
            return false;
        if (seen)
            seen(dialog);
        // From the event loop: the click opens the question, whose loop must not run here.
        QTimer::singleShot(0, button(dialog, "buttonBox", QDialogButtonBox::Abort),
                           &QAbstractButton::click);
        // The step counts as done before the click happens, so m_next already points at the
        // following step, typically answerStopQuestion(), when the question comes up.
        return true;
    });
}

void RunUser::whenStopConfirmed(const std::function<bool()> &action)
{
    onLogDialog([action](LogDialog *dialog) {
        return !button(dialog, "buttonBox", QDialogButtonBox::Abort)->isVisible() && action();
    });
}

void RunUser::answerStopQuestion(QMessageBox::StandardButton answer,
                                 const std::function<void()> &before)
{
    m_steps.append({"answer the stop question", [answer, before](QWidget *modal) {
        auto box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        // From the box's own loop, not from this timer: `before` may wait.
        QTimer::singleShot(0, box, [box, answer, before] {
            // Ticks go on while `before` waits in an event loop, with the box still modal, so a
            // wait longer than m_patienceMs can be recorded as a failure.
            if (before)
                before();
            box->button(answer)->click();
        });
        return true;
    }});
}

void RunUser::closeLogWhenFinished()
{
    m_steps.append({"close the finished log window", [this](QWidget *modal) {
        auto dialog = qobject_cast<RegistrationLogDialog *>(modal);
        if (!dialog)
            return false;
        QAbstractButton *close = button(dialog, "buttonBox", QDialogButtonBox::Close);
        if (!close->isEnabled())
            return false;
        // Closed, the window lays in no more lines: the log is taken once every line is in
        // (which is progress while it goes on).
        if (dialog->hasWaitingLines()) {
            m_sinceProgress.restart();
            return false;
        }
        // The log and the retry state are copied out before the click, so they can be read after
        // the window is gone.
        m_logAtClose = logLines(dialog);
        QAbstractButton *retry = retryButton(dialog);
        m_retryOfferedAtClose = retry && retry->isVisible();
        close->click();
        return true;
    }});
}

void RunUser::retryWhenFinished(const std::function<void(LogDialog *)> &before)
{
    m_steps.append({"press Retry failed", [this, before](QWidget *modal) {
        auto dialog = qobject_cast<RegistrationLogDialog *>(modal);
        if (!dialog || !button(dialog, "buttonBox", QDialogButtonBox::Close)->isEnabled())
            return false;
        QAbstractButton *retry = retryButton(dialog);
        // A missing or hidden button keeps the step pending until tick() gives up and reports "no
        // chance to press Retry failed".
        if (!retry || !retry->isVisible())
            return false;
        // `before` reads the first run's log: once every line of it is in (progress while
        // it goes on), as at Close.
        if (dialog->hasWaitingLines()) {
            m_sinceProgress.restart();
            return false;
        }
        // From the window's own loop, not from this timer: the retry may ask for the
        // credentials in a modal loop of its own. Queued first, so that what `before` queues
        // runs after the click.
        QTimer::singleShot(0, retry, &QAbstractButton::click);
        if (before)
            before(dialog);
        return true;
    }});
}

QAbstractButton *RunUser::retryButton(LogDialog *dialog)
{
    auto buttons = dialog ? dialog->findChild<QDialogButtonBox *>("buttonBox") : nullptr;
    return buttons ? buttons->findChild<QAbstractButton *>("retryButton") : nullptr;
}

QStringList RunUser::logLines(LogDialog *dialog)
{
    QStringList lines;
    if (!dialog)
        return lines;
    const QTextDocument *document = dialog->findChild<QTextBrowser *>("logBrowser")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A document without text still has one empty block, which would otherwise give a list
        // with one empty entry. An empty first paragraph with others after it is kept.
        if (block.text().isEmpty() && lines.isEmpty() && !block.next().isValid())
            break; // the empty log
        lines << logLine(block);
    }
    return lines;
}

QString RunUser::logLine(const QTextBlock &block)
{
    {
        // The first fragment decides for the whole paragraph: red text followed by plain text
        // gives "[red] ". A block without fragments falls back to its own format.
        QTextCharFormat format = block.charFormat();
        if (block.begin() != block.end())
            format = block.begin().fragment().charFormat();
        const QColor colour = format.foreground().color();
        QString kind;
        // Bold is tested first, so bold red text gives "[bold] ". The colours must match exactly;
        // another shade of red counts as plain.
        if (format.fontWeight() >= QFont::Bold)
            kind = "[bold] ";
        else if (format.hasProperty(QTextFormat::ForegroundBrush) && colour == QColor("#FF0000"))
            kind = "[red] ";
        else if (format.hasProperty(QTextFormat::ForegroundBrush) && colour == QColor("#008000"))
            kind = "[green] ";
        return kind + block.text();
    }
}

void RunUser::tick()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Notes changes, not ticks: log window, question, log window again gives three entries. A
    // window that comes and goes between two ticks is not noted. As m_lastModal is a QPointer, a
    // new window at a destroyed one's address still counts as new.
    if (modal && modal != m_lastModal)
        m_modalClassesSeen << QString::fromLatin1(modal->metaObject()->className());
    m_lastModal = modal;

    // Rejects one window per tick, so nested windows are closed from the top down.
    if (!m_failure.isEmpty()) {
        if (auto dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        return;
    }
    // At most one step per tick: a step may close or replace the window, so the next one must
    // start from a freshly fetched modal.
    if (m_next < m_steps.size() && modal && m_steps.at(m_next).act(modal)) {
        ++m_next;
        m_sinceProgress.restart();
        return;
    }
    // Pending steps use up patience even while no window is open. With the steps done and no
    // window left, nothing can time out.
    const bool waiting = m_next < m_steps.size() || modal;
    if (waiting && m_sinceProgress.elapsed() > m_patienceMs) {
        // In the second case modal cannot be null: with no steps left, an open window is what made
        // waiting true.
        m_failure = m_next < m_steps.size()
                ? QStringLiteral("no chance to %1 (modal window: %2)")
                      .arg(m_steps.at(m_next).name,
                           modal ? modal->metaObject()->className() : "none")
                : QStringLiteral("a %1 stayed open after the last step")
                      .arg(modal->metaObject()->className());
    }
}

} // namespace VzmTest
