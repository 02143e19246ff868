#pragma once

#include <QCoreApplication>

namespace VessanZULManagerPlugin {
namespace Internal {

// The run's own texts, its recap's included.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::Registrator)
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
