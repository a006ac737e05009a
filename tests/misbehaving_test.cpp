// Gauge modules that misbehave (tests/fixtures/misbehaving/): each one's
// GaugeInstall faults in its own way, and the bench reports the routine, the
// fault, the address as module+offset, the instruction and the registers,
// then goes on working: the same host runs the module's other routines, and
// gaugebench inspect reports the fault on the command line and carries on
// with the next command.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "cli_runner.h"
#include "fault_report.h"
#include "gauge_fixture.h"
#include "host_processor.h"
#include "machine/host_area.h"
#include "support/number_text.h"

namespace {

using HostArea = gb::machine::HostArea;
using Registers = std::vector<std::pair<std::string, uint32_t>>;

constexpr uint32_t kEspWithOneArgument = HostArea::stackTop - 24;

// What a fixture's report says, given the host that loaded it.
struct MisbehavingFixture {
  const char* kind;
  std::function<std::string(const gb::host::GaugeHost&)> expected;
};
// As the test list shows it: "fixture misbehaving/endless_loop.gau".
void PrintTo(const MisbehavingFixture& fixture, std::ostream* out) {
  *out << "fixture misbehaving/" << fixture.kind << ".gau";
}

std::string at(const gb::host::GaugeHost& host, uint32_t offset) {
  return host.engine().describeAddress(host.entryPoints().install + offset);
}
uint32_t install(const gb::host::GaugeHost& host) { return host.entryPoints().install; }

const MisbehavingFixture kFixtures[] = {
    {"unmapped_read",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: read of unmapped memory at 0x12345678 at " + at(h, 5) +
              " (mov eax, dword ptr [ecx])" +
              test::registersLine({{"ecx", 0x12345678}, {"esp", kEspWithOneArgument}, {"eip", install(h) + 5}});
     }},
    {"invalid_instruction",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: invalid instruction at " + at(h, 2) + " (ud2)" +
              test::registersLine({{"esp", kEspWithOneArgument}, {"eip", install(h) + 2}, {"eflags", 0x246}});
     }},
    {"endless_loop",  // the 1000001st instruction is the 500001st inc
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: unicorn instruction budget of 1000000 exhausted at " + at(h, 0) + " (inc eax)" +
              test::registersLine(
                  {{"eax", 500000}, {"esp", kEspWithOneArgument}, {"eip", install(h)}, {"eflags", 0x212}});
     }},
    {"arguments_left",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: stack imbalance: removed 0 bytes of arguments, expected 4, at " + at(h, 5) + " (ret)" +
              test::registersLine({{"eax", 1}, {"eip", HostArea::sentinel}});
     }},
    {"service_table_write",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: write to read-only memory at host+0x90 at " + at(h, 5) +
              " (mov dword ptr [eax + 0x90], 0)" +
              test::registersLine(
                  {{"eax", HostArea::serviceTable}, {"esp", kEspWithOneArgument}, {"eip", install(h) + 5}});
     }},
    {"picture_record_write",  // after ElementListInstall made the record
     [](const gb::host::GaugeHost& h) {
       const uint32_t record = h.installedElements().at(0).pictureRecord;
       return "GaugeInstall: write to read-only memory at " + h.engine().describeAddress(record + 4) + " at " +
              at(h, 0x17) + " (mov dword ptr [eax + 4], 0x100)" +
              test::registersLine({{"eax", record}, {"esp", kEspWithOneArgument}, {"eip", install(h) + 0x17}});
     }},
    {"division_error",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: division error at " + at(h, 2) + " (div ecx)" +
              test::registersLine({{"esp", kEspWithOneArgument}, {"eip", install(h) + 2}, {"eflags", 0x246}});
     }},
    {"unused_service",
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: call into unused service slot 0x78 at " + at(h, 5) +
              " (call dword ptr [eax + 0x78])" +
              test::registersLine({{"eax", HostArea::serviceTable},
                                   {"esp", kEspWithOneArgument - 4},
                                   {"eip", HostArea::stubs + 0x78 / 4 * HostArea::stubSize}});
     }},
    {"breakpoint",  // the processor stops after the int3; the report names it
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: trap (breakpoint or single step) at " + at(h, 2) + " (int3)" +
              test::registersLine({{"esp", kEspWithOneArgument}, {"eip", install(h) + 3}, {"eflags", 0x246}});
     }},
    {"trap_flag",  // the first instruction under the trap flag runs, then the trap
     [](const gb::host::GaugeHost& h) {
       return "GaugeInstall: trap (breakpoint or single step) at " + at(h, 10) + " (inc eax)" +
              test::registersLine(
                  {{"eax", 1}, {"esp", kEspWithOneArgument}, {"eip", install(h) + 10}, {"eflags", 0x302}});
     }},
    {"no_access_section",  // .noacc is the image's third page
     [](const gb::host::GaugeHost& h) {
       const uint32_t word = h.engine().moduleBase() + 0x3000;
       return "GaugeInstall: read of protected memory at " + h.engine().describeAddress(word) + " at " +
              at(h, 0) + " (mov eax, dword ptr [" + gb::hex(word) + "])" +
              test::registersLine({{"esp", kEspWithOneArgument}, {"eip", install(h)}});
     }},
    {"clobbered_ebx",
     [](const gb::host::GaugeHost&) {
       return std::string("GaugeInstall: callee-saved register not preserved: ebx 0x0 at entry, 0x1234 at the return") +
              test::registersLine({{"eax", 1}, {"ebx", 0x1234}, {"esp", HostArea::stackTop - 16}, {"eip", HostArea::sentinel}});
     }},
};

std::string fixturePath(const char* kind) { return std::string(MISBEHAVING_FIXTURE_DIR "/") + kind + ".gau"; }

// The fixture module of `kind` in a host of its own; null, with the test
// failed, where it does not load.
std::unique_ptr<gb::host::GaugeHost> loadFixture(const char* kind, gb::host::GaugeHost::Options options = {}) {
  auto loaded = gb::host::GaugeHost::load(fixturePath(kind), std::move(options));
  if (!loaded) {
    ADD_FAILURE() << loaded.error().message;
    return nullptr;
  }
  return std::move(*loaded);
}

// The routines a test calls after the fault: all, or those that do not draw.
enum class Routines { Drawing, WithoutDrawing };

// After GaugeInstall faulted, the module's well-behaved routines still run
// on the same machine, and its entry still answers.
void expectTheOtherRoutinesRun(gb::host::GaugeHost& host, Routines routines) {
  EXPECT_TRUE(host.gaugeUpdate().ok());
  if (routines == Routines::Drawing) {
    EXPECT_TRUE(host.gaugeGenerate(0).ok());
    EXPECT_TRUE(host.gaugeDraw().ok());
  }
  EXPECT_TRUE(host.gaugeKill().ok());
  auto entry = host.callEntry(1);
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  EXPECT_EQ(*entry, 1u);
}

// Host memory the module tried to write is as the host left it: the
// pictures' widths and the service table's slot 0x90.
void expectHostMemoryAsTheHostLeftIt(gb::host::GaugeHost& host) {
  for (const auto& element : host.installedElements())
    EXPECT_EQ(test::expectOk(host.engine().readU32(element.pictureRecord + 4)), 4u) << "picture width";
  EXPECT_EQ(test::expectOk(host.engine().readU32(HostArea::serviceTable + 0x90)),
            HostArea::stubs + 0x90 / 4 * HostArea::stubSize);
}

class Misbehaving : public testing::TestWithParam<MisbehavingFixture> {};

TEST_P(Misbehaving, FaultIsReportedAndTheHostGoesOn) {
  auto loaded = loadFixture(GetParam().kind);
  ASSERT_TRUE(loaded);
  gb::host::GaugeHost& host = *loaded;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    gb::Status installed = host.gaugeInstall(0);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, GetParam().expected(host));
    ASSERT_NO_FATAL_FAILURE(expectTheOtherRoutinesRun(host, Routines::Drawing));
  }
  expectHostMemoryAsTheHostLeftIt(host);
}

TEST_P(Misbehaving, InspectReportsTheFaultAndTheNextCommandWorks) {
  const std::string path = fixturePath(GetParam().kind);
  auto loaded = loadFixture(GetParam().kind);
  ASSERT_TRUE(loaded);
  // The same fault in a host of its own gives the state inspect's host meets it in.
  ASSERT_FALSE(loaded->gaugeInstall(0).ok());
  const std::string expected = GetParam().expected(*loaded);

  test::Outcome inspect = test::gaugebench({"inspect", path});
  EXPECT_EQ(inspect.status, 1);
  EXPECT_EQ(inspect.err, "gaugebench: " + path + ": " + expected + "\n");
  EXPECT_EQ(inspect.out, "");

  test::Outcome next = test::gaugebench({"inspect", QUANDEL_GAU_PATH});
  EXPECT_EQ(next.status, 0) << next.err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Misbehaving, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace

namespace {

// The same misbehaviour on the processor itself gives the same kind of fault
// (the time budget stands for the instruction budget; a stack imbalance is
// seen only at the return, not at the module's `ret`), and the native host
// goes on too.
class MisbehavingNative : public testing::TestWithParam<MisbehavingFixture> {};

TEST_P(MisbehavingNative, SameFaultKindAsTheEmulator) {
  SKIP_WITHOUT_ENGINE(gb::machine::EngineKind::Native);
  gb::host::GaugeHost::Options options;
  std::optional<gb::machine::Fault::Kind> emulated;
  std::string emulatedMessage;
  {
    auto loaded = loadFixture(GetParam().kind, options);
    ASSERT_TRUE(loaded);
    gb::Status installed = loaded->gaugeInstall(0);
    ASSERT_FALSE(installed.ok());
    ASSERT_TRUE(loaded->engine().lastFault());
    emulated = loaded->engine().lastFault()->kind;
    emulatedMessage = installed.error().message;
  }
  options.engine = gb::machine::EngineKind::Native;
  options.timeBudget = std::chrono::milliseconds(50);
  auto loaded = loadFixture(GetParam().kind, options);
  ASSERT_TRUE(loaded);
  gb::host::GaugeHost& host = *loaded;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    gb::Status installed = host.gaugeInstall(0);
    ASSERT_FALSE(installed.ok());
    ASSERT_TRUE(host.engine().lastFault());
    EXPECT_EQ(host.engine().lastFault()->kind, *emulated)
        << "native: " << installed.error().message << "\nemulated: " << emulatedMessage;
    // Where both engines know the same facts, the reports are identical.
    if (*emulated != gb::machine::Fault::Budget && *emulated != gb::machine::Fault::StackImbalance)
      EXPECT_EQ(installed.error().message, emulatedMessage);
    ASSERT_NO_FATAL_FAILURE(expectTheOtherRoutinesRun(host, Routines::WithoutDrawing));
  }
  expectHostMemoryAsTheHostLeftIt(host);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MisbehavingNative, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace

namespace {

// Flags a routine may not leave set but that fault nowhere: the call
// returns on both engines, and the bench's own flags are as before it, so
// its string copies run forwards and its unaligned loads do not trap.
class FlagsLeftSet : public testing::TestWithParam<std::tuple<std::string, gb::machine::EngineKind>> {};

TEST_P(FlagsLeftSet, DoNotReachTheBench) {
  const auto [kind, engine] = GetParam();
  SKIP_WITHOUT_ENGINE(engine);
  gb::host::GaugeHost::Options options;
  options.engine = engine;
  auto loaded = loadFixture(kind.c_str(), options);
  ASSERT_TRUE(loaded);
  gb::host::GaugeHost& host = *loaded;
  for (int attempt = 0; attempt < 2; ++attempt) {
    gb::Status installed = host.gaugeInstall(0);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    EXPECT_EQ(test::hostFlags() & test::kLeakableFlags, 0u);
    // An overlapping copy large enough for the string instructions.
    std::vector<uint8_t> bytes(8192);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    std::memmove(bytes.data() + 1, bytes.data(), bytes.size() - 1);
    for (size_t i = 1; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], uint8_t((i - 1) * 7)) << "at " << i;
    // An unaligned load (in assembly: C++ has none), which faults where the
    // alignment check is on.
    uint32_t loaded = 0;
    asm volatile("movl (%1), %0" : "=r"(loaded) : "r"(bytes.data() + 1) : "memory");
    EXPECT_EQ(loaded, uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 24);
    EXPECT_TRUE(host.gaugeUpdate().ok());
    EXPECT_TRUE(host.gaugeKill().ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FlagsLeftSet,
                         testing::Combine(testing::Values(std::string("direction_flag"), std::string("alignment_check")),
                                          testing::Values(gb::machine::EngineKind::Unicorn,
                                                          gb::machine::EngineKind::Native)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" +
                                  gb::machine::engineName(std::get<1>(info.param));
                         });

}  // namespace

namespace {

// Every call checks that EBX, ESI, EDI and EBP come back as they went in:
// quandel.gau's whole lever tour keeps the convention on each engine, and a
// module that breaks it is stopped with the register named.
class Convention : public testing::TestWithParam<gb::machine::EngineKind> {};

TEST_P(Convention, QuandelKeepsThePreservedRegistersAndABreachIsNamed) {
  SKIP_WITHOUT_ENGINE(GetParam());
  const std::string engine = gb::machine::engineName(GetParam());
  const test::TempFolder folder("convention-test");
  const std::filesystem::path& dir = folder.path();
  test::Outcome tour = test::gaugebench({"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/lever-tour.txt", "-o",
                                         (dir / "tour").string(), "--instant", "--engine", engine});
  EXPECT_EQ(tour.status, 0) << tour.err;
  EXPECT_EQ(tour.err.find("not preserved"), std::string::npos) << tour.err;

  const std::string script = (dir / "s.txt").string();
  std::ofstream(script) << "advance 0.1\n";
  test::Outcome breach = test::gaugebench({"play", fixturePath("clobbered_ebx"), script, "--engine", engine});
  EXPECT_EQ(breach.status, 1);
  EXPECT_NE(breach.err.find("GaugeInstall: callee-saved register not preserved: ebx 0x0 at entry, 0x1234 at the return"),
            std::string::npos)
      << breach.err;
}

INSTANTIATE_TEST_SUITE_P(Engines, Convention,
                         testing::Values(gb::machine::EngineKind::Unicorn, gb::machine::EngineKind::Native),
                         [](const auto& info) { return std::string(gb::machine::engineName(info.param)); });

}  // namespace
