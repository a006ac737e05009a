// What every engine shares: the module's place and its image, the host
// heap, and write watching: whether it is on, and its records.
#include "machine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "machine/host_area.h"
#include "machine/module_layout.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::machine {

// Every one of the HostArea::serviceSlots slots starts out undefined, and the heap manages the
// HostArea::heapSize bytes at HostArea::heap.
Engine::Engine() : services_(HostArea::serviceSlots), heap_(HostArea::heap, HostArea::heapSize) {}

Engine::~Engine() = default;

// Records where mapModule placed the image, and which absolute ranges of it are writable.
void Engine::recordModule(uint32_t base, uint32_t size, std::string name, const pe::PeFile& file) {
  moduleBase_ = base;
  moduleSize_ = size;
  moduleName_ = visibleText(name);  // a file name, put into messages and addresses
  // A second call would otherwise keep the previous image's ranges beside the new ones.
  writableRanges_.clear();
  for (const pe::Section& section : file.sections) {
    if (!section.writable()) continue;
    const uint64_t start = section.virtualAddress;
    // The end is computed in 64 bits so that start plus mappedSize cannot wrap. It is clipped to
    // the image size: a section at 0x3000 mapping 0x2000 bytes in a 0x4000-byte image gives
    // [base+0x3000, base+0x4000). A section starting at or past the size has start >= end and is
    // skipped.
    const uint64_t end = std::min<uint64_t>(start + section.mappedSize(), size);
    if (start < end) writableRanges_.emplace_back(base + uint32_t(start), base + uint32_t(end));
  }
}

Status Engine::reloadImage(const pe::PeFile& file) {
  // A module size of zero means recordModule never ran, so there is no base to lay out at.
  if (moduleSize_ == 0) return Error{"reloading the image: no module is mapped"};
  // The layout was made once already at this base, so it fits.
  Result<ModuleLayout> layout = layOutModule(file, moduleBase_, 0x100000000ull);
  if (!layout) return withContext("reloading " + moduleName_, layout.error());
  // A different size means `file` is not the file that was mapped, and its regions would not line
  // up with the image.
  if (layout->image.size() != moduleSize_) return Error{"reloading " + moduleName_ + ": not the image that is mapped"};
  // Only what differs is written: the pages module code cannot store into
  // stay untouched, and with them what an engine translated of them.
  std::vector<uint8_t> current;
  // Each region's offset into the fresh image is region.start - moduleBase_. The `current` buffer
  // is reused and resized for every region.
  for (const ImageRegion& region : layout->regions) {
    const uint32_t size = region.end - region.start;
    current.resize(size);
    if (Status s = read(region.start, current); !s) return withContext("reloading " + moduleName_, s.error());
    const uint8_t* fresh = layout->image.data() + (region.start - moduleBase_);
    if (std::memcmp(current.data(), fresh, size) == 0) continue;
    if (Status s = write(region.start, std::span<const uint8_t>(fresh, size)); !s)
      return withContext("reloading " + moduleName_, s.error());
  }
  return Ok{};
}

Result<uint32_t> Engine::allocate(uint32_t size) {
  Result<HostHeap::Block> block = heap_.allocate(size);
  if (!block) return block.error();
  if (block->reused) {
    std::vector<uint8_t> zero(block->size);
    if (Status s = writeBytes(block->address, zero); !s) return s.error();
  }
  return block->address;
}

Status Engine::release(uint32_t address) { return heap_.release(address); }

// The offset is tested by subtraction, so base + size is never formed and cannot overflow. For
// example, with base 0x10000000, size 0x5000 and address 0x10001040, the offset is 0x1040: a
// symbol gives its name, with its source line if known, and otherwise the result is
// "<module>+0x1040".
std::string Engine::describeAddress(uint32_t address) const {
  if (moduleSize_ && address >= moduleBase_ && address - moduleBase_ < moduleSize_) {
    if (std::optional<std::string> name = symbols_.describe(address - moduleBase_)) {
      if (std::optional<std::string> line = symbols_.sourceLine(address - moduleBase_))
        return *name + " [" + *line + "]";
      return *name;
    }
    return moduleName_ + "+" + hex(address - moduleBase_);
  }
  if (HostArea::contains(address, 1)) return "host+" + hex(address - HostArea::base);
  return hex(address);
}

Status Engine::watchImageWrites(bool on) {
  // Asking for the current state succeeds before any check, so switching off an unwatched engine
  // works on every kind.
  if (on == watchingWrites_) return Ok{};
  if (!offers(Capability::WriteWatching))
    return Error{std::string("the ") + engineName(kind()) + " engine cannot watch writes"};
  if (moduleSize_ == 0) return Error{"write watching: no module is mapped to watch"};
  if (inCall_) return Error{"write watching: cannot change during a call"};
  if (Status s = switchWriteWatching(on); !s) return s;
  // The flag changes only after the engine switched, so a failure leaves both unchanged.
  watchingWrites_ = on;
  return Ok{};
}

// Engines without WriteWatching are never asked, because watchImageWrites checks `offers` first.
// Without asserts this returns an error instead.
Status Engine::switchWriteWatching(bool) {
  assert(false && "asked only of engines that offer WriteWatching");
  return Error{"write watching: not offered"};
}

Status Engine::attachProbe(ExecutionProbe& probe) {
  if (!offers(Capability::Probing))
    return Error{std::string("the ") + engineName(kind()) + " engine cannot be probed (a debugger or coverage needs the emulator)"};
  if (moduleSize_ == 0) return Error{"probing: no module is mapped"};
  if (inCall_) return Error{"probing: cannot attach during a call"};
  if (Status s = addProbe(probe); !s) return s;
  // The pointer is kept only once the engine's hooks are in. runCall tells each kept probe of a
  // fault.
  probes_.push_back(&probe);
  return Ok{};
}

Status Engine::addProbe(ExecutionProbe&) {
  assert(false && "asked only of engines that offer Probing");
  return Error{"probing: not offered"};
}

// The default for engines that have no debug registers; writeDebugRegister answers the same way.
Status Engine::readDebugRegister(unsigned, std::span<uint8_t>) const {
  return Error{std::string("the ") + engineName(kind()) + " engine has no debug registers"};
}

Status Engine::writeDebugRegister(unsigned, std::span<const uint8_t>) {
  return Error{std::string("the ") + engineName(kind()) + " engine has no debug registers"};
}

void Engine::noteImageWrite(const ImageWrite& write) {
  // Past kMaxImageWrites (1 << 20, that is 1048576) records, stores are only counted. This keeps
  // memory bounded when module code writes in a loop.
  if (imageWrites_.size() >= kMaxImageWrites) {
    ++droppedImageWrites_;
    return;
  }
  imageWrites_.push_back(write);
}

void Engine::clearImageWrites() {
  // The count of dropped stores is reset as well, so each phase reports only its own overflow.
  imageWrites_.clear();
  droppedImageWrites_ = 0;
}

}  // namespace gb::machine
