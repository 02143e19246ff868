// How fast the registration log window takes output lines, and how long the event loop stalls
// while a large output is logged; each against QPlainTextEdit::appendPlainText, measured here
// in the same run. Usage: bench_logwindow [LINES...]   (default: 10000 100000)

#include <registrationlogdialog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using VessanZULManagerPlugin::Internal::RegistrationLogDialog;

namespace {

// What a runner hands over at once: the most a pipe holds.
const qsizetype CHUNK_BYTES = 64 * 1024;

// Lines of the kind a package tool prints, plain text.
QStringList outputLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        lines << QString("(%1/%2) Installing: vessan-tools-%3-1.0.%4.armv7hl "
                         ".............................[done]")
                     .arg(i + 1).arg(count).arg(i % 97).arg(i % 13);
    }
    return lines;
}

// One way of logging lines: the log window as the agents feed it (each line made plain text
// first), the log window with the line as it is, and the baseline.
struct Sink
{
    const char *name;
    std::function<QWidget *()> create;
    std::function<void(QWidget *, const QString &)> append;
};

QList<Sink> sinks()
{
    const auto dialog = [] { return new RegistrationLogDialog; };
    return {
        {"RegistrationLogDialog, plainTextLine + updateLogText(INFO)", dialog,
         [](QWidget *w, const QString &line) {
             static_cast<RegistrationLogDialog *>(w)->updateLogText(
                 RegistrationLogDialog::plainTextLine(line), RegistrationLogDialog::INFO);
         }},
        {"RegistrationLogDialog, raw updateLogText(INFO)", dialog,
         [](QWidget *w, const QString &line) {
             static_cast<RegistrationLogDialog *>(w)->updateLogText(
                 line, RegistrationLogDialog::INFO);
         }},
        {"baseline QPlainTextEdit::appendPlainText",
         [] {
             auto edit = new QPlainTextEdit;
             edit->setReadOnly(true);
             edit->resize(634, 371);
             return edit;
         },
         [](QWidget *w, const QString &line) {
             static_cast<QPlainTextEdit *>(w)->appendPlainText(line);
         }},
    };
}

std::unique_ptr<QWidget> shownWidget(const Sink &sink)
{
    std::unique_ptr<QWidget> widget(sink.create());
    widget->show();
    QCoreApplication::processEvents();
    return widget;
}

// Appends every line in one go; the time includes the deferred layout and paint that follow.
double appendMs(const Sink &sink, const QStringList &lines)
{
    const std::unique_ptr<QWidget> widget = shownWidget(sink);
    QElapsedTimer timer;
    timer.start();
    for (const QString &line : lines)
        sink.append(widget.get(), line);
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

struct Responsiveness
{
    double totalMs = 0;
    double longestStallMs = 0;
};

// Feeds the lines `perTurn` at a time, one batch per event-loop turn, while a 0 ms timer
// records the longest gap between two of its turns.
Responsiveness feed(const Sink *sink, const QStringList &lines, qsizetype perTurn,
                    int idleMs = 0)
{
    std::unique_ptr<QWidget> widget;
    if (sink)
        widget = shownWidget(*sink);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    QEventLoop loop;
    qsizetype next = 0;
    std::function<void()> feedTurn = [&] {
        if (!sink || next >= lines.size()) {
            // One more turn, so that the layout and paint of the last batch count too.
            QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
            return;
        }
        const qsizetype end = std::min(lines.size(), next + perTurn);
        for (; next < end; ++next)
            sink->append(widget.get(), lines.at(next));
        QTimer::singleShot(0, &loop, feedTurn);
    };
    clock.start();
    ticker.start();
    QTimer::singleShot(0, &loop, feedTurn);
    loop.exec();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - lastTick);
    return {now / 1e6, longest / 1e6};
}

// The offscreen platform says this for every dialog shown; it is no finding.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, text) + '\n'), stderr);
}

void print(const char *format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropPlatformNoise);
    QApplication app(argc, argv);

    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    counts.removeAll(0);
    if (counts.isEmpty())
        counts = {10000, 100000};

    const QList<Sink> all = sinks();
    print("platform: %s\n\n", qPrintable(QGuiApplication::platformName()));

    print("== append rate (all lines in one go, then the pending layout and paint)\n");
    for (int count : std::as_const(counts)) {
        const QStringList lines = outputLines(count);
        double baseline = 0;
        QList<double> figures;
        for (const Sink &sink : all)
            figures << appendMs(sink, lines);
        baseline = figures.last();
        for (qsizetype i = 0; i < all.size(); ++i) {
            print("%7d lines  %-60s %9.1f ms %10.0f lines/s  x%.2f of baseline\n", count,
                  all.at(i).name, figures.at(i), count / (figures.at(i) / 1000),
                  figures.at(i) / baseline);
        }
    }

    const int largest = *std::max_element(counts.begin(), counts.end());
    const QStringList lines = outputLines(largest);
    const qsizetype perChunk = std::max<qsizetype>(1, CHUNK_BYTES / (lines.first().size() + 1));
    print("\n== longest event-loop stall while %d lines are logged\n", largest);
    const Responsiveness idle = feed(nullptr, lines, 0, 200);
    print("idle event loop for %.0f ms: longest stall %.2f ms\n", idle.totalMs,
          idle.longestStallMs);
    const struct
    {
        const char *name;
        qsizetype perTurn;
    } modes[] = {{"a runner's chunks (64 KiB per turn)", perChunk},
                 {"a finished command's output in one turn", lines.size()}};
    for (const auto &mode : modes) {
        print("-- %s: %lld lines per turn\n", mode.name, qlonglong(mode.perTurn));
        for (const Sink &sink : all) {
            const Responsiveness r = feed(&sink, lines, mode.perTurn);
            print("   %-60s longest stall %9.1f ms, all logged after %9.1f ms\n", sink.name,
                  r.longestStallMs, r.totalMs);
        }
    }
    return 0;
}
