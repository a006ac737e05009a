// The line table reader on arbitrary DWARF: the input is four sections,
// each a little-endian 4-byte size and then its bytes (.debug_info,
// .debug_abbrev, .debug_line, .debug_str; the last takes what is left),
// read as a module at 0x69000000 with its code at RVA 0x1000, and each row
// and a few addresses looked up. libdwarf is not instrumented: what this
// finds inside it shows as a crash or a hang, not as a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pe/source_lines.h"

namespace {

constexpr uint32_t kBase = 0x69000000;
const char* const kNames[] = {".debug_info", ".debug_abbrev", ".debug_line", ".debug_str"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<gb::pe::DebugSection> sections;
  for (size_t i = 0; i < 4; ++i) {
    uint32_t length = uint32_t(size);
    if (i < 3) {
      if (size < 4) break;
      std::memcpy(&length, data, 4);
      data += 4, size -= 4;
      if (length > size) length = uint32_t(size);
    }
    sections.push_back({kNames[i], {data, length}});
    data += length, size -= length;
  }
  const std::vector<gb::pe::Section> module = {
      {.name = ".text", .virtualAddress = 0x1000, .virtualSize = 0x1000, .characteristics = 0x60000020}};
  gb::Result<gb::pe::LineTable> table = gb::pe::readLineTable(sections, kBase, module);
  if (table) {
    for (const gb::pe::LineRow& row : table->rows()) (void)table->at(row.rva);
    for (uint32_t rva = 0x1000; rva < 0x1010; ++rva) (void)table->routineAt(rva);
  }
  return 0;
}
