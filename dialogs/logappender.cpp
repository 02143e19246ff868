#include "logappender.h"

#include "logdocument.h"
#include "waitinglines.h"

#include <QElapsedTimer>
#include <QList>
#include <QSizeF>
#include <QTimer>

#include <QEvent>
#include <QFontMetricsF>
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
// Lines appended between two looks at the page and the clock when lines go in without layout.
constexpr qsizetype LINES_PER_PAGE_CHECK = 64;
// What a turn may spend on laying in lines while the window is hidden: nothing is painted, the
// run's own work still needs the rest of the turn.
constexpr qint64 HIDDEN_TURN_BUDGET_NS = 20 * 1000 * 1000;

constexpr qint64 PAGE_BYTES_PER_LINE = 640;
constexpr qint64 PAGE_BYTES_PER_CHARACTER = 4;

qsizetype lineCost(const QString &text)
{
    return COST_PER_LINE + text.size();
}

} // namespace

class LogAppender::Private
{
public:
    Private(LogAppender *q, QTextBrowser *browser, const QString &pageNote,
            const std::function<QString(qint64)> &leftOutNote, const LogMemoryLimits &limits);

    void append(const LogEntry &entry);
    void appendAtOnce(const LogEntry &entry);
    bool hasWaitingLines() const;
    void appendAllWaitingLines();
    void setWindowHidden(bool hidden);
    void endRun();
    void startRun();
    void writeTo(LogFileWriter &writer);
    void viewResized();

private:
    bool mayWait(const LogEntry &entry) const;
    void keepLeftOut(WaitingLines::LeftOut &&leftOut);
    bool takeNextWaiting(LogEntry *entry);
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

    LogAppender *const q;
    QTextBrowser *const m_browser;
    const LogMemoryLimits m_limits;
    const QString m_pageNote;
    bool m_runGoesOn = true;
    bool m_hidden = false;

    WaitingLines m_waiting;
    // The lines a note about to go on the page stands for.
    WaitingLines::LeftOut m_noteStandsFor;
    bool m_noteTaken = false;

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

LogAppender::Private::Private(LogAppender *q, QTextBrowser *browser, const QString &pageNote,
                              const std::function<QString(qint64)> &leftOutNote,
                              const LogMemoryLimits &limits)
    : q(q)
    , m_browser(browser)
    , m_limits(limits)
    , m_pageNote(pageNote)
    , m_waiting(limits, leftOutNote, [this] { return keptBytes() < keptLimit(); })
    , m_blankPage(browser->document()->clone(q))
    , m_keptWriter([this](QByteArrayView bytes) { return keep(bytes); },
                   &LogDocument::appendSavedText)
{
    m_appendTimer.setInterval(0);
    QObject::connect(&m_appendTimer, &QTimer::timeout, q, [this] { appendPendingLines(); });
    browser->viewport()->installEventFilter(q);
    QScrollBar *bar = browser->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, q, [this, bar] {
        if (m_followingBottom)
            bar->setValue(bar->maximum());
    });
    // The user who scrolls away takes the view.
    QObject::connect(bar, &QScrollBar::valueChanged, q, [this, bar](int value) {
        if (value < bar->maximum())
            m_followingBottom = false;
    });
}

bool LogAppender::Private::hasWaitingLines() const
{
    return !m_waiting.isEmpty();
}

void LogAppender::Private::append(const LogEntry &entry)
{
    if (!mayWait(entry)) {
        // Past the bound: the newest lines are kept, those before them are left out.
        m_waiting.addNewest(entry);
    } else if (!m_inBurst && !hasWaitingLines() && hasTimeLeftInTurn()) {
        // While the window keeps up, a line is appended at once; once a turn has had its
        // share, lines wait for the next turns, behind every line that came before them.
        QElapsedTimer clock;
        clock.start();
        appendAtOnce(entry);
        m_turnSpentNs += clock.nsecsElapsed();
        return;
    } else {
        m_waiting.add(entry);
    }
    // A burst: until a turn passes without a new line, every line waits its turn, so that the
    // lines go in batches (several times cheaper) rather than one by one.
    m_inBurst = true;
    ++m_queuedSinceDrain;
    if (!m_appendTimer.isActive())
        m_appendTimer.start(drainInterval());
}

void LogAppender::Private::appendAtOnce(const LogEntry &entry)
{
    QScrollBar *bar = m_browser->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    startNewPageWhenFull();
    QTextCursor cursor(m_browser->document());
    cursor.beginEditBlock();
    layIn(cursor, entry);
    cursor.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());
}

bool LogAppender::Private::mayWait(const LogEntry &entry) const
{
    return m_waiting.hasRoomFor(entry) && keptBytes() < keptLimit();
}

qint64 LogAppender::Private::keptBytes() const
{
    return m_keptBytes + m_keptWriter.sliceSize() + m_waiting.savedBytes();
}

qint64 LogAppender::Private::keptLimit() const
{
    // A run's last lines (its outcome and recap) go in even when the log is full.
    return m_runGoesOn ? m_limits.kept : m_limits.keptAtEnd;
}

// The saved text of the lines a note stands for joins the log's own, without a copy.
void LogAppender::Private::keepLeftOut(WaitingLines::LeftOut &&leftOut)
{
    m_waiting.release(leftOut);
    if (!leftOut.saved.isEmpty()) {
        m_keptWriter.flush();
        if (!m_keptWriter.hasLine())
            leftOut.saved.first().remove(0, 1);
        for (QByteArray &chunk : leftOut.saved) {
            m_keptBytes += chunk.size();
            m_kept.append(std::move(chunk));
        }
        m_keptWriter.addWritten({}, true);
    }
    if (leftOut.unsaved > 0)
        m_keptWriter.addEntry(m_waiting.note(leftOut.unsaved));
}

bool LogAppender::Private::takeNextWaiting(LogEntry *entry)
{
    WaitingLines::LeftOut standsFor;
    if (!m_waiting.takeNext(entry, &standsFor, m_runGoesOn))
        return false;
    if (standsFor.count > 0) {
        m_noteStandsFor = std::move(standsFor);
        m_noteTaken = true;
    }
    return true;
}

void LogAppender::Private::endRun()
{
    m_runGoesOn = false;
    if (hasWaitingLines())
        m_appendTimer.start(drainInterval());
}

void LogAppender::Private::startRun()
{
    m_runGoesOn = true;
}

int LogAppender::Private::drainInterval() const
{
    return m_runGoesOn ? RUN_DRAIN_INTERVAL_MS : 0;
}

bool LogAppender::Private::hasTimeLeftInTurn()
{
    if (!m_turnOpen) {
        // The next turn of the event loop starts a new share.
        m_turnOpen = true;
        m_turnSpentNs = 0;
        QTimer::singleShot(0, q, [this] { m_turnOpen = false; });
    }
    return m_turnSpentNs < TURN_BUDGET_NS;
}

// As QTextEdit::append() adds a line: a new block at the end (the first line fills the empty
// document), in the view's formats; then, as append() does, the view's character format is
// kept as it was before the line.
void LogAppender::Private::appendToPage(QTextCursor &cursor, const LogEntry &entry)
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
    const int start = cursor.position();
    LogDocument::insert(cursor, entry, first);
    if (!viewCursor.hasSelection())
        m_browser->setCurrentCharFormat(viewCharFormat);
    m_pageBytes += PAGE_BYTES_PER_LINE + PAGE_BYTES_PER_CHARACTER * (cursor.position() - start);
}

void LogAppender::Private::layIn(QTextCursor &cursor, const LogEntry &entry)
{
    appendToPage(cursor, entry);
    if (!std::exchange(m_noteTaken, false)) {
        m_keptWriter.addEntry(entry);
        return;
    }
    keepLeftOut(std::exchange(m_noteStandsFor, {}));
}

bool LogAppender::Private::keep(QByteArrayView bytes)
{
    appendInChunks(&m_kept, bytes);
    m_keptBytes += bytes.size();
    return true;
}

// One batch of waiting lines in one edit block, sized by what the last batches cost, so that
// the turn stays within its share however long the lines are.
void LogAppender::Private::appendPendingLines()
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
    if (m_hidden) {
        appendWithoutLayout(HIDDEN_TURN_BUDGET_NS);
        return;
    }
    if (m_nsPerCost <= 0)
        m_nsPerCost = INITIAL_NS_PER_COST;
    const qsizetype costLimit = qMax<qsizetype>(1, qsizetype(TURN_BUDGET_NS / m_nsPerCost));

    LogEntry entry;
    if (!takeNextWaiting(&entry)) {
        // What still waits may go in only once the run has ended.
        m_inBurst = false;
        m_appendTimer.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QScrollBar *bar = m_browser->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    startNewPageWhenFull();
    QTextCursor cursor(m_browser->document());
    cursor.beginEditBlock();
    qsizetype cost = 0;
    do {
        layIn(cursor, entry);
        cost += lineCost(entry.text);
    } while ((!m_waiting.nextInOrder()
              || cost + lineCost(m_waiting.nextInOrder()->text) <= costLimit)
             && cost < costLimit && takeNextWaiting(&entry));
    cursor.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());

    // Weighted towards the latest batches: the cost of a line changes with the document.
    const double nsPerCost = double(clock.nsecsElapsed()) / double(cost);
    m_nsPerCost = (m_nsPerCost * 3 + nsPerCost) / 4;

    // The timer stays on for one more turn, which ends the burst if no line came.
    m_waiting.compact();
}

void LogAppender::Private::appendAllWaitingLines()
{
    appendWithoutLayout(-1);
    m_queuedSinceDrain = 0;
    m_yieldClock.invalidate();
    m_inBurst = false;
    m_appendTimer.stop();
    if (!m_hidden)
        resizePage();
}

void LogAppender::Private::setWindowHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    QScrollBar *bar = m_browser->verticalScrollBar();
    if (!hidden) {
        resizePage();
        if (m_atBottomWhenHidden) {
            m_followingBottom = true;
            bar->setValue(bar->maximum());
        }
        return;
    }
    m_atBottomWhenHidden = bar->value() >= bar->maximum();
    parkTextCursor();
    unsizePage();
}

// The text cursor follows the lines at the end, and whatever asks where it is (the window's
// focus, when shown again) lays out the page up to it at once. In this read-only view it shows
// nothing: it waits at the start, keeping the format the lines go in with.
void LogAppender::Private::parkTextCursor()
{
    QTextCursor view = m_browser->textCursor();
    if (view.hasSelection() || view.position() == 0)
        return;
    const QTextCharFormat format = view.charFormat();
    view.setPosition(0);
    view.setCharFormat(format);
    m_browser->setTextCursor(view);
}

// The view gives its page a size again whenever its own size changes, hidden or not.
void LogAppender::Private::viewResized()
{
    if (m_hidden)
        QTimer::singleShot(0, q, [this] {
            if (m_hidden)
                unsizePage();
        });
}

// Without a page size the layout leaves every change alone and lays out the page once, when
// the size comes back (in steps, a share of a turn each): several times faster than laying
// out each batch of lines.
void LogAppender::Private::appendWithoutLayout(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    const QFontMetricsF metrics(m_browser->document()->defaultFont());
    const double lineHeight = metrics.lineSpacing();
    const double charactersPerRow
        = qMax(20.0, m_browser->viewport()->width() / qMax(1.0, metrics.averageCharWidth()));
    LogEntry entry;
    bool more = true;
    while (more && (budgetNs < 0 || clock.nsecsElapsed() < budgetNs)
           && takeNextWaiting(&entry)) {
        startNewPageWhenFull();
        unsizePage();
        QTextCursor cursor(m_unsizedPage);
        cursor.beginEditBlock();
        for (qsizetype i = 1;; ++i) {
            layIn(cursor, entry);
            m_unsizedHeight += lineHeight * (1 + int(entry.text.size() / charactersPerRow));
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

void LogAppender::Private::unsizePage()
{
    QTextDocument *page = m_browser->document();
    if (m_unsizedPage != page) {
        m_unsizedPage = page;
        m_unsizedBaseHeight = m_browser->verticalScrollBar()->maximum();
        m_unsizedHeight = 0;
    } else if (page->pageSize().isNull()) {
        return;
    }
    m_unsizedPageSize = page->pageSize();
    page->setPageSize(QSizeF(0, 0));
}

void LogAppender::Private::resizePage()
{
    if (m_unsizedPage && m_unsizedPage == m_browser->document())
        m_unsizedPage->setPageSize(m_unsizedPageSize);
    m_unsizedPage = nullptr;
    m_unsizedHeight = 0;
}

// The height of the shown page; of a page laid in without layout, an estimate.
qint64 LogAppender::Private::pageHeight() const
{
    const qint64 laidOut = m_browser->verticalScrollBar()->maximum();
    if (m_unsizedPage != m_browser->document())
        return laidOut;
    return m_unsizedBaseHeight + qint64(m_unsizedHeight);
}

// Before more lines go on a full page, its lines are dropped (they are kept for Save) and the
// browser goes on with a new page that starts with the note; the newest line is always in the
// browser. The height is read from the scroll bar, which never makes the layout finish a
// pending relayout at once.
void LogAppender::Private::startNewPageWhenFull()
{
    if (pageHeight() < PAGE_HEIGHT_LIMIT && m_pageBytes < m_limits.page) {
        return;
    }
    QTextDocument *page = m_browser->document();
    // The browser deletes a document of its own when it is given another.
    page->setParent(q);
    QTextDocument *next = m_blankPage->clone(q);
    next->setDefaultFont(page->defaultFont());
    m_browser->setDocument(next);
    // Emptied rather than deleted: whoever still points at it finds an empty page.
    page->clear();
    m_pageBytes = 0;
    QTextCursor cursor(next);
    // The note is shown, not saved.
    appendToPage(cursor, {LogLineCodec::plainLine(m_pageNote), LogLineKind::INFO});
    if (m_hidden)
        parkTextCursor();
}

void LogAppender::Private::writeTo(LogFileWriter &writer)
{
    m_keptWriter.flush();
    for (const QByteArray &chunk : std::as_const(m_kept))
        writer.addWritten(chunk, false);
    writer.addWritten({}, m_keptWriter.hasLine());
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
