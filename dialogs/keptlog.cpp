#include "keptlog.h"

#include "logdocument.h"

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

KeptLog::KeptLog()
    : m_writer(
          [this](QByteArrayView bytes) {
              appendInChunks(&m_chunks, bytes);
              m_bytes += bytes.size();
              return true;
          },
          &LogDocument::appendSavedText)
{}

void KeptLog::add(const LogEntry &entry)
{
    m_writer.addEntry(entry);
}

void KeptLog::addLeftOut(WaitingLines::LeftOut &&leftOut, const LogEntry &unsavedNote)
{
    if (!leftOut.saved.isEmpty()) {
        m_writer.flush();
        // Each saved line comes after a line feed, which the log's first line has not.
        if (!m_writer.hasLine())
            leftOut.saved.first().remove(0, 1);
        for (QByteArray &chunk : leftOut.saved) {
            m_bytes += chunk.size();
            m_chunks.append(std::move(chunk));
        }
        m_writer.addWritten({}, true);
    }
    if (leftOut.unsaved > 0)
        m_writer.addEntry(unsavedNote);
}

void KeptLog::writeTo(LogFileWriter &writer)
{
    m_writer.flush();
    for (const QByteArray &chunk : std::as_const(m_chunks))
        writer.addWritten(chunk, false);
    writer.addWritten({}, m_writer.hasLine());
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
