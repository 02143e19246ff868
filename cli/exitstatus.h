#pragma once

namespace VessanZULManagerPlugin {
namespace Internal {

// What vessan-zul exits with, as --help and vessan-zul.1 document it.
namespace ExitStatus {
constexpr int AllRegistered = 0;    // also: list has shown the components
constexpr int NotAllRegistered = 1; // a component failed, was skipped or was not reached
constexpr int UsageError = 2;       // the command line, the SDK file or the credentials
constexpr int Stopped = 130;        // by SIGINT or SIGTERM, as a shell reports 128 + SIGINT
} // namespace ExitStatus

} // namespace Internal
} // namespace VessanZULManagerPlugin
