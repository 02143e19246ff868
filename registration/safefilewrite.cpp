/*
 * Writes to a randomly named file beside the target and puts it in the target's place with a
 * rename. The calls go in the order open(), writing through device(), commit(); open() and
 * commit() return false with a message in *error, which must not be null. m_temporary holds the
 * new file's name for as long as there is something to remove, and the failure paths and the
 * destructor clean up by it through discard().
 */
#include "safefilewrite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::SafeFileWrite)
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

SafeFileWrite::SafeFileWrite(const QString &path)
    : m_path(path)
{
}

SafeFileWrite::~SafeFileWrite()
{
    discard();
}

QString SafeFileWrite::refusal(const QString &path)
{
    // lstat() looks at the link itself, where stat() would follow it and report a regular file. A
    // failing lstat() is no refusal here, whatever its reason; creating the file then reports the
    // real error.
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {}; // made new
    if (S_ISLNK(info.st_mode))
        return Tr::tr("%1 is a symbolic link; nothing is written through a link.").arg(path);
    if (!S_ISREG(info.st_mode))
        return Tr::tr("%1 is not a regular file.").arg(path);
    return {};
}

bool SafeFileWrite::open(QString *error)
{
    if (const QString refused = refusal(m_path); !refused.isEmpty()) {
        *error = refused;
        return false;
    }
    const QFileInfo target(m_path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    struct stat existing{};
    // Taken before the new file is made; the mode found here is needed again after it is opened.
    const bool replaces = ::lstat(QFile::encodeName(m_path).constData(), &existing) == 0;
    // A new name of ours beside the target: the rename then stays in one file system, and
    // O_EXCL with O_NOFOLLOW never opens anything that someone else put there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QString(".%1.%2")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16,
                                      QLatin1Char('0'));
        const QString candidate = QFile::decodeName(folder) + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name that is already taken leads to another try. Other errors, such as a folder
        // without write permission, would come back each time.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            *error = Tr::tr("%1 cannot be written: %2").arg(m_path, systemError(errno));
            return false;
        }
        // The target's own permissions, as replacing its content would have kept them.
        if (replaces)
            ::fchmod(fd, existing.st_mode & 0777);
        // Set before m_file.open(), so that discard() can already remove the file if that fails.
        m_temporary = candidate;
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            *error = Tr::tr("%1 cannot be written: %2").arg(m_path, m_file.errorString());
            discard();
            return false;
        }
        return true;
    }
    *error = Tr::tr("%1 cannot be written: %2").arg(m_path, systemError(EEXIST));
    return false;
}

bool SafeFileWrite::commit(QString *error)
{
    // Also the answer to a second commit(), since a successful one clears m_temporary.
    if (m_temporary.isEmpty() || !m_file.isOpen()) {
        *error = Tr::tr("%1 cannot be written: %2").arg(m_path, systemError(EBADF));
        return false;
    }
    // A full disk must not pass for a written file.
    const bool written = m_file.flush() && ::fsync(m_file.handle()) == 0
                         && m_file.error() == QFileDevice::NoError;
    // Saved at once, because close() and the calls that build the message may change errno.
    const int reason = errno;
    const QString fileError = m_file.errorString();
    m_file.close();
    if (!written) {
        *error = Tr::tr("%1 cannot be written: %2")
                     .arg(m_path, m_file.error() != QFileDevice::NoError ? fileError
                                                                         : systemError(reason));
        discard();
        return false;
    }
    // What took the target's place meanwhile is looked at again.
    if (const QString refused = refusal(m_path); !refused.isEmpty()) {
        *error = refused;
        discard();
        return false;
    }
    if (::rename(QFile::encodeName(m_temporary).constData(),
                 QFile::encodeName(m_path).constData())
        != 0) {
        *error = Tr::tr("%1 cannot be written: %2").arg(m_path, systemError(errno));
        discard();
        return false;
    }
    // The file now bears the target's name, so the destructor must find nothing left to unlink.
    m_temporary.clear();
    return true;
}

void SafeFileWrite::discard()
{
    // Can be called repeatedly: the name is emptied in the same step that uses it, so a second
    // call unlinks nothing.
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_temporary, QString())).constData());
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
