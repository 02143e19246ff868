#pragma once

#include <keptoutput.h>
#include <logfilewriter.h>
#include <loglinecodec.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <functional>

QT_BEGIN_NAMESPACE
class QTextBrowser;
class QTextCursor;
class QTextDocument;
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
    bool mayWait(const LogEntry &entry) const;
    struct LeftOut;
    void leaveOut(const LogEntry &entry);
    LeftOut takeLeftOut();
    void merge(LeftOut *into, LeftOut &&later);
    void writeLeftOut(LogFileWriter &writer, const LeftOut &leftOut) const;
    void keepLeftOut(LeftOut &&leftOut);
    bool takeNote(LogEntry *entry, LeftOut &&leftOut);
    void trimNewest();
    LogEntry leftOutNote(qint64 count) const;
    bool takeNextWaiting(LogEntry *entry);
    bool hasWaitingLinesAfterPending() const;
    qint64 keptBytes() const;
    qint64 keptLimit() const;
    void appendPendingLines();
    // Appends waiting lines without layout, for at most `budgetNs` (all, when negative).
    void appendWithoutLayout(qint64 budgetNs);
    void unsizePage();
    void resizePage();
    qint64 pageHeight() const;
    void parkTextCursor();
    void appendToPage(QTextCursor &cursor, const LogEntry &entry);
    void layIn(QTextCursor &cursor, const LogEntry &entry);
    void startNewPageWhenFull();
    bool hasTimeLeftInTurn();
    int drainInterval() const;
    bool keep(QByteArrayView bytes);

    QTextBrowser *const m_browser;
    const LogMemoryLimits m_limits;
    const QString m_pageNote;
    const std::function<QString(qint64)> m_leftOutNote;
    bool m_runGoesOn = true;
    bool m_hidden = false;

    // The lines waiting, oldest first: those to go in next; past the bound, the run's own
    // lines kept out of those left out, each with the count left out before it; the count
    // left out after them; the newest.
    struct LeftOut
    {
        qint64 count = 0;
        // The saved text of the first of them in chunks, each line after a line feed; the rest
        // only counted.
        QList<QByteArray> saved;
        qint64 savedBytes = 0;
        qint64 unsaved = 0;
    };
    struct OwnLine
    {
        LogEntry entry;
        LeftOut leftOutBefore;
    };
    QList<LogEntry> m_pending;
    qsizetype m_pendingStart = 0;
    qint64 m_pendingBytes = 0;
    QList<OwnLine> m_ownLines;
    LeftOut m_leftOut;
    qint64 m_leftOutSavedBytes = 0;
    LogFileWriter m_leftOutWriter;
    // The lines a note about to go on the page stands for.
    LeftOut m_noteStandsFor;
    bool m_noteTaken = false;
    QList<LogEntry> m_newest;
    qint64 m_newestBytes = 0;

    QTimer m_appendTimer;
    qint64 m_turnSpentNs = 0;
    bool m_turnOpen = false;
    bool m_inBurst = false;
    double m_nsPerCost = 0;
    qsizetype m_queuedSinceDrain = 0;
    QElapsedTimer m_yieldClock;

    // An empty page as the form made it, for the next page; what the shown page holds.
    QTextDocument *m_blankPage = nullptr;
    qint64 m_pageBytes = 0;
    // The page laid in without layout while hidden: its size to give back, its height when
    // the layout stopped and an estimate of what has gone on it since.
    QTextDocument *m_unsizedPage = nullptr;
    QSizeF m_unsizedPageSize;
    qint64 m_unsizedBaseHeight = 0;
    double m_unsizedHeight = 0;
    // Shown again at the bottom: the view stays there while the page is laid out.
    bool m_atBottomWhenHidden = true;
    bool m_followingBottom = false;

    // The saved text of every line laid in, in chunks.
    QList<QByteArray> m_kept;
    qint64 m_keptBytes = 0;
    LogFileWriter m_keptWriter;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
