#pragma once

#include <keptoutput.h>
#include <logfilewriter.h>
#include <loglinecodec.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QTextBrowser;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// The memory of the log, in bytes: shares of the output's bound, 488 MiB in all.
struct LogMemoryLimits
{
    // A page, by an estimate: a block and its layout take about 600 bytes, a character
    // about 4 with its glyph. Most pages reach the height limit of Qt's layout first.
    qint64 page = QSsh::OutputMemoryBound * 2 / 5;
    // The lines waiting to go in, a string each; past them the newest lines are kept. Bounded
    // in lines too, so that the window shows them all within seconds.
    qint64 waiting = QSsh::OutputMemoryBound * 2 / 15;
    qint64 waitingLines = 160000;
    qint64 newest = QSsh::OutputMemoryBound / 60;
    qint64 newestLines = 16000;
    // The saved text of every line, left out of the page or not, while the run goes on and
    // with its last lines (20 commands' 8 MiB each fit).
    qint64 kept = QSsh::OutputMemoryBound * 2 / 5;
    qint64 keptAtEnd = QSsh::OutputMemoryBound * 7 / 15;
};

// Appends the log's entries to a browser as QTextEdit::append() would, without freezing the
// window and within a fixed amount of memory, whatever arrives:
// - while it keeps up a line goes in at once; in a burst the lines wait and go in batches
//   sized to a share of each event-loop turn;
// - a page that grows as high as Qt's layout can take, or as large as a page may be, is
//   emptied and the browser goes on with a new page; every line laid in is kept for Save as
//   its saved text;
// - the lines waiting are bounded: past the bound the newest lines are kept and the outside
//   text between is left out of the page, counted, and announced in its place; the run's own
//   lines among it stay. Save still writes the lines left out while their saved text fits.
class LogAppender : public QObject
{
public:
    // `pageNote` begins every page after the first (shown, not saved); `leftOutNote` gives the
    // line that stands for that many lines left out.
    LogAppender(QTextBrowser *browser, const QString &pageNote,
                const std::function<QString(qint64)> &leftOutNote, QObject *parent,
                const LogMemoryLimits &limits = {});
    ~LogAppender() override;

    void append(const LogEntry &entry);
    // Appends the entry now, before the lines still waiting.
    void appendAtOnce(const LogEntry &entry);
    bool hasWaitingLines() const;
    // Appends every waiting line that may go in now, however long that takes.
    void appendAllWaitingLines();
    // A hidden window paints nothing: what waits goes in without layout, a slice per turn,
    // and the page is laid out when the window is shown again.
    void setWindowHidden(bool hidden);

    // While the run goes on the window leaves it the turns; once it has ended the waiting
    // lines go in at full speed.
    void endRun();
    void startRun();

    // The whole log: the lines laid in, then those waiting.
    void writeTo(LogFileWriter &writer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Private;
    const std::unique_ptr<Private> d;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
