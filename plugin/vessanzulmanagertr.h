#pragma once

#include <QCoreApplication>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin)
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
