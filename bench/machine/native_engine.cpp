// The native engine's set-up: the host area and the image mapped into this
// process below 4 GiB (and below 0x7fff8000, where AddressSanitizer's shadow
// begins), and the host's access to them.
#include "machine/native_engine.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "machine/host_area.h"
#include "machine/native_guard.h"
#include "support/number_text.h"

extern "C" {
extern const uint8_t gb_native_blob32[];
extern const uint8_t gb_native_blob32_end[];
void gb_native_return64();
void gb_native_service64();
}

namespace gb::machine {
namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint64_t kMappingLimit = 0x7fff8000;  // AddressSanitizer's shadow starts here

std::atomic<bool> gEngineExists{false};

uint64_t pageUp(uint64_t value) { return (value + kPage - 1) & ~uint64_t(kPage - 1); }

void* at(uint32_t address) { return reinterpret_cast<void*>(uintptr_t(address)); }

int protectionOf(const pe::Section& section) {
  int prot = 0;
  if (section.readable()) prot |= PROT_READ;
  if (section.writable()) prot |= PROT_READ | PROT_WRITE;
  if (section.executable()) prot |= PROT_EXEC | PROT_READ;
  return prot;
}

// A far jump to a 64-bit address: jmp [rip+0]; .quad target.
void writeLandingPad(uint32_t address, void (*target)()) {
  uint8_t pad[14] = {0xFF, 0x25, 0, 0, 0, 0};
  const uint64_t to = reinterpret_cast<uint64_t>(target);
  std::memcpy(pad + 6, &to, 8);
  std::memcpy(at(address), pad, sizeof pad);
}

}  // namespace

Result<std::unique_ptr<Engine>> NativeEngine::create() {
  if (std::optional<std::string> reason = unavailableReason()) return Error{*reason};
  if (gEngineExists.exchange(true))
    return Error{"native engine: another native engine is running in this process"};
  std::unique_ptr<NativeEngine> engine(new NativeEngine());
  if (Status s = native::startGuards(); !s) return s.error();
  if (Status s = engine->setupHostArea(); !s) return s.error();
  return std::unique_ptr<Engine>(std::move(engine));
}

NativeEngine::~NativeEngine() {
  native::stopGuards();
  for (const auto& [start, region] : regions_) munmap(at(start), region.end - start);
  gEngineExists.store(false);
}

Status NativeEngine::mapRegion(uint32_t start, uint32_t end, int prot, const std::string& what) {
  if (end > kMappingLimit)
    return Error{"native engine: " + what + " at " + hex(start) + " reaches above " + hex(kMappingLimit)};
  void* got = mmap(at(start), end - start, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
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

  for (const auto& [start, region] : regions_)
    if (mprotect(at(start), region.end - start, region.prot) != 0)
      return Error{"native engine: cannot protect the host area"};
  return Ok{};
}

Status NativeEngine::mapModule(const pe::PeFile& file, uint32_t base, std::string name) {
  if (moduleSize() != 0) return Error{"machine: a module is already mapped"};
  if (base % kPage != 0) return Error{"machine: base " + hex(base) + " is not 4 KiB aligned"};
  uint64_t size = pageUp(file.sizeOfImage);
  if (size == 0 || uint64_t(base) + size > kMappingLimit)
    return Error{"machine: image of " + hex(file.sizeOfImage) + " bytes does not fit at " + hex(base) +
                 " below " + hex(kMappingLimit)};
  if (HostArea::contains(base, size))
    return Error{"machine: image at " + hex(base) + " overlaps the host area " + hex(HostArea::base) + "-" +
                 hex(HostArea::end)};
  std::vector<uint8_t> image = file.buildImage();
  if (Status s = pe::applyRelocations(image, file, base); !s) return s.error();

  // Headers read-only, each section with its own protections; gaps unmapped.
  std::map<uint64_t, int> pages;
  auto cover = [&](uint64_t start, uint64_t end, int prot) {
    for (uint64_t page = start; page < end && page < size; page += kPage) pages[page] |= prot;
  };
  cover(0, pageUp(file.sizeOfHeaders ? file.sizeOfHeaders : 1), PROT_READ);
  for (const pe::Section& section : file.sections) {
    uint64_t start = section.virtualAddress & ~uint64_t(kPage - 1);
    uint64_t end = std::min<uint64_t>(pageUp(uint64_t(section.virtualAddress) + section.mappedSize()), size);
    if (start < end) cover(start, end, protectionOf(section));
  }
  std::vector<std::pair<uint32_t, uint32_t>> mapped;
  for (auto it = pages.begin(); it != pages.end();) {
    const uint64_t start = it->first;
    const int prot = it->second;
    uint64_t end = start + kPage;
    for (++it; it != pages.end() && it->first == end && it->second == prot; ++it) end += kPage;
    if (Status s = mapRegion(uint32_t(base + start), uint32_t(base + end), prot, name); !s) {
      for (const auto& [from, to] : mapped) {
        munmap(at(from), to - from);
        regions_.erase(from);
      }
      return s;
    }
    std::memcpy(at(uint32_t(base + start)), image.data() + start, end - start);
    if (mprotect(at(uint32_t(base + start)), end - start, prot) != 0)
      return Error{"native engine: cannot protect " + name + " at " + hex(base + start)};
    mapped.emplace_back(uint32_t(base + start), uint32_t(base + end));
  }
  recordModule(base, uint32_t(size), std::move(name), file);
  return Ok{};
}

Result<std::vector<std::map<uint32_t, NativeEngine::Region>::const_iterator>> NativeEngine::regionsOf(
    uint32_t address, uint32_t size, const char* verb) const {
  std::vector<std::map<uint32_t, Region>::const_iterator> covering;
  uint64_t from = address;
  const uint64_t to = uint64_t(address) + size;
  while (from < to) {
    auto it = regions_.upper_bound(uint32_t(from));
    if (it == regions_.begin() || std::prev(it)->second.end <= from)
      return Error{std::string("machine: cannot ") + verb + " " + std::to_string(size) + " bytes at " +
                   describeAddress(address)};
    --it;
    covering.push_back(it);
    from = it->second.end;
  }
  return covering;
}

Status NativeEngine::read(uint32_t address, std::span<uint8_t> out) const {
  if (out.empty()) return Ok{};
  auto regions = regionsOf(address, uint32_t(out.size()), "read");
  if (!regions) return regions.error();
  std::memcpy(out.data(), at(address), out.size());
  return Ok{};
}

Status NativeEngine::write(uint32_t address, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return Ok{};
  auto regions = regionsOf(address, uint32_t(bytes.size()), "write");
  if (!regions) return regions.error();
  // The host writes where the module may not: open those regions briefly.
  for (auto it : *regions)
    if (!(it->second.prot & PROT_WRITE)) mprotect(at(it->first), it->second.end - it->first, it->second.prot | PROT_WRITE);
  std::memcpy(at(address), bytes.data(), bytes.size());
  for (auto it : *regions)
    if (!(it->second.prot & PROT_WRITE)) mprotect(at(it->first), it->second.end - it->first, it->second.prot);
  return Ok{};
}

}  // namespace gb::machine
