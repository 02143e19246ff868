#pragma once

#include <QString>
#include <QUrl>

namespace QSsh {

// How the client treats the machine's host key; a changed key is refused in every mode.
enum class HostKeyChecking {
    AcceptNew, // an unknown key is recorded, a known one must match
    Strict     // the key must already be known
};

// How one machine is reached. A plain value: the agents copy it and edit the user and key.
struct SshConnectionParameters
{
    QUrl url;                 // host, port and login user name
    QString privateKeyFile;   // path of the private key
    HostKeyChecking hostKeyChecking = HostKeyChecking::AcceptNew;
    QString knownHostsFile;   // empty: the SDK's own (~/.config/VessanSDK/known_hosts)
    int timeoutSeconds = 10;  // connect and keep-alive limit

    QString host() const { return url.host(); }
    int port() const { return url.port(22); }
    QString userName() const { return url.userName(); }
};

} // namespace QSsh
