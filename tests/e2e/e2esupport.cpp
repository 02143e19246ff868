/*
 * Plays the user in end-to-end tests: a timer looks at the active modal window and offers it to
 * the next queued step, until the steps or the patience run out. The step methods of RunDriver
 * queue lambdas that return false for "not yet" and true once they have acted, so waiting is done
 * by polling and not by blocking. LogWatch follows the log document as it changes and reacts to
 * given lines. The free functions serve the checks around a run: matching log entries, looking at
 * processes, counting live QObjects, reading and editing files.
 */
#include "e2esupport.h"

#include "runuser.h"

#include <authorizationdialog.h>
#include <registrationlogdialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <QtCore/private/qhooks_p.h>

#include <atomic>

using VessanZULManagerPlugin::Internal::AuthorizationDialog;

namespace VzmTest {

namespace {

const int TICK_MS = 5;

// Null both when the dialog has no such button box and when the box lacks that standard button.
QAbstractButton *button(QWidget *dialog, const char *box, QDialogButtonBox::StandardButton which)
{
    auto buttons = dialog->findChild<QDialogButtonBox *>(QString::fromLatin1(box));
    return buttons ? buttons->button(which) : nullptr;
}

// From the event loop: a click may open the next modal window, whose loop must not run
// inside the driver's own timer call.
void clickLater(QAbstractButton *button)
{
    // With the button as context object, the click is dropped if the button is destroyed before
    // the event loop gets to it.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

// Typed key by key; a character beyond ASCII comes as the text of a key event, as an input
// method would send it.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// An enabled Close button is taken as the sign that the run is over.
bool runFinished(QWidget *logDialog)
{
    QAbstractButton *close = button(logDialog, "buttonBox", QDialogButtonBox::Close);
    return close && close->isEnabled();
}

} // namespace

RunDriver::RunDriver(int patienceMs)
    : m_patienceMs(patienceMs)
{
    connect(&m_timer, &QTimer::timeout, this, &RunDriver::tick);
    // The timer also fires inside the nested event loop of a modal window, which is how the driver
    // gets a turn while exec() blocks the test.
    m_timer.start(TICK_MS);
    m_sinceProgress.start();
}

// A negative patience means the driver's default; 0 is taken as given. Steps are tried strictly in
// the order they were queued.
void RunDriver::step(const QString &name, const Act &act, int patienceMs)
{
    m_steps.append({name, act, patienceMs < 0 ? m_patienceMs : patienceMs});
}

void RunDriver::enterCredentials(const QString &login, const QString &password)
{
    step("enter the credentials", [login, password](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        if (!dialog)
            return false;
        // Sent as key events and not through setText(), so the line edit handles the text as typed
        // input.
        typeText(dialog->findChild<QLineEdit *>("loginEdit"), login);
        typeText(dialog->findChild<QLineEdit *>("passwordEdit"), password);
        QAbstractButton *ok = button(dialog, "controlBox", QDialogButtonBox::Ok);
        if (!ok || !ok->isEnabled())
            return false;
        clickLater(ok);
        return true;
    });
}

void RunDriver::enterPasswordAgain(const QString &password)
{
    step("enter the password again", [password](QWidget *modal) {
        auto dialog = qobject_cast<AuthorizationDialog *>(modal);
        if (!dialog)
            return false;
        typeText(dialog->findChild<QLineEdit *>("passwordEdit"), password);
        QAbstractButton *ok = button(dialog, "controlBox", QDialogButtonBox::Ok);
        if (!ok || !ok->isEnabled())
            return false;
        clickLater(ok);
        return true;
    });
}

// The condition is asked on each tick on which this step is next and a log window is the active
// modal one, so it should be cheap and free of side effects.
void RunDriver::clickStopWhen(const std::function<bool()> &condition, int patienceMs)
{
    step("click Stop", [condition](QWidget *modal) {
        auto dialog = qobject_cast<LogDialog *>(modal);
        if (!dialog || !condition())
            return false;
        QAbstractButton *stop = button(dialog, "buttonBox", QDialogButtonBox::Abort);
        if (!stop || !stop->isVisible())
            return false;
        clickLater(stop);
        return true;
    }, patienceMs);
}

// The callback runs while the box is still open, before the answer is clicked, so it can read the
// texts. A box without the wanted button is rejected instead, which keeps the run from hanging on
// it.
void RunDriver::answerMessageBox(QMessageBox::StandardButton answer,
                                 const std::function<void(QMessageBox *)> &seen)
{
    step("answer a message box", [answer, seen](QWidget *modal) {
        auto box = qobject_cast<QMessageBox *>(modal);
        if (!box || !box->isVisible())
            return false;
        if (seen)
            seen(box);
        if (QAbstractButton *b = box->button(answer))
            clickLater(b);
        else
            QTimer::singleShot(0, box, &QDialog::reject);
        return true;
    });
}

// Queues two steps, because Save opens a second modal window: the file dialog becomes the active
// one and gets a step of its own.
void RunDriver::saveLogWhenFinished(const QString &fileName)
{
    step("click Save", [](QWidget *modal) {
        auto dialog = qobject_cast<LogDialog *>(modal);
        if (!dialog || !runFinished(dialog))
            return false;
        clickLater(button(dialog, "buttonBox", QDialogButtonBox::Save));
        return true;
    });
    step("name the file", [fileName](QWidget *modal) {
        auto dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return false;
        // The object names are those of the child widgets in Qt's own file dialog, so this step
        // depends on that dialog being used and not a native one.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(fileName);
        clickLater(button(dialog, "buttonBox", QDialogButtonBox::Save));
        return true;
    });
}

void RunDriver::closeLogWhenFinished(int patienceMs)
{
    step("close the finished log window", [this](QWidget *modal) {
        auto dialog = qobject_cast<LogDialog *>(modal);
        if (!dialog || !runFinished(dialog))
            return false;
        // Closed, the window lays in no more lines: the log is taken once every line is in
        // (which is progress while it goes on).
        if (dialog->hasWaitingLines()) {
            // Restarting the clock keeps a long backlog of lines from using up the patience of
            // this step.
            m_sinceProgress.restart();
            return false;
        }
        // Reading the log and clicking Close happen in one go, without the delay of clickLater(),
        // so no return to the event loop separates the copy from the closing.
        m_logAtClose = logLines(dialog);
        button(dialog, "buttonBox", QDialogButtonBox::Close)->click();
        return true;
    }, patienceMs);
}

// Watches stand beside the steps: they are polled on every tick until they fire or the driver
// fails, whether or not a modal window is open, and each action runs at most once.
void RunDriver::onceWhen(const std::function<bool()> &condition,
                         const std::function<void()> &action)
{
    m_watches.append({condition, action});
}

void RunDriver::tick()
{
    QWidget *modal = QApplication::activeModalWidget();
    // After a failure no more steps or watches run. Each tick rejects the dialog on top, so that
    // nested exec() calls return one after another and the test can end and report.
    if (!m_failure.isEmpty()) {
        if (auto dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        return;
    }
    for (Watch &watch : m_watches) {
        if (!watch.fired && watch.condition()) {
            // Marked before the action runs: an action that spins an event loop would let a nested
            // tick fire the same watch again.
            watch.fired = true;
            watch.action();
        }
    }
    // A window answered once is not answered again while it closes.
    if (modal && m_answered.contains(modal) && modal->isVisible())
        modal = nullptr;
    if (m_next < m_steps.size() && modal && m_steps.at(m_next).act(modal)) {
        // Entries gone null belong to destroyed windows and are dropped here.
        m_answered.removeAll(nullptr);
        // Log windows are left out because several steps in a row, such as Stop, Save and Close,
        // may address the same one.
        if (!qobject_cast<LogDialog *>(modal))
            m_answered.append(modal);
        ++m_next;
        m_sinceProgress.restart();
        return;
    }
    // Once the steps are used up, the default patience applies to whatever window is still open.
    const int patience = m_next < m_steps.size() ? m_steps.at(m_next).patienceMs
                                                 : m_patienceMs;
    // Asked again because modal may have been set to null above: an answered window that does not
    // close still has to count as open.
    QWidget *open = QApplication::activeModalWidget();
    // With steps left, time runs out even if no window is open; with none left, only an open
    // window counts as waiting.
    const bool waiting = m_next < m_steps.size() || open;
    if (waiting && m_sinceProgress.elapsed() > patience) {
        m_failure = m_next < m_steps.size()
                ? QStringLiteral("no chance to %1 within %2 ms (modal window: %3)")
                      .arg(m_steps.at(m_next).name)
                      .arg(patience)
                      .arg(open ? open->metaObject()->className() : "none")
                : QStringLiteral("a %1 stayed open after the last step")
                      .arg(open->metaObject()->className());
    }
}

// Needs a dialog that already has its log browser. m_browser must be declared before m_document,
// whose initialiser uses it. Times given by timeOf() count from here.
LogWatch::LogWatch(LogDialog *dialog)
    : m_browser(dialog->findChild<QTextBrowser *>("logBrowser"))
    , m_document(m_browser->document())
{
    m_clock.start();
    connect(m_document, &QTextDocument::contentsChanged, this, &LogWatch::check);
}

// The line must equal the whole text of an entry, without patterns. Register it before it can
// appear, since entries already passed are not looked at again, except for the last one.
void LogWatch::onLine(const QString &line, const std::function<void()> &action)
{
    m_triggers.append({line, action});
}

// Milliseconds from the construction of the watch to the first sight of the line, or -1 if it has
// not been seen or is not among the remembered lines.
qint64 LogWatch::timeOf(const QString &line) const
{
    for (const Remembered &r : m_remembered) {
        if (r.line == line)
            return r.at;
    }
    return -1;
}

void LogWatch::check()
{
    // The window appends a batch of entries at once when the run logs faster than it shows:
    // look at every entry since the last look, the last one of then again (it may have been
    // incomplete), every time the document changes.
    if (m_browser->document() != m_document) {
        // A new page, which begins with its note: the old one was emptied after its last look.
        disconnect(m_document, nullptr, this, nullptr);
        m_document = m_browser->document();
        connect(m_document, &QTextDocument::contentsChanged, this, &LogWatch::check);
        ++m_pages;
        // One block counts as seen, the note, so the loop below starts at block 1.
        m_blocksSeen = 1;
        // Zero keeps the next look from removing the last line of the previous page from m_lines,
        // which goes on across pages.
        m_linesOfPage = 0;
    } else if (m_linesOfPage > 0) {
        // The last entry is read again below, so its earlier copy goes first. Example: after 3
        // blocks on the first page, 2 more arrive; m_lines shrinks to 2, reading starts at block
        // 2, and blocks 2, 3 and 4 bring it to 5.
        m_lines.removeLast();
        --m_linesOfPage;
    }
    const int firstLine = m_pages > 1 ? 1 : 0;
    for (QTextBlock block = m_document->findBlockByNumber(qMax(firstLine, m_blocksSeen - 1));
         block.isValid(); block = block.next()) {
        const QString text = block.text();
        m_lines.append(RunUser::logLine(block));
        ++m_linesOfPage;
        for (Trigger &t : m_triggers) {
            if (!t.fired && text == t.line) {
                // Set before the action, which may change the document and so re-enter check(); it
                // also stops a second firing when the last entry is read again.
                t.fired = true;
                t.action();
            }
        }
        for (Remembered &r : m_remembered) {
            // Keeps the time of the first sight; later entries with the same text do not move it.
            if (r.at < 0 && text == r.line)
                r.at = m_clock.elapsed();
        }
    }
    m_blocksSeen = m_document->blockCount();
}

// Hands out each log window once: a dialog returned by an earlier call is skipped, and null means
// there is no new one. The QPointer guards turn null when their dialog dies, so a later dialog at
// the same address still counts as new.
LogDialog *newestLogDialog()
{
    static QList<QPointer<QObject>> seenGuards;
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto dialog = qobject_cast<LogDialog *>(widget);
        if (!dialog)
            continue;
        bool known = false;
        for (const QPointer<QObject> &guard : std::as_const(seenGuards))
            known = known || guard == dialog;
        if (!known) {
            seenGuards.append(dialog);
            return dialog;
        }
    }
    return nullptr;
}

QStringList logLines(LogDialog *dialog)
{
    return RunUser::logLines(dialog);
}

// For use in the patterns of missingInOrder(): unescaped, the brackets of an entry like "[bold]
// text" would be read as a character class.
QString literal(const QString &line)
{
    return QRegularExpression::escape(line);
}

// Returns an empty string if the patterns match entries in the given order, with gaps allowed,
// else a description of the first one that fails. Each pattern takes the earliest match after the
// previous one. For the log A, B, C the patterns A, C pass; with C, A the search for A starts
// behind C and fails "after entry 3".
QString missingInOrder(const QStringList &log, const QStringList &patterns)
{
    qsizetype at = 0;
    for (const QString &pattern : patterns) {
        // A pattern has to cover the whole entry, and its dot also matches line breaks within the
        // entry.
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::DotMatchesEverythingOption);
        qsizetype found = -1;
        for (qsizetype i = at; i < log.size(); ++i) {
            if (re.match(log.at(i)).hasMatch()) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            return QStringLiteral("no entry matching \"%1\" after entry %2 (\"%3\")")
                .arg(pattern)
                .arg(at)
                .arg(at > 0 && at <= log.size() ? log.at(at - 1) : QString());
        }
        at = found + 1;
    }
    return {};
}

// Reads Linux's /proc, where the directories with numeric names are processes. One that ends
// during the walk, or whose files may not be read, stays in the list with empty fields.
QList<ProcessInfo> processes(bool withEnvironment)
{
    QList<ProcessInfo> result;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        ProcessInfo info;
        info.pid = pid;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly))
            info.commandLine = cmdline.readAll();
        if (withEnvironment) {
            QFile environ("/proc/" + entry + "/environ");
            if (environ.open(QIODevice::ReadOnly))
                info.environment = environ.readAll();
        }
        result.append(info);
    }
    return result;
}

bool remoteToolRuns(const QString &sandboxDir, const QString &machine, const QString &tool,
                    const QString &subcommand)
{
    // The tools are shell scripts: "/bin/sh DIR/machines/ID/bin/TOOL SUBCOMMAND".
    const QByteArray script = QString("%1/machines/%2/bin/%3").arg(sandboxDir, machine, tool)
                                  .toUtf8();
    // In /proc each argument ends with a null byte. Including both terminators makes the match
    // exact: the subcommand "list" does not match "listall". The search is not tied to the start,
    // so the interpreter may come first.
    const QByteArray wanted = script + '\0' + subcommand.toUtf8() + '\0';
    const QList<ProcessInfo> all = processes(false);
    for (const ProcessInfo &p : all) {
        if (p.commandLine.contains(wanted))
            return true;
    }
    return false;
}

namespace LiveObjects {

namespace {
// Atomic, so count() can read it without the mutex that guards s_alive.
std::atomic<int> s_count{0};
QMutex s_mutex;
QSet<QObject *> *s_alive = new QSet<QObject *>; // never destroyed: objects outlive main()
QHooks::AddQObjectCallback s_previousAdd = nullptr;
QHooks::RemoveQObjectCallback s_previousRemove = nullptr;

void added(QObject *object)
{
    ++s_count;
    {
        QMutexLocker locker(&s_mutex);
        s_alive->insert(object);
    }
    // Called after the lock is released: a chained hook that creates a QObject comes back into
    // added(), and the mutex is not recursive.
    if (s_previousAdd)
        s_previousAdd(object);
}

// Also called for objects created before install(). They lower the count without having raised it,
// so count() is a balance to compare between two moments, not an absolute number.
void removed(QObject *object)
{
    --s_count;
    {
        QMutexLocker locker(&s_mutex);
        s_alive->remove(object);
    }
    if (s_previousRemove)
        s_previousRemove(object);
}
} // namespace

void install()
{
    // A second installation would save added() as its own predecessor and make it call itself
    // without end.
    if (qtHookData[QHooks::AddQObject] == reinterpret_cast<quintptr>(&added))
        return;
    // The previous hooks are saved before ours go in, because added() and removed() may be called
    // as soon as they are set.
    s_previousAdd = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
    s_previousRemove
        = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removed);
}

int count()
{
    return s_count;
}

QMap<QString, int> classes()
{
    QMap<QString, int> result;
    // Held for the whole walk, so that an object being destroyed in another thread waits in
    // removed() while its class name is read.
    QMutexLocker locker(&s_mutex);
    for (QObject *object : std::as_const(*s_alive))
        ++result[QString::fromLatin1(object->metaObject()->className())];
    return result;
}

} // namespace LiveObjects

// A failure comes back as a marker with the path, so a comparison in a test shows what went wrong
// and an empty file stays distinguishable.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable: ") + path.toUtf8() + '>';
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Buffered data may reach the disk only in close(), so the error is asked for after it.
    return written && file.error() == QFileDevice::NoError;
}

// Searches from the end: the last recap entry and what follows it are cut off, while earlier
// recaps stay. With the last recap at index 4, entries 0 to 3 remain.
QStringList withoutRecap(const QStringList &log)
{
    for (qsizetype i = log.size() - 1; i >= 0; --i) {
        if (log.at(i).startsWith(QLatin1String("[bold] Recap: ")))
            return log.first(i);
    }
    return log;
}

// Applies the edit to each build engine and emulator of that name. Without a match the file is not
// written and the result is false; an unreadable file ends the same way, since the marker from
// readFile() does not parse as JSON.
bool editMachine(const QString &sdkFile, const QString &componentName,
                 const std::function<void(QJsonObject &machine)> &edit)
{
    QJsonObject sdk = QJsonDocument::fromJson(readFile(sdkFile)).object();
    bool found = false;
    for (const char *kind : {"buildEngines", "emulators"}) {
        QJsonArray components = sdk.value(kind).toArray();
        for (qsizetype i = 0; i < components.size(); ++i) {
            QJsonObject component = components.at(i).toObject();
            if (component.value("name").toString() != componentName)
                continue;
            QJsonObject machine = component.value("machine").toObject();
            edit(machine);
            // Qt's JSON objects and arrays are values, so the edited copy has to be put back level
            // by level: machine, component, array, root.
            component.insert("machine", machine);
            components.replace(i, component);
            found = true;
        }
        sdk.insert(kind, components);
    }
    return found && writeFile(sdkFile, QJsonDocument(sdk).toJson());
}

} // namespace VzmTest
