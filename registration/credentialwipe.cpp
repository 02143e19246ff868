#include "credentialwipe.h"

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

void wipeCredential(QString &text)
{
    // A shared buffer is someone else's too: writing into it would change their copy.
    if (text.isDetached() && !text.isEmpty())
        std::fill_n(const_cast<QChar *>(text.constData()), text.size(), QChar());
    text.clear();
}

QString credentialCopy(const QString &text)
{
    return QString(text.constData(), text.size());
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
