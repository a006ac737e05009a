// What one call into the module did, as the host saw it from outside: the
// routine and its arguments, the result (EAX, ST(0) bit for bit, or the
// fault), and the services the module called with their arguments. Two
// engines running the same module from the same state must produce equal
// records, call after call. A record holds no copy of the image: the two
// live images are compared directly (firstImageDifference), so a record's
// size does not grow with the module's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/fault.h"
#include "machine/service_call.h"

namespace gb::machine {

// The state a routine left behind at its return to the sentinel, as both
// engines can read it: the registers stdcall says it must preserve, the
// stack pointer (as bytes removed above the return address), the direction
// flag, the x87 stack depth and control word, and MXCSR's control bits (its
// exception flags are left out: the emulator does not keep them as the
// processor does).
struct ReturnedState {
  uint32_t ebx = 0, esi = 0, edi = 0, ebp = 0;
  int64_t stackRemoved = 0;  // ESP after the return minus ESP at entry, less the return address
  bool directionFlag = false;
  unsigned x87Depth = 0;
  uint16_t x87Control = 0;
  uint32_t mxcsrControl = 0;  // MXCSR less its exception flags (bits 0-5)
  bool operator==(const ReturnedState&) const = default;
};

struct CallRecord {
  std::string routine;
  uint32_t address = 0;
  std::vector<uint32_t> args;
  bool returnsDouble = false;
  uint32_t eax = 0;
  uint64_t st0Bits = 0;  // only when returnsDouble
  std::optional<Fault::Kind> fault;
  std::string error;  // the report, when the call did not return
  std::vector<ServiceCall> services;
  std::optional<ReturnedState> returned;  // unset when the call never came back
};

// The first difference between two records of the same call, as
// "eax 0x1 on unicorn, 0x2 on native", or nullopt when they agree.
// `first` and `second` name the two sides.
std::optional<std::string> firstDifference(const CallRecord& a, const CallRecord& b, const std::string& first,
                                           const std::string& second);

class Engine;

// The first difference between the writable parts of two engines' images
// of the same module, as "byte at quandel.gau+0x3004: 0x1 on unicorn, 0x2
// on native", or nullopt when they agree. Reads in bounded chunks.
std::optional<std::string> firstImageDifference(const Engine& a, const Engine& b, const std::string& first,
                                                const std::string& second);

}  // namespace gb::machine
