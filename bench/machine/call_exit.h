// How an engine's run of a call ended, in terms every engine shares: back
// at the sentinel with the state read there, stopped by a fault, or stopped
// or failed in the engine itself. The engine only runs the code and says which; the
// base (Engine) built the call and turns the exit into its outcome, its
// report and the call's fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "machine/fault.h"
#include "support/result.h"

namespace gb::machine {

// The general registers of the module's thread when a call stopped.
struct Registers {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0, eip = 0,
           eflags = 0;
};

// Every call starts with this in each general register but ESP; EBX, ESI,
// EDI and EBP must hold it again when the routine returns (stdcall).
constexpr uint32_t kEntryRegisterValue = 0;

// A routine's state at its return to the sentinel, as an engine read it.
struct ReturnState {
  Registers registers;
  unsigned x87Top = 0;   // TOP of the x87 status word: 7 with one value
  uint16_t x87Control = 0;
  uint32_t mxcsr = 0;
  uint8_t st0[10] = {};  // ST(0) in the 80-bit format, read when TOP is 7
};

struct CallExit {
  // The routine came back to the sentinel.
  struct Returned {
    ReturnState state;
    std::optional<uint32_t> from;  // the module's `ret` that came back, where the engine knows it
  };
  // A fault stopped the call: what it was, the module instruction the report
  // names (the faulting one, or the call that led out of the module to the
  // fault) and the registers there.
  struct Stopped {
    Fault fault;
    uint32_t at = 0;
    Registers registers;
  };
  // The call stopped in a way no Fault names (an emulator's own error):
  // what happened and where, reported after the routine's name with the
  // registers. The call has no fault.
  struct Unexplained {
    std::string what;
    Registers registers;
  };
  // An Error: the engine could not start the call; reported as it is.
  std::variant<Returned, Stopped, Unexplained, Error> how;
  uint64_t instructions = 0;  // run in the module's image, where the engine counts them
};

}  // namespace gb::machine
