#pragma once

#include <QCoreApplication>

namespace VessanSdk {
namespace Internal {

struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanSdk::Internal::VessanSdkPlugin)
};

} // namespace Internal
} // namespace VessanSdk
