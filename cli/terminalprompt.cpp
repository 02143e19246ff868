#include "terminalprompt.h"

#include <signalpipe.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {
namespace TerminalPrompt {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::TerminalPrompt)
};

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written,
                                  size_t(bytes.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

// The controlling terminal itself, as password prompts use it: the prompt is seen there also
// when standard output or error go to a file.
class Terminal
{
public:
    Terminal()
    {
        m_ownFd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        m_in = m_ownFd >= 0 ? m_ownFd : STDIN_FILENO;
        m_out = m_ownFd >= 0 ? m_ownFd : STDERR_FILENO;
        m_haveSettings = ::tcgetattr(m_in, &m_settings) == 0;
    }
    ~Terminal()
    {
        restore();
        if (m_ownFd >= 0)
            ::close(m_ownFd);
    }
    void hideInput()
    {
        if (!m_haveSettings)
            return;
        termios quiet = m_settings;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL; // the line feed still shows, so the next output starts afresh
        m_changed = ::tcsetattr(m_in, TCSAFLUSH, &quiet) == 0;
    }
    void restore()
    {
        if (m_changed)
            ::tcsetattr(m_in, TCSADRAIN, &m_settings);
        m_changed = false;
    }
    int in() const { return m_in; }
    int out() const { return m_out; }

private:
    int m_ownFd = -1;
    int m_in = STDIN_FILENO;
    int m_out = STDERR_FILENO;
    termios m_settings = {};
    bool m_haveSettings = false;
    bool m_changed = false;
};
} // namespace

bool isAvailable()
{
    return ::isatty(STDIN_FILENO) == 1;
}

Answer ask(const QString &prompt, bool echo, QByteArray *line, QString *error,
           int *signalNumber)
{
    line->clear();
    // Room for the longest line at once: a buffer that grows leaves copies of the secret in
    // memory it has given back.
    line->reserve(MaxLineBytes + 1);
    Terminal terminal;
    // Ctrl-C while the input is hidden must not leave the terminal without echo.
    SignalPipe signalPipe;
    // Hidden before the prompt shows: whatever is typed once it is seen is not echoed.
    if (!echo)
        terminal.hideInput();
    writeAll(terminal.out(), prompt.toUtf8());

    Answer answer = Answer::Given;
    char buffer[512];
    for (;;) {
        pollfd fds[2] = {{terminal.in(), POLLIN, 0}, {signalPipe.readFd(), POLLIN, 0}};
        const nfds_t count = signalPipe.isValid() ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            answer = Answer::Failed;
            break;
        }
        QList<int> numbers;
        if (count == 2 && (fds[1].revents & POLLIN) && signalPipe.takeSignals(&numbers) > 0) {
            if (signalNumber)
                *signalNumber = numbers.first();
            answer = Answer::Interrupted;
            break;
        }
        if (!fds[0].revents)
            continue;
        const ssize_t n = ::read(terminal.in(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            answer = Answer::Failed;
            break;
        }
        if (n == 0) {
            answer = line->isEmpty() ? Answer::EndOfInput : Answer::Given;
            break;
        }
        const char *end = static_cast<const char *>(std::memchr(buffer, '\n', size_t(n)));
        const qsizetype take = end ? end - buffer : n;
        if (line->size() + take > MaxLineBytes) {
            *error = Texts::tr("the answer is longer than %n byte(s)", nullptr,
                               int(MaxLineBytes));
            answer = Answer::Failed;
            break;
        }
        line->append(buffer, take);
        if (end)
            break;
    }
    ::explicit_bzero(buffer, sizeof buffer);
    terminal.restore();
    if (answer != Answer::Given) {
        // No line feed was typed: what follows starts on a line of its own.
        writeAll(terminal.out(), "\n");
        ::explicit_bzero(line->data(), size_t(line->size()));
        line->clear();
    }
    return answer;
}

} // namespace TerminalPrompt
} // namespace Internal
} // namespace VessanZULManagerPlugin
