#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

struct LogEntry;

// Writes entries as the saved log has them: UTF-8 without a byte order mark, one line per
// entry, the last one ended by a line feed. The text goes to the sink a slice at a time: one
// copy of a whole log of many MiB and another of its bytes would cost more to make (fresh
// memory) than the writing itself.
class LogFileWriter
{
public:
    using Sink = std::function<bool(QByteArrayView)>;

    // How an entry's text is read as the saved log has it; the log window reads through its
    // document.
    using SavedText = void (*)(QString *out, const LogEntry &entry);

    explicit LogFileWriter(Sink sink, SavedText savedText = nullptr);

    void addEntry(const LogEntry &entry);
    // Entries that another writer already wrote, and whether they hold a line: the next entry
    // goes on a line of its own after them.
    void addWritten(QByteArrayView bytes, bool hasLine);
    bool hasLine() const { return m_hasLine; }
    qsizetype sliceSize() const { return m_slice.size(); }
    void flush();
    bool finish();

private:
    void sliceGrown();

    Sink m_sink;
    SavedText m_savedText;
    QStringEncoder m_encoder;
    QString m_slice;
    QByteArray m_bytes;
    // Whether the log so far has a line: the next entry then goes on a new line, as append()
    // makes a new paragraph; into an empty log it goes as its first.
    bool m_hasLine = false;
    bool m_written = true;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
