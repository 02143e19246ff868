#pragma once

#include <QString>

#include <limits>

namespace VessanZULManagerPlugin {
namespace Internal {

// Qt's plural forms take an int. A larger count (output past 2 GiB) picks its form by its last
// nine digits, which decide it in every language, and is then written whole.
template<typename Translate>
QString countedText(qint64 count, Translate translate)
{
    if (count <= std::numeric_limits<int>::max())
        return translate(int(count));
    const int standIn = int(1'000'000'000 + count % 1'000'000'000);
    return translate(standIn).replace(QString::number(standIn), QString::number(count));
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
