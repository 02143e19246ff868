#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

QT_BEGIN_NAMESPACE
class QIODevice;
class QTextDocument;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

struct LogEntry;

// Writes the log as the saved file has it: UTF-8 without a byte order mark, one line per
// entry, ended by a line feed. A log of many MiB goes to the device a slice at a time: one
// copy of the whole text and another of its bytes would cost more to make (fresh memory) than
// the writing itself.
class LogFileWriter
{
public:
    explicit LogFileWriter(QIODevice &device);

    // A page of the log; one that starts with a note has the note left out.
    void addPage(const QTextDocument *page, bool startsWithNote);
    // An entry not laid into a page yet, written as the page will have it.
    void addEntry(const LogEntry &entry);
    // Writes the last line feed; false when the device did not take every byte.
    bool finish();

private:
    void add(QStringView text);
    void sliceGrown();
    void writeSlice();

    QIODevice &m_device;
    QStringEncoder m_encoder;
    QString m_slice;
    QByteArray m_bytes;
    // Whether the log so far has a line: the next one then goes into a new paragraph, as
    // append() does; into an empty log it goes as its first.
    bool m_hasLine = false;
    bool m_written = true;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
