#include "logfilewriter.h"

#include "loglinecodec.h"

#include <QIODevice>
#include <QTextBlock>
#include <QTextDocument>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// Well below what malloc takes from the system afresh for every allocation.
constexpr qsizetype SLICE_CHARACTERS = 16 * 1024;

} // namespace

LogFileWriter::LogFileWriter(QIODevice &device)
    : m_device(device)
    , m_encoder(QStringEncoder::Utf8)
{
    m_slice.reserve(SLICE_CHARACTERS);
}

void LogFileWriter::addPage(const QTextDocument *page, bool startsWithNote)
{
    const QString pageText = page->toPlainText();
    if (!startsWithNote) {
        add(pageText);
        m_hasLine = !page->isEmpty();
        return;
    }
    const QTextBlock afterNote = page->firstBlock().next();
    if (!afterNote.isValid())
        return;
    // toPlainText() maps each character of the document to one character.
    add(u"\n");
    add(QStringView(pageText).mid(afterNote.position()));
}

void LogFileWriter::addEntry(const LogEntry &entry)
{
    // Decoded straight into the slice.
    if (m_hasLine)
        m_slice.append(QLatin1Char('\n'));
    const qsizetype before = m_slice.size();
    LogLineCodec::appendSavedText(&m_slice, entry);
    m_hasLine = m_hasLine || m_slice.size() > before;
    sliceGrown();
}

bool LogFileWriter::finish()
{
    add(u"\n");
    writeSlice();
    return m_written;
}

void LogFileWriter::add(QStringView text)
{
    while (!text.isEmpty()) {
        const qsizetype size = qMin(text.size(), SLICE_CHARACTERS);
        m_slice.append(text.first(size));
        text = text.sliced(size);
        sliceGrown();
    }
}

void LogFileWriter::sliceGrown()
{
    if (m_slice.size() >= SLICE_CHARACTERS)
        writeSlice();
}

void LogFileWriter::writeSlice()
{
    // The encoder keeps a surrogate pair that a slice's end splits for the next slice.
    m_bytes.resize(m_encoder.requiredSpace(m_slice.size()));
    const qsizetype size = m_encoder.appendToBuffer(m_bytes.data(), m_slice) - m_bytes.data();
    m_written = m_written && m_device.write(m_bytes.constData(), size) == size;
    m_slice.resize(0); // keeps its room
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
