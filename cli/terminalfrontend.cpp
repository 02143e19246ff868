#include "terminalfrontend.h"

#include "terminalwriter.h"

#include <logfilewriter.h>
#include <loglinecodec.h>

#include <QIODevice>

namespace VessanZULManagerPlugin {
namespace Internal {

TerminalFrontEnd::TerminalFrontEnd(TerminalWriter *writer, QIODevice *log,
                                   qsizetype componentCount)
    : m_writer(writer)
    , m_componentCount(componentCount)
{
    if (log)
        m_log = std::make_unique<LogFileWriter>([log](QByteArrayView bytes) {
            return log->write(bytes.data(), bytes.size()) == bytes.size();
        });
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

void TerminalFrontEnd::line(const QString &text, LogLineKind::TEXT_TYPE kind)
{
    // The log window drops any other kind.
    if (!LogLineCodec::isKnownKind(kind))
        return;
    const LogEntry entry{text, kind};
    // The terminal shows what Save would write for the line.
    QString saved;
    LogLineCodec::appendSavedText(&saved, entry);
    m_writer->line(kind, saved);
    if (m_log)
        m_log->addEntry(entry);
}

void TerminalFrontEnd::componentStarted(const RunRecap::Component &component)
{
    ++m_started;
    m_writer->progress(tr("[%1/%2] %3").arg(QString::number(m_started),
                                            QString::number(m_componentCount), component.name));
}

void TerminalFrontEnd::runEnded(const RunRecap &recap)
{
    Q_UNUSED(recap)
    m_writer->finished();
}

bool TerminalFrontEnd::finishLog()
{
    return !m_log || m_log->finish();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
