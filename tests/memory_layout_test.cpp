// One memory layout for both engines: a module with a section of every
// kind, and routines that read, write and execute in each; both engines
// allow and refuse exactly the same accesses, and the host reads and writes
// every section whatever module code may do there.
#include <gtest/gtest.h>

#include "fault_report.h"
#include "gauge_fixture.h"
#include "machine/engine.h"
#include "machine/module_layout.h"
#include "code_module.h"
#include "pe_builder.h"

using gb::machine::EngineKind;
using gb::machine::Fault;

namespace {

using test::kBase;
constexpr uint32_t kReading = 0x00, kWriting = 0x20, kExecuting = 0x40;  // routine offsets in .text

struct SectionKind {
  const char* name;
  uint32_t rva;
  uint32_t characteristics;
  bool read, write, execute;  // what module code may do there
};

// Writable implies readable, executable implies readable; none of the
// three flags, no access.
const SectionKind kSections[] = {
    {"headers", 0x0000, 0, true, false, false},
    {".r", 0x2000, 0x40000040, true, false, false},
    {".rw", 0x3000, 0xC0000040, true, true, false},
    {".w", 0x4000, 0x80000040, true, true, false},
    {".x", 0x5000, 0x20000020, true, false, true},
    {".rx", 0x6000, 0x60000020, true, false, true},
    {".rwx", 0x7000, 0xE0000020, true, true, true},
    {".none", 0x8000, 0x00000040, false, false, false},
};

gb::pe::PeFile moduleWithEverySection() {
  std::vector<uint8_t> code(0x60, 0xCC);
  const std::vector<uint8_t> read = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x00, 0xC2, 0x04, 0x00};  // mov eax,[esp+4]; mov eax,[eax]
  const std::vector<uint8_t> write = {0x8B, 0x4C, 0x24, 0x04, 0xC7, 0x41, 0x04,  // mov ecx,[esp+4]; mov [ecx+4],1
                                      0x01, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
  const std::vector<uint8_t> execute = {0x8B, 0x4C, 0x24, 0x04, 0xFF, 0xD1, 0xC2, 0x04, 0x00};  // call ecx
  std::copy(read.begin(), read.end(), code.begin() + kReading);
  std::copy(write.begin(), write.end(), code.begin() + kWriting);
  std::copy(execute.begin(), execute.end(), code.begin() + kExecuting);
  pe_test::PeBuilder builder;
  builder.imageBase = kBase;
  builder.sections.push_back({".text", 0x1000, uint32_t(code.size()), code, pe_test::kCode});
  for (const SectionKind& kind : kSections) {
    if (kind.rva == 0) continue;
    // A `ret` first, so that a call into it comes back.
    std::vector<uint8_t> bytes(0x10, 0);
    bytes[0] = 0xC3;
    builder.sections.push_back({kind.name, kind.rva, 0x10, bytes, kind.characteristics});
  }
  auto file = gb::pe::parsePe(builder.build());
  if (!file) ADD_FAILURE() << file.error().message;
  return file ? std::move(*file) : gb::pe::PeFile{};
}

TEST(MemoryLayout, RegionsFollowTheSectionsFlags) {
  auto layout = gb::machine::layOutModule(moduleWithEverySection(), kBase, 0x100000000ull);
  ASSERT_TRUE(layout.ok()) << layout.error().message;
  using gb::machine::ImageRegion, gb::machine::kRead, gb::machine::kWrite, gb::machine::kExecute,
      gb::machine::kNoAccess;
  const std::vector<ImageRegion> expected = {
      {kBase, kBase + 0x1000, kRead},
      {kBase + 0x1000, kBase + 0x2000, kRead | kExecute},
      {kBase + 0x2000, kBase + 0x3000, kRead},
      {kBase + 0x3000, kBase + 0x5000, kRead | kWrite},
      {kBase + 0x5000, kBase + 0x7000, kRead | kExecute},
      {kBase + 0x7000, kBase + 0x8000, kRead | kWrite | kExecute},
      {kBase + 0x8000, kBase + 0x9000, kNoAccess},
  };
  EXPECT_EQ(layout->regions, expected);
}

// "allowed", or the fault kind's words, for one access on one engine.
std::string attempt(gb::machine::Engine& engine, uint32_t routine, uint32_t address) {
  uint32_t args[] = {address};
  auto result = engine.call("Access", kBase + 0x1000 + routine, args);
  if (result) return "allowed";
  if (!engine.lastFault()) return "error: " + result.error().message;
  return gb::machine::faultText(engine.lastFault()->kind);
}

class BothEngines : public testing::TestWithParam<EngineKind> {};

TEST_P(BothEngines, AllowAndRefuseTheSameAccesses) {
  SKIP_WITHOUT_ENGINE(GetParam());
  auto engine = gb::machine::createEngine(GetParam());
  ASSERT_TRUE(engine.ok()) << engine.error().message;
  gb::machine::Engine& m = **engine;
  ASSERT_TRUE(m.mapModule(moduleWithEverySection(), kBase, "layout.dll").ok());
  const std::string readRefused = gb::machine::faultText(Fault::ProtectedRead);
  const std::string writeRefused = gb::machine::faultText(Fault::ProtectedWrite);
  const std::string fetchRefused = gb::machine::faultText(Fault::ProtectedFetch);
  for (const SectionKind& kind : kSections) {
    SCOPED_TRACE(kind.name);
    const uint32_t address = kBase + kind.rva;
    EXPECT_EQ(attempt(m, kReading, address), kind.read ? "allowed" : readRefused);
    EXPECT_EQ(attempt(m, kWriting, address), kind.write ? "allowed" : writeRefused);
    // The headers start with "MZ", which is no code; only sections hold a `ret`.
    if (kind.rva != 0) EXPECT_EQ(attempt(m, kExecuting, address), kind.execute ? "allowed" : fetchRefused);
    // The host reads and writes everywhere, whatever module code may do.
    ASSERT_TRUE(m.writeU32(address + 8, 0xA5A5A5A5).ok());
    auto back = m.readU32(address + 8);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, 0xA5A5A5A5u);
  }
  // A gap between sections stays unmapped for both.
  EXPECT_EQ(attempt(m, kReading, kBase + 0x9000), gb::machine::faultText(Fault::UnmappedRead));
  EXPECT_FALSE(m.readU32(kBase + 0x9000).ok());
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, testing::Values(EngineKind::Unicorn, EngineKind::Native),
                         [](const auto& info) { return std::string(gb::machine::engineName(info.param)); });

}  // namespace
