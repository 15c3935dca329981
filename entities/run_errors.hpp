#pragma once
// The conditions that stop a run. They travel up to the program's main routine, which
// reports them on standard error and ends the process with the status named here.

#include <stdexcept>
#include <string>

namespace tavo {

/// Exit status of a run stopped by bad input (a file missing, short or not numeric).
inline constexpr int kExitInputError = 1;
/// Exit status of an unknown command-line argument.
inline constexpr int kExitUsage = 2;
/// Exit status of a run stopped because storage could not be obtained.
inline constexpr int kExitStorageFailure = 3;
/// Exit status of a run whose standard output could not be written.
inline constexpr int kExitOutputFailure = 4;
/// Exit status of a run stopped by a fault of the program itself.
inline constexpr int kExitInternalError = 70;

/// Storage for an array entity could not be obtained. Its two failure lines have already
/// been written; carrying on would write into absent storage.
struct StorageFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tavo
