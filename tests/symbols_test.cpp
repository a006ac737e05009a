// Module symbols: the COFF symbol table of an unstripped image read into
// names, how a module's addresses are named with them (found beside the
// module, named with --symbols, or absent), and refusal of a symbol image
// that is not the module's link or whose table is malformed. A hostile table
// is read within bounds: names past them stay as written, and a table whose
// names would take too much memory is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "corruptions/hostile_names.h"
#include "host/gauge_host.h"
#include "pe/symbol_names.h"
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

// Reads `image` and expects either the names at the given RVAs or a refusal.
struct TableCase {
  const char* name;
  SymbolImage image;
  std::vector<std::pair<uint32_t, std::string>> named;  // when the table is read
  std::string refusal;                                  // part of the error, when it is refused
};

void expectTable(const TableCase& c) {
  SCOPED_TRACE(c.name);
  gb::Result<gb::pe::PeFile> file = peWithSymbols(c.image);
  ASSERT_TRUE(file) << file.error().message;
  gb::Result<gb::pe::SymbolTable> table = gb::pe::readSymbols(*file);
  if (!c.refusal.empty()) {
    ASSERT_FALSE(table);
    EXPECT_NE(table.error().message.find(c.refusal), std::string::npos) << table.error().message;
    return;
  }
  ASSERT_TRUE(table) << table.error().message;
  for (const auto& [rva, name] : c.named) EXPECT_EQ(table->describe(rva), name) << std::hex << rva;
}

// One function at the start of .text named by `raw` from the string table.
SymbolImage oneSymbolNamed(const std::string& raw) {
  return {{symbol("", 0, 1, kExternal, kFunction, 0, 4)}, raw + '\0'};
}

// Past each bound of demangling the name comes back as the linker wrote it
// (without the i386 '_'); control characters come back escaped, so that a
// name stays on its line.
TEST(Symbols, NamesAreDemangledWithinBoundsAndShownEscaped) {
  const std::string nested = corruption::nestedTemplateName(20);  // 169 bytes for 6.8 million characters
  struct Case {
    const char* name;
    std::string raw;
    std::string readable;
  } cases[] = {
      {"a stdcall C++ routine", "__ZN7quandel11LeverStepUpEjj@8", "quandel::LeverStepUp"},
      {"a C record", "_Linkage", "Linkage"},
      {"a template nested three deep", "_" + corruption::nestedTemplateName(3),
       "void f<A<A<A<X, X>, A<X, X> >, A<A<X, X>, A<X, X> > > >"},
      {"a template nested twenty deep", "_" + nested, nested},
      {"a line feed", "_Gauge\nName", "Gauge\\u000aName"},
      {"a tab inside a C++ name", "__ZN7quandel5Le\tveEv", "quandel::Le\\u0009ve"},
      {"a carriage return", "_a\rb", "a\\u000db"},
      {"ESC and a C1 control", "_\x1b[2J\xc2\x9b", "\\u001b[2J\\u009b"},
  };
  for (const Case& c : cases) expectTable({c.name, oneSymbolNamed(c.raw), {{0x1000, c.readable}}, ""});
}

TEST(Symbols, HostileTablesAreReadWithinBounds) {
  const std::string nested = corruption::nestedTemplateName(20);
  const std::string nestedShorter = corruption::nestedTemplateName(16);  // 137 bytes for 425,000 characters
  SymbolImage hundred{{}, "_" + nestedShorter + '\0'};
  for (uint32_t i = 0; i < 100; ++i) hundred.records.push_back(symbol("", i % 0x40, 1, kExternal, kFunction, 0, 4));
  // Names that each print 900 characters, more than one table may print in
  // all: the first 63 at their own addresses, the rest, read later, at the last.
  const std::string wide = "_ZN900" + std::string(900, 'b') + "Ev";
  SymbolImage budget{{}, "_" + wide + '\0'};
  for (uint32_t i = 0; i < 2 * gb::pe::kDemangleBudget / wide.size(); ++i)
    budget.records.push_back(symbol("", std::min(i, 0x3fu), 1, kExternal, kFunction, 0, 4));
  // Symbols that all name one 4,095-byte string, until their names pass the store's bound.
  SymbolImage shared{{}, std::string(4095, 'n') + '\0'};
  for (uint32_t i = 0; i <= gb::pe::kMaxSymbolNameBytes / 4095; ++i)
    shared.records.push_back(symbol("", i % 0x40, 1, kExternal, 0, 0, 4));
  const TableCase cases[] = {
      {"a name nested twenty deep", oneSymbolNamed("_" + nested), {{0x1000, nested}}, ""},
      {"a hundred nested names", hundred, {{0x1000, nestedShorter}, {0x103f, nestedShorter}}, ""},
      {"names past what one table may print",
       budget,
       {{0x1000, std::string(900, 'b')}, {0x103e, std::string(900, 'b')}, {0x103f, wide}},
       ""},
      {"names past the store's bound", shared, {}, "take more than the 8 MiB a module's symbols may have"},
      {"a line feed in a short name", {{symbol("_A\nB", 0, 1, kExternal)}, ""}, {{0x1000, "A\\u000aB"}}, ""},
      {"a line feed in a refused symbol's name", {{symbol("_A\nB", 0, 7, kExternal)}, ""}, {},
       "symbol 0 (_A\\u000aB) names section 7 of 2"},
  };
  for (const TableCase& c : cases) expectTable(c);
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

// A control character in a symbol's name is shown escaped wherever the name
// names an address: the listing keeps its lines.
TEST(Symbols, AControlCharacterInASymbolNameForgesNoLine) {
  ModuleCopy copy;
  std::ifstream in(QUANDEL_GAU_PATH ".sym", std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "HandlePositionCallback";
  // The symbol's name in the string table, which ends the file (the
  // debugging information before it names the routine too).
  const size_t at = original.rfind(name);
  ASSERT_NE(at, std::string::npos);
  fs::copy_file(QUANDEL_GAU_PATH ".sym", copy.module() + ".sym");
  test::Outcome plain = test::gaugebench({"inspect", copy.module()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  struct Case {
    const char* name;
    char control;
    const char* shown;
  } cases[] = {
      {"a line feed", '\n', "callback quandel::Handle\\u000aositionCallback"},
      {"a tab", '\t', "callback quandel::Handle\\u0009ositionCallback"},
      {"a carriage return", '\r', "callback quandel::Handle\\u000dositionCallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = original;
    bytes[at + 6] = c.control;  // the 'P'
    std::ofstream(copy.module() + ".sym", std::ios::binary | std::ios::trunc) << bytes;
    test::Outcome run = test::gaugebench({"inspect", copy.module()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(lines(run.out), lines(plain.out));
    EXPECT_EQ(run.out.find('\t'), std::string::npos);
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
  gb::host::GaugeHost::Options options;
  gb::Result<std::unique_ptr<gb::host::GaugeHost>> host =
      gb::host::GaugeHost::load(MISBEHAVING_FIXTURE_DIR "/unmapped_read.gau", options);
  ASSERT_TRUE(host) << host.error().message;
  gb::Status installed = (*host)->gaugeInstall(0);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find("GaugeInstall: read of unmapped memory at 0x12345678 at GaugeInstall+0x5 "),
            std::string::npos)
      << installed.error().message;
}

}  // namespace
