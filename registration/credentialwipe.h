#pragma once

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// Empties a credential, overwriting its characters first where this string alone holds
// them, so that the text does not linger in freed memory.
void wipeCredential(QString &text);
// A copy with a buffer of its own: a buffer shared with another holder cannot be wiped by
// either, so each holder gets its own and wipes it.
QString credentialCopy(const QString &text);

} // namespace Internal
} // namespace VessanZULManagerPlugin
