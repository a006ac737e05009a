// The three click handlers: the detent they remember, the key events they
// send, and what they leave alone.
#include <gtest/gtest.h>

#include "gauge_fixture.h"
#include "record_layout.h"
#include "support/number_text.h"

namespace layout = quandel::layout;
using gb::host::KeyEvent;

namespace {

// The five detent positions, indexed by detent 0 to 4; the gaps are 4096 apart except the last,
// which is 4094 (12288 to 16382). A step up from detent d is expected to send kPositions[d + 1],
// and a step down kPositions[d - 1].
constexpr uint32_t kPositions[5] = {0, 4096, 8192, 12288, 16382};

// The event a step handler is expected to send, with the target position as the event's value.
KeyEvent setEvent(uint32_t value) { return {layout::kSpeedBrakeSetEvent, value}; }
// The arm-toggle handler is expected to send this event with value 0 whatever arguments it is
// called with, as HandlerArgumentsAreIgnored checks.
const KeyEvent kArmToggle{layout::kSpeedBrakeArmToggleEvent, 0};

// Runs once per engine base (see INSTANTIATE_TEST_SUITE_P at the end); each test starts with the
// module installed and the three handler addresses read from its decoded mouse-area list.
class Lever : public test::LoadedGauge {
 protected:
  // Install runs only when setUpStopped() is false, so no gaugeInstall call follows a base setup
  // that stopped.
  void SetUp() override {
    LoadedGauge::SetUp();
    if (!setUpStopped()) install();
  }
  // A freshly loaded and installed module.
  void load() {
    // A fatal failure in reload() returns from load() before install() runs; tests that loop over
    // detents call load() so each case starts again from detent 0.
    ASSERT_NO_FATAL_FAILURE(reload());
    install();
  }
  // Installs the loaded module and finds the three click handlers.
  void install() {
    // Install must succeed before the mouse list is decoded, because the handlers are read from
    // the installed module's list.
    ASSERT_TRUE(host->gaugeInstall(0).ok());
    auto areas = test::expectOk(gb::host::decodeMouseAreas(host->engine(), host->mouseList()));
    // Exactly six records are required; records 1 to 3 are the click areas in the order arm
    // toggle, step up, step down, matching the rows in MouseAreaList.
    ASSERT_EQ(areas.size(), 6u);
    armToggle = areas[1].handler;
    stepUp = areas[2].handler;
    stepDown = areas[3].handler;
  }
  // Calls a handler and returns the key events it sent.
  std::vector<KeyEvent> click(uint32_t handler, uint32_t arg1 = 0, uint32_t arg2 = 0) {
    // Draining any queued events first means the returned vector holds only the events sent by
    // this one call.
    host->takeKeyEvents();
    auto result = host->callHandler("handler", handler, arg1, arg2);
    EXPECT_TRUE(result.ok()) << result.error().message;
    // The dereference is guarded so that a failed call reports its error rather than reading an
    // empty result.
    if (result.ok()) EXPECT_EQ(*result, 0u);
    return host->takeKeyEvents();
  }
  // Valid only from a fresh detent 0, because it expects step d to send kPositions[d]; stepUpTo(0)
  // sends nothing, and stepUpTo(2) expects 4096 then 8192.
  void stepUpTo(uint32_t detent) {
    for (uint32_t d = 1; d <= detent; ++d) ASSERT_EQ(click(stepUp), std::vector{setEvent(kPositions[d])});
  }

  // Guest addresses of the three click handlers, set by install(); they stay 0 until then.
  uint32_t armToggle = 0, stepUp = 0, stepDown = 0;
};

TEST_P(Lever, MouseAreaList) {
  auto areas = test::expectOk(gb::host::decodeMouseAreas(host->engine(), host->mouseList()));
  struct Row {
    uint32_t kind;
    int32_t x, y, width, height, cursor;
    uint32_t helpId, flags;
    uint32_t handler;
  };
  // Rows 1 to 3 are three 38 by 85 areas stacked at y 0, 86 and 172, so each one starts a pixel
  // below the end of the one above it (0 + 85 = 85, next at 86).
  const Row rows[] = {
      {1, 0, 0, 0, 0, -1, 42023, 0, 0},
      {2, 0, 0, 38, 85, 5, 0, 0x20000000, armToggle},
      {2, 0, 86, 38, 85, 1, 0, 0x20000000, stepUp},
      {2, 0, 172, 38, 85, 2, 0, 0x20000000, stepDown},
      {3, 0, 0, 0, 0, -1, 0, 0, 0},
      {0, 0, 0, 0, 0, -1, 0, 0, 0},
  };
  // The fixed bound of 6 is safe because install() already asserted that the list holds six
  // records.
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("area " + std::to_string(i));
    const auto& a = areas[i];
    const Row& r = rows[i];
    EXPECT_EQ(a.kind, r.kind);
    EXPECT_EQ(a.x, r.x);
    EXPECT_EQ(a.y, r.y);
    EXPECT_EQ(a.width, r.width);
    EXPECT_EQ(a.height, r.height);
    EXPECT_EQ(a.cursor, r.cursor);
    EXPECT_EQ(a.helpId, r.helpId);
    EXPECT_EQ(a.flags, r.flags);
    EXPECT_EQ(a.eventId, 0u);
    EXPECT_EQ(a.handler, r.handler);
    EXPECT_EQ(a.userData, 0u);
  }
  const auto& m = host->engine();
  // Each handler must lie inside the loaded image; the subtraction cannot wrap because it only
  // runs after the >= check succeeds.
  for (uint32_t handler : {armToggle, stepUp, stepDown})
    EXPECT_TRUE(handler >= m.moduleBase() && handler - m.moduleBase() < m.moduleSize());
}

// From each detent, one step each way; the detent is reached from a fresh
// load by step-ups, and the step's effect is confirmed by the next step.
TEST_P(Lever, DetentTransitions) {
  struct Row {
    uint32_t before;
    std::vector<KeyEvent> up, down;
  };
  // An empty up list at detent 4 and an empty down list at detent 0 mean the lever stops at its
  // ends instead of wrapping around.
  const Row rows[] = {
      {0, {setEvent(4096)}, {}},
      {1, {setEvent(8192)}, {setEvent(0)}},
      {2, {setEvent(12288)}, {setEvent(4096)}},
      {3, {setEvent(16382)}, {setEvent(8192)}},
      {4, {}, {setEvent(12288)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("detent " + std::to_string(row.before));
    {
      // A fresh load puts the lever back at detent 0 before each half, so the up case and the down
      // case do not affect each other.
      load();
      stepUpTo(row.before);
      EXPECT_EQ(click(stepUp), row.up);
      // Back down: from before+1 (or 4) the next down sends that detent's lower neighbour.
      uint32_t after = std::min(row.before + 1, 4u);
      // At detent 4 the step up was ignored, so after = 4 and the step down sends kPositions[3] =
      // 12288; at detent 1, after = 2 and the step down sends 4096.
      EXPECT_EQ(click(stepDown), std::vector{setEvent(kPositions[after - 1])});
    }
    {
      load();
      stepUpTo(row.before);
      EXPECT_EQ(click(stepDown), row.down);
      // At detent 0 the step down was ignored, so after = 0 and the step up sends kPositions[1] =
      // 4096; at detent 3, after = 2 and the step up sends 12288.
      uint32_t after = row.before == 0 ? 0 : row.before - 1;
      EXPECT_EQ(click(stepUp), std::vector{setEvent(kPositions[after + 1])});
    }
  }
}

TEST_P(Lever, FullTravelUpAndDown) {
  std::vector<KeyEvent> sent;
  // The fifth step up, at the top, and the fifth step down, at the bottom, send nothing, so the
  // ten clicks yield the eight events below.
  for (int i = 0; i < 5; ++i)
    for (const KeyEvent& e : click(stepUp)) sent.push_back(e);
  for (int i = 0; i < 5; ++i)
    for (const KeyEvent& e : click(stepDown)) sent.push_back(e);
  EXPECT_EQ(sent, (std::vector{setEvent(4096), setEvent(8192), setEvent(12288), setEvent(16382),
                               setEvent(12288), setEvent(8192), setEvent(4096), setEvent(0)}));
}

TEST_P(Lever, ArmToggleAtEveryDetentKeepsTheDetent) {
  for (uint32_t detent = 0; detent <= 4; ++detent) {
    SCOPED_TRACE("detent " + std::to_string(detent));
    load();
    stepUpTo(detent);
    // Toggling twice sends the arm event each time; the step down that follows proves the detent
    // did not move: it sends the lower neighbour, or nothing at detent 0.
    EXPECT_EQ(click(armToggle), std::vector{kArmToggle});
    EXPECT_EQ(click(armToggle), std::vector{kArmToggle});
    std::vector<KeyEvent> expected;
    if (detent > 0) expected.push_back(setEvent(kPositions[detent - 1]));
    EXPECT_EQ(click(stepDown), expected);
  }
}

TEST_P(Lever, KillAndInstallKeepTheDetent) {
  // The detent survives gaugeKill and a new gaugeInstall without a reload: from detent 2 the next
  // step up still sends 12288.
  stepUpTo(2);
  ASSERT_TRUE(host->gaugeKill().ok());
  ASSERT_TRUE(host->gaugeInstall(0).ok());
  EXPECT_EQ(click(stepUp), std::vector{setEvent(12288)});
}

TEST_P(Lever, HandlersIgnoreTheHostsPosition) {
  stepUpTo(4);
  // Even with the host variable set to 0 and an update run, the handlers act from their own detent
  // 4: up sends nothing and down sends 12288.
  host->setVariable(layout::kLeverPositionVariable, 0.0);
  ASSERT_TRUE(host->gaugeUpdate().ok());
  EXPECT_EQ(click(stepUp), std::vector<KeyEvent>{});
  EXPECT_EQ(click(stepDown), std::vector{setEvent(12288)});
}

TEST_P(Lever, HandlerArgumentsAreIgnored) {
  // The four pairs raise the detent from 0 to 4, so the last step up sends 16382, and the final
  // step down, called with all-ones arguments, sends 12288.
  const uint32_t args[][2] = {{0, 0}, {0xFFFFFFFF, 0x80000000}, {1, 2}, {0x7FFFFFFF, 0xDEADBEEF}};
  uint32_t detent = 0;
  for (const auto& a : args) {
    SCOPED_TRACE(gb::hex(a[0]) + ", " + gb::hex(a[1]));
    EXPECT_EQ(click(armToggle, a[0], a[1]), std::vector{kArmToggle});
    ++detent;
    EXPECT_EQ(click(stepUp, a[0], a[1]), std::vector{setEvent(kPositions[detent])});
  }
  EXPECT_EQ(click(stepDown, 0xFFFFFFFF, 0xFFFFFFFF), std::vector{setEvent(kPositions[detent - 1])});
}

TEST_P(Lever, HandlersMakeNoOtherServiceCalls) {
  host->clearLog();
  click(armToggle);
  click(stepUp);
  click(stepDown);
  // The first step down goes from detent 1 to 0; this second one sends nothing, so the four clicks
  // make three TriggerKeyEvent calls.
  click(stepDown);  // at detent 0: nothing
  ASSERT_EQ(host->log().size(), 3u);
  for (const auto& call : host->log()) EXPECT_EQ(call.service, "TriggerKeyEvent");
}

// Each test runs once for each value in test::kEngineBases, named by test::baseName.
INSTANTIATE_TEST_SUITE_P(Bases, Lever, testing::ValuesIn(test::kEngineBases), test::baseName);

}  // namespace
