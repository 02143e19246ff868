#pragma once

#include <QCoreApplication>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options;

// vessan-zul check: for each component in the run's order, whether a run could go through
// there, found out without changing anything: whether its machine answers (brought up only
// with --start), whether the login the run would use works, with the host key checked, and
// whether the tools the run needs are there. Asks for no credentials.
class CheckCommand final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::CheckCommand)

public:
    static int run(const Options &options);

    // How long one component's look at its tools may take (an sb2 that hangs).
    static constexpr int ToolLookLimitMs = 30000;
    static constexpr char Format[] = "vessan-zul-check";
    static constexpr int Version = 1;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
