#pragma once

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// Empties a credential, overwriting its characters first where this string alone holds
// them, so that the text does not linger in freed memory.
void wipeCredential(QString &text);

} // namespace Internal
} // namespace VessanZULManagerPlugin
