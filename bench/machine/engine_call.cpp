// A call into the module as every engine makes it: the base refuses a call
// from inside another, builds the stdcall frame, lets the engine enter the
// code, and turns how the engine left into the outcome or the report, and
// into the call's fault.
#include <cstring>

#include "machine/engine.h"
#include "machine/host_area.h"

namespace gb::machine {

Result<CallOutcome> Engine::runCall(const std::string& routine, uint32_t address, std::span<const uint32_t> args,
                                    Returns returns) {
  if (inCall_) return Error{routine + ": the machine is already inside a call"};
  // Frame: arguments right to left, then the sentinel as return address.
  const uint32_t esp = HostArea::stackTop - 16;
  const uint32_t stackAtEntry = esp - 4 * uint32_t(args.size()) - 4;
  uint8_t frameBytes[4 + 4 * kMaxCallArguments];
  if (args.size() > kMaxCallArguments) return Error{routine + ": more arguments than a call takes"};
  const std::span<uint8_t> frame(frameBytes, 4 + 4 * args.size());
  std::memcpy(frame.data(), &HostArea::sentinel, 4);
  if (!args.empty()) std::memcpy(frame.data() + 4, args.data(), 4 * args.size());
  if (Status s = write(stackAtEntry, frame); !s) return s.error();

  fault_.reset();
  inCall_ = true;
  CallExit exit = enter(address, stackAtEntry);
  inCall_ = false;
  instructions_ = exit.instructions;

  if (Error* error = std::get_if<Error>(&exit.how)) return std::move(*error);
  if (const CallExit::Unexplained* stop = std::get_if<CallExit::Unexplained>(&exit.how))
    return withRegisters(routine + ": " + stop->what, stop->registers);
  if (CallExit::Stopped* stopped = std::get_if<CallExit::Stopped>(&exit.how)) {
    fault_ = stopped->fault;
    for (ExecutionProbe* probe : probes_) probe->faulted(*fault_, stopped->at);
    return describeFault(routine, *fault_, stopped->at, stopped->registers);
  }
  const CallExit::Returned& returned = std::get<CallExit::Returned>(exit.how);
  Result<CallOutcome> outcome = checkReturn(routine, returned.state, stackAtEntry, args.size(), returns, returned.from);
  if (outcome) outcome->instructions = exit.instructions;
  return outcome;
}

}  // namespace gb::machine
