#include "credentials.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Must be called before anything else can change errno, such as close().
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What may follow the password's line (blank lines): a FIFO fed blank lines for ever
// must not hold the program.
constexpr qsizetype MaxTrailingBytes = 64 * 1024;
// How long a FIFO or pipe may keep us waiting for its next bytes.
constexpr int PipeWaitMs = 10000;

// Reads until a line feed has come or the input ends, into a buffer that never grows: a
// buffer that grows leaves copies of the secret in memory it has given back. With waitMs,
// fd is non-blocking and each read waits that long at most.
bool readLine(int fd, bool wholeInput, QByteArray *bytes, bool *moreLines, QString *error,
              int waitMs = -1)
{
    bytes->clear();
    bytes->reserve(Credentials::MaxLineBytes + 1);
    *moreLines = false;
    char buffer[4096];
    bool ok = true;
    bool lineEnded = false;
    qsizetype trailing = 0;
    for (;;) {
        if (waitMs >= 0) {
            pollfd in{fd, POLLIN, 0};
            const int ready = ::poll(&in, 1, waitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                *error = Credentials::tr("nothing came from it within %1 s").arg(waitMs / 1000);
                ok = false;
                break;
            }
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || (waitMs >= 0 && errno == EAGAIN)))
            continue;
        if (n < 0) {
            *error = systemError();
            ok = false;
            break;
        }
        if (n == 0)
            break;
        qsizetype rest = 0; // where what follows the first line starts in this buffer
        if (!lineEnded) {
            const char *end = static_cast<const char *>(std::memchr(buffer, '\n', size_t(n)));
            const qsizetype take = end ? end - buffer : n;
            if (bytes->size() + take > Credentials::MaxLineBytes) {
                *error = Credentials::tr("its first line is longer than %n byte(s)", nullptr,
                                         int(Credentials::MaxLineBytes));
                ok = false;
                break;
            }
            bytes->append(buffer, take);
            if (!end)
                continue;
            lineEnded = true;
            if (!wholeInput)
                break;
            rest = take + 1;
        }
        // What follows the first line may only be blank, and not without end.
        trailing += n - rest;
        if (trailing > MaxTrailingBytes
            || std::any_of(buffer + rest, buffer + n,
                           [](char c) { return !QChar::isSpace(uchar(c)); })) {
            *moreLines = true;
            break;
        }
    }
    ::explicit_bzero(buffer, sizeof buffer);
    if (!ok)
        Credentials::wipe(bytes);
    return ok;
}
} // namespace

void Credentials::wipe()
{
    wipe(&login);
    wipe(&password);
}

void Credentials::overwrite(QString *text)
{
    // data() on shared text would detach first, and the zeros would go into a fresh copy.
    if (text->isDetached() && !text->isEmpty())
        std::fill_n(text->data(), text->size(), QChar());
}

void Credentials::wipe(QString *text)
{
    overwrite(text);
    text->clear();
}

void Credentials::wipe(QByteArray *bytes)
{
    // explicit_bzero() is used because a plain memset() just before the memory is let go may be
    // optimized away.
    if (bytes->isDetached() && !bytes->isEmpty())
        ::explicit_bzero(bytes->data(), size_t(bytes->size()));
    bytes->clear();
}

bool Credentials::isAcceptable(const QString &text, QString *error)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        *error = tr("it holds a line break");
        return false;
    }
    if (text.contains(QChar::Null)) {
        *error = tr("it holds a NUL character");
        return false;
    }
    if (text.size() > MaxLength) {
        *error = tr("it is longer than %n character(s)", nullptr, int(MaxLength));
        return false;
    }
    return true;
}

bool Credentials::fromBytes(QByteArray *bytes, QString *text, QString *error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(*bytes);
    wipe(bytes);
    if (decoder.hasError()) {
        wipe(&decoded);
        *error = tr("it is not UTF-8 text");
        return false;
    }
    if (decoded.endsWith(QLatin1Char('\r'))) {
        decoded.back() = QChar();
        decoded.chop(1);
    }
    if (!isAcceptable(decoded, error)) {
        wipe(&decoded);
        return false;
    }
    *text = std::move(decoded);
    return true;
}

bool Credentials::readFirstLine(int fd, QString *text, QString *error)
{
    QByteArray bytes;
    bool moreLines = false;
    if (!readLine(fd, false, &bytes, &moreLines, error))
        return false;
    return fromBytes(&bytes, text, error);
}

bool Credentials::readPasswordFile(const QString &fileName, QString *password, QString *warning,
                                   QString *error)
{
    warning->clear();
    const QByteArray path = QFile::encodeName(fileName);
    // Non-blocking: a FIFO with nobody at its other end would hold open() for ever.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = tr("the password file %1 cannot be read: %2").arg(fileName, systemError());
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        const QString reason = S_ISDIR(status.st_mode) ? tr("it is a folder") : systemError();
        ::close(fd);
        *error = tr("the password file %1 cannot be read: %2").arg(fileName, reason);
        return false;
    }
    // A pipe (<(command)) has no permissions to speak of; a file that others can read does.
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH))) {
        *warning = tr("the password file %1 can be read by other users (mode %2); "
                      "chmod 600 it")
                       .arg(fileName)
                       .arg(uint(status.st_mode & 07777), 4, 8, QLatin1Char('0'));
    }
    QByteArray bytes;
    bool moreLines = false;
    QString reason;
    const bool read = readLine(fd, true, &bytes, &moreLines, &reason,
                               S_ISREG(status.st_mode) ? -1 : PipeWaitMs);
    ::close(fd);
    if (!read) {
        *error = tr("the password file %1 cannot be read: %2").arg(fileName, reason);
        return false;
    }
    if (moreLines) {
        wipe(&bytes);
        *error = tr("the password file %1 holds more than one line; it must hold the "
                    "password alone").arg(fileName);
        return false;
    }
    if (!fromBytes(&bytes, password, &reason)) {
        *error = tr("the password file %1 cannot be used: %2").arg(fileName, reason);
        return false;
    }
    return true;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
