#pragma once

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// The program's own messages on standard error, one line each, prefixed with its name.
// Control characters in them (a file name, a name from a recap file) are shown as \xNN.
namespace Messages {

void error(const QString &text);
void warning(const QString &text);
// A usage error: the message, the usage lines and where the full help is.
void usageError(const QString &text);
void print(const QString &text);

} // namespace Messages

} // namespace Internal
} // namespace VessanZULManagerPlugin
