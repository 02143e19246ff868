#pragma once

#include <QString>

namespace VzmTest {

// Installs the build's English catalogue `name`, as the plugins and the program do for an
// English interface: the plural forms of the texts that count are in it.
bool installEnglishCatalogue(const QString &name);

} // namespace VzmTest
