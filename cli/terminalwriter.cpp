/*
 * Writes lines to a file descriptor and, on a terminal, keeps a progress line below them. That
 * line is left without a line feed, so line() can erase it, write its entry and draw it again from
 * the remembered text. Text goes through visible() before colour codes are added, so the escape
 * codes sent are the writer's own. After a lasting write error m_broken turns later writes into
 * nothing.
 */
#include "terminalwriter.h"

#include <QList>

#include <cerrno>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char RESET[] = "\x1b[0m";
// Back to the first column, then erase to the end of the line. This works only while the cursor is
// still on the progress line.
const char CLEAR_LINE[] = "\r\x1b[K";

const char *sgrFor(int kind)
{
    switch (kind) {
    case TerminalWriter::Title:
        return "\x1b[1m";
    case TerminalWriter::Error:
        return "\x1b[31m";
    case TerminalWriter::Success:
        return "\x1b[32m";
    default:
        return nullptr;
    }
}

bool isControl(char16_t c)
{
    // The range 0x80 to 0x9f counts because a terminal may take 0x9b alone as the start of an
    // escape sequence.
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c <= 0x9f);
}
} // namespace

TerminalWriter::TerminalWriter(int fd)
    : m_fd(fd)
{
    m_terminal = ::isatty(fd) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb");
    // An empty NO_COLOR counts as not set.
    m_coloured = m_terminal && qEnvironmentVariableIsEmpty("NO_COLOR");
}

QString TerminalWriter::visible(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isControl(u)) {
            shown.append(c);
        } else if (u < 0x80) {
            shown.append(QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0')));
        } else {
            shown.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
        }
    }
    return shown;
}

void TerminalWriter::line(int kind, const QString &text)
{
    if (kind < Title || kind > Success)
        return;
    const char *sgr = m_coloured ? sgrFor(kind) : nullptr;
    QByteArray bytes;
    if (m_progressShown)
        bytes.append(CLEAR_LINE);
    // Split before visible() runs, which would write the line feeds out as \x0a. An empty text
    // still gives one empty line.
    const QList<QStringView> parts = QStringView(text).split(u'\n');
    for (const QStringView part : parts) {
        if (sgr)
            bytes.append(sgr);
        bytes.append(visible(part).toUtf8());
        if (sgr)
            bytes.append(RESET);
        bytes.append('\n');
    }
    m_progressShown = false;
    write(bytes);
    showProgress();
}

void TerminalWriter::progress(const QString &text)
{
    if (!m_terminal)
        return;
    m_progress = text;
    if (m_progress.isEmpty()) {
        clearProgress();
        return;
    }
    showProgress();
}

void TerminalWriter::finished()
{
    m_progress.clear();
    clearProgress();
}

void TerminalWriter::clearProgress()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    write(CLEAR_LINE);
}

void TerminalWriter::showProgress()
{
    if (!m_terminal || m_progress.isEmpty())
        return;
    // A progress line that wraps could no longer be taken back with a carriage return.
    QString shown = visible(m_progress);
    // One column stays free: a terminal 80 wide leaves room for 79.
    const int room = terminalColumns() - 1;
    if (room > 0 && shown.size() > room) {
        qsizetype cut = room;
        // The cut would fall inside a surrogate pair, so its first half goes too; with room 79 the
        // text then ends after 78 units.
        if (shown.at(cut).isLowSurrogate())
            --cut;
        shown.truncate(cut);
    }
    QByteArray bytes = CLEAR_LINE;
    bytes.append(shown.toUtf8());
    m_progressShown = true;
    write(bytes);
}

int TerminalWriter::terminalColumns() const
{
    winsize size{};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void TerminalWriter::write(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (!m_broken && written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written,
                                  size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // An output left non-blocking by whoever started us: wait until it takes more.
            pollfd out{m_fd, POLLOUT, 0};
            if (::poll(&out, 1, -1) < 0 && errno != EINTR)
                m_broken = true;
        } else {
            // A write that returns 0 also ends here, so the loop cannot spin without progress.
            m_broken = true;
        }
    }
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
