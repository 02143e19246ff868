#include "logappender.h"

#include "logfilewriter.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// What one event-loop turn may spend on appending lines; the rest of the turn stays for
// painting, input, the stop question and the run itself.
constexpr qint64 TURN_BUDGET_NS = 10 * 1000 * 1000;
// While the run goes on, the waiting lines go in a batch at most this often (afterwards every
// turn): a batch and the paint after it hold up whatever of the run comes meanwhile.
constexpr int RUN_DRAIN_INTERVAL_MS = 50;
// While the run keeps logging (an agent logs a large output a slice per turn), the window
// waits for a pause in the lines, but shows a batch at least this often.
constexpr qint64 RUN_YIELD_LIMIT_MS = 500;
// The cost of a line, in the units the batches are sized in: a block plus its characters.
constexpr qsizetype COST_PER_LINE = 64;
// A first guess of the time per unit, corrected by every batch.
constexpr double INITIAL_NS_PER_COST = 250;

// Qt's text layout places nothing below 8 388 607 pixels (INT_MAX / 256): lines past it are
// neither laid out nor shown, and every paint walks the whole document. A page stays below
// that, with room for the lines of a batch and for some wrapping.
constexpr int PAGE_HEIGHT_LIMIT = 7000000;
// Lines appended between two looks at the page's height when all waiting lines go in at once.
constexpr qsizetype LINES_PER_PAGE_CHECK = 1000;

qsizetype lineCost(const QString &text)
{
    return COST_PER_LINE + text.size();
}

} // namespace

LogAppender::LogAppender(QTextBrowser *browser, const QString &pageNote, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_pageNote(pageNote)
    , m_blankPage(browser->document()->clone(this))
{
    m_appendTimer.setInterval(0);
    connect(&m_appendTimer, &QTimer::timeout, this, &LogAppender::appendPendingLines);
}

void LogAppender::append(const LogEntry &entry)
{
    // While the window keeps up, a line is appended at once; once a turn has had its share,
    // lines wait for the next turns, behind every line that came before them.
    if (!m_inBurst && !hasWaitingLines() && hasTimeLeftInTurn()) {
        QElapsedTimer clock;
        clock.start();
        QTextCursor cursor(m_browser->document());
        QScrollBar *bar = m_browser->verticalScrollBar();
        const bool atBottom = bar->value() >= bar->maximum();
        cursor.beginEditBlock();
        appendLine(cursor, entry);
        cursor.endEditBlock();
        startNewPageWhenFull();
        if (atBottom)
            bar->setValue(bar->maximum());
        m_turnSpentNs += clock.nsecsElapsed();
        return;
    }
    // A burst: until a turn passes without a new line, every line waits its turn, so that the
    // lines go in batches (several times cheaper) rather than one by one.
    m_inBurst = true;
    m_pending.append(entry);
    ++m_queuedSinceDrain;
    if (!m_appendTimer.isActive())
        m_appendTimer.start(drainInterval());
}

void LogAppender::endRun(const std::function<void()> &whenAllShown)
{
    m_runGoesOn = false;
    if (!hasWaitingLines()) {
        whenAllShown();
        return;
    }
    // The end is shown after every line logged before it, at full speed now that the run no
    // longer needs the turns.
    m_whenAllShown = whenAllShown;
    m_appendTimer.start(drainInterval());
}

void LogAppender::startRun()
{
    m_runGoesOn = true;
}

int LogAppender::drainInterval() const
{
    return m_runGoesOn ? RUN_DRAIN_INTERVAL_MS : 0;
}

bool LogAppender::hasTimeLeftInTurn()
{
    if (!m_turnOpen) {
        // The next turn of the event loop starts a new share.
        m_turnOpen = true;
        m_turnSpentNs = 0;
        QTimer::singleShot(0, this, [this] { m_turnOpen = false; });
    }
    return m_turnSpentNs < TURN_BUDGET_NS;
}

// As QTextEdit::append() adds a line: a new block at the end (the first line fills the empty
// document), in the view's formats; then, as append() does, the view's character format is
// kept as it was before the line.
void LogAppender::appendLine(QTextCursor &cursor, const LogEntry &entry)
{
    QTextDocument *document = cursor.document();
    const QTextCursor viewCursor = m_browser->textCursor();
    const QTextCharFormat viewCharFormat = viewCursor.charFormat();
    cursor.movePosition(QTextCursor::End);
    const bool first = document->isEmpty();
    if (!first)
        cursor.insertBlock(viewCursor.blockFormat(), viewCharFormat);
    else
        cursor.setCharFormat(viewCharFormat);
    LogLineCodec::insert(cursor, entry, first);
    if (!viewCursor.hasSelection())
        m_browser->setCurrentCharFormat(viewCharFormat);
}

// One batch of waiting lines in one edit block, sized by what the last batches cost, so that
// the turn stays within its share however long the lines are.
void LogAppender::appendPendingLines()
{
    if (!hasWaitingLines()) {
        m_inBurst = false;
        m_appendTimer.stop();
        return;
    }
    // The run's own work comes first: the window does not compete with its logging.
    const bool linesCame = std::exchange(m_queuedSinceDrain, 0) > 0;
    if (m_runGoesOn && linesCame) {
        if (!m_yieldClock.isValid())
            m_yieldClock.start();
        if (m_yieldClock.elapsed() < RUN_YIELD_LIMIT_MS)
            return;
    }
    m_yieldClock.invalidate();
    if (m_appendTimer.interval() != drainInterval())
        m_appendTimer.start(drainInterval());
    if (m_nsPerCost <= 0)
        m_nsPerCost = INITIAL_NS_PER_COST;
    const qsizetype costLimit = qMax<qsizetype>(1, qsizetype(TURN_BUDGET_NS / m_nsPerCost));

    QElapsedTimer clock;
    clock.start();
    QScrollBar *bar = m_browser->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor cursor(m_browser->document());
    cursor.beginEditBlock();
    qsizetype cost = 0;
    do {
        const LogEntry &entry = m_pending.at(m_pendingStart++);
        appendLine(cursor, entry);
        cost += lineCost(entry.text);
    } while (hasWaitingLines() && cost + lineCost(m_pending.at(m_pendingStart).text) <= costLimit);
    cursor.endEditBlock();
    startNewPageWhenFull();
    if (atBottom)
        bar->setValue(bar->maximum());

    // Weighted towards the latest batches: the cost of a line changes with the document.
    const double nsPerCost = double(clock.nsecsElapsed()) / double(cost);
    m_nsPerCost = (m_nsPerCost * 3 + nsPerCost) / 4;

    if (!hasWaitingLines()) {
        // The timer stays on for one more turn, which ends the burst if no line came.
        m_pending.clear();
        m_pendingStart = 0;
        allShown();
    } else if (m_pendingStart > 4096 && m_pendingStart * 2 > m_pending.size()) {
        m_pending.remove(0, m_pendingStart);
        m_pendingStart = 0;
    }
}

void LogAppender::appendAllWaitingLines()
{
    if (!hasWaitingLines())
        return;
    while (hasWaitingLines()) {
        QTextCursor cursor(m_browser->document());
        cursor.beginEditBlock();
        const qsizetype end = qMin(m_pending.size(), m_pendingStart + LINES_PER_PAGE_CHECK);
        while (m_pendingStart < end)
            appendLine(cursor, m_pending.at(m_pendingStart++));
        cursor.endEditBlock();
        startNewPageWhenFull();
    }
    m_pending.clear();
    m_pendingStart = 0;
    m_queuedSinceDrain = 0;
    m_yieldClock.invalidate();
    m_inBurst = false;
    m_appendTimer.stop();
    allShown();
}

void LogAppender::allShown()
{
    if (m_whenAllShown)
        std::exchange(m_whenAllShown, {})();
}

// A full page is kept for Save, and the browser goes on with a new page that starts with the
// note. The height is read from the scroll bar, which never makes the layout finish a pending
// relayout at once.
void LogAppender::startNewPageWhenFull()
{
    if (m_browser->verticalScrollBar()->maximum() < PAGE_HEIGHT_LIMIT)
        return;
    QTextDocument *page = m_browser->document();
    // The browser deletes a document of its own when it is given another.
    page->setParent(this);
    m_earlierPages.append(page);
    QTextDocument *next = m_blankPage->clone(this);
    next->setDefaultFont(page->defaultFont());
    m_browser->setDocument(next);
    QTextCursor cursor(next);
    appendLine(cursor, {LogLineCodec::plainLine(m_pageNote), RegistrationLogDialog::INFO});
}

void LogAppender::writeTo(LogFileWriter &writer) const
{
    for (qsizetype i = 0; i < m_earlierPages.size(); ++i)
        writer.addPage(m_earlierPages.at(i), i > 0);
    writer.addPage(m_browser->document(), !m_earlierPages.isEmpty());
    for (qsizetype i = m_pendingStart; i < m_pending.size(); ++i)
        writer.addEntry(m_pending.at(i));
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
