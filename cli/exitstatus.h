#pragma once

namespace VessanZULManagerPlugin {
namespace Internal {

class RunRecap;

// What vessan-zul exits with, as --help and vessan-zul.1 document it: a status that says what
// to do next (fix the secret, retry later).
namespace ExitStatus {
constexpr int AllRegistered = 0;     // also: list and check found every machine ready
constexpr int NotAllRegistered = 1;  // a registration, refresh or installation failed
constexpr int UsageError = 2;        // the command line, the SDK file or the credentials
constexpr int AuthorizationFailed = 3;
constexpr int Unreachable = 4;       // a machine could not be reached or connected
constexpr int HungUp = 129;          // stopped by SIGHUP, as a shell reports 128 + SIGHUP
constexpr int Stopped = 130;         // by SIGINT or SIGTERM, as a shell reports 128 + SIGINT

int ofStop(int signalNumber);

// Where several apply the first of: Stopped or HungUp (by the signal that stopped the run;
// 0: none did), AuthorizationFailed, NotAllRegistered, Unreachable. A wrong secret fails
// everywhere and is fixed first; a machine that is off is the only fault that retrying later
// may mend alone.
int ofRun(const RunRecap &recap, int stoppedBy);
} // namespace ExitStatus

} // namespace Internal
} // namespace VessanZULManagerPlugin
