#pragma once

#include <runfrontend.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

class EventStream;
class LogFileWriter;
class TerminalWriter;

// vessan-zul's front end: each line as the saved log has it, on the terminal writer and,
// with --log, into the log file just as the log window's Save writes it.
class TerminalFrontEnd final : public RunFrontEnd
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::TerminalFrontEnd)

public:
    // `log` may be null; both outlive this.
    TerminalFrontEnd(TerminalWriter *writer, QIODevice *log, qsizetype componentCount);
    ~TerminalFrontEnd() override;

    void line(const QString &text, LogLineKind::TEXT_TYPE kind) override;
    void componentStarted(const RunRecap::Component &component) override;
    void componentEnded(const RunRecap::Component &component,
                        RunRecap::Outcome outcome) override;
    void runEnding() override;
    void runEnded(const RunRecap &recap) override;

    // Called when a component's authorization failed (a one-by-one run's; --jobs has its own).
    void setAuthorizationFailedHandler(std::function<void()> handler)
    {
        m_authorizationFailed = std::move(handler);
    }
    // The run ends early because the password was refused: the line that says why comes
    // before its closing line.
    void endsAfterAuthorizationFailure() { m_endsAfterAuthorizationFailure = true; }

    // -q: only error lines, then the closing line and the recap; no progress line.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // --format jsonl: the events instead of any text; `events` outlives this.
    void setEventStream(EventStream *events) { m_events = events; }
    // --jobs keeps its own progress line.
    void setShowsComponentProgress(bool shows) { m_showsComponentProgress = shows; }
    // Where a component's time is found once its outcome has come.
    void setTimeOf(std::function<qint64(const RunRecap::Component &)> timeOf)
    {
        m_timeOf = std::move(timeOf);
    }

    bool finishLog();

private:
    TerminalWriter *m_writer;
    std::unique_ptr<LogFileWriter> m_log;
    qsizetype m_componentCount;
    qsizetype m_started = 0;
    std::function<void()> m_authorizationFailed;
    std::function<qint64(const RunRecap::Component &)> m_timeOf;
    EventStream *m_events = nullptr;
    bool m_endsAfterAuthorizationFailure = false;
    bool m_quiet = false;
    bool m_showsComponentProgress = true;
    bool m_ending = false; // the closing line and the recap come
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
