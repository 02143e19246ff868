#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>

namespace QSsh {

// The memory a run may give the output of its commands, in bytes: the runner's part of a
// stream and the log window's queue, page and saved text are shares of it.
constexpr qint64 OutputMemoryBound = 480 * 1024 * 1024;

// What is left out of an output stream that grew past KeptOutput::Limit.
struct LeftOutOutput
{
    qint64 at = -1;       // offset in the kept bytes where the left-out part was; -1: none
    qint64 bytes = 0;     // how many bytes were left out there
    qint64 lineFeeds = 0; // how many line feeds they held
};

// One output stream of a command, kept up to a limit: all of it while it is small, otherwise
// its first and its last Limit / 2 bytes, cut at line feeds where the stream has them (else at
// a UTF-8 character boundary). Everything in between is still read (so the remote side is
// never blocked) and only counted. Appending costs O(size of the data), whatever came before.
class KeptOutput
{
public:
    static constexpr qint64 Limit = OutputMemoryBound / 60; // 8 MiB
    static constexpr qint64 PartLimit = Limit / 2;

    void clear() { *this = KeptOutput(); }

    bool isEmpty() const { return m_head.isEmpty() && m_tailBytes == 0; }

    void append(const QByteArray &data)
    {
        if (data.isEmpty())
            return;
        if (m_finished) { // a closing word after the end (an ssh error text): kept
            m_head += data;
            return;
        }
        if (!m_cut) {
            if (m_head.size() + data.size() <= Limit) {
                m_head += data;
                return;
            }
            // Past the limit: what is kept at the start is fixed from now on.
            m_cut = true;
            QByteArray all = m_head + data;
            m_head = all.left(PartLimit);
            pushTail(all.mid(PartLimit));
            return;
        }
        pushTail(data);
    }

    // The kept bytes; what was left out is described by leftOut().
    QByteArray take()
    {
        finish();
        QByteArray result = std::exchange(m_head, QByteArray());
        m_tail.clear();
        m_tailBytes = 0;
        return result;
    }

    // The kept bytes without taking them.
    QByteArray peek()
    {
        finish();
        return m_head;
    }

    LeftOutOutput leftOut()
    {
        finish();
        return m_leftOut;
    }

private:
    void pushTail(const QByteArray &data)
    {
        m_tail.append(data);
        m_tailBytes += data.size();
        // Whole chunks only: the kept end stays between PartLimit and PartLimit + one chunk.
        while (m_tail.size() > 1 && m_tailBytes - m_tail.first().size() >= PartLimit) {
            m_droppedLineFeeds += m_tail.first().count('\n');
            m_droppedBytes += m_tail.first().size();
            m_tailBytes -= m_tail.first().size();
            m_tail.removeFirst();
        }
    }

    static bool isContinuationByte(char c) { return (uchar(c) & 0xC0) == 0x80; }

    void finish()
    {
        if (!m_cut || m_finished)
            return;
        m_finished = true;

        // The start ends after its last line feed, or before a cut character.
        qsizetype headEnd = m_head.lastIndexOf('\n') + 1;
        if (headEnd == 0) {
            headEnd = m_head.size();
            while (headEnd > 0 && isContinuationByte(m_head.at(headEnd - 1)))
                --headEnd;
            if (headEnd > 0 && uchar(m_head.at(headEnd - 1)) >= 0xC0)
                --headEnd; // a lead byte whose continuation was cut off
        }
        QByteArray tail;
        tail.reserve(m_tailBytes);
        for (const QByteArray &chunk : std::as_const(m_tail))
            tail += chunk;
        // The end is at most PartLimit bytes and starts after a line feed, or at a character.
        qsizetype tailStart = std::max<qsizetype>(0, tail.size() - PartLimit);
        const qsizetype lineStart = tail.indexOf('\n', tailStart);
        if (tailStart > 0 || m_droppedBytes > 0) {
            if (lineStart >= 0 && lineStart + 1 < tail.size())
                tailStart = lineStart + 1;
            else
                while (tailStart < tail.size() && isContinuationByte(tail.at(tailStart)))
                    ++tailStart;
        }
        // Views, not copies: this runs in one turn of the event loop, on megabytes.
        const QByteArrayView droppedHead = QByteArrayView(m_head).sliced(headEnd);
        const QByteArrayView droppedTail = QByteArrayView(tail).first(tailStart);
        m_leftOut.at = headEnd;
        m_leftOut.bytes = droppedHead.size() + m_droppedBytes + droppedTail.size();
        m_leftOut.lineFeeds = droppedHead.count('\n') + m_droppedLineFeeds
                              + droppedTail.count('\n');
        m_head.truncate(headEnd);
        m_head.append(QByteArrayView(tail).sliced(tailStart));
        m_tail.clear();
        m_tailBytes = 0;
    }

    QByteArray m_head;
    QList<QByteArray> m_tail;
    qint64 m_tailBytes = 0;
    qint64 m_droppedBytes = 0;
    qint64 m_droppedLineFeeds = 0;
    LeftOutOutput m_leftOut;
    bool m_cut = false;
    bool m_finished = false;
};

} // namespace QSsh
