#include "agentsupport.h"

#include <QUrl>

namespace VessanZULManagerPlugin {
namespace Internal {

QSsh::SshConnectionParameters agentSshParameters(QSsh::SshConnectionParameters parameters,
                                                 const QString &userName,
                                                 const QRegularExpression &keyPathPattern)
{
    parameters.url.setUserName(userName, QUrl::DecodedMode);
    // Only the file name names a user's key; the folders above it are the SDK's own and may
    // contain the name by chance (/home/yodsdk/..., /srv/kavo-keys/...).
    QString &path = parameters.privateKeyFile;
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    path = path.left(nameStart) + path.mid(nameStart).replace(keyPathPattern, userName);
    return parameters;
}

QSsh::SshConnectionParameters emulatorSshParameters(
    const QSsh::SshConnectionParameters &machineParameters)
{
    static const QRegularExpression keyPathUser(QStringLiteral("(yodsdk|kavo)+"));
    return agentSshParameters(machineParameters, QStringLiteral("root"), keyPathUser);
}

QSsh::SshConnectionParameters buildEngineSshParameters(
    const QSsh::SshConnectionParameters &machineParameters, const QString &userName)
{
    static const QRegularExpression keyPathUser(QStringLiteral("(yodsdk)+"));
    return agentSshParameters(machineParameters, userName, keyPathUser);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
