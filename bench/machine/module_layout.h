// How a module's image lies in memory, the same on every engine: the
// relocated image, and the page-aligned regions it is mapped in with what
// module code may do in each. Both engines apply it as it stands, so both
// allow and refuse the same accesses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/pe_file.h"
#include "support/result.h"

namespace gb::machine {

// What module code may do in a region (the host itself may do anything).
enum Access : uint8_t {
  kNoAccess = 0,
  kRead = 1,
  kWrite = 2,
  kExecute = 4,
};

// The page size every region of the image is aligned to.
inline constexpr uint32_t kPageSize = 0x1000;

struct ImageRegion {
  uint32_t start = 0;  // absolute, page aligned
  uint32_t end = 0;    // exclusive, page aligned
  uint8_t access = kNoAccess;
  bool operator==(const ImageRegion&) const = default;
};

struct ModuleLayout {
  std::vector<uint8_t> image;         // relocated for the base, sizeOfImage rounded up to pages
  std::vector<ImageRegion> regions;   // ascending, maximal runs of equal access; gaps stay unmapped
};

// The layout of `file` at `base` (4 KiB aligned), below `addressLimit` and
// clear of the host area. The headers are read-only; a section is readable
// when its flags say so, and also when it is writable or executable (the
// processor cannot give write or execute without read); a section without
// any of the three flags is mapped without access. A page shared by two
// sections gets both one's and the other's rights.
Result<ModuleLayout> layOutModule(const pe::PeFile& file, uint32_t base, uint64_t addressLimit);

// The section's rights, as above.
uint8_t sectionAccess(const pe::Section& section);

}  // namespace gb::machine
