#include "loglinekind.h"

namespace VessanZULManagerPlugin {
namespace Internal {

void LogLineKind::registerKind()
{
    static const bool registered = [] {
        qRegisterMetaType<LogLineKind::TEXT_TYPE>();
        qRegisterMetaType<LogLineKind::TEXT_TYPE>(
            "VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
