#include "agentsupport.h"

#include <registrationlogdialog.h>

#include <QTimer>
#include <QUrl>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// How long one turn may spend logging output; the window's own share of the turn follows.
constexpr qint64 SLICE_NS = 6 * 1000 * 1000;
// Lines logged between two looks at the clock.
constexpr int LINES_PER_CLOCK_CHECK = 32;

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
    const QSsh::LeftOutOutput outputLeftOut = runner.standardOutputLeftOut();
    const QSsh::LeftOutOutput errorLeftOut = runner.standardErrorLeftOut();
    addStream(runner.readAllStandardOutput(), outputLeftOut, texts.outputHeading,
              RegistrationLogDialog::INFO);
    addStream(runner.readAllStandardError(), errorLeftOut, texts.errorOutputHeading,
              RegistrationLogDialog::ERROR);
    logSome();
}

void CommandOutputLog::addStream(const QByteArray &output, const QSsh::LeftOutOutput &leftOut,
                                 const QString &heading, RegistrationLogDialog::TEXT_TYPE kind)
{
    if (output.isEmpty())
        return;
    m_pieces.append({{}, heading, kind, false, 0});
    if (leftOut.at < 0 || leftOut.bytes == 0) {
        m_pieces.append({output, {}, kind, true, 0});
        return;
    }
    // The note stands where the left-out part was; the output on either side keeps its lines.
    m_pieces.append({output.left(leftOut.at), {}, kind, true, 0});
    m_pieces.append({{}, m_texts.leftOutBytes.arg(leftOut.bytes).arg(leftOut.lineFeeds), kind,
                     false, 0});
    m_pieces.append({output.mid(leftOut.at), {}, kind, true, 0});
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
        if (!piece.bytes.isEmpty()) {
            piece.text = QString::fromUtf8(piece.bytes);
            piece.bytes.clear();
        }
        while (piece.position < piece.text.size()) {
            qsizetype end = piece.text.indexOf(QLatin1Char('\n'), piece.position);
            if (end < 0)
                end = piece.text.size();
            if (end > piece.position) // blank parts are dropped
                logOutputLine(QStringView(piece.text).mid(piece.position, end - piece.position),
                              piece.kind);
            piece.position = end + 1;
            if (++sinceCheck >= LINES_PER_CLOCK_CHECK) {
                sinceCheck = 0;
                if (clock.nsecsElapsed() > SLICE_NS && piece.position < piece.text.size()) {
                    QTimer::singleShot(0, m_context, [this] { logSome(); });
                    return;
                }
            }
        }
        piece.text.clear();
        ++m_next;
    }
    m_pieces.clear();
    m_next = 0;
    std::function<void()> then = std::exchange(m_then, {});
    if (then)
        then();
}

void CommandOutputLog::logOutputLine(QStringView part, RegistrationLogDialog::TEXT_TYPE kind)
{
    if (part.size() <= MAX_OUTPUT_LINE_CHARS) {
        m_logLine(RegistrationLogDialog::plainTextLine(part), kind);
        return;
    }
    qsizetype kept = MAX_OUTPUT_LINE_CHARS;
    if (part.at(kept - 1).isHighSurrogate())
        --kept;
    m_logLine(RegistrationLogDialog::plainTextLine(part.left(kept)), kind);
    m_logLine(m_texts.leftOutOfLine.arg(part.size() - kept), kind);
}

QSsh::SshConnectionParameters agentSshParameters(QSsh::SshConnectionParameters parameters,
                                                 const QString &userName,
                                                 const QRegularExpression &keyPathPattern)
{
    parameters.url.setUserName(userName, QUrl::DecodedMode);
    // Only the file name names a user's key; the folders above it are the SDK's own and may
    // contain the name by chance (/home/yodsdk/..., /srv/kavo-keys/...).
    QString &path = parameters.privateKeyFile;
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    path = path.left(nameStart) + path.mid(nameStart).replace(keyPathPattern, userName);
    return parameters;
}

QSsh::SshConnectionParameters emulatorSshParameters(
    const QSsh::SshConnectionParameters &machineParameters)
{
    static const QRegularExpression keyPathUser(QStringLiteral("(yodsdk|kavo)+"));
    return agentSshParameters(machineParameters, QStringLiteral("root"), keyPathUser);
}

QSsh::SshConnectionParameters buildEngineSshParameters(
    const QSsh::SshConnectionParameters &machineParameters, const QString &userName)
{
    static const QRegularExpression keyPathUser(QStringLiteral("(yodsdk)+"));
    return agentSshParameters(machineParameters, userName, keyPathUser);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
