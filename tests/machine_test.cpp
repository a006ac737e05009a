// The emulated machine on small hand-assembled modules: stdcall frames,
// results, services, relocation, and one exact report per kind of fault,
// after which the machine still works.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <optional>

#include "fault_report.h"
#include "gauge_fixture.h"
#include "host_processor.h"
#include "machine/host_area.h"
#include "machine/engine.h"
#include "machine/host_heap.h"
#include "code_module.h"
#include "pe_builder.h"

using gb::machine::Engine;
using gb::machine::EngineKind;
using gb::machine::Returns;
using HostArea = gb::machine::HostArea;

namespace {

using test::kBase;
using test::kCodeRva;
using test::kDataRva;
constexpr uint32_t kGoodRoutine = 0x100;  // code offset of a routine that behaves

std::string callError(Engine& m, std::vector<uint32_t> args = {}, Returns returns = Returns::Int32) {
  auto result = m.call("Routine", kBase + kCodeRva, args, returns);
  return result ? "no error" : result.error().message;
}

TEST(Machine, ReturnsEaxAndCountsInstructions) {
  // mov eax, [esp+4]; add eax, [esp+8]; ret 8
  auto m = test::engineWith({0x8B, 0x44, 0x24, 0x04, 0x03, 0x44, 0x24, 0x08, 0xC2, 0x08, 0x00});
  uint32_t args[] = {40, 2};
  auto result = m->call("Add", kBase + kCodeRva, args);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->eax, 42u);
  EXPECT_EQ(result->instructions, 3u);
  EXPECT_EQ(m->lastInstructionCount(), 3u);
}

TEST(Machine, ReturnsTheDoubleInST0) {
  // fld qword [esp+4]; fadd st0, st0; ret 8
  auto m = test::engineWith({0xDD, 0x44, 0x24, 0x04, 0xD8, 0xC0, 0xC2, 0x08, 0x00});
  double value = 1.25;
  uint32_t args[2];
  std::memcpy(args, &value, 8);
  auto result = m->call("Double", kBase + kCodeRva, args, Returns::Double);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->st0, 2.5);
}

TEST(Machine, EveryCallStartsWithAnEmptyX87Stack) {
  // fld1; ret — called three times, the stack must not fill up.
  auto m = test::engineWith({0xD9, 0xE8, 0xC3});
  for (int i = 0; i < 9; ++i) {
    auto result = m->call("One", kBase + kCodeRva, {}, Returns::Double);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->st0, 1.0);
  }
}

TEST(Machine, ServicesReceiveTheirArgumentsAndRemoveThem) {
  // push 2; push 1; mov eax, table+0x90; call [eax]; ret
  auto m = test::engineWith({0x6A, 0x02, 0x6A, 0x01, 0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xC3});
  std::vector<uint32_t> received;
  m->defineService(0x90, "Pair", 2, [&](Engine&, std::span<const uint32_t> args) {
    received.assign(args.begin(), args.end());
    return gb::Status(gb::Ok{});
  });
  EXPECT_EQ(callError(*m), "no error");
  EXPECT_EQ(received, (std::vector<uint32_t>{1, 2}));
}

TEST(Machine, RelocatesTheImageForItsBase) {
  // mov eax, [base+0x2000]; ret — the absolute address is fixed up.
  constexpr uint32_t other = 0x20000000;
  auto m = test::engineWith({0xA1, 0x00, 0x20, 0x00, 0x10, 0xC3}, other, {0x1});
  ASSERT_TRUE(m->writeU32(other + kDataRva, 0x1234).ok());
  auto result = m->call("Load", other + kCodeRva, {});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->eax, 0x1234u);
}

TEST(Machine, FaultReports) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<uint32_t> args;
    Returns returns;
    std::string expected;
  };
  constexpr uint32_t at = kBase + kCodeRva;
  const Case cases[] = {
      {"unmapped read", {0xA1, 0x04, 0x00, 0x00, 0x00, 0xC3}, {}, Returns::Int32,
       "Routine: read of unmapped memory at 0x4 at fixture.dll+0x1000 (mov eax, dword ptr [4])" +
           test::registersLine({{"eip", at}})},
      {"unmapped read after other instructions in its block",
       // mov ecx, 0x12345678; inc ebx; mov eax, [ecx]
       {0xB9, 0x78, 0x56, 0x34, 0x12, 0x43, 0x8B, 0x01, 0xC3}, {}, Returns::Int32,
       "Routine: read of unmapped memory at 0x12345678 at fixture.dll+0x1006 (mov eax, dword ptr [ecx])" +
           test::registersLine({{"ecx", 0x12345678}, {"ebx", 1}, {"eip", at + 6}, {"eflags", 0x202}})},
      {"write to code", {0xA3, 0x00, 0x10, 0x00, 0x10, 0xC3}, {}, Returns::Int32,
       "Routine: write to read-only memory at fixture.dll+0x1000 at fixture.dll+0x1000 "
       "(mov dword ptr [0x10001000], eax)" + test::registersLine({{"eip", at}})},
      {"write to the service table",  // mov dword ptr [table+0x90], 0
       {0xC7, 0x05, 0x90, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC3}, {}, Returns::Int32,
       "Routine: write to read-only memory at host+0x90 at fixture.dll+0x1000 "
       "(mov dword ptr [0x100090], 0)" + test::registersLine({{"eip", at}})},
      {"write to a stub",  // mov byte ptr [stubs], 0xc3
       {0xC6, 0x05, 0x00, 0x10, 0x10, 0x00, 0xC3, 0xC3}, {}, Returns::Int32,
       "Routine: write to read-only memory at host+0x1000 at fixture.dll+0x1000 "
       "(mov byte ptr [0x101000], 0xc3)" + test::registersLine({{"eip", at}})},
      {"write to a host record",  // mov dword ptr [heap], eax
       {0xA3, 0x00, 0x00, 0x11, 0x00, 0xC3}, {}, Returns::Int32,
       "Routine: write to read-only memory at host+0x10000 at fixture.dll+0x1000 "
       "(mov dword ptr [0x110000], eax)" + test::registersLine({{"eip", at}})},
      {"jump to the stack", {0xFF, 0xE4}, {}, Returns::Int32,  // jmp esp
       "Routine: jump to non-executable memory at host+0x20ffec at fixture.dll+0x1000 (jmp esp)" +
           test::registersLine({{"eip", HostArea::stackTop - 20}})},
      {"jump to null", {0x31, 0xC0, 0xFF, 0xE0}, {}, Returns::Int32,
       "Routine: jump to unmapped memory at 0x0 at fixture.dll+0x1002 (jmp eax)" +
           test::registersLine({{"eflags", 0x246}})},
      {"invalid instruction", {0x90, 0x0F, 0x0B}, {}, Returns::Int32,
       "Routine: invalid instruction at fixture.dll+0x1001 (ud2)" + test::registersLine({{"eip", at + 1}})},
      {"endless loop", {0xEB, 0xFE}, {}, Returns::Int32,
       "Routine: unicorn instruction budget of 1000 exhausted at fixture.dll+0x1000 (jmp 0x10001000)" +
           test::registersLine({{"eip", at}})},
      {"arguments left", {0xC3}, {7}, Returns::Int32,
       "Routine: stack imbalance: removed 0 bytes of arguments, expected 4, at fixture.dll+0x1000 (ret)" +
           test::registersLine({{"eip", HostArea::sentinel}})},
      {"too many removed", {0xC2, 0x08, 0x00}, {7}, Returns::Int32,
       "Routine: stack imbalance: removed 8 bytes of arguments, expected 4, at fixture.dll+0x1000 (ret 8)" +
           test::registersLine({{"eip", HostArea::sentinel}, {"esp", HostArea::stackTop - 12}})},
      {"unused service", {0xB8, 0x78, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xC3}, {}, Returns::Int32,
       "Routine: call into unused service slot 0x78 at fixture.dll+0x1005 (call dword ptr [eax])" +
           test::registersLine({{"eax", 0x100078}, {"esp", HostArea::stackTop - 24},
                          {"eip", HostArea::stubs + 0x78 / 4 * HostArea::stubSize}})},
      {"no double", {0xC3}, {}, Returns::Double,
       "Routine: returned with 0 values on the x87 stack, expected 1"},
      {"two doubles", {0xD9, 0xE8, 0xD9, 0xEE, 0xC3}, {}, Returns::Double,
       "Routine: returned with 2 values on the x87 stack, expected 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> code = c.code;
    code.resize(kGoodRoutine, 0xCC);
    if (c.returns == Returns::Double) code.insert(code.end(), {0xD9, 0xE8});  // fld1
    code.insert(code.end(), {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC2, uint8_t(4 * c.args.size()), 0x00});
    auto m = test::engineWith(code);
    m->setInstructionBudget(1000);
    EXPECT_EQ(callError(*m, c.args, c.returns), c.expected);
    // The machine survives: a well-behaved routine of the same module,
    // called the same way, works (mov eax, 7 and its return at +0x100).
    auto again = m->call("Routine", kBase + kCodeRva + kGoodRoutine, c.args, c.returns);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->eax, 7u);
  }
}

TEST(Machine, FailingServiceStopsTheCall) {
  auto m = test::engineWith({0x6A, 0x05, 0xB8, 0x98, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xC3});
  m->defineService(0x98, "InitializeVar", 1, [](Engine&, std::span<const uint32_t>) {
    return gb::Status(gb::Error{"unknown host variable token 5"});
  });
  EXPECT_EQ(callError(*m),
            "Routine: service InitializeVar: unknown host variable token 5 (called from fixture.dll+0x1009)");
  // Defined properly, the same machine runs the routine.
  m->defineService(0x98, "InitializeVar", 1, [](Engine&, std::span<const uint32_t>) { return gb::Status(gb::Ok{}); });
  EXPECT_EQ(callError(*m), "no error");
}

// A service that calls back into the module is refused (the host never
// does: the call would build its frame over the one the module runs on), as
// is switching write watching; the call the service serves goes on.
class CallFromAService : public testing::TestWithParam<EngineKind> {};

TEST_P(CallFromAService, IsRefusedAndTheOuterCallGoesOn) {
  SKIP_WITHOUT_ENGINE(GetParam());
  // mov eax, table+0x90; call [eax]; mov eax, 7; ret
  auto m = test::engineWith({0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}, kBase, {},
                            GetParam());
  ASSERT_TRUE(m);
  std::vector<std::string> refusals;
  m->defineService(0x90, "CallBack", 0, [&](Engine& engine, std::span<const uint32_t>) {
    auto inner = engine.call("Inner", kBase + kCodeRva + 7, {});
    refusals.push_back(inner ? "returned" : inner.error().message);
    gb::Status watch = engine.watchImageWrites(true);
    refusals.push_back(watch ? "watching" : watch.error().message);
    return gb::Status(gb::Ok{});
  });
  auto outer = m->call("Outer", kBase + kCodeRva, {});
  ASSERT_TRUE(outer.ok()) << outer.error().message;
  EXPECT_EQ(outer->eax, 7u);
  EXPECT_FALSE(m->lastFault().has_value());
  const std::string watchRefusal = m->offers(gb::machine::Capability::WriteWatching)
                                       ? "write watching: cannot change during a call"
                                       : "the native engine cannot watch writes";
  EXPECT_EQ(refusals, (std::vector<std::string>{"Inner: the machine is already inside a call", watchRefusal}));
  EXPECT_FALSE(m->watchingImageWrites());
  // Outside the call, both are allowed again.
  auto again = m->call("Inner", kBase + kCodeRva + 7, {});
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again->eax, 7u);
}

INSTANTIATE_TEST_SUITE_P(Engines, CallFromAService, testing::Values(EngineKind::Unicorn, EngineKind::Native),
                         [](const auto& info) { return std::string(gb::machine::engineName(info.param)); });

TEST(Machine, MapRefusals) {
  auto machine = gb::machine::createEngine(EngineKind::Unicorn);
  ASSERT_TRUE(machine.ok());
  auto file = test::codeModule({0xC3});
  struct Case {
    uint32_t base;
    std::string expected;
  };
  const Case cases[] = {
      {0x10000800, "module base 0x10000800 is not 4 KiB aligned"},
      {0xFFFFF000, "module image of 0x3000 bytes does not fit at 0xfffff000 below 0x100000000"},
      {HostArea::base, "module image at 0x100000 overlaps the host area 0x100000-0x310000"},
  };
  for (const Case& c : cases) {
    gb::Status status = (*machine)->mapModule(file, c.base, "fixture.dll");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, c.expected);
  }
}

TEST(Machine, HostHeapReusesReleasedBlocks) {
  auto machine = gb::machine::createEngine(EngineKind::Unicorn);
  ASSERT_TRUE(machine.ok());
  Engine& m = **machine;
  uint32_t a = test::expectOk(m.allocate(16));
  ASSERT_TRUE(m.writeU32(a, 0xFFFFFFFF).ok());
  ASSERT_TRUE(m.release(a).ok());
  uint32_t b = test::expectOk(m.allocate(16));
  EXPECT_EQ(a, b);
  EXPECT_EQ(test::expectOk(m.readU32(b)), 0u) << "a reused block is zeroed";
  EXPECT_FALSE(m.release(b + 4).ok());
  // Install and kill repeated never exhaust the heap: each round takes the
  // block the last one released, so the heap never grows.
  ASSERT_TRUE(m.release(b).ok());
  for (int i = 0; i < 8; ++i) {
    uint32_t block = test::expectOk(m.allocate(16));
    ASSERT_EQ(block, a) << "round " << i;
    ASSERT_TRUE(m.release(block).ok());
  }
  // The heap's bookkeeping alone, for more rounds than the whole host heap
  // has blocks: a leak of one block a round would exhaust it.
  gb::machine::HostHeap heap(gb::machine::HostArea::heap, gb::machine::HostArea::heapSize);
  for (uint32_t i = 0; i <= gb::machine::HostArea::heapSize / 16; ++i) {
    auto block = heap.allocate(16);
    ASSERT_TRUE(block.ok()) << "round " << i << ": " << block.error().message;
    ASSERT_TRUE(heap.release(block->address).ok());
  }
}

TEST(Machine, HostHeapRoundsAndRefusesWhatItCannotHold) {
  gb::machine::HostHeap heap(0x1000, 64);
  struct Case {
    uint32_t size;
    std::optional<uint32_t> address, blockSize;  // nullopt: refused
  };
  const Case cases[] = {
      {0, 0x1000, 16},           // nothing still takes a block
      {17, 0x1010, 32},          // whole 16-byte steps
      {0xFFFFFFF8u, {}, {}},     // does not wrap round to a small block
      {32, {}, {}},              // 16 bytes are left
      {16, 0x1030, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto block = heap.allocate(c.size);
    ASSERT_EQ(block.ok(), c.address.has_value());
    if (!block) {
      EXPECT_EQ(block.error().message, "host heap: exhausted allocating " + std::to_string(c.size) + " bytes");
      continue;
    }
    EXPECT_EQ(block->address, *c.address);
    EXPECT_EQ(block->size, *c.blockSize);
    EXPECT_FALSE(block->reused);
  }
  auto refused = heap.release(0x1008);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "host heap: release of 0x1008, which it did not allocate");
  ASSERT_TRUE(heap.release(0x1010).ok());
  auto reused = heap.allocate(20);
  ASSERT_TRUE(reused.ok());
  EXPECT_EQ(reused->address, 0x1010u);
  EXPECT_TRUE(reused->reused);
}

}  // namespace

namespace {

// What the module leaves in the processor stays with the module: after every
// way back (return, service, fault, time-out) the bench has its own flags,
// FS and GS, x87 and SSE control; and a double result is rounded the same
// way on both engines whatever rounding the module chose.
using test::hostFlags;
using test::hostFpuControl;
using test::hostMxcsr;
using test::kLeakableFlags;

thread_local uint32_t tMarker = 0x5eed;

class HostState : public testing::TestWithParam<EngineKind> {};

TEST_P(HostState, NothingTheModuleLeavesReachesTheBench) {
  SKIP_WITHOUT_ENGINE(GetParam());
  const bool native = GetParam() == EngineKind::Native;
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    bool returns;      // false: the call faults or runs out of its budget
    bool nativeOnly;   // segment loads the emulator has no descriptors for
  };
  const Case cases[] = {
      {"flags and a service", {0xFD, 0x9C, 0x81, 0x0C, 0x24, 0x00, 0x00, 0x04, 0x00, 0x9D,  // std; set AC
                               0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xC3},           // call [0x100090]; ret
       true, false},
      {"x87 and SSE control", {0x68, 0x7F, 0x0F, 0x00, 0x00, 0xD9, 0x2C, 0x24,  // fldcw 0x0f7f
                               0xC7, 0x04, 0x24, 0xC0, 0xFF, 0x00, 0x00,        // mov dword [esp], 0xffc0
                               0x0F, 0xAE, 0x14, 0x24, 0x58, 0xD9, 0xE8, 0xC3},  // ldmxcsr [esp]; pop; fld1; ret
       true, false},
      {"x87 exceptions unmasked, one pending", {0x68, 0x40, 0x02, 0x00, 0x00, 0xD9, 0x2C, 0x24, 0x58,  // fldcw 0x0240
                                                 0xD9, 0xE8, 0xD9, 0xEE, 0xDE, 0xF9, 0xC3},  // fld1; fldz; fdivp; ret
       true, false},
      {"direction flag, then a fault", {0xFD, 0x0F, 0x0B}, false, false},  // std; ud2
      {"direction flag, then the budget", {0xFD, 0xEB, 0xFE}, false, false},  // std; jmp $
      {"FS and GS, a service and a return", {0x66, 0xB8, 0x2B, 0x00, 0x8E, 0xE0, 0x8E, 0xE8,  // fs = gs = 0x2b
                                             0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xC3},
       true, true},
      {"null FS and GS, then a fault", {0x31, 0xC0, 0x8E, 0xE0, 0x8E, 0xE8, 0x0F, 0x0B}, false, true},
      {"FS and GS, then the budget", {0x66, 0xB8, 0x2B, 0x00, 0x8E, 0xE0, 0x8E, 0xE8, 0xEB, 0xFE}, false, true},
  };
  for (const Case& c : cases) {
    if (c.nativeOnly && !native) continue;
    SCOPED_TRACE(c.name);
    auto m = test::engineWith(c.code, kBase, {}, GetParam());
    ASSERT_TRUE(m);
    m->setInstructionBudget(1000);
    m->setTimeBudget(std::chrono::milliseconds(20));
    uint32_t markerInService = 0;
    m->defineService(0x90, "Probe", 0, [&](Engine&, std::span<const uint32_t>) {
      markerInService = tMarker;  // thread-local: through FS
      EXPECT_EQ(hostFlags() & kLeakableFlags, 0u) << "flags inside the service";
      return gb::Status(gb::Ok{});
    });
    const uint16_t control = hostFpuControl();
    const uint32_t mxcsr = hostMxcsr();
    auto result = m->call("Routine", kBase + kCodeRva, {});
    EXPECT_EQ(result.ok(), c.returns) << (result ? "returned" : result.error().message);
    EXPECT_EQ(hostFlags() & kLeakableFlags, 0u);
    EXPECT_EQ(hostFpuControl(), control);
    EXPECT_EQ(hostMxcsr(), mxcsr);
    EXPECT_EQ(tMarker, 0x5eedu);
    if (markerInService) EXPECT_EQ(markerInService, 0x5eedu);
    // An unaligned load, which the alignment-check flag would fault.
    alignas(8) uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t loaded = 0;
    asm volatile("movl (%1), %0" : "=r"(loaded) : "r"(bytes + 1) : "memory");
    EXPECT_EQ(loaded, 0x05040302u);
  }
}

TEST_P(HostState, ValuesOnTheX87StackSurviveAService) {
  SKIP_WITHOUT_ENGINE(GetParam());
  // fld1; fldpi; call [0x100090]; faddp; ret: against the convention, but kept.
  auto m = test::engineWith({0xD9, 0xE8, 0xD9, 0xEB, 0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10, 0xDE, 0xC1, 0xC3}, kBase, {},
                       GetParam());
  ASSERT_TRUE(m);
  m->defineService(0x90, "Probe", 0, [](Engine&, std::span<const uint32_t>) { return gb::Status(gb::Ok{}); });
  for (int i = 0; i < 2; ++i) {
    auto result = m->call("OnePlusPi", kBase + kCodeRva, {}, Returns::Double);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->st0, 1.0 + 3.141592653589793);
  }
  EXPECT_EQ(hostFpuControl() & 0x3f, 0x3f) << "the bench's exceptions stay masked";
}

TEST_P(HostState, ADoubleResultIsRoundedToNearestWhateverTheModulesRounding) {
  SKIP_WITHOUT_ENGINE(GetParam());
  // fldcw 0x0f7f (extended precision, round toward zero); fld1; fldpi;
  // fdivp: 1/pi in 80 bits, whose nearest double is above it.
  auto m = test::engineWith({0x68, 0x7F, 0x0F, 0x00, 0x00, 0xD9, 0x2C, 0x24, 0x58, 0xD9, 0xE8, 0xD9, 0xEB, 0xDE, 0xF9, 0xC3},
                       kBase, {}, GetParam());
  ASSERT_TRUE(m);
  auto result = m->call("InversePi", kBase + kCodeRva, {}, Returns::Double);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(std::bit_cast<uint64_t>(result->st0), 0x3FD45F306DC9C883u);
}

INSTANTIATE_TEST_SUITE_P(Engines, HostState, testing::Values(EngineKind::Unicorn, EngineKind::Native),
                         [](const auto& info) { return std::string(gb::machine::engineName(info.param)); });

}  // namespace
