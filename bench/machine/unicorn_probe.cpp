// Probing the emulator: a probe's code hook over the image (and its store
// hook, when it watches stores), added only when a probe is attached, and
// the registers by gdb's numbers. Hooks take only in code translated after
// they were added, so attaching drops the image's translations.
#include <unicorn/unicorn.h>

#include <cstring>

#include "machine/unicorn_engine.h"

namespace gb::machine {
namespace {

// gdb's numbers 0-15, 16-23 and 24-31 as Unicorn names them; 0 where
// Unicorn keeps no such register (read as zero, not writable).
constexpr int kUnicornRegister[kDebugRegisterCount] = {
    UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
    UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EIP, UC_X86_REG_EFLAGS, UC_X86_REG_CS, UC_X86_REG_SS,
    UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_ST0, UC_X86_REG_ST1,
    UC_X86_REG_ST2, UC_X86_REG_ST3, UC_X86_REG_ST4, UC_X86_REG_ST5, UC_X86_REG_ST6, UC_X86_REG_ST7,
    UC_X86_REG_FPCW, UC_X86_REG_FPSW, UC_X86_REG_FPTAG, 0, 0, 0, 0, 0};

// The general registers, EIP and EFLAGS: what gdb may change.
constexpr unsigned kWritableRegisters = 10;

}  // namespace

Status UnicornEngine::addProbe(ExecutionProbe& probe) {
  struct Hooked {
    UnicornEngine* engine;
    ExecutionProbe* probe;
  };
  // One small record per probe, kept as long as the engine.
  static_assert(sizeof(Hooked) <= 2 * sizeof(void*));
  auto* hooked = new Hooked{this, &probe};
  probeRecords_.emplace_back(hooked, [](void* p) { delete static_cast<Hooked*>(p); });
  const uint64_t first = moduleBase(), last = uint64_t(moduleBase()) + moduleSize() - 1;
  uc_hook hook = 0;
  uc_err err = uc_hook_add(
      uc_, &hook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine*, uint64_t address, uint32_t, void* data) {
        auto* h = static_cast<Hooked*>(data);
        h->engine->onProbedInstruction(*h->probe, address);
      }),
      hooked, first, last);
  if (err != UC_ERR_OK) return Error{std::string("probing: cannot hook the image: ") + uc_strerror(err)};
  if (probe.watchesStores()) {
    err = uc_hook_add(
        uc_, &hook, UC_HOOK_MEM_WRITE,
        reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* data) {
          static_cast<Hooked*>(data)->probe->beforeStore(uint32_t(address), uint32_t(size));
        }),
        hooked, first, last);
    if (err != UC_ERR_OK) return Error{std::string("probing: cannot hook stores: ") + uc_strerror(err)};
  }
  err = uc_ctl_remove_cache(uc_, first, last + 1);
  if (err != UC_ERR_OK) return Error{std::string("probing: cannot drop the image's translations: ") + uc_strerror(err)};
  return Ok{};
}

void UnicornEngine::onProbedInstruction(ExecutionProbe& probe, uint64_t address) {
  if (stop_) return;
  if (probe.beforeInstruction(uint32_t(address)) == ExecutionProbe::Verdict::Halt) {
    stop_ = Fault{Fault::Halted, uint32_t(address), 0, ""};
    lastModuleInstruction_ = uint32_t(address);
    uc_emu_stop(uc_);
  }
}

Status UnicornEngine::readDebugRegister(unsigned number, std::span<uint8_t> out) const {
  if (number >= kDebugRegisterCount || out.size() != debugRegisterSize(number))
    return Error{"no register " + std::to_string(number) + " of " + std::to_string(out.size()) + " bytes"};
  std::memset(out.data(), 0, out.size());
  if (kUnicornRegister[number] == 0) return Ok{};
  uint8_t value[16] = {};
  if (uc_reg_read(uc_, kUnicornRegister[number], value) != UC_ERR_OK)
    return Error{"cannot read register " + std::to_string(number)};
  std::memcpy(out.data(), value, out.size());
  return Ok{};
}

Status UnicornEngine::writeDebugRegister(unsigned number, std::span<const uint8_t> value) {
  if (number >= kWritableRegisters || value.size() != 4)
    return Error{"register " + std::to_string(number) + " cannot be written"};
  uint32_t word = 0;
  std::memcpy(&word, value.data(), 4);
  if (uc_reg_write(uc_, kUnicornRegister[number], &word) != UC_ERR_OK)
    return Error{"cannot write register " + std::to_string(number)};
  return Ok{};
}

}  // namespace gb::machine
