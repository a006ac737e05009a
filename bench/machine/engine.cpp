// What every engine shares: the module's place, the service slots, the host
// heap, typed memory access, and the wording of fault reports.
#include "machine/engine.h"

#include <capstone/capstone.h>

#include <bit>
#include <utility>
#include <cstdio>
#include <cstring>

#include "machine/host_area.h"
#include "support/number_text.h"

namespace gb::machine {

const char* engineName(EngineKind kind) {
  return kind == EngineKind::Native ? "native" : "unicorn";
}

std::optional<EngineKind> parseEngineKind(std::string_view text) {
  if (text == "unicorn") return EngineKind::Unicorn;
  if (text == "native") return EngineKind::Native;
  return std::nullopt;
}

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
  }
  return "fault";
}

Engine::~Engine() = default;

void Engine::recordModule(uint32_t base, uint32_t size, std::string name, const pe::PeFile& file) {
  moduleBase_ = base;
  moduleSize_ = size;
  moduleName_ = std::move(name);
  writableRanges_.clear();
  for (const pe::Section& section : file.sections) {
    if (!section.writable()) continue;
    const uint64_t start = section.virtualAddress;
    const uint64_t end = std::min<uint64_t>(start + section.mappedSize(), size);
    if (start < end) writableRanges_.emplace_back(base + uint32_t(start), base + uint32_t(end));
  }
}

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

bool Engine::runService(uint32_t slotOffset, uint32_t esp) {
  Result<uint32_t> callerWord = readU32(esp);
  const uint32_t caller = callerWord ? *callerWord : 0;
  auto it = services_.find(slotOffset);
  if (it == services_.end()) {
    fault_ = Fault{Fault::UnusedService, slotOffset, caller, ""};
    return false;
  }
  ServiceSlot& slot = it->second;
  if (recorder_) servicesSeen_.push_back({slot.name, {}});
  uint32_t args[16];
  assert(slot.argCount <= 16);
  for (unsigned i = 0; i < slot.argCount; ++i) {
    Result<uint32_t> arg = readU32(esp + 4 + 4 * i);
    if (!arg) {
      fault_ = Fault{Fault::ServiceFailed, slotOffset, caller, slot.name + ": " + arg.error().message};
      return false;
    }
    args[i] = *arg;
    if (recorder_) servicesSeen_.back().args.push_back(*arg);
  }
  Status status = slot.service(*this, std::span<const uint32_t>(args, slot.argCount));
  if (!status) {
    fault_ = Fault{Fault::ServiceFailed, slotOffset, caller, slot.name + ": " + status.error().message};
    return false;
  }
  return true;
}

Result<uint32_t> Engine::allocate(uint32_t size) {
  if (heapNext_ == 0) heapNext_ = HostArea::heap;
  uint32_t rounded = (size + 15) & ~15u;
  if (rounded == 0) rounded = 16;
  for (auto it = freeBlocks_.begin(); it != freeBlocks_.end(); ++it) {
    if (it->second != rounded) continue;
    uint32_t address = it->first;
    freeBlocks_.erase(it);
    allocations_[address] = rounded;
    std::vector<uint8_t> zero(rounded);
    if (Status s = writeBytes(address, zero); !s) return s.error();
    return address;
  }
  if (uint64_t(heapNext_) + rounded > HostArea::heap + HostArea::heapSize)
    return Error{"machine: host heap exhausted allocating " + std::to_string(size) + " bytes"};
  uint32_t address = heapNext_;
  heapNext_ += rounded;
  allocations_[address] = rounded;
  return address;
}

Status Engine::release(uint32_t address) {
  auto it = allocations_.find(address);
  if (it == allocations_.end())
    return Error{"machine: release of " + hex(address) + ", which the host heap did not allocate"};
  freeBlocks_[address] = it->second;
  allocations_.erase(it);
  return Ok{};
}

Result<std::vector<uint8_t>> Engine::readBytes(uint32_t address, uint32_t size) const {
  std::vector<uint8_t> bytes(size);
  if (Status s = read(address, bytes); !s) return s.error();
  return bytes;
}

Result<uint32_t> Engine::readU32(uint32_t address) const {
  uint8_t bytes[4];
  if (Status s = read(address, bytes); !s) return s.error();
  uint32_t value;
  std::memcpy(&value, bytes, 4);  // the host is little-endian like the module
  return value;
}

Result<double> Engine::readF64(uint32_t address) const {
  uint8_t bytes[8];
  if (Status s = read(address, bytes); !s) return s.error();
  uint64_t bits;
  std::memcpy(&bits, bytes, 8);
  return std::bit_cast<double>(bits);
}

Status Engine::writeU32(uint32_t address, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  return write(address, bytes);
}

Status Engine::writeF64(uint32_t address, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  return write(address, bytes);
}

std::string Engine::describeAddress(uint32_t address) const {
  if (moduleSize_ && address >= moduleBase_ && address - moduleBase_ < moduleSize_) {
    if (std::optional<std::string> name = symbols_.describe(address - moduleBase_)) return *name;
    return moduleName_ + "+" + hex(address - moduleBase_);
  }
  if (HostArea::contains(address, 1)) return "host+" + hex(address - HostArea::base);
  return hex(address);
}

Status Engine::watchImageWrites(bool on) {
  if (!on) return Ok{};
  return Error{std::string("machine: the ") + engineName(kind()) + " engine cannot watch writes"};
}

void Engine::clearImageWrites() {
  imageWrites_.clear();
  droppedImageWrites_ = 0;
}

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

Error Engine::describeFault(const std::string& routine, uint32_t at, const Registers& registers) const {
  // `at` is the module's last instruction: the faulting one, or the call
  // that led out of the module to the fault.
  std::string where = " at " + describeAddress(at) + disassembleAt(at);
  assert(fault_);
  const Fault& fault = *fault_;
  switch (fault.kind) {
    case Fault::Budget:
      return withRegisters(routine + ": " + budgetText() + " exhausted" + where, registers);
    case Fault::UnusedService:
      return withRegisters(routine + ": call into unused service slot " + hex(fault.address) + where,
                           registers);
    case Fault::ServiceFailed:
      return Error{routine + ": service " + fault.detail + " (called from " + describeAddress(fault.caller) +
                   ")"};
    case Fault::InvalidInstruction:
    case Fault::PrivilegedInstruction:
    case Fault::DivisionError:
    case Fault::StackFault:
    case Fault::Trap:
      return withRegisters(routine + ": " + faultText(fault.kind) + where, registers);
    default:
      return withRegisters(routine + ": " + faultText(fault.kind) + " " + describeAddress(fault.address) + where,
                           registers);
  }
}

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

std::string Engine::disassembleAt(uint32_t address) const {
  Result<std::vector<uint8_t>> bytes = readBytes(address, 15);
  if (!bytes) {
    // Near the end of a mapping: take what there is.
    for (uint32_t n = 14; n > 0 && !bytes; --n) bytes = readBytes(address, n);
    if (!bytes) return "";
  }
  csh handle;
  if (cs_open(CS_ARCH_X86, CS_MODE_32, &handle) != CS_ERR_OK) return "";
  cs_insn* insn = nullptr;
  std::string text;
  if (cs_disasm(handle, bytes->data(), bytes->size(), address, 1, &insn) == 1) {
    text = std::string(" (") + insn[0].mnemonic + (insn[0].op_str[0] ? " " : "") + insn[0].op_str + ")";
    cs_free(insn, 1);
  } else {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%02x", (*bytes)[0]);
    text = std::string(" (undecodable byte ") + byte + ")";
  }
  cs_close(&handle);
  return text;
}

}  // namespace gb::machine
