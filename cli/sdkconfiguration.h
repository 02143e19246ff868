#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace VessanZULManagerPlugin {
namespace Internal {

// The SDK for the program, found where the SDK's IDE plugin finds it (--sdk here instead of
// its -vessan-sdk) and loaded by the SDK library.
class SdkConfiguration final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::SdkConfiguration)

public:
    // On failure *error is the SDK library's message (which names the file and the fault).
    static bool load(const std::optional<QString> &optionFile, QString *error);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
