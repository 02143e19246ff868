#pragma once

#include "loglinecodec.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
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

class LogFileWriter;

// Appends the log's entries to a browser as QTextEdit::append() would, without freezing the
// window: while it keeps up a line goes in at once, in a burst the lines wait and go in
// batches sized to a share of each event-loop turn. A page that grows as high as Qt's layout
// can take is kept for Save and the browser goes on with a new page.
class LogAppender : public QObject
{
public:
    // `pageNote` begins every page after the first; it is shown, not saved.
    LogAppender(QTextBrowser *browser, const QString &pageNote, QObject *parent);

    void append(const LogEntry &entry);
    bool hasWaitingLines() const { return m_pendingStart < m_pending.size(); }
    // Appends every waiting line now, however long that takes.
    void appendAllWaitingLines();

    // While the run goes on the window leaves it the turns; once it has ended the waiting
    // lines go in at full speed and `whenAllShown` runs after the last (at once when none).
    void endRun(const std::function<void()> &whenAllShown);
    void startRun();

    // Every page, the waiting lines included, in order.
    void writeTo(LogFileWriter &writer) const;

private:
    void appendPendingLines();
    void appendLine(QTextCursor &cursor, const LogEntry &entry);
    void startNewPageWhenFull();
    bool hasTimeLeftInTurn();
    int drainInterval() const;
    void allShown();

    QTextBrowser *const m_browser;
    const QString m_pageNote;
    bool m_runGoesOn = true;
    std::function<void()> m_whenAllShown;
    // Lines that did not fit into the turn in which they came, oldest first.
    QList<LogEntry> m_pending;
    qsizetype m_pendingStart = 0;
    QTimer m_appendTimer;
    qint64 m_turnSpentNs = 0;
    bool m_turnOpen = false;
    bool m_inBurst = false;
    double m_nsPerCost = 0;
    qsizetype m_queuedSinceDrain = 0;
    QElapsedTimer m_yieldClock;
    // The pages the browser no longer shows, oldest first, and an empty page as the form made
    // it, for the next one.
    QList<QTextDocument *> m_earlierPages;
    QTextDocument *m_blankPage = nullptr;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
