// Module symbols: the COFF symbol table of an unstripped image read into
// names, how a module's addresses are named with them (found beside the
// module, named with --symbols, or absent), and refusal of a symbol image
// that is not the module's link or whose table is malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "panel/gauge_host.h"
#include "pe/symbols.h"
#include "pe_builder.h"

namespace {

namespace fs = std::filesystem;

// One 18-byte symbol record: a short name (at most 8 bytes) or, with
// `longName` set, offset `stringOffset` in the string table.
std::vector<uint8_t> symbol(const std::string& shortName, uint32_t value, int16_t section, uint8_t storage,
                            uint16_t type = 0, uint8_t aux = 0, uint32_t stringOffset = 0) {
  std::vector<uint8_t> r(18, 0);
  if (shortName.empty()) {
    for (int i = 0; i < 4; ++i) r[4 + i] = uint8_t(stringOffset >> (8 * i));
  } else {
    std::copy(shortName.begin(), shortName.end(), r.begin());
  }
  for (int i = 0; i < 4; ++i) r[8 + i] = uint8_t(value >> (8 * i));
  r[12] = uint8_t(section), r[13] = uint8_t(uint16_t(section) >> 8);
  r[14] = uint8_t(type), r[15] = uint8_t(type >> 8);
  r[16] = storage;
  r[17] = aux;
  return r;
}

struct SymbolImage {
  std::vector<std::vector<uint8_t>> records;
  std::string strings;  // the string table's text, after its 4-byte size
  uint32_t countOverride = 0;
  bool cutStrings = false;
  uint32_t stringSizeOverride = 0;
};

// A two-section DLL (.text at 0x1000, .data at 0x2000) with `image`'s symbol
// table appended after the sections.
gb::Result<gb::pe::PeFile> peWithSymbols(const SymbolImage& image) {
  pe_test::PeBuilder builder;
  builder.sections.push_back({".text", 0x1000, 0x40, std::vector<uint8_t>(0x40, 0xC3), pe_test::kCode});
  builder.sections.push_back({".data", 0x2000, 0x20, std::vector<uint8_t>(0x20, 0), 0xC0000040});
  std::vector<uint8_t> bytes = builder.build();
  const uint32_t tableOffset = uint32_t(bytes.size());
  for (const auto& r : image.records) bytes.insert(bytes.end(), r.begin(), r.end());
  const uint32_t stringSize = image.stringSizeOverride ? image.stringSizeOverride : uint32_t(image.strings.size() + 4);
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(stringSize >> (8 * i)));
  if (!image.cutStrings) bytes.insert(bytes.end(), image.strings.begin(), image.strings.end());
  const uint32_t count = image.countOverride ? image.countOverride : uint32_t(image.records.size());
  for (int i = 0; i < 4; ++i) {
    bytes[pe_test::kCoffOffset + 8 + i] = uint8_t(tableOffset >> (8 * i));
    bytes[pe_test::kCoffOffset + 12 + i] = uint8_t(count >> (8 * i));
  }
  return gb::pe::parsePe(std::move(bytes));
}

constexpr uint8_t kExternal = 2, kStatic = 3;
constexpr uint16_t kFunction = 0x20;

TEST(Symbols, NamesAddressesByTheNearestSymbolOfTheirSection) {
  SymbolImage image;
  const std::string longName = "__ZN7quandel11LeverStepUpEjj@8";
  image.strings = longName + '\0';
  image.records = {
      symbol(".text", 0, 1, kStatic, 0, 1), std::vector<uint8_t>(18, 0),  // a section symbol and its aux record
      symbol("", 0, 1, kExternal, kFunction, 0, 4),  // its name in the string table
      symbol("_Local", 0x20, 1, kStatic, kFunction),
      symbol("_Linkage", 0x8, 2, kExternal),
      symbol("@feat.00", 1, -1, kStatic),  // absolute: not an address
  };
  gb::Result<gb::pe::PeFile> file = peWithSymbols(image);
  ASSERT_TRUE(file) << file.error().message;
  gb::Result<gb::pe::SymbolTable> table = gb::pe::readSymbols(*file);
  ASSERT_TRUE(table) << table.error().message;
  struct Case {
    uint32_t rva;
    std::optional<std::string> name;
  } cases[] = {
      {0x1000, "quandel::LeverStepUp"},  // demangled, without '_', '@8' and the parameter list
      {0x101c, "quandel::LeverStepUp+0x1c"},
      {0x1020, "Local"},
      {0x103f, "Local+0x1f"},
      {0x1040, std::nullopt},  // past .text
      {0x2004, std::nullopt},  // before .data's first symbol
      {0x2008, "Linkage"},
      {0x201f, "Linkage+0x17"},
      {0x0500, std::nullopt},  // the headers
  };
  for (const Case& c : cases) EXPECT_EQ(table->describe(c.rva), c.name) << std::hex << c.rva;
  EXPECT_EQ(table->find("Linkage"), 0x2008u);
  EXPECT_EQ(table->symbols().size(), 3u);
}

TEST(Symbols, MalformedTablesAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* name;
    SymbolImage image;
    const char* message;
  } cases[] = {
      {"records past the end", {{symbol("_A", 0, 1, kExternal)}, "", 1000}, "symbol records"},
      {"too many symbols", {{symbol("_A", 0, 1, kExternal)}, "", gb::pe::kMaxSymbols + 1}, "more than the"},
      {"long name past the string table", {{symbol("", 0, 1, kExternal, 0, 0, 64)}, "x"}, "symbol 0"},
      {"name without its NUL", {{symbol("", 0, 1, kExternal, 0, 0, 4)}, "abc"}, "no terminating NUL"},
      {"section past the section table", {{symbol("_A", 0, 7, kExternal)}, ""}, "names section 7 of 2"},
      {"string table shorter than its size", {{symbol("_A", 0, 1, kExternal)}, "abc", 0, true}, "string table"},
      {"string table size under 4", {{symbol("_A", 0, 1, kExternal)}, "", 0, false, 2}, "less than its own 4 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gb::Result<gb::pe::PeFile> file = peWithSymbols(c.image);
    ASSERT_TRUE(file) << file.error().message;
    gb::Result<gb::pe::SymbolTable> table = gb::pe::readSymbols(*file);
    ASSERT_FALSE(table);
    EXPECT_NE(table.error().message.find(c.message), std::string::npos) << table.error().message;
  }
}

class ModuleCopy {
 public:
  ModuleCopy() : folder_("gaugebench-symbols") { fs::copy_file(QUANDEL_GAU_PATH, module()); }
  std::string module() const { return path("gauge.gau"); }
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

 private:
  test::TempFolder folder_;
};

TEST(Symbols, AddressesAreNamedFromSymbolsBesideOrGivenAndBareWithout) {
  ModuleCopy copy;
  fs::copy_file(QUANDEL_GAU_PATH ".sym", copy.path("elsewhere.sym"));
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    bool besideFile;
    const char* handler;
  } cases[] = {
      {"no symbols", {}, false, "gauge.gau+0x"},
      {"--symbols FILE", {"--symbols", copy.path("elsewhere.sym")}, false, "quandel::LeverStepUp"},
      {"MODULE.sym beside", {}, true, "quandel::LeverStepUp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(copy.module() + ".sym");
    if (c.besideFile) fs::copy_file(QUANDEL_GAU_PATH ".sym", copy.module() + ".sym");
    std::vector<std::string> args = {"inspect", copy.module()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    test::Outcome text = test::gaugebench(args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(std::string("2  Child           0   86     38     85      1      0  0x20000000       0 ") +
                            c.handler),
              std::string::npos)
        << text.out;
    args.push_back("--json");
    test::Outcome json = test::gaugebench(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(std::string("\"where\": \"") + c.handler), std::string::npos);
  }
}

TEST(Symbols, ASymbolImageOfAnotherLinkIsRefused) {
  ModuleCopy copy;
  // The module's own bytes with one byte of code changed: another link.
  std::ifstream in(QUANDEL_GAU_PATH ".sym", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  gb::Result<gb::pe::PeFile> parsed = gb::pe::loadPeFile(QUANDEL_GAU_PATH ".sym");
  ASSERT_TRUE(parsed) << parsed.error().message;
  bytes[parsed->sections[0].rawOffset] ^= 0xFF;
  std::ofstream(copy.path("stale.sym"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  struct Case {
    std::string symbols;
    const char* message;
  } cases[] = {
      {copy.path("stale.sym"), "not the same link as the module: section .text holds other bytes"},
      {QUANDEL_GAU_PATH, "holds no symbol table (a stripped image)"},
      {copy.path("missing.sym"), "missing.sym"},
  };
  for (const Case& c : cases) {
    test::Outcome run = test::gaugebench({"inspect", copy.module(), "--symbols", c.symbols});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }  // A stale image beside the module stops every command, saying what to do.
  fs::copy_file(copy.path("stale.sym"), copy.module() + ".sym");
  test::Outcome beside = test::gaugebench({"inspect", copy.module()});
  EXPECT_EQ(beside.status, 1);
  EXPECT_NE(beside.err.find("section .text holds other bytes (found beside the module: rebuild or remove it"),
            std::string::npos)
      << beside.err;
}

// A fault in a misbehaving fixture names the routine it happened in.
TEST(Symbols, AFaultIsReportedWithTheRoutineName) {
  gb::panel::GaugeHost::Options options;
  gb::Result<std::unique_ptr<gb::panel::GaugeHost>> host =
      gb::panel::GaugeHost::load(MISBEHAVING_FIXTURE_DIR "/unmapped_read.gau", options);
  ASSERT_TRUE(host) << host.error().message;
  gb::Status installed = (*host)->gaugeInstall(0);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find("GaugeInstall: read of unmapped memory at 0x12345678 at GaugeInstall+0x5 "),
            std::string::npos)
      << installed.error().message;
}

}  // namespace
