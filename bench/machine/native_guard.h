// What keeps the native engine's calls in bounds: signal handlers for the
// faults of 32-bit module code (installed once, on an alternate signal stack,
// passing on every signal that is not the engine's), and a watchdog thread
// that interrupts a call that outlives its time budget. Starting and ending a
// call costs no system call.
#pragma once

#include <csetjmp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/engine.h"

namespace gb::machine::native {

// A signal that stopped module code, as the handler saw it.
struct SignalReport {
  int signal = 0;
  int code = 0;           // si_code
  uint64_t address = 0;   // si_addr
  uint64_t trapNumber = 0;
  uint64_t errorCode = 0;  // the page fault's error code
  bool budget = false;     // the watchdog's interruption
  Registers registers;
};

// Installs the handlers (first time only) and starts the watchdog.
Status startGuards();
// Stops the watchdog; the handlers stay, passing everything on.
void stopGuards();

// Gives the calling thread an alternate signal stack if it has none.
void prepareThread();

// Brackets one call. While it runs, faults of 32-bit code jump back to
// `jumpBuffer()`, after filling `lastSignal()`.
void beginCall(std::chrono::microseconds budget);
void endCall();
sigjmp_buf& jumpBuffer();
const SignalReport& lastSignal();

}  // namespace gb::machine::native
