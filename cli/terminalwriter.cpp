#include "terminalwriter.h"

#include <configuration.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char RESET[] = "\x1b[0m";
const char CLEAR_LINE[] = "\r\x1b[K";
// Held for a reader that does not keep up before a line waits for it.
const qsizetype PendingLimit = 1024 * 1024;
// What a batched writer holds within a turn before it writes anyway.
const qsizetype BatchLimit = 64 * 1024;

TerminalWriter *s_batched = nullptr;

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
    m_coloured = m_terminal && qEnvironmentVariableIsEmpty("NO_COLOR");
    // A pipe with room takes PIPE_BUF at once, a terminal only a little (its wake-up mark).
    struct stat info{};
    if (::isatty(fd) == 1)
        m_chunk = 256;
    else if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        m_chunk = 1 << 16;
    else
        m_chunk = PIPE_BUF;
}

TerminalWriter::~TerminalWriter()
{
    setBatched(false);
    drain(-1);
}

void TerminalWriter::setBatched(bool batched)
{
    if (!batched) {
        if (s_batched == this)
            s_batched = nullptr;
        if (m_turnEnd) {
            m_turnEnd.reset();
            flush(0);
            if (!m_pending.isEmpty())
                watchWritable();
        }
        return;
    }
    if (!QCoreApplication::instance() || m_turnEnd)
        return;
    m_turnEnd = std::make_unique<QTimer>();
    m_turnEnd->setSingleShot(true);
    m_turnEnd->setInterval(0);
    QObject::connect(m_turnEnd.get(), &QTimer::timeout, m_turnEnd.get(), [this] {
        flush(0);
        if (!m_pending.isEmpty())
            watchWritable();
    });
    s_batched = this;
}

void TerminalWriter::writeBatched()
{
    if (s_batched)
        s_batched->flush(0);
}

QString TerminalWriter::visible(QStringView text, bool terminal)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (isControl(u)) {
            if (u < 0x80)
                shown.append(QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0')));
            else
                shown.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
            continue;
        }
        char32_t code = u;
        const bool pair = c.isHighSurrogate() && i + 1 < text.size()
                          && text.at(i + 1).isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
        // On a terminal, what reorders or hides text (U+202E, U+FEFF) or breaks a line
        // unseen (U+2028) would make a line read as something it does not say.
        if (terminal && Hoxa::Internal::isDeceptiveCharacter(code)) {
            shown.append(QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0')));
        } else {
            shown.append(c);
            if (pair)
                shown.append(text.at(i + 1));
        }
        if (pair)
            ++i;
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
    const qsizetype noteAt = bytes.size();
    const QList<QStringView> parts = QStringView(text).split(u'\n');
    for (const QStringView part : parts) {
        if (sgr)
            bytes.append(sgr);
        bytes.append(visible(part, m_terminal).toUtf8());
        if (sgr)
            bytes.append(RESET);
        bytes.append('\n');
    }
    // Where the reader takes lines again, it learns that some before were left out.
    const qint64 notNoted = m_linesNotNoted;
    if (notNoted > 0 && m_leftOutNote)
        bytes.insert(noteAt, visible(m_leftOutNote(notNoted), m_terminal).toUtf8() + '\n');
    const bool progressShown = m_progressShown;
    m_progressShown = false;
    if (write(bytes, parts.size()))
        m_linesNotNoted -= notNoted;
    else
        m_progressShown = progressShown;
    showProgress();
}

void TerminalWriter::plain(const QByteArray &bytes)
{
    clearProgress();
    write(bytes, bytes.count('\n'));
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
    write(CLEAR_LINE, 0);
}

void TerminalWriter::showProgress()
{
    if (!m_terminal || m_progress.isEmpty())
        return;
    // A progress line that wraps could no longer be taken back with a carriage return.
    QString shown = visible(m_progress, m_terminal);
    const int room = terminalColumns() - 1;
    if (room > 0 && shown.size() > room) {
        qsizetype cut = room;
        if (shown.at(cut).isLowSurrogate())
            --cut;
        shown.truncate(cut);
    }
    QByteArray bytes = CLEAR_LINE;
    bytes.append(shown.toUtf8());
    m_progressShown = true;
    write(bytes, 0);
}

int TerminalWriter::terminalColumns() const
{
    winsize size{};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool TerminalWriter::write(const QByteArray &bytes, qsizetype lines)
{
    if (m_broken)
        return false;
    // Once a stop is asked no line waits for a stalled reader: the signal that would end the
    // wait may already have been taken up, and a later one may never come.
    if (m_stopped && m_pending.size() + bytes.size() > PendingLimit) {
        flush(0);
        if (m_pending.size() + bytes.size() > PendingLimit) {
            m_linesLeftOut += lines;
            m_linesNotNoted += lines;
            return false;
        }
    }
    m_pending += bytes;
    if (m_turnEnd && m_pending.size() < BatchLimit) {
        if (!m_turnEnd->isActive())
            m_turnEnd->start();
        return true;
    }
    flush(0);
    if (m_pending.size() > PendingLimit && !flush(-1))
        m_stopped = true;
    if (!m_pending.isEmpty())
        watchWritable();
    return true;
}

// Writes only what the output takes without blocking, so that a signal can always end the
// wait: a reader that stalls would otherwise hold the program inside write().
bool TerminalWriter::flush(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    while (!m_broken && !m_pending.isEmpty()) {
        pollfd watched[2] = {{m_fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(watched, m_wakeFd >= 0 ? 2 : 1,
                                 int(qMin<qint64>(deadline.remainingTime(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            m_broken = true;
            break;
        }
        if (ready == 0)
            return true;
        if (m_wakeFd >= 0 && watched[1].revents != 0)
            return false;
        const ssize_t n = ::write(m_fd, m_pending.constData(),
                                  size_t(qMin(m_pending.size(), m_chunk)));
        if (n > 0)
            m_pending.remove(0, n);
        else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        else
            m_broken = true; // the reader has gone
    }
    if (m_broken)
        m_pending.clear();
    if (m_pending.isEmpty() && m_writable)
        m_writable->setEnabled(false);
    return true;
}

void TerminalWriter::watchWritable()
{
    if (!QCoreApplication::instance()) {
        flush(-1);
        return;
    }
    if (!m_writable) {
        m_writable = std::make_unique<QSocketNotifier>(qintptr(m_fd), QSocketNotifier::Write);
        QObject::connect(m_writable.get(), &QSocketNotifier::activated, m_writable.get(),
                         [this] { flush(0); });
    }
    m_writable->setEnabled(true);
}

void TerminalWriter::drain(int limitMs)
{
    flush(limitMs);
    if (!m_broken)
        m_linesLeftOut += m_pending.count('\n');
    m_pending.clear();
    if (m_writable)
        m_writable->setEnabled(false);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
