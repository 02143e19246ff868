#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin::Internal { class RegistrationLogDialog; }

namespace VzmTest {

using LogDialog = VessanZULManagerPlugin::Internal::RegistrationLogDialog;

// Plays the user of a whole run from a timer, as a person at the screen would: each step
// waits until its window is the modal one and acts on it. A step that is not possible within
// its patience fails the run, and every modal window is then rejected so the test ends.
class RunDriver : public QObject
{
public:
    using Act = std::function<bool(QWidget *modal)>; // true: the step is done

    explicit RunDriver(int patienceMs = 60000);

    void step(const QString &name, const Act &act, int patienceMs = -1);

    void enterCredentials(const QString &login, const QString &password);
    // Retry failed after a refused authorization: the user name is filled in already.
    void enterPasswordAgain(const QString &password);
    // Clicks Stop in the log window once condition() holds.
    void clickStopWhen(const std::function<bool()> &condition, int patienceMs = -1);
    // Answers the next message box; `seen` gets it first.
    void answerMessageBox(QMessageBox::StandardButton answer,
                          const std::function<void(QMessageBox *)> &seen = {});
    // Once the run has finished: Save, then the name typed into the file dialog.
    void saveLogWhenFinished(const QString &fileName);
    // Once Close is enabled: takes the log and clicks Close.
    void closeLogWhenFinished(int patienceMs = -1);

    // Not a step: checked on every turn, the action runs once when the condition first holds.
    void onceWhen(const std::function<bool()> &condition, const std::function<void()> &action);

    bool done() const { return m_next == m_steps.size() && m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QStringList logAtClose() const { return m_logAtClose; }

private:
    struct Step
    {
        QString name;
        Act act;
        int patienceMs;
    };
    struct Watch
    {
        std::function<bool()> condition;
        std::function<void()> action;
        bool fired = false;
    };

    void tick();

    QList<Step> m_steps;
    QList<Watch> m_watches;
    qsizetype m_next = 0;
    int m_patienceMs;
    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    QList<QPointer<QWidget>> m_answered;
    QString m_failure;
    QStringList m_logAtClose;
};

// Sees each entry of a log window the moment it is appended (inside the run's own call), so
// an action can happen at an exact point of the run.
class LogWatch : public QObject
{
public:
    explicit LogWatch(LogDialog *dialog);

    // The action runs once, synchronously, when an entry equal to `line` is appended. The
    // window shows entries at most every 50 ms while a run goes on (later while it logs a lot),
    // so an action must not need to come before what the run does next.
    void onLine(const QString &line, const std::function<void()> &action);
    // Milliseconds since the watch was made when `line` was appended; -1 if never.
    qint64 timeOf(const QString &line) const;
    void remember(const QString &line) { m_remembered.append({line, -1}); }
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Every entry the window showed, on every page it went on with (the page notes left out),
    // as RunUser::logLines gives them.
    QStringList lines() const { return m_lines; }
    int pages() const { return m_pages; }

private:
    void check();

    QTextBrowser *m_browser;
    QTextDocument *m_document;
    int m_blocksSeen = 0;
    QStringList m_lines;
    int m_pages = 1;
    int m_linesOfPage = 0;
    QElapsedTimer m_clock;
    struct Trigger
    {
        QString line;
        std::function<void()> action;
        bool fired = false;
    };
    QList<Trigger> m_triggers;
    struct Remembered
    {
        QString line;
        qint64 at;
    };
    QList<Remembered> m_remembered;
};

// The run's log window made by the Registrator that was just created.
LogDialog *newestLogDialog();

// The log's entries as RunUser::logLines gives them: "[bold] ", "[red] ", "[green] " or plain.
QStringList logLines(LogDialog *dialog);

// Checks that the patterns match entries in this order (each further down than the one
// before); an entry is matched whole. Returns an empty string or what is wrong.
QString missingInOrder(const QStringList &log, const QStringList &patterns);
QString literal(const QString &line); // a pattern that matches exactly this text
// The log without the recap that follows the last run's closing line (the log as it was
// when that line was written); the log unchanged when it has no recap.
QStringList withoutRecap(const QStringList &log);

// One process as /proc shows it.
struct ProcessInfo
{
    int pid = 0;
    QByteArray commandLine; // arguments separated by NUL
    QByteArray environment; // entries separated by NUL
};
QList<ProcessInfo> processes(bool withEnvironment);
// Whether a sandbox machine's tool runs now (the remote command is really under way).
bool remoteToolRuns(const QString &sandboxDir, const QString &machine, const QString &tool,
                    const QString &subcommand);

// Every QObject of the process as it comes and goes (through Qt's object hooks, chained with
// any others such as ObjectWatch's).
namespace LiveObjects {
void install();
int count();
// Live objects per class name; call it from the event loop (every object fully made).
QMap<QString, int> classes();
} // namespace LiveObjects

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// Edits the SDK configuration the sandbox wrote: `edit` gets the machine object of the
// component with this name.
bool editMachine(const QString &sdkFile, const QString &componentName,
                 const std::function<void(QJsonObject &machine)> &edit);

} // namespace VzmTest
