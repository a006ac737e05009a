// What stopped a call before it returned, in terms every engine shares.
#pragma once

#include <cstdint>
#include <string>

namespace gb::machine {

struct Fault {
  enum Kind {
    UnmappedRead, UnmappedWrite, UnmappedFetch,     // no memory at the address
    ProtectedRead, ProtectedWrite, ProtectedFetch,  // memory the module may not use so
    UnusedService,       // a call through an empty service slot
    ServiceFailed,       // a service refused its arguments
    Budget,              // the call ran out of its instruction or time budget
    InvalidInstruction,  // an undefined opcode
    PrivilegedInstruction,
    DivisionError,       // division by zero or a quotient too large
    StackFault,          // the module's stack overflowed its bounds
    StackImbalance,      // the routine returned removing other than its arguments
    X87StackDepth,       // the routine left other than its result on the x87 stack
    RegisterNotPreserved,  // the routine returned with EBX, ESI, EDI or EBP changed (detail: which)
    Trap,                // a breakpoint (int3) or a single-step trap (the trap flag)
    NoReturn,            // the call stopped somewhere other than its return
    Halted,              // a probe (a debugger told to kill) ended the call
  };
  Kind kind;
  uint32_t address = 0;  // the memory address, or the slot offset for services
  uint32_t caller = 0;   // for services: the return address into the module
  std::string detail;
};

// "read of unmapped memory at", "invalid instruction", ...: the kind as the
// reports word it.
const char* faultText(Fault::Kind kind);

}  // namespace gb::machine
