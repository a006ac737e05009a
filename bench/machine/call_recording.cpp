// A call into the module, recorded when a recorder is set: its arguments,
// its outcome, the services it called and the state it returned with.
#include <bit>
#include <utility>

#include "machine/engine.h"

namespace gb::machine {

Result<CallOutcome> Engine::call(const std::string& routine, uint32_t address, std::span<const uint32_t> args,
                                 Returns returns) {
  if (!recorder_) return runCall(routine, address, args, returns);
  servicesSeen_.clear();
  returned_.reset();
  Result<CallOutcome> outcome = runCall(routine, address, args, returns);
  CallRecord record;
  record.routine = routine;
  record.address = address;
  record.args.assign(args.begin(), args.end());
  record.returnsDouble = returns == Returns::Double;
  if (outcome) {
    record.eax = outcome->eax;
    record.st0Bits = std::bit_cast<uint64_t>(outcome->st0);
  } else {
    record.fault = fault_ ? std::optional<Fault::Kind>(fault_->kind) : std::nullopt;
    record.error = outcome.error().message;
  }
  record.services = std::move(servicesSeen_);
  record.returned = std::exchange(returned_, std::nullopt);
  servicesSeen_.clear();
  recorder_(std::move(record));
  return outcome;
}

}  // namespace gb::machine
