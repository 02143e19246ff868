#pragma once

namespace VessanZULManagerPlugin {
namespace Internal {

// No core dump while one lives: a core file would hold the credentials of the run in clear.
// Guards may nest and overlap; once the last one goes, the process dumps as it did before.
class CoreDumpGuard final
{
public:
    CoreDumpGuard();
    ~CoreDumpGuard();

    CoreDumpGuard(const CoreDumpGuard &) = delete;
    CoreDumpGuard &operator=(const CoreDumpGuard &) = delete;

    static bool coreDumpsAllowed();
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
