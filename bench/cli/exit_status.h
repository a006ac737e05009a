// The one place where an error becomes the end of a command: its line on
// standard error, and the exit status its kind decides.
#pragma once

#include <ostream>

#include "support/result.h"

namespace gb::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline int exitStatusOf(const Error& error) {
  return error.kind == ErrorKind::Usage ? kExitUsage : kExitFailure;
}

// Prints "gaugebench: MESSAGE" and returns the exit status of the error.
inline int reportError(std::ostream& err, const Error& error) {
  err << "gaugebench: " << error.message << "\n";
  return exitStatusOf(error);
}

}  // namespace gb::cli
