#include "terminalfrontend.h"

#include "eventstream.h"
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
            // A short write counts as a failure, not just an error return.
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
    if (m_events)
        m_events->line(text, saved, kind);
    else if (!m_quiet || m_ending || kind == LogLineKind::ERROR)
        m_writer->line(kind, saved);
    if (m_log)
        m_log->addEntry(entry);
}

void TerminalFrontEnd::componentStarted(const RunRecap::Component &component)
{
    ++m_started;
    if (m_events)
        m_events->componentStarted(component);
    else if (!m_quiet && m_showsComponentProgress)
        m_writer->progress(tr("[%1/%2] %3").arg(QString::number(m_started),
                                                QString::number(m_componentCount),
                                                component.name));
}

void TerminalFrontEnd::componentEnded(const RunRecap::Component &component,
                                      RunRecap::Outcome outcome)
{
    if (m_events)
        m_events->componentEnded(component, outcome, m_timeOf ? m_timeOf(component) : 0);
    if (outcome == RunRecap::Outcome::AuthorizationFailed && m_authorizationFailed)
        m_authorizationFailed();
}

void TerminalFrontEnd::runEnding()
{
    m_ending = true;
    if (m_endsAfterAuthorizationFailure) {
        line(LogLineCodec::plainLine(
                 tr("The repository refused the user name or password: the components left "
                    "are not reached, so that a wrong password is tried only once and the "
                    "account is not locked (--keep-going tries every component)")),
             LogLineKind::ERROR);
    }
}

void TerminalFrontEnd::runEnded(const RunRecap &recap)
{
    Q_UNUSED(recap)
    m_writer->finished();
}

bool TerminalFrontEnd::finishLog()
{
    // Without a log nothing can have failed, so the answer is true.
    return !m_log || m_log->finish();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
