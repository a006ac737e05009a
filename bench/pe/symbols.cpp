#include "pe/symbols.h"

#include <algorithm>
#include <cstring>

#include "pe/symbol_names.h"
#include "support/byte_reader.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::pe {
namespace {

// IMAGE_SYMBOL: an 18-byte record, packed.
constexpr uint32_t kSymbolSize = 18;
constexpr uint32_t kNameOffset = 0;       // 8 bytes: short name, or 0 then a string table offset
constexpr uint32_t kValueOffset = 8;      // offset in the section
constexpr uint32_t kSectionOffset = 12;   // 1-based section number; 0, -1, -2 special
constexpr uint32_t kTypeOffset = 14;      // 0x20: a function
constexpr uint32_t kClassOffset = 16;     // storage class
constexpr uint32_t kAuxCountOffset = 17;  // auxiliary records that follow
static_assert(kAuxCountOffset + 1 == kSymbolSize);

constexpr uint8_t kClassExternal = 2;
constexpr uint8_t kClassStatic = 3;
constexpr size_t kMaxNameBytes = 4096;
constexpr uint32_t kDiscardableSection = 0x02000000;

// A section's own bytes, without the file alignment's padding.
uint32_t extent(const Section& section) { return section.virtualSize ? section.virtualSize : section.rawSize; }

}  // namespace

SymbolTable::SymbolTable(std::vector<Symbol> symbols, std::string names, std::vector<Section> sections)
    : symbols_(std::move(symbols)), names_(std::move(names)), sections_(std::move(sections)) {
  // Sorted in place (a table may hold a million symbols): symbols of one RVA
  // stay in the order their names were stored.
  std::sort(symbols_.begin(), symbols_.end(), [](const Symbol& a, const Symbol& b) {
    return a.rva != b.rva ? a.rva < b.rva : a.nameAt < b.nameAt;
  });
}

std::optional<std::string> SymbolTable::describe(uint32_t rva) const {
  auto after = std::upper_bound(symbols_.begin(), symbols_.end(), rva,
                                [](uint32_t value, const Symbol& s) { return value < s.rva; });
  if (after == symbols_.begin()) return std::nullopt;
  const Symbol& s = *std::prev(after);
  const Section& section = sections_[s.section];
  if (rva - section.virtualAddress >= extent(section)) return std::nullopt;
  std::string text(name(s));
  return rva == s.rva ? text : text + "+" + hex(rva - s.rva);
}

std::optional<uint32_t> SymbolTable::find(const std::string& wanted) const {
  for (const Symbol& s : symbols_)
    if (name(s) == wanted) return s.rva;
  return std::nullopt;
}

std::optional<std::string> SymbolTable::sourceLine(uint32_t rva) const {
  if (!lines_) return std::nullopt;
  const Result<LineTable>& table = lines_->table();
  if (!table) return std::nullopt;
  // A routine's first instruction by the line that defines the routine
  // (the line table may give a header's line inlined there).
  std::optional<SourcePlace> place = table->routineAt(rva);
  if (!place) place = table->at(rva);
  if (!place) return std::nullopt;
  return std::string(place->file) + ":" + std::to_string(place->line);
}

Result<SymbolTable> readSymbols(const PeFile& file) {
  if (file.symbolTableOffset == 0 || file.symbolCount == 0) return SymbolTable({}, {}, file.sections);
  if (file.symbolCount > kMaxSymbols)
    return Error{"symbol table: " + std::to_string(file.symbolCount) + " symbols, more than the " +
                 std::to_string(kMaxSymbols) + " a module may have"};
  ByteReader whole(file.bytes, "symbol table");
  const uint64_t tableBytes = uint64_t(file.symbolCount) * kSymbolSize;
  Result<std::span<const uint8_t>> table = whole.span(file.symbolTableOffset, tableBytes, "symbol records");
  if (!table) return table.error();
  // The string table follows the records; its first 4 bytes give its size, themselves included.
  const uint64_t stringsAt = file.symbolTableOffset + tableBytes;
  std::span<const uint8_t> strings;
  if (whole.contains(stringsAt, 4)) {
    Result<uint32_t> size = whole.u32(stringsAt, "string table size");
    if (!size) return size.error();
    if (*size < 4) return Error{"symbol table: string table size " + std::to_string(*size) + " at offset " +
                                hex(stringsAt) + " is less than its own 4 bytes"};
    Result<std::span<const uint8_t>> s = whole.span(stringsAt, *size, "string table");
    if (!s) return s.error();
    strings = *s;
  }
  ByteReader names(strings, "symbol string table");

  std::vector<Symbol> symbols;
  std::string store;
  SymbolNamer namer;
  for (uint32_t i = 0; i < file.symbolCount; ++i) {
    const uint8_t* record = table->data() + uint64_t(i) * kSymbolSize;
    const uint8_t aux = record[kAuxCountOffset];
    const uint8_t storage = record[kClassOffset];
    const int16_t sectionNumber = int16_t(loadU16(record + kSectionOffset));
    const uint32_t value = loadU32(record + kValueOffset);
    const bool function = (loadU16(record + kTypeOffset) & 0x30) == 0x20;
    const uint32_t index = i;
    i += aux;  // auxiliary records carry no names of their own
    if ((storage != kClassExternal && storage != kClassStatic) || sectionNumber < 1) continue;
    if (storage == kClassStatic && aux > 0 && !function) continue;  // a section's own symbol
    // The name is copied only for a symbol that is kept: any number of
    // symbols may point at one long string.
    const bool longName = loadU32(record + kNameOffset) == 0;
    const char* shortName = reinterpret_cast<const char*>(record + kNameOffset);
    auto rawName = [&]() -> Result<std::string> {
      if (!longName) return std::string(shortName, strnlen(shortName, 8));
      Result<std::string> name = names.cString(loadU32(record + 4), "name", kMaxNameBytes);
      if (!name) return withContext("symbol " + std::to_string(index), name.error());
      return name;
    };
    Result<uint8_t> first = longName ? names.u8(loadU32(record + 4), "name") : Result<uint8_t>(uint8_t(shortName[0]));
    if (!first) return withContext("symbol " + std::to_string(index), first.error());
    if (*first == 0 || *first == '.') continue;
    if (size_t(sectionNumber) > file.sections.size()) {
      Result<std::string> raw = rawName();
      if (!raw) return raw.error();
      return Error{"symbol table: symbol " + std::to_string(index) + " (" + visibleText(*raw) + ") names section " +
                   std::to_string(sectionNumber) + " of " + std::to_string(file.sections.size())};
    }
    const Section& section = file.sections[sectionNumber - 1];
    if (value >= extent(section)) continue;  // an end marker past the section's bytes
    Result<std::string> raw = rawName();
    if (!raw) return raw.error();
    const std::string name = namer.readable(std::move(*raw));
    if (name.empty()) continue;  // "_" alone names nothing
    if (name.size() > kMaxSymbolNameBytes - store.size())
      return Error{"symbol table: the names up to symbol " + std::to_string(index) + " take more than the " +
                   std::to_string(kMaxSymbolNameBytes >> 20) + " MiB a module's symbols may have"};
    if (symbols.empty()) symbols.reserve(file.symbolCount - index);
    symbols.push_back({section.virtualAddress + value, uint32_t(sectionNumber - 1), uint32_t(store.size()),
                       uint32_t(name.size())});
    store += name;
  }
  store.shrink_to_fit();
  return SymbolTable(std::move(symbols), std::move(store), file.sections);
}

Result<SymbolTable> loadSymbolsFor(const PeFile& module, const std::string& symbolsPath) {
  Result<PeFile> image = loadPeFile(symbolsPath);
  if (!image) return image.error();
  auto differs = [&](const std::string& what) {
    return Error{symbolsPath + ": not the same link as the module: " + what};
  };
  if (image->imageBase != module.imageBase) return differs("image base " + hex(image->imageBase) + ", not " + hex(module.imageBase));
  if (image->sections.size() < module.sections.size())
    return differs(std::to_string(image->sections.size()) + " sections, not " + std::to_string(module.sections.size()));
  // The module's sections come first; any after them hold debugging
  // information the loader never maps: named by the string table (DWARF's
  // names are longer than 8 bytes), or ".debug_*", and discardable.
  for (size_t i = module.sections.size(); i < image->sections.size(); ++i) {
    const Section& extra = image->sections[i];
    const bool debugName = extra.name.starts_with("/") || extra.name.starts_with(".debug_");
    if (!debugName || !(extra.characteristics & kDiscardableSection) || extra.executable() || extra.writable())
      return differs(std::to_string(image->sections.size()) + " sections, not " +
                     std::to_string(module.sections.size()) + ": section " + visibleText(extra.name) +
                     " is not debugging information");
  }
  for (size_t i = 0; i < module.sections.size(); ++i) {
    const Section& a = image->sections[i];
    const Section& b = module.sections[i];
    if (a.name != b.name || a.virtualAddress != b.virtualAddress || a.virtualSize != b.virtualSize ||
        a.rawSize != b.rawSize)
      return differs("section " + visibleText(b.name) + " lies elsewhere");
    // Both ranges were checked against their files by the section table's reader.
    if (!std::equal(image->bytes.begin() + a.rawOffset, image->bytes.begin() + a.rawOffset + a.rawSize,
                    module.bytes.begin() + b.rawOffset))
      return differs("section " + visibleText(b.name) + " holds other bytes");
  }
  Result<SymbolTable> symbols = readSymbols(*image);
  if (!symbols) return withContext(symbolsPath, symbols.error());
  if (symbols->empty()) return Error{symbolsPath + ": holds no symbol table (a stripped image)"};
  if (image->sections.size() > module.sections.size())
    symbols->setLines(std::make_shared<const SourceLines>(std::move(*image)));
  return symbols;
}

}  // namespace gb::pe
