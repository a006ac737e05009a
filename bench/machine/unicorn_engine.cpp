// The emulator's set-up, memory mapping and memory access.
#include "machine/unicorn_engine.h"

#include <unicorn/unicorn.h>

#include <bit>
#include <cstring>

#include "machine/host_area.h"

namespace gb::machine {
namespace {

constexpr uint32_t kPage = 0x1000;

uint64_t pageUp(uint64_t value) { return (value + kPage - 1) & ~uint64_t(kPage - 1); }

Error unicornError(const std::string& what, uc_err err) {
  return Error{what + ": " + uc_strerror(err)};
}

uint32_t protectionOf(const pe::Section& section) {
  uint32_t prot = 0;
  if (section.readable()) prot |= UC_PROT_READ;
  if (section.writable()) prot |= UC_PROT_WRITE;
  if (section.executable()) prot |= UC_PROT_EXEC | UC_PROT_READ;
  return prot;
}

}  // namespace

Result<std::unique_ptr<Engine>> UnicornEngine::create() {
  std::unique_ptr<UnicornEngine> machine(new UnicornEngine());
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_32, &machine->uc_);
  if (err != UC_ERR_OK) return unicornError("machine: cannot open the emulator", err);
  if (Status s = machine->mapHostArea(); !s) return s.error();
  if (Status s = machine->installHooks(); !s) return s.error();
  if (uc_context_alloc(machine->uc_, &machine->cleanState_) != UC_ERR_OK ||
      uc_context_save(machine->uc_, machine->cleanState_) != UC_ERR_OK)
    return Error{"machine: cannot save the emulator's initial state"};
  return std::unique_ptr<Engine>(std::move(machine));
}

UnicornEngine::~UnicornEngine() {
  if (cleanState_) uc_context_free(cleanState_);
  if (uc_) uc_close(uc_);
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
  for (const Part& part : parts) {
    uc_err err = uc_mem_map(uc_, part.start, part.end - part.start, part.prot);
    if (err != UC_ERR_OK) return unicornError("machine: cannot map the host area", err);
  }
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
    return Error{"machine: cannot write the host area"};
  return Ok{};
}

Status UnicornEngine::mapModule(const pe::PeFile& file, uint32_t base, std::string name) {
  if (moduleSize() != 0) return Error{"machine: a module is already mapped"};
  if (base % kPage != 0) return Error{"machine: base " + hex(base) + " is not 4 KiB aligned"};
  uint64_t size = pageUp(file.sizeOfImage);
  if (size == 0 || uint64_t(base) + size > 0x100000000ull)
    return Error{"machine: image of " + hex(file.sizeOfImage) + " bytes does not fit at " + hex(base)};
  if (HostArea::contains(base, size))
    return Error{"machine: image at " + hex(base) + " overlaps the host area " +
                 hex(HostArea::base) + "-" + hex(HostArea::end)};

  std::vector<uint8_t> image = file.buildImage();
  if (Status s = pe::applyRelocations(image, file, base); !s) return s.error();

  // Headers read-only, each section with its own protections; gaps unmapped.
  struct Region {
    uint64_t start, end;
    uint32_t prot;
  };
  std::vector<Region> regions;
  regions.push_back({0, pageUp(file.sizeOfHeaders ? file.sizeOfHeaders : 1), UC_PROT_READ});
  for (const pe::Section& section : file.sections) {
    uint64_t start = section.virtualAddress & ~uint64_t(kPage - 1);
    uint64_t end = pageUp(uint64_t(section.virtualAddress) + section.mappedSize());
    if (end > size) end = size;
    if (start >= end) continue;
    regions.push_back({start, end, protectionOf(section)});
  }
  // Pages shared by two regions (possible when sections are not page
  // aligned) get the union of their protections: map page by page.
  std::map<uint64_t, uint32_t> pages;
  for (const Region& region : regions)
    for (uint64_t page = region.start; page < region.end && page < size; page += kPage)
      pages[page] |= region.prot;
  for (auto it = pages.begin(); it != pages.end();) {
    uint64_t start = it->first;
    uint32_t prot = it->second;
    uint64_t end = start + kPage;
    for (++it; it != pages.end() && it->first == end && it->second == prot; ++it) end += kPage;
    uc_err err = uc_mem_map(uc_, base + start, end - start, prot);
    if (err != UC_ERR_OK)
      return unicornError("machine: cannot map " + name + " at " + hex(base + start), err);
    err = uc_mem_write(uc_, base + start, image.data() + start, end - start);
    if (err != UC_ERR_OK) return unicornError("machine: cannot load " + name, err);
  }
  recordModule(base, uint32_t(size), std::move(name), file);
  // Hooks over the image are added before the first call, so that they take.
  uc_hook hook;
  uc_err err = uc_hook_add(
      uc_, &hook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<UnicornEngine*>(self)->onModuleInstruction(address);
      }),
      this, uint64_t(base), uint64_t(base) + size - 1);
  if (err != UC_ERR_OK) return unicornError("machine: cannot hook the image", err);
  return Ok{};
}

void UnicornEngine::installStub(uint32_t slotOffset, unsigned argCount) {
  uint32_t stub = HostArea::stubs + slotOffset / 4 * HostArea::stubSize;
  uint16_t popBytes = uint16_t(argCount * 4);
  const uint8_t ret[3] = {0xC2, uint8_t(popBytes), uint8_t(popBytes >> 8)};
  uc_mem_write(uc_, stub, ret, sizeof ret);
}

Status UnicornEngine::read(uint32_t address, std::span<uint8_t> out) const {
  if (!out.empty() && uc_mem_read(uc_, address, out.data(), out.size()) != UC_ERR_OK)
    return Error{"machine: cannot read " + std::to_string(out.size()) + " bytes at " + describeAddress(address)};
  return Ok{};
}

Status UnicornEngine::write(uint32_t address, std::span<const uint8_t> bytes) {
  if (!bytes.empty() && uc_mem_write(uc_, address, bytes.data(), bytes.size()) != UC_ERR_OK)
    return Error{"machine: cannot write " + std::to_string(bytes.size()) + " bytes at " +
                 describeAddress(address)};
  return Ok{};
}

}  // namespace gb::machine
