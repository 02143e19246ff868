#pragma once

#include <QCoreApplication>

namespace Hoxa {

// The library's texts that no class of its own shows are the SDK's.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(Hoxa::Sdk)
};

} // namespace Hoxa
