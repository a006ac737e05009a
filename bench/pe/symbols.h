// The routine and record names of a module: the COFF symbol table that an
// unstripped image carries after its sections (the linker writes it; the
// shipped module is the same link with the table stripped). Each symbol is
// kept with its RVA, and an address is named as the nearest symbol at or
// below it in the same section: "LeverStepUp", "GaugeHeader+0x8".
// Names are kept in one store per table, whose size is bounded: the symbol
// file is read automatically beside a module that may come from anyone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_file.h"
#include "pe/source_lines.h"
#include "support/result.h"

namespace gb::pe {

struct Symbol {
  uint32_t rva = 0;
  uint32_t section = 0;  // index into PeFile::sections
  uint32_t nameAt = 0;   // the name's place in its table's name store
  uint32_t nameSize = 0;
};

// A table past this many symbols is refused unread: a gauge has dozens.
inline constexpr uint32_t kMaxSymbols = 1u << 20;
// A table whose names (as people write them) take more than this is refused:
// a symbol's name is read from the string table for each symbol, and any
// number of symbols may name one long string.
inline constexpr uint32_t kMaxSymbolNameBytes = 8u << 20;

class SymbolTable {
 public:
  SymbolTable() = default;
  // `names` holds every symbol's name at its nameAt; symbols of one RVA keep their order.
  SymbolTable(std::vector<Symbol> symbols, std::string names, std::vector<Section> sections);

  bool empty() const { return symbols_.empty(); }
  const std::vector<Symbol>& symbols() const { return symbols_; }  // by RVA
  // As people write it (see symbol_names.h): C++ names demangled, the i386
  // '_' and stdcall '@N' removed, control characters escaped.
  std::string_view name(const Symbol& symbol) const {
    return std::string_view(names_).substr(symbol.nameAt, symbol.nameSize);
  }
  // "Name" at a symbol's start, "Name+0x1c" inside; nothing outside every
  // section or before the section's first symbol.
  std::optional<std::string> describe(uint32_t rva) const;
  // The symbol's RVA by its (demangled, undecorated) name.
  std::optional<uint32_t> find(const std::string& name) const;

  // The source lines of the same link, when its image carries them; read
  // on first use.
  void setLines(std::shared_ptr<const SourceLines> lines) { lines_ = std::move(lines); }
  const SourceLines* lines() const { return lines_.get(); }
  // "lever/detent_handlers.cpp:18" for an instruction of the module's code
  // that a line covers; nothing without lines or when they cannot be read.
  std::optional<std::string> sourceLine(uint32_t rva) const;

 private:
  std::vector<Symbol> symbols_;
  std::string names_;
  std::vector<Section> sections_;
  std::shared_ptr<const SourceLines> lines_;
};

// The named routines and records of `file` (functions and data, external and
// file-local; section, file and absolute symbols left out). A file without
// a symbol table gives an empty table; a malformed table, or one whose names
// pass kMaxSymbolNameBytes, is an error naming the symbol and the offset.
Result<SymbolTable> readSymbols(const PeFile& file);

// Reads `symbolsPath`, an unstripped image of the module `module`, and checks
// that it is the same link: the same sections at the same addresses with the
// same bytes, and after them nothing but debugging sections (DWARF), whose
// line table the result reads when first asked. Errors name the file and the
// first difference.
Result<SymbolTable> loadSymbolsFor(const PeFile& module, const std::string& symbolsPath);

}  // namespace gb::pe
