#include "agentsupport.h"

#include <registrationlogdialog.h>

#include <QUrl>

namespace VessanZULManagerPlugin {
namespace Internal {

QStringList commandOutputLines(const QString &output)
{
    QStringList lines;
    const QStringList parts = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.reserve(parts.size());
    for (const QString &part : parts)
        lines.append(RegistrationLogDialog::plainTextLine(part));
    return lines;
}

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

} // namespace Internal
} // namespace VessanZULManagerPlugin
