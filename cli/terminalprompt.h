#pragma once

#include <QByteArray>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// Questions to the user at the terminal, for what has no other source.
namespace TerminalPrompt {

enum class Answer { Given, EndOfInput, Interrupted, Failed };

bool isAvailable();

// Writes the prompt to the terminal and reads one line from it into *line, without its line
// feed; with echo false what is typed is not shown. Ctrl-C, SIGTERM or SIGHUP end the wait
// (Interrupted, the signal to *signalNumber). The terminal's settings are as before when it
// returns.
Answer ask(const QString &prompt, bool echo, QByteArray *line, QString *error,
           int *signalNumber = nullptr);

// The longest answer taken, the terminal's own limit for a line.
constexpr qsizetype MaxLineBytes = 4096;

} // namespace TerminalPrompt

} // namespace Internal
} // namespace VessanZULManagerPlugin
