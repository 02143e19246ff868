#include "logfilewriter.h"

#include "loglinecodec.h"

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// Well below what malloc takes from the system afresh for every allocation.
constexpr qsizetype SLICE_CHARACTERS = 16 * 1024;

} // namespace

LogFileWriter::LogFileWriter(Sink sink, SavedText savedText)
    : m_sink(std::move(sink))
    , m_savedText(savedText ? savedText : &LogLineCodec::appendSavedText)
    , m_encoder(QStringEncoder::Utf8)
{
    m_slice.reserve(SLICE_CHARACTERS);
}

void LogFileWriter::addEntry(const LogEntry &entry)
{
    // Decoded straight into the slice.
    if (m_hasLine)
        m_slice.append(QLatin1Char('\n'));
    const qsizetype before = m_slice.size();
    m_savedText(&m_slice, entry);
    m_hasLine = m_hasLine || m_slice.size() > before;
    sliceGrown();
}

void LogFileWriter::addWritten(QByteArrayView bytes, bool hasLine)
{
    flush();
    m_written = m_written && m_sink(bytes);
    m_hasLine = m_hasLine || hasLine;
}

bool LogFileWriter::finish()
{
    m_slice.append(QLatin1Char('\n'));
    flush();
    return m_written;
}

void LogFileWriter::sliceGrown()
{
    if (m_slice.size() >= SLICE_CHARACTERS)
        flush();
}

void LogFileWriter::flush()
{
    if (m_slice.isEmpty())
        return;
    // The encoder keeps a surrogate pair that a slice's end splits for the next slice.
    m_bytes.resize(m_encoder.requiredSpace(m_slice.size()));
    const qsizetype size = m_encoder.appendToBuffer(m_bytes.data(), m_slice) - m_bytes.data();
    m_written = m_written && m_sink(QByteArrayView(m_bytes.constData(), size));
    m_slice.resize(0); // keeps its room
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
