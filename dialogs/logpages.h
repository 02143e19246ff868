#pragma once

#include <loglinecodec.h>

#include <QSizeF>
#include <QString>
#include <QTextCursor>

QT_BEGIN_NAMESPACE
class QTextBrowser;
class QTextDocument;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// The browser's pages: a page that grows as high as Qt's layout can take, or as large as a
// page may be, is emptied and the browser goes on with a new page. While the window is hidden
// lines go on without layout, and the page is laid out when it is shown again.
class LogPages
{
public:
    // `pageNote` begins every page after the first (shown, not saved); `owner` owns the pages.
    LogPages(QTextBrowser *browser, const QString &pageNote, qint64 pageLimit, QObject *owner);

    // Lines laid out as they go, in one edit block; the view stays at the bottom if it was.
    QTextCursor beginBatch();
    void endBatch(QTextCursor &cursor);
    // Lines without layout, a slice in one edit block each.
    void beginWithoutLayout();
    QTextCursor beginUnsizedSlice();
    void countUnsized(const LogEntry &entry);

    // As QTextEdit::append() adds a line.
    void append(QTextCursor &cursor, const LogEntry &entry);

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    // Lays out the page shown, once lines went on without layout.
    void layOutIfShown();
    void viewResized();

private:
    void startNewPageWhenFull();
    void unsizePage();
    void resizePage();
    qint64 pageHeight() const;
    void parkTextCursor();

    QTextBrowser *const m_browser;
    const QString m_pageNote;
    const qint64 m_pageLimit;
    QObject *const m_owner;
    bool m_hidden = false;
    bool m_batchAtBottom = false;

    // An empty page as the form made it, for the next page; what the shown page holds.
    QTextDocument *m_blankPage = nullptr;
    qint64 m_pageBytes = 0;
    // The page laid in without layout while hidden: its size to give back, its height when
    // the layout stopped and an estimate of what has gone on it since.
    QTextDocument *m_unsizedPage = nullptr;
    QSizeF m_unsizedPageSize;
    qint64 m_unsizedBaseHeight = 0;
    double m_unsizedHeight = 0;
    double m_lineHeight = 0;
    double m_charactersPerRow = 0;
    // Shown again at the bottom: the view stays there while the page is laid out.
    bool m_atBottomWhenHidden = true;
    bool m_followingBottom = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
