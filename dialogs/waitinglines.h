#pragma once

#include "logappender.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

// Appends to chunks of a fixed size: one array of many MiB would grow by copies, to twice
// its size.
void appendInChunks(QList<QByteArray> *chunks, QByteArrayView bytes);

// The lines waiting to go on the page, oldest first, within a bound: past it the newest are
// kept and the outside text before them is left out of the page, its saved text kept while the
// log has room; the run's own lines among it stay, each after the lines left out before it.
class WaitingLines
{
public:
    // Lines left out of the page.
    struct LeftOut
    {
        qint64 count = 0;
        // The saved text of the first of them in chunks, each line after a line feed; the rest
        // only counted.
        QList<QByteArray> saved;
        qint64 savedBytes = 0;
        qint64 unsaved = 0;
    };

    WaitingLines(const LogMemoryLimits &limits, std::function<QString(qint64)> leftOutNote,
                 std::function<bool()> savedTextHasRoom);

    bool isEmpty() const;
    // Whether the entry may wait behind the others; else it goes among the newest.
    bool hasRoomFor(const LogEntry &entry) const;
    void add(const LogEntry &entry);
    void addNewest(const LogEntry &entry);

    // The next line that may go in now, if any; for a note, `standsFor` gets its lines.
    bool takeNext(LogEntry *entry, LeftOut *standsFor, bool runGoesOn);
    // The line next in order, if one waits in order.
    const LogEntry *nextInOrder() const;
    void compact();

    // The saved text of the lines left out, whose lines the log's saved text then takes.
    qint64 savedBytes() const;
    void release(const LeftOut &leftOut) { m_savedBytes -= leftOut.savedBytes; }

    LogEntry note(qint64 count) const;
    void writeLeftOut(LogFileWriter &writer, const LeftOut &leftOut) const;
    // What waits, as the saved log has it.
    void writeTo(LogFileWriter &writer);

private:
    struct OwnLine
    {
        LogEntry entry;
        LeftOut leftOutBefore;
    };

    void leaveOut(const LogEntry &entry);
    LeftOut takeLeftOut();
    void merge(LeftOut *into, LeftOut &&later);
    void trimNewest();
    bool takeNote(LogEntry *entry, LeftOut *standsFor, LeftOut &&leftOut);
    bool hasLinesAfterPending() const;

    const LogMemoryLimits m_limits;
    const std::function<QString(qint64)> m_leftOutNote;
    const std::function<bool()> m_savedTextHasRoom;
    // Those to go in next; past the bound, the run's own lines kept out of those left out;
    // the lines left out after them; the newest.
    QList<LogEntry> m_pending;
    qsizetype m_pendingStart = 0;
    qint64 m_pendingBytes = 0;
    QList<OwnLine> m_ownLines;
    LeftOut m_leftOut;
    qint64 m_savedBytes = 0;
    LogFileWriter m_leftOutWriter;
    QList<LogEntry> m_newest;
    qint64 m_newestBytes = 0;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
