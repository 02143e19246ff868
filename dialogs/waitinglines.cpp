#include "waitinglines.h"

#include <logfilewriter.h>
#include <logdocument.h>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

constexpr qint64 WAITING_BYTES_PER_LINE = 96;
// The run's own lines (headings, outcomes, notes) kept out of the lines left out, at most.
constexpr qsizetype OWN_LINES_LIMIT = 4096;
constexpr qsizetype CHUNK_BYTES = 1024 * 1024;

qint64 waitingBytes(const LogEntry &entry)
{
    return WAITING_BYTES_PER_LINE + 2 * entry.text.size();
}

WaitingLines::LeftOut countedOnly(qint64 lines)
{
    WaitingLines::LeftOut leftOut;
    leftOut.count = lines;
    leftOut.unsaved = lines;
    return leftOut;
}

} // namespace

// Chunks of a fixed size: one array of many MiB would grow by copies, to twice its size.
void appendInChunks(QList<QByteArray> *chunks, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (chunks->isEmpty() || chunks->constLast().size() >= CHUNK_BYTES) {
            chunks->append(QByteArray());
            chunks->last().reserve(CHUNK_BYTES);
        }
        QByteArray &chunk = chunks->last();
        const qsizetype size = qMin(bytes.size(), CHUNK_BYTES - chunk.size());
        chunk.append(bytes.first(size));
        bytes = bytes.sliced(size);
    }
}

WaitingLines::WaitingLines(const LogMemoryLimits &limits,
                           std::function<QString(qint64)> leftOutNote,
                           std::function<bool()> savedTextHasRoom)
    : m_limits(limits)
    , m_leftOutNote(std::move(leftOutNote))
    , m_savedTextHasRoom(std::move(savedTextHasRoom))
    , m_leftOutWriter(
          [this](QByteArrayView bytes) {
              appendInChunks(&m_leftOut.saved, bytes);
              m_leftOut.savedBytes += bytes.size();
              m_savedBytes += bytes.size();
              return true;
          },
          &LogDocument::appendSavedText)
{
    // Every line it writes then starts with its line feed.
    m_leftOutWriter.addWritten({}, true);
}

bool WaitingLines::isEmpty() const
{
    return m_pendingStart == m_pending.size() && !hasLinesAfterPending();
}

bool WaitingLines::hasRoomFor(const LogEntry &entry) const
{
    return m_ownLines.isEmpty() && m_leftOut.count == 0 && m_newest.isEmpty()
           && m_pendingBytes + waitingBytes(entry) <= m_limits.waiting
           && m_pending.size() - m_pendingStart < m_limits.waitingLines;
}

void WaitingLines::add(const LogEntry &entry)
{
    m_pending.append(entry);
    m_pendingBytes += waitingBytes(entry);
}

void WaitingLines::addNewest(const LogEntry &entry)
{
    m_newest.append(entry);
    m_newestBytes += waitingBytes(entry);
    trimNewest();
}

const LogEntry *WaitingLines::nextInOrder() const
{
    return m_pendingStart < m_pending.size() ? &m_pending.at(m_pendingStart) : nullptr;
}

qint64 WaitingLines::savedBytes() const
{
    return m_savedBytes + m_leftOutWriter.sliceSize();
}

void WaitingLines::compact()
{
    if (m_pendingStart > 4096 && m_pendingStart * 2 > m_pending.size()) {
        m_pending.remove(0, m_pendingStart);
        m_pendingStart = 0;
    }
}

// Outside text is what is left out of the page; the run's own lines stay, each after the
// lines left out before it. What is left out is saved while the saved text has room.
void WaitingLines::leaveOut(const LogEntry &entry)
{
    if (!LogLineCodec::isPlainLine(entry.text) && m_ownLines.size() < OWN_LINES_LIMIT) {
        m_ownLines.append({entry, takeLeftOut()});
        return;
    }
    ++m_leftOut.count;
    // Once one is only counted, so are the rest of its gap: the saved ones come first.
    if (m_leftOut.unsaved == 0 && m_savedTextHasRoom())
        m_leftOutWriter.addEntry(entry);
    else
        ++m_leftOut.unsaved;
}

WaitingLines::LeftOut WaitingLines::takeLeftOut()
{
    m_leftOutWriter.flush();
    return std::exchange(m_leftOut, {});
}

// Two gaps that meet become one; saved lines after lines only counted are only counted too.
void WaitingLines::merge(LeftOut *into, LeftOut &&later)
{
    into->count += later.count;
    if (into->unsaved == 0) {
        into->saved.append(std::move(later.saved));
        into->savedBytes += later.savedBytes;
        into->unsaved = later.unsaved;
    } else {
        m_savedBytes -= later.savedBytes;
        into->unsaved += later.count;
    }
}

void WaitingLines::writeLeftOut(LogFileWriter &writer, const LeftOut &leftOut) const
{
    for (qsizetype i = 0; i < leftOut.saved.size(); ++i) {
        const QByteArrayView chunk(leftOut.saved.at(i));
        writer.addWritten(i == 0 && !writer.hasLine() ? chunk.sliced(1) : chunk, true);
    }
    if (leftOut.unsaved > 0)
        writer.addEntry(note(leftOut.unsaved));
}

void WaitingLines::trimNewest()
{
    while ((m_newestBytes > m_limits.newest || m_newest.size() > m_limits.newestLines)
           && m_newest.size() > 1) {
        m_newestBytes -= waitingBytes(m_newest.constFirst());
        leaveOut(m_newest.takeFirst());
    }
}

LogEntry WaitingLines::note(qint64 count) const
{
    return {LogLineCodec::plainLine(m_leftOutNote(count)), LogLineKind::INFO};
}

// The next line to go in, if any may go in now: the waiting lines in order, then those kept
// out of the lines left out, each after the note of those before it, then the newest.
bool WaitingLines::takeNext(LogEntry *entry, LeftOut *standsFor, bool runGoesOn)
{
    if (m_pendingStart < m_pending.size() && !m_savedTextHasRoom()) {
        // The log is full: of the lines still waiting, the newest are kept.
        const QList<LogEntry> rest = m_pending.mid(m_pendingStart);
        if (!hasLinesAfterPending()) {
            m_newest = rest;
            m_newestBytes = m_pendingBytes;
            trimNewest();
        } else {
            // Older than the lines kept after them: all left out, but for the run's own.
            QList<OwnLine> later = std::exchange(m_ownLines, {});
            LeftOut leftOutLater = takeLeftOut();
            for (const LogEntry &line : rest)
                leaveOut(line);
            LeftOut leftOutNow = takeLeftOut();
            if (later.isEmpty()) {
                merge(&leftOutNow, std::move(leftOutLater));
                m_leftOut = std::move(leftOutNow);
            } else {
                merge(&leftOutNow, std::move(later.first().leftOutBefore));
                later.first().leftOutBefore = std::move(leftOutNow);
                m_ownLines.append(later);
                m_leftOut = std::move(leftOutLater);
            }
        }
        m_pendingStart = m_pending.size();
    }
    if (m_pendingStart < m_pending.size()) {
        *entry = m_pending.at(m_pendingStart++);
        m_pendingBytes -= waitingBytes(*entry);
        return true;
    }
    m_pending.clear();
    m_pendingStart = 0;
    m_pendingBytes = 0;
    if (!hasLinesAfterPending())
        return false;
    if (!m_savedTextHasRoom()) {
        if (runGoesOn)
            return false; // the newest wait for the run's end
        // Full for good: of what still waits, only what was saved already stays saved.
        LeftOut all;
        for (OwnLine &own : m_ownLines) {
            merge(&all, std::move(own.leftOutBefore));
            merge(&all, countedOnly(1));
        }
        merge(&all, takeLeftOut());
        merge(&all, countedOnly(m_newest.size()));
        m_ownLines.clear();
        m_newest.clear();
        m_newestBytes = 0;
        return takeNote(entry, standsFor, std::move(all));
    }
    if (!m_ownLines.isEmpty()) {
        if (m_ownLines.first().leftOutBefore.count > 0)
            return takeNote(entry, standsFor, std::exchange(m_ownLines.first().leftOutBefore, {}));
        *entry = m_ownLines.takeFirst().entry;
        return true;
    }
    if (m_leftOut.count > 0)
        return takeNote(entry, standsFor, takeLeftOut());
    *entry = m_newest.takeFirst();
    m_newestBytes -= waitingBytes(*entry);
    return true;
}

// The page shows the note; the saved log gets the lines it stands for.
bool WaitingLines::takeNote(LogEntry *entry, LeftOut *standsFor, LeftOut &&leftOut)
{
    *entry = note(leftOut.count);
    *standsFor = std::move(leftOut);
    return true;
}

bool WaitingLines::hasLinesAfterPending() const
{
    return !m_ownLines.isEmpty() || m_leftOut.count > 0 || !m_newest.isEmpty();
}

void WaitingLines::writeTo(LogFileWriter &writer)
{
    for (qsizetype i = m_pendingStart; i < m_pending.size(); ++i)
        writer.addEntry(m_pending.at(i));
    for (const OwnLine &own : std::as_const(m_ownLines)) {
        writeLeftOut(writer, own.leftOutBefore);
        writer.addEntry(own.entry);
    }
    m_leftOutWriter.flush();
    writeLeftOut(writer, m_leftOut);
    for (const LogEntry &entry : std::as_const(m_newest))
        writer.addEntry(entry);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
