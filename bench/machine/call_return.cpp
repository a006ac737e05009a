// What both engines check once a routine came back to the sentinel: the
// stdcall frame, the registers a stdcall routine must preserve, and the x87
// stack of a double result, whose ST(0) both engines round the same way.
#include <cstring>

#include "machine/engine.h"
#include "support/number_text.h"

namespace gb::machine {

double extendedToDouble(const uint8_t (&bytes)[10]) {
  long double value;
  static_assert(sizeof(long double) >= 10, "x86-64 long double is the 80-bit format");
  std::memset(&value, 0, sizeof value);
  std::memcpy(&value, bytes, 10);
  // Under the host's rounding (to nearest), whatever control word the
  // module left: both engines give the same double for the same register.
  return static_cast<double>(value);
}

Result<CallOutcome> Engine::checkReturn(const std::string& routine, const ReturnState& state,
                                        uint32_t stackAtEntry, size_t argCount, Returns returns,
                                        std::optional<uint32_t> returnedFrom) {
  const Registers& r = state.registers;
  if (recorder_) {
    constexpr uint32_t kDirectionFlag = 0x400;
    returned_ = ReturnedState{r.ebx, r.esi, r.edi, r.ebp, int64_t(r.esp) - int64_t(stackAtEntry) - 4,
                              (r.eflags & kDirectionFlag) != 0, (8 - state.x87Top) % 8, state.x87Control,
                              state.mxcsr & ~0x3Fu};
  }
  const uint32_t expectedEsp = stackAtEntry + 4 + 4 * uint32_t(argCount);
  if (r.esp != expectedEsp) {
    fault_ = Fault{Fault::StackImbalance, r.eip, 0, ""};
    const int64_t removed = int64_t(r.esp) - int64_t(stackAtEntry) - 4;
    return withRegisters(routine + ": stack imbalance: removed " + std::to_string(removed) +
                             " bytes of arguments, expected " + std::to_string(4 * argCount) +
                             (returnedFrom ? ", at " + describeAddress(*returnedFrom) + disassembleAt(*returnedFrom)
                                           : ""),
                         r);
  }
  const std::pair<const char*, uint32_t> preserved[] = {
      {"ebx", r.ebx}, {"esi", r.esi}, {"edi", r.edi}, {"ebp", r.ebp}};
  for (const auto& [name, value] : preserved) {
    if (value == kEntryRegisterValue) continue;
    fault_ = Fault{Fault::RegisterNotPreserved, r.eip, 0, name};
    return withRegisters(routine + ": " + faultText(Fault::RegisterNotPreserved) + ": " + name + " " +
                             hex(kEntryRegisterValue) + " at entry, " + hex(value) + " at the return",
                         r);
  }
  CallOutcome outcome;
  outcome.eax = r.eax;
  if (returns == Returns::Double) {
    if (state.x87Top != 7) {
      fault_ = Fault{Fault::X87StackDepth, 0, 0, ""};
      return Error{routine + ": returned with " + std::to_string((8 - state.x87Top) % 8) +
                   " values on the x87 stack, expected 1"};
    }
    outcome.st0 = extendedToDouble(state.st0);
  }
  return outcome;
}

}  // namespace gb::machine
