// The symbol file's line table: read through libdwarf on first use, each
// routine named by its defining line, and a hostile or broken table
// refused with what is wrong instead of crashing or running unbounded.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "pe/source_lines.h"
#include "pe/symbols.h"

namespace {

const std::string kSymbolFile = std::string(QUANDEL_GAU_PATH) + ".sym";

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The symbol file's section of `name` (long names resolved).
gb::pe::Section sectionNamed(const gb::pe::PeFile& image, const std::string& name) {
  auto sections = gb::pe::debugSections(image);
  for (size_t i = 0, d = 0; i < image.sections.size(); ++i) {
    const gb::pe::Section& s = image.sections[i];
    if (d < sections->size() && (*sections)[d].bytes.data() == image.bytes.data() + s.rawOffset) {
      if ((*sections)[d].name == name) return s;
      ++d;
    }
  }
  return {};
}

TEST(SourceLines, NameQuandelsRoutinesAndInstructionsByTheirLines) {
  auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  ASSERT_TRUE(module);
  auto symbols = gb::pe::loadSymbolsFor(*module, kSymbolFile);
  ASSERT_TRUE(symbols) << symbols.error().message;
  const uint32_t stepUp = *symbols->find("quandel::LeverStepUp");
  const uint32_t query = *symbols->find("quandel::GaugeQuery");
  struct Case {
    uint32_t rva;
    std::optional<std::string> line;
  } cases[] = {
      // A routine's start: the line that defines it, not the inlined header's.
      {stepUp, "lever/detent_handlers.cpp:17"},
      {query, "module/gauge_routines.cpp:12"},
      // Inside: the line of the instruction.
      {stepUp + 5, "lever/detent_handlers.cpp:19"},
      // Data has no line.
      {*symbols->find("quandel::LeverDetent"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(symbols->sourceLine(c.rva), c.line) << c.rva;
}

// `test -j` loads each scenario's module, and reads its lines, in a thread of
// its own: several line tables read at once must each come out whole.
TEST(SourceLines, SeveralThreadsReadTheirOwnTablesAtOnce) {
  auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  ASSERT_TRUE(module);
  constexpr int kThreads = 4, kRounds = 25;
  std::vector<std::optional<std::string>> found(kThreads * kRounds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto symbols = gb::pe::loadSymbolsFor(*module, kSymbolFile);
        if (symbols) found[t * kRounds + round] = symbols->sourceLine(*symbols->find("quandel::LeverStepUp"));
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::optional<std::string>& line : found) EXPECT_EQ(line, "lever/detent_handlers.cpp:17");
}

TEST(SourceLines, AreReadOnFirstUseAndABrokenTableNamesNoLine) {
  // The line table overwritten with a header that claims more bytes than
  // the section has: the symbols load (the lines are not read yet), and
  // naming an address reads them, fails, and names no line.
  auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  std::vector<uint8_t> bytes = fileBytes(kSymbolFile);
  auto image = gb::pe::parsePe(bytes);
  ASSERT_TRUE(image);
  const gb::pe::Section line = sectionNamed(*image, ".debug_line");
  ASSERT_GT(line.rawSize, 16u);
  for (uint32_t i = 0; i < 4; ++i) bytes[line.rawOffset + i] = 0xF0;  // unit length 0xf0f0f0f0
  const std::string path = testing::TempDir() + "/broken-lines.sym";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  auto symbols = gb::pe::loadSymbolsFor(*module, path);
  ASSERT_TRUE(symbols) << symbols.error().message;
  EXPECT_EQ(symbols->describe(*symbols->find("quandel::LeverStepUp")), "quandel::LeverStepUp");
  EXPECT_EQ(symbols->sourceLine(*symbols->find("quandel::LeverStepUp")), std::nullopt);
  ASSERT_NE(symbols->lines(), nullptr);
  const auto& table = symbols->lines()->table();
  ASSERT_FALSE(table);
  EXPECT_NE(table.error().message.find("compilation unit 0"), std::string::npos) << table.error().message;
}

TEST(SourceLines, HostileSectionsAreBoundedBeforeTheReaderSeesThem) {
  gb::pe::PeFile image;
  image.bytes.assign(0x1000, 0);
  // Section names beyond 8 bytes come from the string table: none here.
  image.sections = {{.name = "/4", .rawOffset = 0x200, .rawSize = 0x100}};
  auto named = gb::pe::debugSections(image);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().message, "section /4: a long name without a string table");

  image.sections = {{.name = ".debug_line", .rawOffset = 0xF00, .rawSize = 0x200}};
  auto outside = gb::pe::debugSections(image);
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.error().message.find(".debug_line: debugging sections: section data at offset 0xf00"),
            std::string::npos)
      << outside.error().message;

  // More than the bound in all: refused before any is read.
  image.bytes.assign(size_t(gb::pe::kMaxDebugSectionBytes / 2 + 0x1000), 0);
  const uint32_t half = uint32_t(gb::pe::kMaxDebugSectionBytes / 2);
  image.sections = {{.name = ".debug_info", .rawOffset = 0, .rawSize = half},
                    {.name = ".debug_line", .rawOffset = 0, .rawSize = half},
                    {.name = ".debug_str", .rawOffset = 0, .rawSize = 0x1000}};
  auto big = gb::pe::debugSections(image);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "debugging sections: more than the 32 MiB a module's may take, at .debug_str");
}

TEST(SourceLines, ASymbolFileWithAnotherKindOfExtraSectionIsNotTheSameLink) {
  auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  std::vector<uint8_t> bytes = fileBytes(kSymbolFile);
  auto image = gb::pe::parsePe(bytes);
  ASSERT_TRUE(image);
  ASSERT_GT(image->sections.size(), module->sections.size());
  // The first extra section made writable: not debugging information.
  const uint32_t headers = image->optionalHeaderOffset + [&] {
    uint16_t size = 0;
    std::memcpy(&size, bytes.data() + image->optionalHeaderOffset - 4, 2);
    return size;
  }();
  const size_t characteristics = headers + 40 * module->sections.size() + 36;
  bytes[characteristics + 3] |= 0x80;
  const std::string path = testing::TempDir() + "/writable-extra.sym";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto symbols = gb::pe::loadSymbolsFor(*module, path);
  ASSERT_FALSE(symbols);
  EXPECT_NE(symbols.error().message.find("not the same link as the module: " +
                                         std::to_string(image->sections.size()) + " sections, not " +
                                         std::to_string(module->sections.size()) + ": section /4 is not debugging information"),
            std::string::npos)
      << symbols.error().message;
}

}  // namespace
