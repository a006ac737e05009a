// Time spent held by a debugger: while gdb holds the module stopped, the
// run's clocks (--timeout, the viewer's frame clock) wait. A clock that
// measures wall time subtracts heldTime() from it.
#pragma once

#include <atomic>
#include <chrono>

namespace gb {

class DebuggerPause {
 public:
  using Clock = std::chrono::steady_clock;
  // All the time debuggers have held this process's runs so far.
  static Clock::duration heldTime() { return Clock::duration(held().load(std::memory_order_relaxed)); }
  static void add(Clock::duration d) { held().fetch_add(d.count(), std::memory_order_relaxed); }
  // steady_clock::now() with the held time taken out: a deadline on it
  // does not run out while a debugger holds a stop.
  static Clock::time_point now() { return Clock::now() - heldTime(); }

 private:
  static std::atomic<Clock::rep>& held() {
    static std::atomic<Clock::rep> total{0};
    return total;
  }
};

}  // namespace gb
