#pragma once

#include <runrecap.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace VessanZULManagerPlugin {
namespace Internal {

// --format jsonl: the run on standard output as JSON lines, one object per event, each with
// "schema" (SchemaVersion) and "event": run-start, component-start, command (with its exit
// code), line (with --with-lines: every log line, as --log saves it), component-end (with
// outcome and time) and recap. vessan-zul.1 documents the fields.
class TerminalWriter;

class EventStream final
{
public:
    static constexpr int SchemaVersion = 1;

    // The lines go through `writer`, which outlives this.
    EventStream(TerminalWriter *writer, bool withLines);

    void runStarted(qsizetype components, int jobs);
    void componentStarted(const RunRecap::Component &component);
    // Every entry of the log as the run gives it (`entry`, markup) and as it is saved.
    void line(const QString &entry, const QString &saved, int kind);
    void componentEnded(const RunRecap::Component &component, RunRecap::Outcome outcome,
                        qint64 elapsedMs);
    void recap(const QByteArray &recapJson);

private:
    void write(QJsonObject object);
    QJsonObject componentObject(const RunRecap::Component &component) const;

    TerminalWriter *m_writer;
    bool m_withLines;
    QString m_component;
    // How the agents begin a command's lines, in the program's language.
    QStringList m_commandStarts;
    QStringList m_returnCodeStarts;
    QString m_command; // a command whose return code line comes next
    bool m_commandOpen = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
