// SIGINT and SIGTERM caught while a long command runs, so that it can stop
// at the next frame and still write what it has (the test report). The
// first signal is noted and the default action restored: a second one ends
// the program at once.
#pragma once

namespace gb::cli {

class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  // The signal caught, or 0.
  int signal() const;
};

// "SIGINT", "SIGTERM".
const char* signalName(int signal);

}  // namespace gb::cli
