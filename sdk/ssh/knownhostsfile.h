#pragma once

#include "sshconnection.h"

#include <QByteArray>
#include <QString>

namespace QSsh {
namespace Internal {

// What the known hosts file of a place allows. ssh treats a file it cannot read as empty and,
// with accept-new, accepts any key it cannot append (saying so only below LogLevel=ERROR):
// every connection would then trust whatever key it is offered.
struct KnownHostsFile
{
    QString path;
    // New keys can be appended: accept-new may take effect. Otherwise only keys already
    // recorded are accepted (StrictHostKeyChecking=yes).
    bool recordsNewKeys = false;
    // Set when the file cannot serve at all (unreadable, not a regular file, cannot be
    // made): no connection is made.
    QString error;
    // Set when accept-new was asked for but the file cannot be written: why a new key fails.
    QString notWritable;
    qint64 sizeAtInspection = 0;

    // Whether a complete entry for the host ("host" or "[host]:port", as ssh names it) was
    // appended since the inspection: ssh says it added a key even when the write failed.
    bool holdsEntryAddedSince(const QByteArray &hostSpec) const;

    // Looks at the file as ssh will use it; a missing file is made, as ssh itself would.
    static KnownHostsFile inspect(const SshConnectionParameters &parameters);
};

} // namespace Internal
} // namespace QSsh
