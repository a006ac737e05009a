// The service slots: what the module finds in the table, and the run of a
// service when the module calls through a slot.
#include <cassert>

#include "machine/engine.h"
#include "machine/host_area.h"
#include "support/byte_reader.h"

namespace gb::machine {

void Engine::defineService(uint32_t slotOffset, std::string name, unsigned argCount, Service service) {
  assert(slotOffset % 4 == 0 && slotOffset / 4 < HostArea::serviceSlots);
  installStub(slotOffset, argCount);
  services_[slotOffset / 4] = ServiceSlot{true, std::move(name), argCount, std::move(service)};
}

uint32_t Engine::serviceTableAddress() const { return HostArea::serviceTable; }

const Engine::ServiceSlot* Engine::serviceAt(uint32_t slotOffset) const {
  const uint32_t slot = slotOffset / 4;
  return slotOffset % 4 == 0 && slot < services_.size() && services_[slot].defined ? &services_[slot] : nullptr;
}

std::optional<Fault> Engine::runService(uint32_t slotOffset, uint32_t esp) {
  const uint32_t index = slotOffset / 4;
  ServiceSlot* slot =
      slotOffset % 4 == 0 && index < services_.size() && services_[index].defined ? &services_[index] : nullptr;
  assert(!slot || slot->argCount <= 16);
  // The return address into the module and the arguments above it, in one
  // read; where that fails, word by word, so that the report names the word
  // that is not there.
  uint32_t words[1 + 16];
  const unsigned count = 1 + (slot ? slot->argCount : 0);
  uint8_t bytes[4 * (1 + 16)];
  const bool whole = read(esp, std::span<uint8_t>(bytes, 4 * count)).ok();
  for (unsigned i = 0; whole && i < count; ++i) words[i] = loadU32(bytes + 4 * i);
  Result<uint32_t> callerWord = whole ? Result<uint32_t>(words[0]) : readU32(esp);
  const uint32_t caller = callerWord ? *callerWord : 0;
  if (!slot) return Fault{Fault::UnusedService, slotOffset, caller, ""};
  if (recorder_) servicesSeen_.push_back({slot->name, {}});
  uint32_t* args = words + 1;
  for (unsigned i = 0; i < slot->argCount; ++i) {
    if (!whole) {
      Result<uint32_t> arg = readU32(esp + 4 + 4 * i);
      if (!arg) return Fault{Fault::ServiceFailed, slotOffset, caller, slot->name + ": " + arg.error().message};
      args[i] = *arg;
    }
    if (recorder_) servicesSeen_.back().args.push_back(args[i]);
  }
  Status status = slot->service(*this, std::span<const uint32_t>(args, slot->argCount));
  if (!status) return Fault{Fault::ServiceFailed, slotOffset, caller, slot->name + ": " + status.error().message};
  return std::nullopt;
}

}  // namespace gb::machine
