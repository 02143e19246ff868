/*
 * Writes the program's own messages, results to standard output and the rest to standard error.
 * All of them pass through write(), which first sends out the lines TerminalWriter still holds and
 * then flushes, so the output keeps the order in which it was made.
 */
#include "messages.h"

#include "commandline.h"
#include "terminalwriter.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {
namespace Messages {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::Messages)
};

void write(FILE *stream, const QString &text)
{
    // Lines of the run written before this message go out before it.
    TerminalWriter::writeBatched();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Both values go in with one arg() call, so a "%1" within the text stays as it is.
QString programLine(const QString &text)
{
    return QStringLiteral("%1: %2\n")
        .arg(QString::fromLatin1(CommandLine::ProgramName),
             TerminalWriter::visible(text, ::isatty(STDERR_FILENO) == 1));
}
} // namespace

void error(const QString &text)
{
    write(stderr, programLine(text));
}

void warning(const QString &text)
{
    write(stderr, programLine(Texts::tr("warning: %1").arg(text)));
}

void usageError(const QString &text)
{
    write(stderr, programLine(text) + CommandLine::usageLines()
                      + Texts::tr("Try '%1 --help' for more.").arg(CommandLine::ProgramName)
                      + QLatin1Char('\n'));
}

// Adds no program name and no line feed; callers end their lines themselves.
void print(const QString &text)
{
    write(stdout, text);
}

} // namespace Messages
} // namespace Internal
} // namespace VessanZULManagerPlugin
