// The native engine's set-up: the host area and the image mapped into this
// process below 4 GiB (and below 0x7fff8000, where AddressSanitizer's shadow
// begins), and the host's access to them.
#include "machine/native_engine.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "machine/host_area.h"
#include "machine/module_layout.h"
#include "machine/native_guard.h"
#include "support/number_text.h"

extern "C" {
// Bounds of the 32-bit code blob that setupHostArea copies to nativeCode.
extern const uint8_t gb_native_blob32[];
extern const uint8_t gb_native_blob32_end[];
// The 64-bit targets the two landing pads jump to.
void gb_native_return64();
void gb_native_service64();
}

namespace gb::machine {
namespace {

constexpr uint64_t kMappingLimit = 0x7fff8000;  // AddressSanitizer's shadow starts here

// Set by create and cleared by the destructor. Once an engine has been constructed, any later
// failure in create destroys it and so clears the flag again.
std::atomic<bool> gEngineExists{false};


// Module addresses are used directly as host pointers, which works because every mapping lies
// below kMappingLimit.
void* at(uint32_t address) { return reinterpret_cast<void*>(uintptr_t(address)); }

int nativeProtection(uint8_t access) {
  return (access & kRead ? PROT_READ : 0) | (access & kWrite ? PROT_WRITE : 0) | (access & kExecute ? PROT_EXEC : 0);
}

// A jump to a 64-bit address: jmp [rip+2]; two bytes of padding; .quad
// target. The target is 8-byte aligned (the pad is 16-byte aligned): the jump
// may run with the module's alignment-check flag still set.
void writeLandingPad(uint32_t address, void (*target)()) {
  assert(address % 16 == 0);
  // jmp [rip+2] is six bytes long, so rip then points at offset 6 and the operand is read from
  // offset 8, where the target is stored.
  uint8_t pad[16] = {0xFF, 0x25, 2, 0, 0, 0, 0xCC, 0xCC};
  const uint64_t to = reinterpret_cast<uint64_t>(target);
  std::memcpy(pad + 8, &to, 8);
  std::memcpy(at(address), pad, sizeof pad);
}

}  // namespace

Result<std::unique_ptr<Engine>> NativeEngine::create() {
  if (std::optional<std::string> reason = unavailableReason()) return Error{*reason};
  // exchange tests and sets in one step, so of two racing calls only one proceeds.
  if (gEngineExists.exchange(true))
    return Error{"native engine: another native engine is running in this process"};
  std::unique_ptr<NativeEngine> engine(new NativeEngine());
  // The guards start before the host area is set up. A failing step returns, and the engine's
  // destructor stops the guards and unmaps what was mapped.
  if (Status s = native::startGuards(); !s) return s.error();
  if (Status s = engine->setupHostArea(); !s) return s.error();
  return std::unique_ptr<Engine>(std::move(engine));
}

NativeEngine::~NativeEngine() {
  native::stopGuards();
  // Unmaps every recorded region, host area and module alike, before a new engine may be created.
  for (const auto& [start, region] : regions_) munmap(at(start), region.end - start);
  gEngineExists.store(false);
}

Status NativeEngine::mapRegion(uint32_t start, uint32_t end, int prot, const std::string& what) {
  if (end > kMappingLimit)
    return Error{"native engine: " + what + " at " + hex(start) + " reaches above " + hex(kMappingLimit)};
  // Each range is mapped writable first so the host can fill it. The caller then applies the final
  // rights with mprotect, and regions_ records those rights.
  void* got = mmap(at(start), end - start, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint and may map
  // elsewhere; that mapping is undone and reported.
  if (got == MAP_FAILED || got != at(start)) {
    const int error = errno;
    if (got != MAP_FAILED) munmap(got, end - start);
    return Error{"native engine: cannot map " + what + " at " + hex(start) + "-" + hex(end) + ": " +
                 (error == EEXIST ? "the range is in use in this process" : std::strerror(error))};
  }
  regions_[start] = Region{end, prot};
  return Ok{};
}

Status NativeEngine::setupHostArea() {
  struct Part {
    uint32_t start, end;
    int prot;
  };
  // The service table is read-only to module code and the stubs and native code are read-execute.
  // The heap is read-only to the module, since the host fills it through write, which opens it
  // briefly. Only the stack is writable.
  const Part parts[] = {
      {HostArea::serviceTable, HostArea::stubs, PROT_READ},
      {HostArea::stubs, HostArea::codeEnd, PROT_READ | PROT_EXEC},
      {HostArea::heap, HostArea::stackLimit, PROT_READ},
      {HostArea::stackLimit, HostArea::stackTop, PROT_READ | PROT_WRITE},
  };
  for (const Part& part : parts)
    if (Status s = mapRegion(part.start, part.end, part.prot, "the host area"); !s) return s;

  // Every slot points at its own stub: push the slot number, jump to the
  // common service path.
  for (uint32_t slot = 0; slot < HostArea::serviceSlots; ++slot) {
    const uint32_t stub = HostArea::stubs + slot * HostArea::stubSize;
    std::memcpy(at(HostArea::serviceTable + slot * 4), &stub, 4);
    // The rel32 counts from the end of the 2-byte push and the 5-byte jmp, so from stub + 7. The
    // trailing 0xCC fills the eighth byte.
    const int32_t distance = int32_t(HostArea::nativeCode - (stub + 7));
    uint8_t code[8] = {0x6A, uint8_t(slot), 0xE9, 0, 0, 0, 0, 0xCC};
    std::memcpy(code + 3, &distance, 4);
    std::memcpy(at(stub), code, sizeof code);
  }
  const size_t blobSize = size_t(gb_native_blob32_end - gb_native_blob32);
  assert(HostArea::nativeCode + blobSize <= HostArea::landingService);
  std::memcpy(at(HostArea::nativeCode), gb_native_blob32, blobSize);
  writeLandingPad(HostArea::landingService, gb_native_service64);
  writeLandingPad(HostArea::landingReturn, gb_native_return64);

  // regions_ holds only the host area's parts here, since create calls this before any module is
  // mapped. The loop lowers each part from writable to its final rights.
  for (const auto& [start, region] : regions_)
    if (mprotect(at(start), region.end - start, region.prot) != 0)
      return Error{"native engine: cannot protect the host area"};
  return Ok{};
}

Status NativeEngine::mapModule(const pe::PeFile& file, uint32_t base, std::string name) {
  // A nonzero module size means a module is already recorded; an engine maps one module.
  if (moduleSize() != 0) return Error{"native engine: a module is already mapped"};
  Result<ModuleLayout> layout = layOutModule(file, base, kMappingLimit);
  if (!layout) return layout.error();
  std::vector<std::pair<uint32_t, uint32_t>> mapped;
  for (const ImageRegion& region : layout->regions) {
    const int prot = nativeProtection(region.access);
    if (Status s = mapRegion(region.start, region.end, prot, name); !s) {
      // When a region cannot be mapped, the regions this call already mapped are unmapped and
      // forgotten.
      for (const auto& [from, to] : mapped) {
        munmap(at(from), to - from);
        regions_.erase(from);
      }
      return s;
    }
    // The region's bytes lie at the same offset from base in the image, which layOutModule sized
    // to cover every region.
    std::memcpy(at(region.start), layout->image.data() + (region.start - base), region.end - region.start);
    if (mprotect(at(region.start), region.end - region.start, prot) != 0)
      return Error{"native engine: cannot protect " + name + " at " + hex(region.start)};
    mapped.emplace_back(region.start, region.end);
  }
  const uint32_t size = uint32_t(layout->image.size());
  recordModule(base, uint32_t(size), std::move(name), file);
  return Ok{};
}

Result<std::vector<std::map<uint32_t, NativeEngine::Region>::const_iterator>> NativeEngine::regionsOf(
    uint32_t address, uint32_t size, const char* verb) const {
  std::vector<std::map<uint32_t, Region>::const_iterator> covering;
  uint64_t from = address;
  const uint64_t to = uint64_t(address) + size;
  while (from < to) {
    // upper_bound finds the first region starting after from; the one before it holds from only if
    // its end lies past from. Regions [0x1000,0x2000) and [0x2000,0x3000) cover 8 bytes at 0x1ffc
    // in two steps, while a hole between regions gives the error.
    auto it = regions_.upper_bound(uint32_t(from));
    if (it == regions_.begin() || std::prev(it)->second.end <= from)
      return Error{std::string("cannot ") + verb + " " + std::to_string(size) + " bytes at " +
                   describeAddress(address)};
    --it;
    covering.push_back(it);
    from = it->second.end;
  }
  return covering;
}

Status NativeEngine::read(uint32_t address, std::span<uint8_t> out) const {
  if (out.empty()) return Ok{};
  // The common case, without a list: inside one readable region.
  if (auto it = regions_.upper_bound(address); it != regions_.begin()) {
    const auto& [start, region] = *std::prev(it);
    // The 64-bit sum keeps a range ending at 4 GiB from wrapping below the region's end.
    if (uint64_t(address) + out.size() <= region.end && (region.prot & PROT_READ)) {
      std::memcpy(out.data(), at(address), out.size());
      return Ok{};
    }
  }
  // A range spanning regions, or lying in a region the module cannot read, takes the slower path
  // through regionsOf.
  auto regions = regionsOf(address, uint32_t(out.size()), "read");
  if (!regions) return regions.error();
  // The host reads where the module may not: open those regions briefly.
  for (auto it : *regions)
    if (!(it->second.prot & PROT_READ)) mprotect(at(it->first), it->second.end - it->first, PROT_READ);
  std::memcpy(out.data(), at(address), out.size());
  for (auto it : *regions)
    if (!(it->second.prot & PROT_READ)) mprotect(at(it->first), it->second.end - it->first, it->second.prot);
  return Ok{};
}

Status NativeEngine::write(uint32_t address, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return Ok{};
  // The common case, without a list: inside one writable region (a call's
  // frame on the stack, say).
  if (auto it = regions_.upper_bound(address); it != regions_.begin()) {
    const auto& [start, region] = *std::prev(it);
    if (uint64_t(address) + bytes.size() <= region.end && (region.prot & PROT_WRITE)) {
      std::memcpy(at(address), bytes.data(), bytes.size());
      return Ok{};
    }
  }
  auto regions = regionsOf(address, uint32_t(bytes.size()), "write");
  if (!regions) return regions.error();
  // The host writes where the module may not: open those regions briefly.
  for (auto it : *regions)
    if (!(it->second.prot & PROT_WRITE))
      mprotect(at(it->first), it->second.end - it->first, it->second.prot | PROT_READ | PROT_WRITE);
  // Between the two mprotect passes the closed regions are writable; the second pass restores
  // exactly the recorded rights.
  std::memcpy(at(address), bytes.data(), bytes.size());
  for (auto it : *regions)
    if (!(it->second.prot & PROT_WRITE)) mprotect(at(it->first), it->second.end - it->first, it->second.prot);
  return Ok{};
}

}  // namespace gb::machine
