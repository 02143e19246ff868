/*
 * Finds the SDK configuration file and has the SDK library load it. On success *error is left as
 * it was.
 */
#include "sdkconfiguration.h"

#include <sdk.h>

#include <QFileInfo>

namespace VessanZULManagerPlugin {
namespace Internal {

bool SdkConfiguration::load(const std::optional<QString> &optionFile, QString *error)
{
    bool named = false;
    const QString file = Hoxa::Sdk::findConfigurationFile(optionFile, &named);
    QString loadError;
    if (Hoxa::Sdk::load(file, &loadError))
        return true;
    // A failure without a message gets one here, so *error is never empty after a false return.
    if (loadError.isEmpty())
        loadError = tr("%1 could not be read.").arg(file);
    // Nobody chose the default place: say how to choose another.
    if (!named && !QFileInfo::exists(file)) {
        loadError = tr("%1 (choose the SDK configuration with --sdk FILE or $%2)")
                        .arg(loadError, Hoxa::Sdk::ConfigurationVariable);
    }
    *error = loadError;
    return false;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
