/*
 * Turns the progress of a run into JSON events, one object to a line, handed to a TerminalWriter.
 * Events about a component's start and end come straight from the calls, while command events are
 * recovered by recognising the translated log lines that open and close a command. That makes
 * line() depend on order: the command text is held in members until its return code arrives, and
 * componentStarted() must come first so that the events carry the right name.
 */
#include "eventstream.h"

#include "recapfile.h"
#include "runorder.h"
#include "terminalwriter.h"

#include <loglinecodec.h>
#include <loglinekind.h>

#include <QCoreApplication>
#include <QJsonDocument>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
QString kindId(int kind)
{
    switch (kind) {
    case LogLineKind::TITLE:
        return QStringLiteral("title");
    case LogLineKind::ERROR:
        return QStringLiteral("error");
    case LogLineKind::SUCCESS:
        return QStringLiteral("success");
    // A kind without a case of its own is reported as info.
    default:
        return QStringLiteral("info");
    }
}

// What comes before the pattern's first placeholder.
QString startOf(const char *context, const char *pattern)
{
    // "Command: %1" gives "Command: ", in the language installed at the time of the call. Without
    // a placeholder indexOf() gives -1, and left() then returns the whole text.
    const QString text = QCoreApplication::translate(context, pattern);
    return text.left(text.indexOf(QLatin1Char('%')));
}
} // namespace

EventStream::EventStream(TerminalWriter *writer, bool withLines)
    : m_writer(writer)
    , m_withLines(withLines)
{
    // The two contexts may be translated differently, so both are kept. The lists are filled in
    // step: the same index in each belongs to the same context, which line() relies on.
    for (const char *context : {"VessanZULManagerPlugin::Internal::EmulatorZULRegistrator",
                                "VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator"}) {
        m_commandStarts << startOf(context, "Command: %1");
        m_returnCodeStarts << startOf(context, "Command return code: %2");
    }
}

void EventStream::write(QJsonObject object)
{
    object.insert("schema", SchemaVersion);
    // Compact JSON escapes line feeds inside strings, so the one added here is what ends the
    // event.
    m_writer->plain(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

QJsonObject EventStream::componentObject(const RunRecap::Component &component) const
{
    QJsonObject object{{"kind", componentKindId(component.kind)}, {"name", component.name}};
    // The engine's name as the run took it, as the recap names it.
    if (component.kind == RunRecap::Kind::BuildTarget)
        object.insert("buildEngine", component.engineName);
    return object;
}

void EventStream::runStarted(qsizetype components, int jobs)
{
    write({{"event", "run-start"}, {"components", components}, {"jobs", jobs}});
}

void EventStream::componentStarted(const RunRecap::Component &component)
{
    m_component = component.name;
    // A command left open by an earlier component must not take a return code from this one.
    m_commandOpen = false;
    QJsonObject object{{"event", "component-start"}};
    object.insert("component", componentObject(component));
    write(object);
}

void EventStream::line(const QString &entry, const QString &saved, int kind)
{
    // Outside text (a command's output) is always a plain line, so it can never pass for the
    // agents' own "Command:" and "Command return code:" lines, which only they write.
    const bool outside = LogLineCodec::isPlainLine(entry);
    if (!outside) {
        for (qsizetype i = 0; i < m_commandStarts.size(); ++i) {
            const QString &start = m_commandStarts.at(i);
            const QString &codeStart = m_returnCodeStarts.at(i);
            // A return code counts only while a command is open. After "Command: " has stored a
            // command, "Command return code: 0" leaves "0", which is written as exitCode 0.
            if (m_commandOpen && entry.startsWith(codeStart)) {
                bool ok = false;
                const int code = entry.mid(codeStart.size()).toInt(&ok);
                if (ok) {
                    write({{"event", "command"}, {"component", m_component},
                           {"command", m_command}, {"exitCode", code}});
                }
                // The command is closed even when the rest was no number; no event is written
                // then.
                m_commandOpen = false;
                break;
            }
            // The command itself must be encoded as a plain line after the prefix; otherwise the
            // entry is not taken as a command's start.
            if (entry.startsWith(start) && LogLineCodec::isPlainLine(entry.mid(start.size()))) {
                m_command.clear();
                LogLineCodec::decodePlainLine(&m_command, entry.mid(start.size()),
                                              LogLineCodec::Form::Saved);
                m_commandOpen = true;
                break;
            }
        }
    }
    // The line event follows any command event drawn from the same entry.
    if (m_withLines) {
        write({{"event", "line"}, {"component", m_component}, {"kind", kindId(kind)},
               {"text", saved}});
    }
}

void EventStream::componentEnded(const RunRecap::Component &component,
                                 RunRecap::Outcome outcome, qint64 elapsedMs)
{
    QJsonObject object{{"event", "component-end"}};
    object.insert("component", componentObject(component));
    object.insert("outcome", RecapFile::outcomeId(outcome));
    object.insert("timeMs", elapsedMs);
    write(object);
    m_component.clear();
    m_commandOpen = false;
}

void EventStream::recap(const QByteArray &recapJson)
{
    QJsonObject object{{"event", "recap"}};
    // Parsed again so that the recap is nested as an object, not as a quoted string; input that
    // does not parse to an object gives an empty one.
    object.insert("recap", QJsonDocument::fromJson(recapJson).object());
    write(object);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
