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
    parameters.privateKeyFile.replace(keyPathPattern, userName);
    return parameters;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
