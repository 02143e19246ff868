#include "knownhostsfile.h"

#include "sshoptions.h"
#include "sshtr.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

// Opening is the check that holds for root too: permission bits do not stop root, but a
// read-only file system, an immutable file or a path below a regular file do.
KnownHostsFile KnownHostsFile::inspect(const SshConnectionParameters &parameters)
{
    KnownHostsFile file;
    file.path = parameters.knownHostsFile.isEmpty() ? defaultKnownHostsFile()
                                                    : parameters.knownHostsFile;
    const QByteArray native = QFile::encodeName(file.path);

    // O_NONBLOCK: a FIFO in its place must not block us.
    int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool exists = fd >= 0;
    const int readError = errno;
    if (!exists && readError != ENOENT) {
        file.error = Tr::tr("Cannot read the known hosts file \"%1\": %2.")
                         .arg(file.path, qt_error_string(readError));
        return file;
    }
    if (exists) {
        struct stat status;
        const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        ::close(fd);
        file.sizeAtInspection = regular ? qint64(status.st_size) : 0;
        if (!regular) {
            file.error = Tr::tr(
                             "The known hosts file \"%1\" is not a regular file.")
                             .arg(file.path);
            return file;
        }
    }
    if (parameters.hostKeyChecking == HostKeyChecking::Strict)
        return file; // only read

    // ssh appends a new key (UpdateHostKeys=no: it never rewrites the file).
    fd = ::open(native.constData(),
                O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | (exists ? 0 : O_CREAT), 0666);
    if (fd >= 0) {
        ::close(fd);
        file.recordsNewKeys = true;
        return file;
    }
    const QString reason = qt_error_string(errno); // before anything else can change errno
    if (!exists) {
        file.error = Tr::tr(
                         "Cannot create the known hosts file \"%1\": %2. No host key can be "
                         "checked or recorded without it.")
                         .arg(file.path, reason);
    } else {
        file.notWritable = Tr::tr(
                               "The known hosts file \"%1\" cannot be written: %2. A host key "
                               "that is not recorded there yet is not accepted.")
                               .arg(file.path, reason);
    }
    return file;
}

bool KnownHostsFile::holdsEntryAddedSince(const QByteArray &hostSpec) const
{
    QFile file(path);
    if (hostSpec.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Appended lines only; a file that shrank was rewritten, and is read whole.
    const qint64 from = file.size() >= sizeAtInspection ? sizeAtInspection : 0;
    if (from > 0 && !file.seek(from - 1))
        return false;
    // Starts with the line end before the appended part, so every entry follows a '\n'.
    QByteArray text = from > 0 ? QByteArray() : QByteArray("\n");
    text += file.read(16 * 1024 * 1024);
    const QByteArray entry = '\n' + hostSpec + ' ';
    const qsizetype at = text.indexOf(entry);
    return at >= 0 && text.indexOf('\n', at + entry.size()) >= 0; // a complete line
}

} // namespace Internal
} // namespace QSsh
