// The emulator's set-up, memory mapping and memory access.
#include "machine/unicorn_engine.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/host_area.h"
#include "machine/module_layout.h"
#include "support/number_text.h"

namespace gb::machine {
namespace {

Error unicornError(const std::string& what, uc_err err) {
  return Error{what + ": " + uc_strerror(err)};
}

uint32_t unicornProtection(uint8_t access) {
  return (access & kRead ? UC_PROT_READ : 0) | (access & kWrite ? UC_PROT_WRITE : 0) |
         (access & kExecute ? UC_PROT_EXEC : 0);
}

}  // namespace

Result<std::unique_ptr<Engine>> UnicornEngine::create() {
  std::unique_ptr<UnicornEngine> engine(new UnicornEngine());
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_32, &engine->uc_);
  if (err != UC_ERR_OK) return unicornError("unicorn engine: cannot open the emulator", err);
  // A call ends at the sentinel's hook (unicorn_call.cpp), which stops the
  // run. Without exits of its own the emulator ignores the end address each
  // run is given; with one, it would drop what it translated there at every
  // start of a run.
  if ((err = uc_ctl_exits_enable(engine->uc_)) != UC_ERR_OK)
    return unicornError("unicorn engine: cannot set where a run ends", err);
  if (Status s = engine->mapHostArea(); !s) return s.error();
  if (Status s = engine->installHooks(); !s) return s.error();
  if (uc_context_alloc(engine->uc_, &engine->cleanState_) != UC_ERR_OK ||
      uc_context_save(engine->uc_, engine->cleanState_) != UC_ERR_OK)
    return Error{"unicorn engine: cannot save the emulator's initial state"};
  return std::unique_ptr<Engine>(std::move(engine));
}

UnicornEngine::~UnicornEngine() {
  if (cleanState_) uc_context_free(cleanState_);
  if (uc_) uc_close(uc_);
  for (const OwnedMapping& m : owned_) munmap(m.bytes, m.end - m.start);
}

Status UnicornEngine::mapOwned(uint32_t start, uint32_t size, uint32_t prot) {
  // Anonymous pages: zero, and given memory only where they are touched.
  void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) return Error{"cannot allocate " + std::to_string(size) + " bytes"};
  if (uc_err err = uc_mem_map_ptr(uc_, start, size, prot, bytes); err != UC_ERR_OK) {
    munmap(bytes, size);
    return Error{uc_strerror(err)};
  }
  owned_.push_back({start, start + size, (prot & UC_PROT_EXEC) != 0, static_cast<uint8_t*>(bytes)});
  return Ok{};
}

uint8_t* UnicornEngine::ownedBytes(uint32_t address, size_t size, bool forWrite) const {
  // The host reads and writes a few records at a time: the mapping of the
  // last access is tried first.
  auto holds = [&](const OwnedMapping& m) { return address >= m.start && address < m.end && size <= m.end - address; };
  const OwnedMapping* found = lastOwned_ < owned_.size() && holds(owned_[lastOwned_]) ? &owned_[lastOwned_] : nullptr;
  for (size_t i = 0; !found && i < owned_.size(); ++i)
    if (holds(owned_[i])) {
      found = &owned_[i];
      lastOwned_ = i;
    }
  if (!found || (forWrite && found->executable)) return nullptr;
  return found->bytes + (address - found->start);
}

Status UnicornEngine::mapHostArea() {
  // What module code may do in each part; the gap between the sentinel's
  // page and the heap stays unmapped.
  struct Part {
    uint32_t start, end, prot;
  };
  const Part parts[] = {
      {HostArea::serviceTable, HostArea::stubs, UC_PROT_READ},
      {HostArea::stubs, HostArea::codeEnd, UC_PROT_READ | UC_PROT_EXEC},
      {HostArea::heap, HostArea::stackLimit, UC_PROT_READ},
      {HostArea::stackLimit, HostArea::stackTop, UC_PROT_READ | UC_PROT_WRITE},
  };
  for (const Part& part : parts)
    if (Status s = mapOwned(part.start, part.end - part.start, part.prot); !s)
      return Error{"unicorn engine: cannot map the host area: " + s.error().message};
  // Every slot points at its own stub; the stub's `ret N` is written when a
  // service is defined, until then it is a `hlt` that the trap hook reports.
  std::vector<uint8_t> table(HostArea::serviceSlots * 4);
  std::vector<uint8_t> stubs(HostArea::serviceSlots * HostArea::stubSize, 0xF4);
  for (uint32_t slot = 0; slot < HostArea::serviceSlots; ++slot) {
    uint32_t stub = HostArea::stubs + slot * HostArea::stubSize;
    std::memcpy(&table[slot * 4], &stub, 4);
  }
  const uint8_t hlt = 0xF4;
  if (uc_mem_write(uc_, HostArea::serviceTable, table.data(), table.size()) ||
      uc_mem_write(uc_, HostArea::stubs, stubs.data(), stubs.size()) ||
      uc_mem_write(uc_, HostArea::sentinel, &hlt, 1))
    return Error{"unicorn engine: cannot write the host area"};
  return Ok{};
}

Status UnicornEngine::mapModule(const pe::PeFile& file, uint32_t base, std::string name) {
  if (moduleSize() != 0) return Error{"unicorn engine: a module is already mapped"};
  Result<ModuleLayout> layout = layOutModule(file, base, 0x100000000ull);
  if (!layout) return layout.error();
  for (const ImageRegion& region : layout->regions) {
    const uint32_t size = region.end - region.start;
    if (Status s = mapOwned(region.start, size, unicornProtection(region.access)); !s)
      return Error{"unicorn engine: cannot map " + name + " at " + hex(region.start) + ": " + s.error().message};
    // Nothing has run yet, so nothing was translated: the image is copied in.
    std::memcpy(owned_.back().bytes, layout->image.data() + (region.start - base), size);
  }
  const uint64_t size = layout->image.size();
  recordModule(base, uint32_t(size), std::move(name), file);
  // One code hook over the host's code and the image, whose instructions it
  // counts: the emulator looks through every code hook at every instruction
  // hooked. Hooks are added before the first call, so that they take.
  const uint32_t last = uint32_t(base + size - 1);
  return hookCode(std::min<uint32_t>(base, HostArea::stubs), std::max<uint32_t>(last, HostArea::sentinel));
}

void UnicornEngine::installStub(uint32_t slotOffset, unsigned argCount) {
  uint32_t stub = HostArea::stubs + slotOffset / 4 * HostArea::stubSize;
  uint16_t popBytes = uint16_t(argCount * 4);
  const uint8_t ret[3] = {0xC2, uint8_t(popBytes), uint8_t(popBytes >> 8)};
  uc_mem_write(uc_, stub, ret, sizeof ret);
}

Status UnicornEngine::read(uint32_t address, std::span<uint8_t> out) const {
  if (out.empty()) return Ok{};
  if (const uint8_t* owned = ownedBytes(address, out.size(), false)) {
    std::memcpy(out.data(), owned, out.size());
    return Ok{};
  }
  // Across mappings, or outside them.
  if (uc_mem_read(uc_, address, out.data(), out.size()) != UC_ERR_OK)
    return Error{"cannot read " + std::to_string(out.size()) + " bytes at " + describeAddress(address)};
  return Ok{};
}

Status UnicornEngine::write(uint32_t address, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return Ok{};
  if (uint8_t* owned = ownedBytes(address, bytes.size(), true)) {
    std::memcpy(owned, bytes.data(), bytes.size());
    return Ok{};
  }
  if (uc_mem_write(uc_, address, bytes.data(), bytes.size()) != UC_ERR_OK)
    return Error{"cannot write " + std::to_string(bytes.size()) + " bytes at " +
                 describeAddress(address)};
  return Ok{};
}

}  // namespace gb::machine

// Only the x86 CPU is linked in. The emulator's archive holds a CPU for every
// architecture Unicorn supports, and uc_open() refers to the set-up of each,
// so a static link would take them all: tens of megabytes, with a megabyte of
// pointers that every process would relocate at start-up, --version included.
// These stand-ins take the other architectures' places (here, beside the one
// uc_open() call, so that every link that opens an engine meets them before
// the archive) and the linker leaves those CPUs out. None is ever reached,
// since the bench opens only UC_ARCH_X86 engines; each would stop the program
// at once if it were. Should a later Unicorn name these entry points
// otherwise, the stand-ins match nothing and the whole archive is linked.

#define GB_NOT_LINKED(name) \
  extern "C" [[noreturn]] void name() { __builtin_trap(); }
#define GB_CPU_NOT_LINKED(arch)          \
  GB_NOT_LINKED(arch##_uc_init)          \
  GB_NOT_LINKED(arch##_context_reg_read) \
  GB_NOT_LINKED(arch##_context_reg_write)

GB_CPU_NOT_LINKED(arm)
GB_CPU_NOT_LINKED(arm64)
GB_CPU_NOT_LINKED(m68k)
GB_CPU_NOT_LINKED(mips)
GB_CPU_NOT_LINKED(mipsel)
GB_CPU_NOT_LINKED(mips64)
GB_CPU_NOT_LINKED(mips64el)
GB_CPU_NOT_LINKED(ppc)
GB_CPU_NOT_LINKED(ppc64)
GB_CPU_NOT_LINKED(riscv32)
GB_CPU_NOT_LINKED(riscv64)
GB_CPU_NOT_LINKED(s390)
GB_CPU_NOT_LINKED(sparc)
GB_CPU_NOT_LINKED(sparc64)
GB_CPU_NOT_LINKED(tricore)
