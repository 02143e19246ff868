#pragma once

#include <QString>

namespace Hoxa {

struct BuildTargetData
{
    QString name; // the name that sb2 takes after -t
};

} // namespace Hoxa
