// The export directory: the library name, the ordinal base, the address
// table (one RVA per ordinal) and the parallel name pointer and name ordinal
// tables that give some of those ordinals a name.
#include <algorithm>
#include <vector>

#include "pe/pe_internal.h"
#include "support/byte_reader.h"
#include "support/number_text.h"

namespace gb::pe::detail {
namespace {

// The fixed part of the export directory is 40 bytes. It holds the fields read below at offsets 12
// to 36, so a directory smaller than this cannot be read.
constexpr uint32_t kDirectorySize = 40;
// Ordinals are 16-bit: no table may hold more entries than they can number.
constexpr uint32_t kMaxExportEntries = 0x10000;
constexpr size_t kMaxNameLength = 4096;

// Reads a NUL-terminated string from the bytes that fileBytesFromRva returns at rva, scanning at
// most kMaxNameLength bytes. When no NUL is found, the error reports the smaller of the available
// bytes and that cap as how far the scan went.
Result<std::string> stringAtRva(const PeFile& file, uint32_t rva, const std::string& what) {
  auto bytes = fileBytesFromRva(file, rva, what);
  if (!bytes) return bytes.error();
  auto text = ByteReader(*bytes, what).cString(0, "name", kMaxNameLength);
  if (!text)
    return Error{what + " at RVA " + hex(rva) + " has no terminating NUL within " +
                 hex(std::min(bytes->size(), kMaxNameLength)) + " bytes"};
  return text;
}

}  // namespace

// A file whose directory list stops before the export slot, or whose export entry is all zero, has
// no exports and is accepted with file.exports left untouched.
Status parseExports(PeFile& file) {
  if (file.directories.size() <= kExportDirectory) return Ok{};
  DataDirectory directory = file.directories[kExportDirectory];
  if (directory.rva == 0 && directory.size == 0) return Ok{};
  if (directory.size < kDirectorySize)
    return Error{"export table: directory size " + hex(directory.size) + " is below the " +
                 hex(kDirectorySize) + "-byte export directory"};
  auto header = fileBytesAtRva(file, directory.rva, kDirectorySize, "export table: directory");
  if (!header) return header.error();
  const uint8_t* h = header->data();
  // The field offsets inside the directory are: 12 for the library name RVA, 16 for the ordinal
  // base, 20 for the address count, 24 for the name count, and 28, 32 and 36 for the three table
  // RVAs.
  uint32_t nameRva = loadU32(h + 12);
  uint32_t ordinalBase = loadU32(h + 16);
  uint32_t functionCount = loadU32(h + 20);
  uint32_t nameCount = loadU32(h + 24);
  uint32_t addressTableRva = loadU32(h + 28);
  uint32_t namePointerRva = loadU32(h + 32);
  uint32_t ordinalTableRva = loadU32(h + 36);

  // Capping both counts first keeps the table lengths requested below at no more than 0x40000
  // bytes.
  if (functionCount > kMaxExportEntries || nameCount > kMaxExportEntries)
    return Error{"export table: " + hex(functionCount) + " addresses and " + hex(nameCount) +
                 " names exceed the " + hex(kMaxExportEntries) + " that 16-bit ordinals can number"};
  // This check guarantees that ordinalBase + i can never wrap. For example, a base of 0xFFFFFFFF
  // with 2 addresses would need ordinal 0x100000000, so it is refused.
  if (functionCount != 0 && uint64_t(ordinalBase) + functionCount - 1 > 0xFFFFFFFF)
    return Error{"export table: ordinal base " + hex(ordinalBase) + " with " +
                 hex(functionCount) + " addresses overflows 32 bits"};

  // The table is filled in as parsing goes. If a later step fails, file.exports keeps the base,
  // the library name and any entries already pushed.
  ExportTable& table = file.exports;
  table.ordinalBase = ordinalBase;
  auto dllName = stringAtRva(file, nameRva, "export table: name");
  if (!dllName) return dllName.error();
  table.dllName = std::move(*dllName);

  auto addresses = fileBytesAtRva(file, addressTableRva, uint64_t(functionCount) * 4,
                                  "export table: address table");
  if (!addresses) return addresses.error();
  auto namePointers = fileBytesAtRva(file, namePointerRva, uint64_t(nameCount) * 4,
                                     "export table: name pointer table");
  if (!namePointers) return namePointers.error();
  auto ordinals = fileBytesAtRva(file, ordinalTableRva, uint64_t(nameCount) * 2,
                                 "export table: ordinal table");
  if (!ordinals) return ordinals.error();

  // Names of each address-table index, in name-table order.
  std::vector<std::vector<std::string>> namesOf(functionCount);
  for (uint32_t i = 0; i < nameCount; ++i) {
    // The ordinal table holds indexes into the address table, not biased ordinals. An entry's
    // ordinal is ordinalBase + index.
    uint16_t index = loadU16(ordinals->data() + 2 * i);
    // This bounds check is what makes namesOf[index] a valid access.
    if (index >= functionCount)
      return Error{"export table: name " + std::to_string(i) + " has ordinal index " + hex(index) +
                   ", past the " + hex(functionCount) + "-entry address table"};
    auto name = stringAtRva(file, loadU32(namePointers->data() + 4 * i),
                            "export table: name " + std::to_string(i));
    if (!name) return name.error();
    // Several names may share one index. They stay in name-table order, which later sets their
    // order in entries.
    namesOf[index].push_back(std::move(*name));
  }

  // The end is computed in 64 bits, so a directory ending at or past 2^32 still compares correctly
  // against each RVA.
  uint64_t directoryEnd = uint64_t(directory.rva) + directory.size;
  for (uint32_t i = 0; i < functionCount; ++i) {
    uint32_t rva = loadU32(addresses->data() + 4 * i);
    uint32_t ordinal = ordinalBase + i;
    // An address of zero is skipped and produces no entry. A name that refers to it is an error.
    if (rva == 0) {  // an unused ordinal
      if (!namesOf[i].empty())
        return Error{"export table: name \"" + namesOf[i].front() + "\" names ordinal " +
                     hex(ordinal) + ", which has no address"};
      continue;
    }
    std::string what = "export table: ordinal " + hex(ordinal);
    if (rva >= file.sizeOfImage) return Error{what + " RVA " + hex(rva) + " outside the image"};
    // An address inside the export directory is a forwarder string
    // ("OTHER.Name"); the bench loads no other library, so it cannot follow one.
    if (rva >= directory.rva && rva < directoryEnd)
      return Error{what + " RVA " + hex(rva) +
                   " lies inside the export directory: a forwarder, which is not supported"};
    // An address with no names produces one entry with an empty name. Each name produces its own
    // entry sharing the same ordinal and RVA. For example, with base 1 and the names "A" and "B"
    // at index 2, two entries with ordinal 3 are pushed.
    if (namesOf[i].empty()) table.entries.push_back(Export{"", ordinal, rva});
    for (std::string& name : namesOf[i]) table.entries.push_back(Export{std::move(name), ordinal, rva});
  }
  return Ok{};
}

}  // namespace gb::pe::detail
