#include "commandoutputlog.h"

#include <countedtext.h>
#include <loglinecodec.h>

#include <QElapsedTimer>
#include <QTimer>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// How long one turn may spend logging output; the window's own share of the turn follows.
constexpr qint64 SLICE_NS = 6 * 1000 * 1000;
// Lines logged between two looks at the clock.
constexpr int LINES_PER_CLOCK_CHECK = 32;
// An output this large is logged from the next turn on, not from the one that took it.
constexpr qsizetype LARGE_OUTPUT_BYTES = 1024 * 1024;

} // namespace

void CommandOutputLog::start(QSsh::SshRemoteProcessRunner &runner,
                             const CommandOutputTexts &texts, LogLine logLine,
                             std::function<void()> then)
{
    m_texts = texts;
    m_logLine = std::move(logLine);
    m_then = std::move(then);
    m_pieces.clear();
    m_next = 0;
    m_logging = true;
    const QSsh::LeftOutOutput outputLeftOut = runner.standardOutputLeftOut();
    const QSsh::LeftOutOutput errorLeftOut = runner.standardErrorLeftOut();
    const QByteArray output = runner.readAllStandardOutput();
    const QByteArray errorOutput = runner.readAllStandardError();
    addStream(output, outputLeftOut, texts.outputHeading, LogLineKind::INFO);
    addStream(errorOutput, errorLeftOut, texts.errorOutputHeading, LogLineKind::ERROR);
    // Taking megabytes from the runner has cost this turn enough: the lines follow in the next.
    if (output.size() + errorOutput.size() > LARGE_OUTPUT_BYTES) {
        QTimer::singleShot(0, m_context, [this] { logSome(); });
        return;
    }
    logSome();
}

void CommandOutputLog::addStream(const QByteArray &output, const QSsh::LeftOutOutput &leftOut,
                                 const QString &heading, LogLineKind::TEXT_TYPE kind)
{
    if (output.isEmpty())
        return;
    m_pieces.append({{}, heading, kind, false, 0});
    // Every line the runner kept is logged; a note stands where it left some out.
    if (leftOut.at < 0 || leftOut.bytes <= 0) {
        m_pieces.append({output, {}, kind, true, 0});
        return;
    }
    const qsizetype at = qMin<qsizetype>(leftOut.at, output.size());
    // Both parts share the output's bytes: a copy of megabytes costs the turn milliseconds.
    if (at > 0)
        m_pieces.append({output, {}, kind, true, 0, 0, at});
    const QString note = countedText(leftOut.bytes, m_texts.leftOutBytes)
                             .arg(countedText(leftOut.lineFeeds, m_texts.lines));
    m_pieces.append({{}, note, kind, false, 0});
    if (at < output.size())
        m_pieces.append({output, {}, kind, true, 0, at, output.size() - at});
}

void CommandOutputLog::logSome()
{
    QElapsedTimer clock;
    clock.start();
    int sinceCheck = 0;
    while (m_next < m_pieces.size()) {
        Piece &piece = m_pieces[m_next];
        if (!piece.isOutput) {
            m_logLine(piece.text, piece.kind);
            ++m_next;
            continue;
        }
        // Split as bytes and decoded a line at a time: a line feed is never inside a UTF-8
        // sequence, and the whole output decoded at once would take twice its size again.
        const QByteArrayView bytes = QByteArrayView(piece.bytes).sliced(
            piece.bytesFrom, piece.bytesSize >= 0 ? piece.bytesSize
                                                  : piece.bytes.size() - piece.bytesFrom);
        while (piece.position < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', piece.position);
            if (end < 0)
                end = bytes.size();
            const qsizetype length = end - piece.position;
            qsizetype characters = 0;
            if (length > 0) { // blank parts are dropped
                const QString line = QString::fromUtf8(bytes.sliced(piece.position, length));
                characters = line.size();
                logOutputLine(line, piece.kind);
            }
            piece.position = end + 1;
            // A line too long to be shown whole costs the window as much as many short ones.
            sinceCheck += characters > MAX_OUTPUT_LINE_CHARS ? LINES_PER_CLOCK_CHECK : 1;
            if (sinceCheck >= LINES_PER_CLOCK_CHECK) {
                sinceCheck = 0;
                if (clock.nsecsElapsed() > SLICE_NS && piece.position < bytes.size()) {
                    QTimer::singleShot(0, m_context, [this] { logSome(); });
                    return;
                }
            }
        }
        piece.bytes.clear();
        ++m_next;
        // The next part waits for the next turn once this one has had its share.
        if (clock.nsecsElapsed() > SLICE_NS && m_next < m_pieces.size()) {
            QTimer::singleShot(0, m_context, [this] { logSome(); });
            return;
        }
    }
    m_pieces.clear();
    m_next = 0;
    m_logging = false;
    std::function<void()> then = std::exchange(m_then, {});
    if (then)
        then();
}

void CommandOutputLog::logOutputLine(QStringView part, LogLineKind::TEXT_TYPE kind)
{
    if (part.size() <= MAX_OUTPUT_LINE_CHARS) {
        m_logLine(LogLineCodec::plainLine(part), kind);
        return;
    }
    qsizetype kept = MAX_OUTPUT_LINE_CHARS;
    if (part.at(kept - 1).isHighSurrogate())
        --kept;
    m_logLine(LogLineCodec::plainLine(part.first(kept)), kind);
    m_logLine(countedText(part.size() - kept, m_texts.leftOutOfLine), kind);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
