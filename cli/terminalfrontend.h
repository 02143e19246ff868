#pragma once

#include <runfrontend.h>

#include <QCoreApplication>

#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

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
    void runEnded(const RunRecap &recap) override;

    // Ends the log file; false when not all of it was written.
    bool finishLog();

private:
    TerminalWriter *m_writer;
    std::unique_ptr<LogFileWriter> m_log;
    qsizetype m_componentCount;
    qsizetype m_started = 0;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
