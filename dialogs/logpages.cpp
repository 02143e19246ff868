#include "logpages.h"

#include "logdocument.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// Qt's text layout places nothing below 8 388 607 pixels (INT_MAX / 256): lines past it are
// neither laid out nor shown, and every paint walks the whole document. A page stays below
// that, with room for the lines of a batch and for some wrapping.
constexpr int PAGE_HEIGHT_LIMIT = 7000000;

constexpr qint64 PAGE_BYTES_PER_LINE = 640;
constexpr qint64 PAGE_BYTES_PER_CHARACTER = 4;

} // namespace

LogPages::LogPages(QTextBrowser *browser, const QString &pageNote, qint64 pageLimit,
                   QObject *owner)
    : m_browser(browser)
    , m_pageNote(pageNote)
    , m_pageLimit(pageLimit)
    , m_owner(owner)
    , m_blankPage(browser->document()->clone(owner))
{
    QScrollBar *bar = browser->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, owner, [this, bar] {
        if (m_followingBottom)
            bar->setValue(bar->maximum());
    });
    // The user who scrolls away takes the view.
    QObject::connect(bar, &QScrollBar::valueChanged, owner, [this, bar](int value) {
        if (value < bar->maximum())
            m_followingBottom = false;
    });
}

QTextCursor LogPages::beginBatch()
{
    QScrollBar *bar = m_browser->verticalScrollBar();
    m_batchAtBottom = bar->value() >= bar->maximum();
    startNewPageWhenFull();
    QTextCursor cursor(m_browser->document());
    cursor.beginEditBlock();
    return cursor;
}

void LogPages::endBatch(QTextCursor &cursor)
{
    cursor.endEditBlock();
    if (m_batchAtBottom)
        m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
}

void LogPages::beginWithoutLayout()
{
    const QFontMetricsF metrics(m_browser->document()->defaultFont());
    m_lineHeight = metrics.lineSpacing();
    m_charactersPerRow
        = qMax(20.0, m_browser->viewport()->width() / qMax(1.0, metrics.averageCharWidth()));
}

QTextCursor LogPages::beginUnsizedSlice()
{
    startNewPageWhenFull();
    unsizePage();
    QTextCursor cursor(m_unsizedPage);
    cursor.beginEditBlock();
    return cursor;
}

void LogPages::countUnsized(const LogEntry &entry)
{
    m_unsizedHeight += m_lineHeight * (1 + int(entry.text.size() / m_charactersPerRow));
}

// As QTextEdit::append() adds a line: a new block at the end (the first line fills the empty
// document), in the view's formats; then, as append() does, the view's character format is
// kept as it was before the line.
void LogPages::append(QTextCursor &cursor, const LogEntry &entry)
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

void LogPages::setHidden(bool hidden)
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

void LogPages::layOutIfShown()
{
    if (!m_hidden)
        resizePage();
}

// The text cursor follows the lines at the end, and whatever asks where it is (the window's
// focus, when shown again) lays out the page up to it at once. In this read-only view it shows
// nothing: it waits at the start, keeping the format the lines go in with.
void LogPages::parkTextCursor()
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
void LogPages::viewResized()
{
    if (m_hidden)
        QTimer::singleShot(0, m_owner, [this] {
            if (m_hidden)
                unsizePage();
        });
}

// Without a page size the layout leaves every change alone and lays out the page once, when
// the size comes back (in steps, a share of a turn each): several times faster than laying
// out each batch of lines.
void LogPages::unsizePage()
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

void LogPages::resizePage()
{
    if (m_unsizedPage && m_unsizedPage == m_browser->document())
        m_unsizedPage->setPageSize(m_unsizedPageSize);
    m_unsizedPage = nullptr;
    m_unsizedHeight = 0;
}

// The height of the shown page; of a page laid in without layout, an estimate.
qint64 LogPages::pageHeight() const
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
void LogPages::startNewPageWhenFull()
{
    if (pageHeight() < PAGE_HEIGHT_LIMIT && m_pageBytes < m_pageLimit)
        return;
    QTextDocument *page = m_browser->document();
    // The browser deletes a document of its own when it is given another.
    page->setParent(m_owner);
    QTextDocument *next = m_blankPage->clone(m_owner);
    next->setDefaultFont(page->defaultFont());
    m_browser->setDocument(next);
    // Emptied rather than deleted: whoever still points at it finds an empty page.
    page->clear();
    m_pageBytes = 0;
    QTextCursor cursor(next);
    // The note is shown, not saved.
    append(cursor, {LogLineCodec::plainLine(m_pageNote), LogLineKind::INFO});
    if (m_hidden)
        parkTextCursor();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
