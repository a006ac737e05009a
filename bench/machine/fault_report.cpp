// The wording of fault reports: what stopped a call, where in the module,
// the instruction there, and the registers.
#include <cstdio>

#include "machine/engine.h"
#include "support/number_text.h"

namespace gb::machine {

const char* faultText(Fault::Kind kind) {
  switch (kind) {
    case Fault::UnmappedRead: return "read of unmapped memory at";
    case Fault::UnmappedWrite: return "write to unmapped memory at";
    case Fault::UnmappedFetch: return "jump to unmapped memory at";
    case Fault::ProtectedRead: return "read of protected memory at";
    case Fault::ProtectedWrite: return "write to read-only memory at";
    case Fault::ProtectedFetch: return "jump to non-executable memory at";
    case Fault::UnusedService: return "call into unused service slot";
    case Fault::ServiceFailed: return "service failed";
    case Fault::Budget: return "budget exhausted";
    case Fault::InvalidInstruction: return "invalid instruction";
    case Fault::PrivilegedInstruction: return "privileged instruction";
    case Fault::DivisionError: return "division error";
    case Fault::StackFault: return "stack overflow";
    case Fault::StackImbalance: return "stack imbalance";
    case Fault::X87StackDepth: return "x87 stack depth";
    case Fault::RegisterNotPreserved: return "callee-saved register not preserved";
    case Fault::Trap: return "trap (breakpoint or single step)";
    case Fault::NoReturn: return "stopped without returning";
    case Fault::Halted: return "halted by the debugger";
  }
  // Reached only by a value outside the enum, since the switch returns for every named kind.
  return "fault";
}

// Each engine names the unit it enforces. With the default 1'000'000 on the emulator this gives
// "unicorn instruction budget of 1000000". A 1 s time budget is 1000000 us, which divides by 1000
// and reads "native time budget of 1000 ms"; 1500 us reads "1500 us".
std::string Engine::budgetText() const {
  // Each engine's own budget in its own unit, named by the engine: in
  // lockstep the two sides' reports stand side by side.
  const std::string engine = engineName(kind());
  if (offers(Capability::InstructionCounts))
    return engine + " instruction budget of " + std::to_string(instructionBudget_);
  const auto micros = timeBudget_.count();
  return engine + " time budget of " +
         (micros % 1000 == 0 ? std::to_string(micros / 1000) + " ms" : std::to_string(micros) + " us");
}

Error Engine::describeFault(const std::string& routine, const Fault& fault, uint32_t at,
                            const Registers& registers) const {
  // `at` is the module's last instruction: the faulting one, or the call
  // that led out of the module to the fault.
  if (fault.kind == Fault::NoReturn)
    return withRegisters(routine + ": stopped at " + describeAddress(fault.address) + " without returning",
                         registers);
  std::string where = " at " + describeAddress(at) + disassembleAt(at);
  switch (fault.kind) {
    case Fault::Budget:
      return withRegisters(routine + ": " + budgetText() + " exhausted" + where, registers);
    case Fault::UnusedService:
      return withRegisters(routine + ": call into unused service slot " + hex(fault.address) + where,
                           registers);
    // A failed service carries its own text in `detail` and names its caller, the return address
    // into the module. It has no register line.
    case Fault::ServiceFailed:
      return Error{routine + ": service " + fault.detail + " (called from " + describeAddress(fault.caller) +
                   ")"};
    // These kinds have no memory address worth naming, so only the instruction's place follows.
    case Fault::InvalidInstruction:
    case Fault::PrivilegedInstruction:
    case Fault::DivisionError:
    case Fault::StackFault:
    case Fault::Trap:
    case Fault::Halted:
      return withRegisters(routine + ": " + faultText(fault.kind) + where, registers);
    // The remaining kinds, unmapped or protected access among them, name the memory address before
    // the instruction's place.
    default:
      return withRegisters(routine + ": " + faultText(fault.kind) + " " + describeAddress(fault.address) + where,
                           registers);
  }
}

// Each register is printed as eight zero-padded hex digits, for example " eax=00000001". The
// longest entry, " eflags=" plus eight digits, needs 17 bytes, which fits in `text`.
Error Engine::withRegisters(std::string firstLine, const Registers& r) {
  const std::pair<const char*, uint32_t> values[] = {
      {"eax", r.eax}, {"ebx", r.ebx}, {"ecx", r.ecx}, {"edx", r.edx}, {"esi", r.esi},
      {"edi", r.edi}, {"ebp", r.ebp}, {"esp", r.esp}, {"eip", r.eip}, {"eflags", r.eflags}};
  std::string line = "  registers:";
  for (const auto& [name, value] : values) {
    char text[24];
    std::snprintf(text, sizeof text, " %s=%08x", name, value);
    line += text;
  }
  return Error{std::move(firstLine) + "\n" + line};
}

}  // namespace gb::machine
