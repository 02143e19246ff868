#include "registrationcommands.h"

#include <QRegularExpression>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// The target name goes to a remote shell; anything beyond a plain word is quoted so that a
// name cannot change what the command does.
QString shellWord(const QString &word)
{
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    if (plainWord.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

RegistrationCommands::RegistrationCommands()
    : registerCommand(QStringLiteral("zul register"))
    , updateReposCommand(QStringLiteral("zul updaterepos"))
    , refreshCommand(QStringLiteral("zypper refresh"))
{}

RegistrationCommands::RegistrationCommands(Hoxa::BuildTargetData target)
{
    const QString name = shellWord(target.name);
    registerCommand = QStringLiteral("sb2 -t %1 -R zul register").arg(name);
    updateReposCommand = QStringLiteral("sb2 -t %1 -R zul updaterepos").arg(name);
    refreshCommand = QStringLiteral("sb2 -t %1 -R zypper refresh").arg(name);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
