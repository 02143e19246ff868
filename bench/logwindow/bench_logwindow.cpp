// The registration log window under large outputs, fed the way a run feeds it: a real emulator
// agent whose commands print the output (the runner is the scripted one of the tests, so that
// any amount of output arrives at once), the log window shown. For each load: the longest
// event-loop turn (a 0 ms timer's longest gap), when the run had logged everything, when Close
// came after the run's end, when the window showed every line, and the process's memory (at
// the end and at its peak) beside the size of the text. Baselines, measured here in the same
// run: one batched QTextCursor insertion (one edit block) of the same lines into a
// QPlainTextEdit and into a QTextBrowser, and the old way of the log window,
// QTextEdit::append() per line in one turn.
// With the window put away by Escape during a burst: the longest turn from the key on, until
// every line is in while hidden, then the window shown again and saved.
// Usage: bench_logwindow [LINES [LOADS]]   (LINES default 100000; the run of many commands logs
// 10 x LINES; LOADS a comma-separated choice of one,run,save,long,yes,twenty,hidden, default
// all)

#include <agenttestsupport.h>
#include <englishcatalogue.h>

#include <emulator.h>
#include <emulatorzulregistrator.h>
#include <registrationlogdialog.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>

using VessanZULManagerPlugin::Internal::EmulatorZULRegistrator;
using VessanZULManagerPlugin::Internal::RegistrationLogDialog;
using VzmTest::ScriptedReply;
using VzmTest::ScriptedRunner;

namespace {

const char REGISTER[] = "zul register";

void print(const char *format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

// Lines of the kind a package tool prints, about 80 characters.
QByteArray outputLines(int count, int offset = 0)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 82);
    for (int i = offset; i < offset + count; ++i) {
        out += "(" + QByteArray::number(i + 1) + ") Installing: vessan-tools-"
               + QByteArray::number(i % 97) + "-1.0." + QByteArray::number(i % 13)
               + ".armv7hl ............................[done]\n";
    }
    return out;
}

double statusMiB(const QByteArray &field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}

// The peak starts again from the resident memory of now.
void resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The longest gap between two turns of a 0 ms timer, while it runs.
class TurnWatch
{
public:
    TurnWatch()
    {
        m_ticker.setInterval(0);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = 0;
        m_ticker.start();
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestMs() { tick(); return m_longest / 1e6; }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void runUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

// One emulator in the SDK, on a machine that answers.
struct Machine
{
    Machine()
    {
        answering.listen();
        QString error;
        const QJsonObject emulator{{"name", "Vessan Emulator"},
                                   {"machine", sdk.machine(answering.port(), "keys/id_kavo")}};
        if (!sdk.load({{"buildEngines", QJsonArray{}}, {"emulators", QJsonArray{emulator}}},
                      &error)) {
            std::fprintf(stderr, "bench_logwindow: %s\n", qPrintable(error));
            std::exit(1);
        }
        Hoxa::VirtualMachine *machine = Hoxa::Sdk::emulators().first()->virtualMachine();
        QObject context;
        machine->connectTo({}, &context, [](bool) {});
        runUntil([machine] { return machine->state() == Hoxa::VirtualMachine::Connected; });
    }
    VzmTest::AnsweringMachine answering;
    VzmTest::TestSdk sdk;
};

struct Figures
{
    double longestTurnMs = 0;
    double loggedMs = 0; // the run had logged everything (all agents finished)
    double closeMs = -1; // from the run's end to Close enabled
    double closedMs = -1; // Close pressed at the run's end: until the window had closed
    double shownMs = 0;  // the window showed every line
    double memoryMiB = 0;
    double peakMiB = 0;
    qsizetype lines = 0; // lines logged
    bool newestLineInView = false;
    // Of the log as saved at the end: its lines, and the lines its notes say were left out.
    qsizetype savedLines = -1;
    qsizetype leftOut = 0;
};

const char CLOSING_LINE[] = "Registration of the components is finished";

// Save pressed while the window still has most lines to show: how long the save itself takes
// (from the file dialog's answer to the file written), and what it wrote.
struct SaveFigures
{
    double dialogMs = -1; // from the click to the file dialog shown (Qt's own dialog)
    double ms = -1;
    qsizetype linesShown = 0; // lines in the window when Save was pressed
    qint64 bytes = 0;
};

SaveFigures saveNow(RegistrationLogDialog *dialog, QTextBrowser *browser,
                    QByteArray *content = nullptr)
{
    SaveFigures s;
    const QString path = QDir::temp().filePath(
        QString("bench_logwindow-%1.txt").arg(QCoreApplication::applicationPid()));
    QFile::remove(path);
    QElapsedTimer clock;
    QElapsedTimer sinceClick;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fileDialog)
            return;
        answer.stop();
        s.dialogMs = sinceClick.nsecsElapsed() / 1e6;
        fileDialog->selectFile(path);
        clock.start();
        static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog::accept is protected
    });
    answer.start(0);
    s.linesShown = browser->document()->blockCount();
    sinceClick.start();
    dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save)->click();
    s.ms = clock.isValid() ? clock.nsecsElapsed() / 1e6 : -1;
    s.bytes = QFileInfo(path).size();
    if (content) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            *content = file.readAll();
    }
    QFile::remove(path);
    return s;
}

enum class AtTheEnd { WaitForEveryLine, PressClose };

// `commands` registrations of the SDK's emulator, one after another into a new shown window,
// each of whose commands prints `output` (and fails, so that each registration is one
// command); `logged` is called when the last has finished.
class AgentChain
{
public:
    AgentChain(const QByteArray &output, int commands, const std::function<void()> &logged)
        : m_commands(commands)
        , m_logged(logged)
    {
        ScriptedRunner::reset();
        ScriptedReply reply;
        reply.exitCode = 2;
        reply.standardOutput = output;
        ScriptedRunner::setReply(REGISTER, reply);
        dialog = std::make_unique<RegistrationLogDialog>();
        dialog->show();
        QCoreApplication::processEvents();
        browser = dialog->findChild<QTextBrowser *>("logBrowser");
    }
    ~AgentChain()
    {
        m_agent.reset();
        dialog.reset();
    }

    void start()
    {
        m_agent = std::make_unique<EmulatorZULRegistrator>();
        QObject::connect(m_agent.get(), &EmulatorZULRegistrator::logStep, dialog.get(),
                         &RegistrationLogDialog::updateLogText);
        QObject::connect(m_agent.get(), &EmulatorZULRegistrator::logStep, dialog.get(),
                         [this] { ++lines; });
        QObject::connect(m_agent.get(), &EmulatorZULRegistrator::registrationFinished,
                         dialog.get(), [this] {
                             if (++m_finished < m_commands)
                                 QTimer::singleShot(0, dialog.get(), [this] { start(); });
                             else
                                 m_logged();
                         });
        m_agent->startRegistration("user", "password", Hoxa::Sdk::emulators().first());
    }
    bool finished() const { return m_finished == m_commands; }
    // As the run ends: its closing line, then the end.
    void endRun()
    {
        dialog->updateLogText(CLOSING_LINE, RegistrationLogDialog::TITLE);
        dialog->onRegistrationFinished();
    }
    bool closingLineShown() const
    {
        return browser->document()->lastBlock().text() == CLOSING_LINE;
    }
    // Whether the newest line is laid out and in view at the bottom.
    bool newestLineInView() const
    {
        QTextDocument *shown = browser->document();
        const QTextBlock last = shown->lastBlock();
        return shown->documentLayout()->blockBoundingRect(last).height() > 0
               && browser->cursorForPosition(QPoint(2, browser->viewport()->height() - 2))
                          .block()
                      == last;
    }
    // The log as saved now: its lines, and the lines its notes say were left out.
    void countSaved(qsizetype *saved, qsizetype *leftOut)
    {
        QByteArray content;
        saveNow(dialog.get(), browser, &content);
        *saved = content.count('\n');
        static const QRegularExpression note("^\\[(\\d+) lines? of the log left out here\\]$",
                                             QRegularExpression::MultilineOption);
        *leftOut = 0;
        for (auto it = note.globalMatch(QString::fromUtf8(content)); it.hasNext();)
            *leftOut += it.next().captured(1).toLongLong();
    }

    std::unique_ptr<RegistrationLogDialog> dialog;
    QTextBrowser *browser = nullptr;
    qsizetype lines = 0;

private:
    const int m_commands;
    const std::function<void()> m_logged;
    int m_finished = 0;
    std::unique_ptr<EmulatorZULRegistrator> m_agent;
};

Figures agentRun(const QByteArray &output, int commands, SaveFigures *save = nullptr,
                 AtTheEnd atTheEnd = AtTheEnd::WaitForEveryLine, bool countSaved = false)
{
    Figures f;
    malloc_trim(0);
    const double before = residentMiB();
    resetPeakResident();
    std::unique_ptr<TurnWatch> watch;
    AgentChain chain(output, commands, [&] { f.loggedMs = watch->elapsedMs(); });
    watch = std::make_unique<TurnWatch>();
    TurnWatch &turns = *watch;
    chain.start();
    runUntil([&] { return chain.finished(); });
    if (save)
        *save = saveNow(chain.dialog.get(), chain.browser);
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    chain.endRun();
    QPushButton *close = chain.dialog->findChild<QDialogButtonBox *>("buttonBox")
                             ->button(QDialogButtonBox::Close);
    runUntil([close] { return close->isEnabled(); });
    f.closeMs = sinceEnd.nsecsElapsed() / 1e6;
    if (atTheEnd == AtTheEnd::PressClose) {
        QElapsedTimer clock;
        clock.start();
        close->click();
        f.closedMs = clock.nsecsElapsed() / 1e6;
    }
    runUntil([&] { return chain.closingLineShown(); });
    f.shownMs = turns.elapsedMs();
    f.longestTurnMs = turns.longestMs();
    // What the user sees at the end: the newest line laid out and in view at the bottom.
    f.newestLineInView = chain.newestLineInView();
    f.memoryMiB = residentMiB() - before;
    f.peakMiB = statusMiB("VmHWM:") - before;
    f.lines = chain.lines;
    if (countSaved)
        chain.countSaved(&f.savedLines, &f.leftOut);
    return f;
}

struct HiddenFigures
{
    double hiddenAtMs = 0;     // the key, from the run's start
    double escapeMs = 0;       // the turn of the key itself
    double longestTurnMs = 0;  // the longest turn from the key to every line in
    double loggedMs = 0;       // the run had logged everything
    double allInMs = 0;        // every line in, the window still hidden
    double showMs = 0;         // show() again and its first turn
    double laidOutMs = 0;      // from show() to the newest line laid out and at the bottom
    double shownTurnMs = 0;    // the longest turn meanwhile
    bool newestLineInView = false;
    qsizetype lines = 0;
    qsizetype savedLines = -1;
    qsizetype leftOut = 0;
    double peakMiB = 0;
};

// `commands` registrations into one window as in agentRun; `hideAfterMs` into the run, Escape.
HiddenFigures hiddenRun(const QByteArray &output, int commands, int hideAfterMs)
{
    HiddenFigures f;
    malloc_trim(0);
    const double before = residentMiB();
    resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    AgentChain chain(output, commands, [&] { f.loggedMs = clock.nsecsElapsed() / 1e6; });
    RegistrationLogDialog *dialog = chain.dialog.get();
    QTextBrowser *browser = chain.browser;
    std::unique_ptr<TurnWatch> hidden;
    QTimer::singleShot(hideAfterMs, dialog, [&] {
        f.hiddenAtMs = clock.nsecsElapsed() / 1e6;
        hidden = std::make_unique<TurnWatch>();
        QElapsedTimer key;
        key.start();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &escape);
        f.escapeMs = key.nsecsElapsed() / 1e6;
    });
    chain.start();
    runUntil([&] { return chain.finished() && hidden; });
    chain.endRun();
    runUntil([&] { return chain.closingLineShown(); });
    f.allInMs = clock.nsecsElapsed() / 1e6;
    f.longestTurnMs = hidden->longestMs();
    const bool stillHidden = !dialog->isVisible();
    hidden.reset();

    QElapsedTimer show;
    show.start();
    TurnWatch shownTurns;
    dialog->show();
    QCoreApplication::processEvents();
    f.showMs = show.nsecsElapsed() / 1e6;
    // Without asking the layout for anything: it would lay out the page at once.
    runUntil([browser] {
        const QTextBlock newest = browser->document()->lastBlock();
        const QScrollBar *bar = browser->verticalScrollBar();
        return newest.layout() && newest.layout()->lineCount() > 0
               && bar->value() == bar->maximum();
    });
    f.laidOutMs = show.nsecsElapsed() / 1e6;
    f.shownTurnMs = shownTurns.longestMs();
    f.newestLineInView = stillHidden && chain.newestLineInView();
    f.peakMiB = statusMiB("VmHWM:") - before;
    f.lines = chain.lines;
    chain.countSaved(&f.savedLines, &f.leftOut);
    return f;
}

void printHiddenRun(const char *what, const HiddenFigures &f)
{
    print("  %-44s Escape at %.0f ms took %.1f ms; longest turn hidden %.1f ms\n", what,
          f.hiddenAtMs, f.escapeMs, f.longestTurnMs);
    print("  %-44s logged after %.1f ms, every line in (hidden) after %.1f ms\n", "",
          f.loggedMs, f.allInMs);
    print("  %-44s shown again: its first turn %.1f ms, the newest line laid out at the bottom "
          "after %.1f ms, longest turn meanwhile %.1f ms, newest line in view: %s\n", "",
          f.showMs, f.laidOutMs, f.shownTurnMs, f.newestLineInView ? "yes" : "NO");
    print("  %-44s %lld lines logged; saved: %lld lines, %lld more announced as left out; "
          "peak +%.0f MiB\n", "", qlonglong(f.lines), qlonglong(f.savedLines),
          qlonglong(f.leftOut), f.peakMiB);
}

struct Baseline
{
    double ms = 0;
    double memoryMiB = 0;
};

// All lines in one edit block, then the pending layout and paint: one turn.
template<typename Edit>
Baseline batchedInsertion(const QStringList &lines)
{
    malloc_trim(0);
    const double before = residentMiB();
    auto edit = std::make_unique<Edit>();
    edit->setReadOnly(true);
    edit->resize(634, 371);
    edit->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(edit->document());
    cursor.beginEditBlock();
    for (const QString &line : lines) {
        if (!edit->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    QCoreApplication::processEvents();
    return {clock.nsecsElapsed() / 1e6, residentMiB() - before};
}

// The log window before: QTextEdit::append() of each line as the agents made it, in one turn.
double appendPerLine(const QStringList &lines)
{
    auto edit = std::make_unique<QTextBrowser>();
    edit->resize(634, 371);
    edit->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (const QString &line : lines)
        edit->append(RegistrationLogDialog::plainTextLine(line));
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

void printAgentRun(const char *what, const Figures &f, qsizetype textBytes)
{
    print("  %-44s longest turn %7.1f ms   logged after %8.1f ms   shown after %8.1f ms\n",
          what, f.longestTurnMs, f.loggedMs, f.shownMs);
    print("  %-44s Close enabled %.1f ms after the run's end\n", "", f.closeMs);
    if (f.closedMs >= 0)
        print("  %-44s Close pressed then: the window closed in %.1f ms\n", "", f.closedMs);
    print("  %-44s %lld lines; memory +%.0f MiB (peak +%.0f MiB) for %.1f MiB of text (UTF-8), "
          "%.0f bytes per line; newest line in view at the end: %s\n",
          "", qlonglong(f.lines), f.memoryMiB, f.peakMiB, textBytes / 1048576.0,
          f.memoryMiB * 1048576.0 / std::max<qsizetype>(1, f.lines),
          f.newestLineInView ? "yes" : "NO");
    if (f.savedLines >= 0) {
        print("  %-44s saved at the end: %lld lines, %lld more announced as left out\n", "",
              qlonglong(f.savedLines), qlonglong(f.leftOut));
    }
}

// With VZM_BENCH_SLOW_EVENTS=MS set, every event delivered from the event loop that takes
// longer than MS is printed with its receiver: where a long turn comes from.
class Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_slowNs < 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const QEvent::Type type = event->type();
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + " ("
                                + (receiver->parent() ? receiver->parent()->metaObject()->className()
                                                      : "no parent")
                                + ")";
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (const qint64 ns = clock.nsecsElapsed(); ns > m_slowNs)
            print("    slow event: %.1f ms, type %d, to %s\n", ns / 1e6, int(type), what.constData());
        return result;
    }
    void setSlowMs(double ms) { m_slowNs = qint64(ms * 1e6); }

private:
    qint64 m_slowNs = -1;
    int m_depth = 0;
};

// The offscreen platform says this for every dialog shown; it is no finding.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, text) + '\n'), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropPlatformNoise);
    Application app(argc, argv);
    // The notes count in the plural forms of the English catalogue, as the IDE shows them.
    if (!VzmTest::installEnglishCatalogue("VessanZULManager"))
        print("the English catalogue is not built: notes read \"line(s)\"\n");
    if (qEnvironmentVariableIsSet("VZM_BENCH_SLOW_EVENTS"))
        app.setSlowMs(qEnvironmentVariable("VZM_BENCH_SLOW_EVENTS").toDouble());
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const QStringList loads = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"one", "run", "save", "long", "yes",
                                                     "twenty", "hidden"};
    print("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    Machine machine;

    const QByteArray output = outputLines(count);
    if (loads.contains("one")) {
        QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);

        print("\n== %d lines of one command (%.1f MiB)\n", count, output.size() / 1048576.0);
        printAgentRun("log window, fed by the agent", agentRun(output, 1), output.size());
        const Baseline plain = batchedInsertion<QPlainTextEdit>(lines);
        const Baseline browser = batchedInsertion<QTextBrowser>(lines);
        print("  %-44s one turn of %8.1f ms (memory +%.0f MiB)\n",
              "baseline: one edit block into QPlainTextEdit", plain.ms, plain.memoryMiB);
        print("  %-44s one turn of %8.1f ms (memory +%.0f MiB)\n",
              "baseline: one edit block into QTextBrowser", browser.ms, browser.memoryMiB);
        print("  %-44s one turn of %8.1f ms\n", "before: QTextEdit::append() per line",
              appendPerLine(lines.mid(0, std::min(count, 20000))) * std::max(1, count / 20000));
    }

    if (loads.contains("run")) {
        print("\n== a run of 10 commands of %d lines each (%d lines)\n", count, 10 * count);
        printAgentRun("log window, fed by the agents",
                      agentRun(output, 10, nullptr, AtTheEnd::WaitForEveryLine, true),
                      10 * output.size());
    }

    if (loads.contains("save")) {
        print("\n== Save pressed once %d lines of one command are logged, most still to be "
              "shown\n", count);
        SaveFigures save;
        agentRun(output, 1, &save);
        print("  %-44s took %7.1f ms (from the file dialog's answer to the file written): "
              "%.1f MiB, while %lld lines were in the window\n",
              "saving the log", save.ms, save.bytes / 1048576.0, qlonglong(save.linesShown));
        print("  %-44s the file dialog (Qt's) was shown %.1f ms after the click\n", "",
              save.dialogMs);
    }

    if (loads.contains("long")) {
        const QByteArray longLine(10 * 1000 * 1000, 'x');
        print("\n== one line of 10 MB\n");
        printAgentRun("log window, fed by the agent", agentRun(longLine, 1), longLine.size());
        // No baseline: laying out a 10 MB line without a break takes either edit minutes.
    }

    // What the window is given of `yes` stopped after a minute: the 8 MiB the runner keeps.
    if (loads.contains("yes")) {
        QByteArray yes;
        yes.reserve(8 << 20);
        while (yes.size() < (8 << 20))
            yes += "y\n";
        print("\n== endless output stopped: 8 MiB of one-character lines (%lld lines)\n",
              qlonglong(yes.size() / 2));
        printAgentRun("log window, fed by the agent", agentRun(yes, 1, nullptr,
                      AtTheEnd::WaitForEveryLine, true), yes.size());
        printAgentRun("the same, Close pressed at the run's end",
                      agentRun(yes, 1, nullptr, AtTheEnd::PressClose), yes.size());
    }

    if (loads.contains("twenty")) {
        const QByteArray eight = outputLines(8 * 1024 * 1024 / 82);
        print("\n== 20 components, each printing 8 MiB (%lld lines)\n",
              qlonglong(20 * eight.count('\n')));
        printAgentRun("log window, fed by the agents", agentRun(eight, 20, nullptr,
                      AtTheEnd::WaitForEveryLine, true), 20 * eight.size());
        printAgentRun("the same, Close pressed at the run's end",
                      agentRun(eight, 20, nullptr, AtTheEnd::PressClose), 20 * eight.size());
    }
    if (loads.contains("hidden")) {
        // Each output within what an agent passes on whole, so that every line reaches the
        // window: 50 x 20 000 = 1 000 000 lines.
        const QByteArray part = outputLines(20000);
        print("\n== Escape during a burst of 1 000 000 lines: 50 commands of 20 000 lines\n");
        printHiddenRun("hidden at once", hiddenRun(part, 50, 0));
        printHiddenRun("hidden 0.25 s into the run", hiddenRun(part, 50, 250));
        printHiddenRun("hidden 1 s into the run", hiddenRun(part, 50, 1000));
    }
    return 0;
}
