#pragma once

#include <loglinekind.h>
#include <sshremoteprocessrunner.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

// The longest output line the log shows whole; a longer one costs the window too much to lay
// out at once, so its start is shown with a note of how much was left out.
constexpr qsizetype MAX_OUTPUT_LINE_CHARS = 8 * 1024;

// The notes around a command's output, translated by each agent class in its own context.
struct CommandOutputTexts
{
    QString outputHeading;      // "Output:"
    QString errorOutputHeading; // "Error output:"
    // Each of a count, in its plural form: the bytes left out at one place (%1 their lines),
    // the lines, and the characters left out of the line above.
    using Counted = std::function<QString(int count)>;
    Counted leftOutBytes;
    Counted lines;
    Counted leftOutOfLine;
};

// Logs the output lines of one finished command, in order: split at line feeds, blank parts
// dropped, carriage returns kept, each part handed over as text, never as markup. A small
// output is logged at once; a large one a slice per turn of the event loop, so that the window
// and its Stop button keep answering.
class CommandOutputLog
{
public:
    using LogLine = std::function<void(const QString &, LogLineKind::TEXT_TYPE)>;

    explicit CommandOutputLog(QObject *context) : m_context(context) {}

    // Takes both streams from the runner; `then` runs once everything is logged, within this
    // call when that fits the turn.
    void start(QSsh::SshRemoteProcessRunner &runner, const CommandOutputTexts &texts,
               LogLine logLine, std::function<void()> then);
    bool isLogging() const { return m_logging; }

private:
    struct Piece
    {
        QByteArray bytes; // output still to split and decode, or
        QString text;     // one line to log as it is
        LogLineKind::TEXT_TYPE kind = LogLineKind::INFO;
        bool isOutput = false;
        qsizetype position = 0;   // in the part of `bytes`
        qsizetype bytesFrom = 0;  // the part of `bytes` that is this piece's,
        qsizetype bytesSize = -1; // or all of them
    };

    void addStream(const QByteArray &output, const QSsh::LeftOutOutput &leftOut,
                   const QString &heading, LogLineKind::TEXT_TYPE kind);
    void logSome();
    void logOutputLine(QStringView part, LogLineKind::TEXT_TYPE kind);

    QObject *m_context;
    CommandOutputTexts m_texts;
    LogLine m_logLine;
    std::function<void()> m_then;
    QList<Piece> m_pieces;
    qsizetype m_next = 0;
    bool m_logging = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
