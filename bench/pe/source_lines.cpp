#include "pe/source_lines.h"

#include <algorithm>

#include "support/byte_reader.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::pe {
namespace {

constexpr uint32_t kSymbolRecordSize = 18;

// A section's name as the linker meant it: "/4" is the name at offset 4 of
// the COFF string table, which follows the symbol records.
Result<std::string> fullName(const PeFile& image, const Section& section) {
  if (section.name.size() < 2 || section.name[0] != '/') return section.name;
  uint64_t offset = 0;
  for (char c : section.name.substr(1)) {
    if (c < '0' || c > '9') return section.name;
    offset = offset * 10 + uint64_t(c - '0');
  }
  ByteReader whole(image.bytes, "section names");
  const uint64_t strings = uint64_t(image.symbolTableOffset) + uint64_t(image.symbolCount) * kSymbolRecordSize;
  if (image.symbolTableOffset == 0 || !whole.contains(strings, 4))
    return Error{"section " + visibleText(section.name) + ": a long name without a string table"};
  Result<uint32_t> size = whole.u32(strings, "string table size");
  if (!size) return size.error();
  if (offset < 4 || offset >= *size)
    return Error{"section " + visibleText(section.name) + ": name outside the " + std::to_string(*size) +
                 "-byte string table"};
  return whole.cString(strings + offset, "section name", 256);
}

}  // namespace

LineTable::LineTable(std::vector<LineRow> rows, std::vector<std::string> files, std::vector<RoutinePlace> routines)
    : rows_(std::move(rows)), routines_(std::move(routines)), files_(std::move(files)) {
  std::sort(routines_.begin(), routines_.end(), [](const RoutinePlace& a, const RoutinePlace& b) { return a.rva < b.rva; });
  // Sequences may come in any order; within one the rows ascend. Where a
  // sequence ends at the address the next one starts, the end row goes
  // first, so that the start row is the one found there.
  std::stable_sort(rows_.begin(), rows_.end(), [](const LineRow& a, const LineRow& b) {
    return a.rva != b.rva ? a.rva < b.rva : a.endSequence > b.endSequence;
  });
}

std::optional<SourcePlace> LineTable::at(uint32_t rva) const {
  auto after = std::upper_bound(rows_.begin(), rows_.end(), rva,
                                [](uint32_t value, const LineRow& row) { return value < row.rva; });
  if (after == rows_.begin()) return std::nullopt;
  const LineRow& row = *std::prev(after);
  if (row.endSequence || row.line == 0 || row.file >= files_.size()) return std::nullopt;
  return SourcePlace{files_[row.file], row.line};
}

std::optional<SourcePlace> LineTable::routineAt(uint32_t rva) const {
  auto found = std::lower_bound(routines_.begin(), routines_.end(), rva,
                                [](const RoutinePlace& r, uint32_t value) { return r.rva < value; });
  if (found == routines_.end() || found->rva != rva || found->file >= files_.size() || found->line == 0)
    return std::nullopt;
  return SourcePlace{files_[found->file], found->line};
}

Result<std::vector<DebugSection>> debugSections(const PeFile& image) {
  std::vector<DebugSection> found;
  uint64_t total = 0;
  ByteReader whole(image.bytes, "debugging sections");
  for (const Section& section : image.sections) {
    Result<std::string> name = fullName(image, section);
    if (!name) return name.error();
    if (!name->starts_with(".debug_")) continue;
    // The section's own bytes: the raw data, without its file alignment's
    // padding where the virtual size says less.
    const uint32_t size = section.virtualSize && section.virtualSize < section.rawSize ? section.virtualSize
                                                                                        : section.rawSize;
    total += size;
    if (total > kMaxDebugSectionBytes)
      return Error{"debugging sections: more than the " + std::to_string(kMaxDebugSectionBytes >> 20) +
                   " MiB a module's may take, at " + visibleText(*name)};
    Result<std::span<const uint8_t>> bytes = whole.span(section.rawOffset, size, "section data");
    if (!bytes) return withContext(visibleText(*name), bytes.error());
    found.push_back({std::move(*name), *bytes});
  }
  return found;
}

const Result<LineTable>& SourceLines::table() const {
  std::call_once(once_, [this] {
    Result<std::vector<DebugSection>> sections = debugSections(image_);
    if (!sections) {
      table_.emplace(sections.error());
      return;
    }
    table_.emplace(readLineTable(*sections, image_.imageBase, image_.sections));
  });
  return *table_;
}

}  // namespace gb::pe
