// Lockstep's machine-level comparison on two emulators at the same base, so
// that it runs on every machine: call records compared call by call name the
// first differing item with both values, and the two live images are
// compared directly, byte by byte; a difference injected into one side (a
// byte of its image, a service that answers otherwise) is reported.
#include <gtest/gtest.h>

#include "machine/call_record.h"
#include "machine/engine.h"
#include "code_module.h"

using gb::machine::CallRecord;
using gb::machine::Engine;
using gb::machine::EngineKind;

namespace {

using test::kBase;
using test::kData;

// Passes the data word to the service at slot 0x90, which stores its answer
// at data+8; then stores 7 at data+4.
std::vector<uint8_t> routine() {
  return {0xA1, 0x00, 0x20, 0x00, 0x10,                                // mov eax, [data]
          0x50,                                                        // push eax
          0xB8, 0x90, 0x00, 0x10, 0x00, 0xFF, 0x10,                    // call [0x100090]
          0xC7, 0x05, 0x04, 0x20, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00,  // mov dword [data+4], 7
          0xC3};
}

struct Side {
  std::unique_ptr<Engine> engine;
  std::vector<CallRecord> records;
};

Side side(uint32_t answer, const std::vector<uint8_t>& code = routine()) {
  gb::pe::PeFile file = test::codeModule(code);
  auto engine = gb::machine::createEngine(EngineKind::Unicorn);
  EXPECT_TRUE(engine.ok());
  Side s{std::move(*engine), {}};
  EXPECT_TRUE(s.engine->mapModule(file, kBase, "fixture.dll").ok());
  s.engine->defineService(0x90, "Probe", 1, [answer](Engine& m, std::span<const uint32_t>) {
    return m.writeU32(kData + 8, answer);
  });
  s.engine->setCallRecorder([records = &s.records](CallRecord r) { records->push_back(std::move(r)); });
  return s;
}

TEST(LockstepComparison, NamesTheFirstDifferingItemOfTheCallAndOfTheImages) {
  struct Case {
    const char* name;
    uint32_t dataWordB;  // what side B's image holds at data before the call
    uint32_t answerB;    // what side B's service stores
    std::string recordDifference;
    std::string imageDifference;
  };
  const Case cases[] = {
      {"the same", 0, 1, "", ""},
      {"a byte changed in one image", 0x5, 1, "service call 1 Probe(0x0) on first, Probe(0x5) on second",
       "byte at fixture.dll+0x2000: 0x0 on first, 0x5 on second"},
      {"a service that answers otherwise", 0, 2, "", "byte at fixture.dll+0x2008: 0x1 on first, 0x2 on second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side a = side(1), b = side(c.answerB);
    ASSERT_TRUE(b.engine->writeU32(kData, c.dataWordB).ok());
    for (Side* s : {&a, &b}) {
      auto result = s->engine->call("Routine", kBase + 0x1000, {});
      ASSERT_TRUE(result.ok()) << result.error().message;
      ASSERT_EQ(s->records.size(), 1u);
    }
    EXPECT_EQ(gb::machine::firstDifference(a.records[0], b.records[0], "first", "second").value_or(""),
              c.recordDifference);
    EXPECT_EQ(gb::machine::firstImageDifference(*a.engine, *b.engine, "first", "second").value_or(""),
              c.imageDifference);
  }
}

// The state a routine leaves at its return is part of its record: a routine
// that leaves the direction flag set, a value on the x87 stack, another x87
// control word or MXCSR, on one side only, is named by that item.
TEST(LockstepComparison, NamesTheStateARoutineLeftAtItsReturn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codeB;
    std::string recordDifference;
  };
  const std::vector<uint8_t> plain = {0x90, 0xC3};  // nop; ret
  const Case cases[] = {
      {"the same", plain, ""},
      {"the direction flag left set", {0xFD, 0xC3}, "direction flag after the return clear on first, set on second"},
      {"a value left on the x87 stack", {0xD9, 0xE8, 0xC3}, "x87 stack depth after the return 0 on first, 1 on second"},
      {"the x87 control word reset", {0xDB, 0xE3, 0xC3},  // fninit
       "x87 control word after the return 0x27f on first, 0x37f on second"},
      {"flush to zero set in MXCSR",  // push 0x9f80; ldmxcsr [esp]; add esp, 4
       {0x68, 0x80, 0x9F, 0x00, 0x00, 0x0F, 0xAE, 0x14, 0x24, 0x83, 0xC4, 0x04, 0xC3},
       "MXCSR after the return 0x1f80 on first, 0x9f80 on second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side a = side(1, plain), b = side(1, c.codeB);
    for (Side* s : {&a, &b}) {
      (void)s->engine->call("Routine", kBase + 0x1000, {});
      ASSERT_EQ(s->records.size(), 1u);
      ASSERT_TRUE(s->records[0].returned.has_value()) << "the routine came back";
    }
    EXPECT_EQ(gb::machine::firstDifference(a.records[0], b.records[0], "first", "second").value_or(""),
              c.recordDifference);
  }
}

}  // namespace
