#pragma once

#include "waitinglines.h"

#include <logfilewriter.h>

#include <QByteArray>
#include <QList>

namespace VessanZULManagerPlugin {
namespace Internal {

// The saved text of every line laid in, for Save, in chunks: the page drops its lines when it
// is full, this keeps them.
class KeptLog
{
public:
    KeptLog();

    void add(const LogEntry &entry);
    // The lines a note stands for, their saved text taken over without a copy; `unsavedNote`
    // for those only counted.
    void addLeftOut(WaitingLines::LeftOut &&leftOut, const LogEntry &unsavedNote);
    qint64 bytes() const { return m_bytes + m_writer.sliceSize(); }
    void writeTo(LogFileWriter &writer);

private:
    QList<QByteArray> m_chunks;
    qint64 m_bytes = 0;
    LogFileWriter m_writer;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
