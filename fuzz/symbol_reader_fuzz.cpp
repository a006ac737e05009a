// The symbol reader on arbitrary bytes: a symbol table as it follows a
// module's sections (a 4-byte symbol count, the 18-byte records, then the
// string table) read against a module of two sections, each symbol named back
// from its address and looked up by its name; and the bytes up to the first
// NUL as one name to make readable (undecorated, demangled within bounds,
// escaped). The reader's own bounds keep both within the fuzzer's limits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pe/pe_file.h"
#include "pe/symbol_names.h"
#include "pe/symbols.h"
#include "support/byte_reader.h"

namespace {

// Lookups by name walk the table: a few are enough.
constexpr size_t kNamesLookedUp = 16;

gb::pe::PeFile moduleWithSymbols(const uint8_t* data, size_t size) {
  gb::pe::PeFile file;
  file.bytes.assign(data, data + size);
  file.symbolTableOffset = 4;
  file.symbolCount = size >= 4 ? gb::loadU32(data) : 0;
  file.sections = {{.name = ".text", .virtualAddress = 0x1000, .virtualSize = 0x800},
                   {.name = ".data", .virtualAddress = 0x2000, .virtualSize = 0x100}};
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gb::pe::PeFile file = moduleWithSymbols(data, size);
  if (auto table = gb::pe::readSymbols(file))
    for (size_t i = 0; i < table->symbols().size(); ++i) {
      const gb::pe::Symbol& symbol = table->symbols()[i];
      (void)table->describe(symbol.rva);
      (void)table->describe(symbol.rva + 1);
      if (i < kNamesLookedUp) (void)table->find(std::string(table->name(symbol)));
    }
  const char* text = reinterpret_cast<const char*>(data);
  gb::pe::SymbolNamer namer;
  (void)namer.readable(std::string(text, strnlen(text, size)));
  return 0;
}
