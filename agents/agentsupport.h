#pragma once

#include <registrationlogdialog.h>
#include <sshconnection.h>
#include <sshremoteprocessrunner.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

// After a confirmed stop, a command that does not end by itself is cancelled after this long.
constexpr int STOP_CANCEL_DELAY_MS = 10000;

// The longest output line the log shows whole (a longer one costs the window too much to lay
// out at once); of a longer line the start is shown, and a note says how much was left out.
constexpr qsizetype MAX_OUTPUT_LINE_CHARS = 8 * 1024;

// The agent's own texts (each agent class translates its own copy).
struct CommandOutputTexts
{
    QString outputHeading;      // "Output:"
    QString errorOutputHeading; // "Error output:"
    QString leftOutBytes;       // %1 bytes, %2 line feeds left out at that place
    QString leftOutOfLine;      // %1 characters of the line above left out
};

// Logs the output lines of one finished command, in order (split at line feeds, blank parts
// dropped, carriage returns kept, each part handed over as text rather than markup): few at once, so that a small
// output is logged before the agent goes on exactly as if it were logged in one piece; a large
// one a slice per event-loop turn, so that the window and its Stop button keep answering.
class CommandOutputLog
{
public:
    using LogLine = std::function<void(const QString &, RegistrationLogDialog::TEXT_TYPE)>;

    explicit CommandOutputLog(QObject *context) : m_context(context) {}

    // Takes both streams from the runner; `then` runs once everything is logged, within this
    // call when that fits the turn.
    void start(QSsh::SshRemoteProcessRunner &runner, const CommandOutputTexts &texts,
               LogLine logLine, std::function<void()> then);

private:
    struct Piece
    {
        QByteArray bytes; // output still to decode, or
        QString text;     // decoded output still to split, or one line to log as it is
        RegistrationLogDialog::TEXT_TYPE kind = RegistrationLogDialog::INFO;
        bool isOutput = false;
        qsizetype position = 0;
        qsizetype bytesFrom = 0;  // the part of `bytes` that is this piece's,
        qsizetype bytesSize = -1; // or all of them
    };

    void addStream(const QByteArray &output, const QSsh::LeftOutOutput &leftOut,
                   const QString &heading, RegistrationLogDialog::TEXT_TYPE kind);
    void logSome();
    void logOutputLine(QStringView part, RegistrationLogDialog::TEXT_TYPE kind);

    QObject *m_context;
    CommandOutputTexts m_texts;
    LogLine m_logLine;
    std::function<void()> m_then;
    QList<Piece> m_pieces;
    qsizetype m_next = 0;
};

// The machine's parameters with the agent's login user and the key file that names it.
QSsh::SshConnectionParameters agentSshParameters(QSsh::SshConnectionParameters parameters,
                                                 const QString &userName,
                                                 const QRegularExpression &keyPathPattern);

// What each agent logs in with: an emulator agent as root, a build engine agent as the user
// it is given (root for the engine, yodsdk for its targets).
QSsh::SshConnectionParameters emulatorSshParameters(
    const QSsh::SshConnectionParameters &machineParameters);
QSsh::SshConnectionParameters buildEngineSshParameters(
    const QSsh::SshConnectionParameters &machineParameters, const QString &userName);

} // namespace Internal
} // namespace VessanZULManagerPlugin
