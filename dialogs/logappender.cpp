#include "logappender.h"

#include "keptlog.h"
#include "logpages.h"
#include "turnscheduler.h"
#include "waitinglines.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTextBrowser>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// Lines appended between two looks at the page and the clock when lines go in without layout.
constexpr qsizetype LINES_PER_PAGE_CHECK = 64;
// What a turn may spend on laying in lines while the window is hidden: nothing is painted, the
// run's own work still needs the rest of the turn.
constexpr qint64 HIDDEN_TURN_BUDGET_NS = 20 * 1000 * 1000;

} // namespace

// Wires the waiting lines, the pages, the saved text and the turns together.
class LogAppender::Private
{
public:
    Private(LogAppender *q, QTextBrowser *browser, const QString &pageNote,
            const std::function<QString(qint64)> &leftOutNote, const LogMemoryLimits &limits);

    void append(const LogEntry &entry);
    void appendAtOnce(const LogEntry &entry);
    bool hasWaitingLines() const { return !m_waiting.isEmpty(); }
    void appendAllWaitingLines();
    void setWindowHidden(bool hidden) { m_pages.setHidden(hidden); }
    void endRun();
    void startRun() { m_turns.setRunGoesOn(true); }
    void writeTo(LogFileWriter &writer);
    void viewResized() { m_pages.viewResized(); }

private:
    bool mayWait(const LogEntry &entry) const;
    bool takeNextWaiting(LogEntry *entry);
    qint64 keptBytes() const { return m_kept.bytes() + m_waiting.savedBytes(); }
    qint64 keptLimit() const;
    void appendPendingLines();
    // Appends waiting lines without layout, for at most `budgetNs` (all, when negative).
    void appendWithoutLayout(qint64 budgetNs);
    void layIn(QTextCursor &cursor, const LogEntry &entry);

    const LogMemoryLimits m_limits;
    TurnScheduler m_turns;
    LogPages m_pages;
    KeptLog m_kept;
    WaitingLines m_waiting;
    // The lines a note about to go on the page stands for.
    WaitingLines::LeftOut m_noteStandsFor;
    bool m_noteTaken = false;
};

LogAppender::Private::Private(LogAppender *q, QTextBrowser *browser, const QString &pageNote,
                              const std::function<QString(qint64)> &leftOutNote,
                              const LogMemoryLimits &limits)
    : m_limits(limits)
    , m_turns(q, [this] { appendPendingLines(); })
    , m_pages(browser, pageNote, limits.page, q)
    , m_waiting(limits, leftOutNote, [this] { return keptBytes() < keptLimit(); })
{
    browser->viewport()->installEventFilter(q);
}

void LogAppender::Private::append(const LogEntry &entry)
{
    if (!mayWait(entry)) {
        // Past the bound: the newest lines are kept, those before them are left out.
        m_waiting.addNewest(entry);
    } else if (!hasWaitingLines() && m_turns.mayAppendAtOnce()) {
        // While the window keeps up, a line is appended at once; once a turn has had its
        // share, lines wait for the next turns, behind every line that came before them.
        QElapsedTimer clock;
        clock.start();
        appendAtOnce(entry);
        m_turns.spentInTurn(clock.nsecsElapsed());
        return;
    } else {
        m_waiting.add(entry);
    }
    m_turns.lineWaits();
}

void LogAppender::Private::appendAtOnce(const LogEntry &entry)
{
    QTextCursor cursor = m_pages.beginBatch();
    layIn(cursor, entry);
    m_pages.endBatch(cursor);
}

bool LogAppender::Private::mayWait(const LogEntry &entry) const
{
    return m_waiting.hasRoomFor(entry) && keptBytes() < keptLimit();
}

qint64 LogAppender::Private::keptLimit() const
{
    // A run's last lines (its outcome and recap) go in even when the log is full.
    return m_turns.runGoesOn() ? m_limits.kept : m_limits.keptAtEnd;
}

bool LogAppender::Private::takeNextWaiting(LogEntry *entry)
{
    WaitingLines::LeftOut standsFor;
    if (!m_waiting.takeNext(entry, &standsFor, m_turns.runGoesOn()))
        return false;
    if (standsFor.count > 0) {
        m_noteStandsFor = std::move(standsFor);
        m_noteTaken = true;
    }
    return true;
}

void LogAppender::Private::endRun()
{
    m_turns.setRunGoesOn(false);
    if (hasWaitingLines())
        m_turns.wake();
}

// A line goes on the page and its saved text is kept; for a note, the saved text of the
// lines it stands for joins the log's own.
void LogAppender::Private::layIn(QTextCursor &cursor, const LogEntry &entry)
{
    m_pages.append(cursor, entry);
    if (!std::exchange(m_noteTaken, false)) {
        m_kept.add(entry);
        return;
    }
    WaitingLines::LeftOut leftOut = std::exchange(m_noteStandsFor, {});
    m_waiting.release(leftOut);
    const LogEntry unsavedNote = leftOut.unsaved > 0 ? m_waiting.note(leftOut.unsaved)
                                                     : LogEntry{};
    m_kept.addLeftOut(std::move(leftOut), unsavedNote);
}

// One batch of waiting lines in one edit block, sized by what the last batches cost, so that
// the turn stays within its share however long the lines are.
void LogAppender::Private::appendPendingLines()
{
    if (!hasWaitingLines()) {
        m_turns.burstOver();
        return;
    }
    if (m_turns.yieldsToRun())
        return;
    if (m_pages.isHidden()) {
        appendWithoutLayout(HIDDEN_TURN_BUDGET_NS);
        return;
    }
    const qsizetype costLimit = m_turns.batchCostLimit();
    LogEntry entry;
    if (!takeNextWaiting(&entry)) {
        // What still waits may go in only once the run has ended.
        m_turns.burstOver();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor = m_pages.beginBatch();
    qsizetype cost = 0;
    const auto costOf = [](const LogEntry &line) {
        return TurnScheduler::lineCost(line.text.size());
    };
    do {
        layIn(cursor, entry);
        cost += costOf(entry);
    } while ((!m_waiting.nextInOrder() || cost + costOf(*m_waiting.nextInOrder()) <= costLimit)
             && cost < costLimit && takeNextWaiting(&entry));
    m_pages.endBatch(cursor);
    m_turns.batchDone(clock.nsecsElapsed(), cost);
    m_waiting.compact();
}

void LogAppender::Private::appendAllWaitingLines()
{
    appendWithoutLayout(-1);
    m_turns.allTaken();
    m_pages.layOutIfShown();
}

void LogAppender::Private::appendWithoutLayout(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    m_pages.beginWithoutLayout();
    LogEntry entry;
    bool more = true;
    while (more && (budgetNs < 0 || clock.nsecsElapsed() < budgetNs)
           && takeNextWaiting(&entry)) {
        QTextCursor cursor = m_pages.beginUnsizedSlice();
        for (qsizetype i = 1;; ++i) {
            layIn(cursor, entry);
            m_pages.countUnsized(entry);
            if (i == LINES_PER_PAGE_CHECK)
                break;
            if (!takeNextWaiting(&entry)) {
                more = false;
                break;
            }
        }
        cursor.endEditBlock();
    }
}

void LogAppender::Private::writeTo(LogFileWriter &writer)
{
    m_kept.writeTo(writer);
    m_waiting.writeTo(writer);
}

LogAppender::LogAppender(QTextBrowser *browser, const QString &pageNote,
                         const std::function<QString(qint64)> &leftOutNote, QObject *parent,
                         const LogMemoryLimits &limits)
    : QObject(parent)
    , d(std::make_unique<Private>(this, browser, pageNote, leftOutNote, limits))
{}

LogAppender::~LogAppender() = default;

void LogAppender::append(const LogEntry &entry) { d->append(entry); }
void LogAppender::appendAtOnce(const LogEntry &entry) { d->appendAtOnce(entry); }
bool LogAppender::hasWaitingLines() const { return d->hasWaitingLines(); }
void LogAppender::appendAllWaitingLines() { d->appendAllWaitingLines(); }
void LogAppender::setWindowHidden(bool hidden) { d->setWindowHidden(hidden); }
void LogAppender::endRun() { d->endRun(); }
void LogAppender::startRun() { d->startRun(); }
void LogAppender::writeTo(LogFileWriter &writer) { d->writeTo(writer); }

bool LogAppender::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        d->viewResized();
    return QObject::eventFilter(watched, event);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
