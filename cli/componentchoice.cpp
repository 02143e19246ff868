/*
 * Prepares the component list a command works on, from the loaded SDK and the names given with
 * --only. The SDK must load before its components can be listed, and the names are matched against
 * that list. A failure is reported through Messages here, so the caller has only the false result
 * to act on.
 */
#include "componentchoice.h"

#include "commandline.h"
#include "messages.h"
#include "sdkconfiguration.h"

#include <QCoreApplication>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::ComponentChoice)
};

QString quotedNames(const QStringList &names)
{
    // The names a and b come out as "a", "b"; an empty list gives an empty text.
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QLatin1String(", "));
}
} // namespace

bool loadChosenComponents(const Options &options, QList<RunRecap::Component> *components)
{
    QString error;
    if (!SdkConfiguration::load(options.sdkFile, &error)) {
        Messages::error(error);
        return false;
    }
    *components = componentsInRunOrder();
    // From here the list already holds all the components, so a false return for an unknown name
    // leaves it filled, not empty.
    if (options.only.isEmpty())
        return true;
    QStringList unknown;
    const QList<RunRecap::Component> chosen = componentsNamed(*components, options.only, &unknown);
    // One unknown name refuses the whole choice, even when others matched.
    if (!unknown.isEmpty()) {
        const QStringList known = componentNames(*components);
        Messages::usageError(
            known.isEmpty()
                ? Tr::tr("--only: no component is named %1; the SDK has no components")
                      .arg(quotedNames(unknown))
                : Tr::tr("--only: no component is named %1; the SDK's components are %2")
                      .arg(quotedNames(unknown), quotedNames(known)));
        return false;
    }
    *components = chosen;
    return true;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
