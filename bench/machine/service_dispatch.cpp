// The service slots: what the module finds in the table, and the run of a
// service when the module calls through a slot.
#include <cassert>

#include "machine/engine.h"
#include "machine/host_area.h"

namespace gb::machine {

void Engine::defineService(uint32_t slotOffset, std::string name, unsigned argCount, Service service) {
  assert(slotOffset % 4 == 0 && slotOffset / 4 < HostArea::serviceSlots);
  installStub(slotOffset, argCount);
  services_[slotOffset] = ServiceSlot{std::move(name), argCount, std::move(service)};
}

uint32_t Engine::serviceTableAddress() const { return HostArea::serviceTable; }

const Engine::ServiceSlot* Engine::serviceAt(uint32_t slotOffset) const {
  auto it = services_.find(slotOffset);
  return it == services_.end() ? nullptr : &it->second;
}

std::optional<Fault> Engine::runService(uint32_t slotOffset, uint32_t esp) {
  Result<uint32_t> callerWord = readU32(esp);
  const uint32_t caller = callerWord ? *callerWord : 0;
  auto it = services_.find(slotOffset);
  if (it == services_.end()) return Fault{Fault::UnusedService, slotOffset, caller, ""};
  ServiceSlot& slot = it->second;
  if (recorder_) servicesSeen_.push_back({slot.name, {}});
  uint32_t args[16];
  assert(slot.argCount <= 16);
  for (unsigned i = 0; i < slot.argCount; ++i) {
    Result<uint32_t> arg = readU32(esp + 4 + 4 * i);
    if (!arg) return Fault{Fault::ServiceFailed, slotOffset, caller, slot.name + ": " + arg.error().message};
    args[i] = *arg;
    if (recorder_) servicesSeen_.back().args.push_back(*arg);
  }
  Status status = slot.service(*this, std::span<const uint32_t>(args, slot.argCount));
  if (!status) return Fault{Fault::ServiceFailed, slotOffset, caller, slot.name + ": " + status.error().message};
  return std::nullopt;
}

}  // namespace gb::machine
