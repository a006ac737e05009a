// The source lines of a module's code: the DWARF line table that an
// unstripped image of the same link carries in its debugging sections
// (.debug_line and the sections it refers to). Each row says where one
// range of instructions comes from: "lever/detent_handlers.cpp:18".
// The table is read by Debian's libdwarf from sections whose bounds this
// layer has checked; rows, files and the sections' bytes are bounded as
// the symbol table is, since the symbol file may come from anyone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_file.h"
#include "support/result.h"

namespace gb::pe {

// A table past this many rows is refused: a gauge has hundreds.
inline constexpr uint32_t kMaxLineRows = 1u << 20;
// Debugging sections past this many bytes in all are refused unread.
inline constexpr uint64_t kMaxDebugSectionBytes = uint64_t(32) << 20;
// The file names of a table take at most this many bytes in all.
inline constexpr uint32_t kMaxSourceNameBytes = 1u << 20;

struct LineRow {
  uint32_t rva = 0;      // the first instruction of the row's range
  uint32_t file = 0;     // index into LineTable::files()
  uint32_t line = 0;     // 0: code the compiler made up (no line)
  bool endSequence = false;  // the address after a sequence's last instruction
};

// Where a routine is defined (its DWARF subprogram's declaration line).
struct RoutinePlace {
  uint32_t rva = 0;  // its first instruction
  uint32_t file = 0;
  uint32_t line = 0;
};

struct SourcePlace {
  std::string_view file;
  uint32_t line = 0;
};

class LineTable {
 public:
  LineTable() = default;
  LineTable(std::vector<LineRow> rows, std::vector<std::string> files, std::vector<RoutinePlace> routines = {});

  bool empty() const { return rows_.empty(); }
  const std::vector<LineRow>& rows() const { return rows_; }  // by RVA, sequences kept whole
  const std::vector<std::string>& files() const { return files_; }
  // The file and line of the instruction at `rva`, when a row covers it.
  std::optional<SourcePlace> at(uint32_t rva) const;
  // Where the routine starting at `rva` is defined, when the table says.
  std::optional<SourcePlace> routineAt(uint32_t rva) const;

 private:
  std::vector<LineRow> rows_;
  std::vector<RoutinePlace> routines_;  // by RVA
  std::vector<std::string> files_;
};

// The DWARF sections of `image` by their full names (long names come from
// the COFF string table), checked to lie within the file; empty when the
// image has none.
struct DebugSection {
  std::string name;
  std::span<const uint8_t> bytes;
};
Result<std::vector<DebugSection>> debugSections(const PeFile& image);

// The line table of the DWARF sections `sections` of a module loaded at
// `imageBase`: rows outside the module's executable sections are left out.
// An image without them gives an empty table; a malformed one is an error
// naming the compilation unit.
Result<LineTable> readLineTable(const std::vector<DebugSection>& sections, uint32_t imageBase,
                                const std::vector<Section>& moduleSections);

// A symbol file's lines, read on first use: a run that names no address
// never reads them. Safe to ask from several threads.
class SourceLines {
 public:
  explicit SourceLines(PeFile image) : image_(std::move(image)) {}
  // The table, or why it could not be read (asked again, the same answer).
  const Result<LineTable>& table() const;

 private:
  PeFile image_;
  mutable std::once_flag once_;
  mutable std::optional<Result<LineTable>> table_;
};

}  // namespace gb::pe
