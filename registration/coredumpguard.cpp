#include "coredumpguard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Guards live on the GUI thread (the IDE's run, the program's main).
int s_guards = 0;
int s_dumpable = 1;
rlimit s_coreLimit{};
} // namespace

CoreDumpGuard::CoreDumpGuard()
{
    if (s_guards++ > 0)
        return;
    s_dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    ::getrlimit(RLIMIT_CORE, &s_coreLimit);
    // Not dumpable: no core, whatever the core pattern (a pipe ignores RLIMIT_CORE), and no
    // ptrace of us by other processes of the user. The limit for the children we start.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit none = s_coreLimit;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
}

CoreDumpGuard::~CoreDumpGuard()
{
    if (--s_guards > 0)
        return;
    ::setrlimit(RLIMIT_CORE, &s_coreLimit);
    if (s_dumpable > 0)
        ::prctl(PR_SET_DUMPABLE, s_dumpable, 0, 0, 0);
}

bool CoreDumpGuard::coreDumpsAllowed()
{
    rlimit limit{};
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) > 0
           && (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur > 0);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
