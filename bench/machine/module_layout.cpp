/*
 * Turns a parsed image into the page map both engines use. It checks the base and size, builds and
 * relocates the image, and ORs into each page the rights of the headers and of every section
 * touching it. It then merges runs of equal pages into regions.
 */
#include "machine/module_layout.h"

#include <map>

#include "machine/host_area.h"
#include "support/number_text.h"

namespace gb::machine {
namespace {

// Rounds up to the next 4 KiB page: 0x1234 gives 0x2000, and 0x2000 stays 0x2000.
uint64_t pageUp(uint64_t value) { return (value + kPageSize - 1) & ~uint64_t(kPageSize - 1); }

}  // namespace

uint8_t sectionAccess(const pe::Section& section) {
  uint8_t access = kNoAccess;
  if (section.readable()) access |= kRead;
  if (section.writable()) access |= kRead | kWrite;
  if (section.executable()) access |= kRead | kExecute;
  return access;
}

Result<ModuleLayout> layOutModule(const pe::PeFile& file, uint32_t base, uint64_t addressLimit) {
  if (base % kPageSize != 0) return Error{"module base " + hex(base) + " is not 4 KiB aligned"};
  const uint64_t size = pageUp(file.sizeOfImage);
  if (size == 0 || uint64_t(base) + size > addressLimit)
    return Error{"module image of " + hex(file.sizeOfImage) + " bytes does not fit at " + hex(base) +
                 " below " + hex(addressLimit)};
  if (HostArea::contains(base, size))
    return Error{"module image at " + hex(base) + " overlaps the host area " + hex(HostArea::base) + "-" +
                 hex(HostArea::end)};

  ModuleLayout layout;
  layout.image = file.buildImage();
  if (Status s = pe::applyRelocations(layout.image, file, base); !s) return s.error();
  // The image is sized to the page-rounded size, so every region lies inside it.
  layout.image.resize(size);

  std::map<uint64_t, uint8_t> pages;  // offset -> access
  auto cover = [&](uint64_t start, uint64_t end, uint8_t access) {
    // Indexing with |= creates the page even for kNoAccess, so a section without flags still
    // yields a region, unlike a gap that no section covers.
    for (uint64_t page = start; page < end && page < size; page += kPageSize) pages[page] |= access;
  };
  // A header size of 0 still covers the first page.
  cover(0, pageUp(file.sizeOfHeaders ? file.sizeOfHeaders : 1), kRead);
  for (const pe::Section& section : file.sections) {
    const uint64_t start = section.virtualAddress & ~uint64_t(kPageSize - 1);
    const uint64_t end = pageUp(uint64_t(section.virtualAddress) + section.mappedSize());
    if (start < end) cover(start, end, sectionAccess(section));
  }
  for (auto it = pages.begin(); it != pages.end();) {
    const uint64_t start = it->first;
    const uint8_t access = it->second;
    uint64_t end = start + kPageSize;
    // The run grows while the next page follows directly with equal rights: pages 0 R, 0x1000 RX
    // and 0x2000 RX give two regions, the second 0x2000 bytes long.
    for (++it; it != pages.end() && it->first == end && it->second == access; ++it) end += kPageSize;
    layout.regions.push_back({uint32_t(base + start), uint32_t(base + end), access});
  }
  return layout;
}

}  // namespace gb::machine
