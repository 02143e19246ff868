/*
 * Reduces a finished recap, and the signal that may have stopped the run, to one exit status. The
 * pass over the entries only raises flags; the order of the tests after the loop decides which
 * flag wins, so the order of the entries has no effect.
 */
#include "exitstatus.h"

#include <runrecap.h>

#include <csignal>

namespace VessanZULManagerPlugin {
namespace Internal {
namespace ExitStatus {

// SIGTERM shares 130 with SIGINT instead of getting 128 + 15 = 143.
int ofStop(int signalNumber)
{
    return signalNumber == SIGHUP ? HungUp : Stopped;
}

int ofRun(const RunRecap &recap, int stoppedBy)
{
    const bool stopped = stoppedBy != 0;
    bool authorization = false;
    bool failed = false;
    bool unreachable = false;
    for (const RunRecap::Entry &entry : recap.entries()) {
        switch (entry.outcome) {
        case RunRecap::Outcome::Registered:
            break;
        case RunRecap::Outcome::AuthorizationFailed:
            authorization = true;
            break;
        case RunRecap::Outcome::ConnectionFailed:
            unreachable = true;
            break;
        case RunRecap::Outcome::NotReached:
            // Left out after a stop or an authorization failure, which say why.
            if (!stopped)
                failed = failed || !recap.hasAuthorizationFailure();
            break;
        case RunRecap::Outcome::RefreshFailed:
        case RunRecap::Outcome::InstallationFailed:
        case RunRecap::Outcome::Stopped:
        case RunRecap::Outcome::Skipped:
            failed = true;
            break;
        }
    }
    const bool anyNotRegistered = authorization || failed || unreachable;
    // A signal that arrives when every entry is Registered changes nothing: no flag is set and the
    // result stays 0.
    if (stopped && anyNotRegistered)
        return ofStop(stoppedBy);
    if (authorization)
        return AuthorizationFailed;
    // One RefreshFailed and one ConnectionFailed entry set both flags; this test comes first, so
    // the status is 1, not 4.
    if (failed)
        return NotAllRegistered;
    if (unreachable)
        return Unreachable;
    return AllRegistered;
}

} // namespace ExitStatus
} // namespace Internal
} // namespace VessanZULManagerPlugin
