// write_fuzz_corpus MODULE PE_DIR RESOURCE_DIR SYMBOL_DIR: the fuzzers' starting
// corpus from a built module. PE_DIR gets each corrupted copy of MODULE (the
// malformed-module table of the tests, tests/corruptions/module_corruptions.h);
// RESOURCE_DIR gets each bitmap and version block of MODULE, behind the byte
// that makes resource_decoders_fuzz pick its decoder; SYMBOL_DIR gets symbol
// tables in symbol_reader_fuzz's form (a 4-byte count, the records, the
// string table): MODULE.sym's own, and hostile ones with a deeply nested name.
#include <fstream>
#include <iostream>
#include <iterator>

#include "corruptions/hostile_names.h"
#include "corruptions/module_corruptions.h"
#include "pe/pe_file.h"
#include "support/number_text.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) std::cerr << "write_fuzz_corpus: cannot write " << path << "\n";
  return bool(out);
}

void putU32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// A table of `count` external functions in section 1, each named by the
// string at offset 4 of the string table (the string table's first string).
std::vector<uint8_t> tableNaming(uint32_t count, const std::string& name) {
  std::vector<uint8_t> bytes;
  putU32(bytes, count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = bytes.size();
    bytes.resize(at + 18, 0);
    bytes[at + 4] = 4;            // the name: string table offset 4
    bytes[at + 8] = uint8_t(i);   // its value in the section
    bytes[at + 12] = 1;           // section 1
    bytes[at + 14] = 0x20;        // a function
    bytes[at + 16] = 2;           // external
  }
  putU32(bytes, uint32_t(name.size() + 5));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// MODULE.sym's symbol table, or nothing when there is no such image.
std::vector<uint8_t> moduleTable(const std::string& modulePath) {
  std::ifstream in(modulePath + ".sym", std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto file = gb::pe::parsePe(image);
  if (!file || file->symbolTableOffset == 0 || file->symbolTableOffset > image.size()) return {};
  std::vector<uint8_t> bytes;
  putU32(bytes, file->symbolCount);
  bytes.insert(bytes.end(), image.begin() + file->symbolTableOffset, image.end());
  return bytes;
}

bool writeSymbolCorpus(const std::string& modulePath, const std::string& dir) {
  const std::string nested = "_" + corruption::nestedTemplateName(40);
  const std::string seeds[][2] = {
      {"nested", nested},                       // one name, 40 levels deep
      {"control", "_Gauge\nName\t\r\x1b[2J"},  // control characters to escape
      {"quandel", "__ZN7quandel11LeverStepUpEjj@8"},
  };
  for (const auto& [name, text] : seeds)
    if (!writeFile(dir + "/" + name, tableNaming(1, text))) return false;
  if (!writeFile(dir + "/nested-hundred", tableNaming(100, nested))) return false;
  if (!writeFile(dir + "/nested-name", std::vector<uint8_t>(nested.begin(), nested.end()))) return false;
  std::vector<uint8_t> own = moduleTable(modulePath);
  return own.empty() || writeFile(dir + "/module", own);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: write_fuzz_corpus MODULE PE_DIR RESOURCE_DIR SYMBOL_DIR\n";
    return 2;
  }
  const std::string modulePath = argv[1], peDir = argv[2], resourceDir = argv[3], symbolDir = argv[4];
  std::ifstream in(modulePath, std::ios::binary);
  std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto cases = corruption::corruptedCopies(module);
  if (!cases) {
    std::cerr << "write_fuzz_corpus: " << modulePath << ": " << cases.error().message << "\n";
    return 1;
  }
  for (const corruption::Case& c : *cases)
    if (!writeFile(peDir + "/" + c.name, c.bytes)) return 1;

  auto file = gb::pe::parsePe(module);
  if (!file) {
    std::cerr << "write_fuzz_corpus: " << modulePath << ": " << file.error().message << "\n";
    return 1;
  }
  size_t resources = 0;
  for (const gb::pe::Resource& r : file->resources) {
    const bool bitmap = r.type == gb::pe::kResourceTypeBitmap, version = r.type == gb::pe::kResourceTypeVersion;
    auto bytes = file->resourceBytes(r);
    if ((!bitmap && !version) || !bytes) continue;
    std::vector<uint8_t> input{uint8_t(version ? 1 : 0)};
    input.insert(input.end(), bytes->begin(), bytes->end());
    if (!writeFile(resourceDir + "/" + (version ? "version-" : "bitmap-") + gb::hex(r.id), input)) return 1;
    ++resources;
  }
  if (!writeSymbolCorpus(modulePath, symbolDir)) return 1;
  std::cout << cases->size() << " corrupted copies in " << peDir << ", " << resources << " resources in "
            << resourceDir << ", symbol tables in " << symbolDir << "\n";
  return 0;
}
