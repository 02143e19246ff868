#pragma once

#include <QString>
#include <QStringList>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options;

// vessan-zul inventory: the SDK's machines as an Ansible inventory, for the vessan.zul
// collection. Reads the SDK file only; never looks at or logs in to a machine.
class InventoryCommand final
{
public:
    static int run(const Options &options);

    enum class Format { Yaml, Json };
    static QString inventory(Format format);

    // A name that Ansible takes as a host name and in host patterns: letters, digits, "_",
    // "-" and "." only, not one of the names Ansible or the inventory uses itself, and none
    // of `taken`. Appended to `taken`.
    static QString hostName(const QString &name, const QString &fallback, QStringList *taken);

    // Group names: Ansible warns about any other character than letters, digits and "_".
    static constexpr char EmulatorsGroup[] = "emulators";
    static constexpr char BuildEnginesGroup[] = "build_engines";
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
