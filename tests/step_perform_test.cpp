// One step performed alone, as the viewer performs a user's action: in one
// call the runner checks the step's values and acts. A refused step is told
// apart from a failing one and leaves the session as it was; a click hands
// back what it did; time passes frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"

namespace {

using gb::scenario::ScenarioStep;
using gb::scenario::performStep;

// Every case runs against one session, and each is compared with the same snapshot. A refusal that
// left a variable, the target or the rate changed would therefore fail at that case.
TEST(PerformStep, RefusesWhatTheGaugeDoesNotTakeAndChangesNothing) {
  struct Case {
    const char* name;
    ScenarioStep step;
    const char* message;
  };
  // Messages are matched as substrings, so a case may quote only part of a longer message, as the
  // far-off click does.
  const Case cases[] = {
      {"a variable the gauge does not have", {.kind = ScenarioStep::Set, .token = 999, .value = 1},
       "unknown host variable token 999"},
      {"a lever position past its range", {.kind = ScenarioStep::Set, .token = 326, .value = 16383},
       "variable 326 LeverPosition takes values from 0 to 16382"},
      {"a strip value past its range", {.kind = ScenarioStep::Set, .token = 318, .value = -1e300},
       "variable 318 StripOffset takes values from -16384 to 16384"},
      {"a lever target below 0", {.kind = ScenarioStep::Target, .value = -1},
       "the target of 326 LeverPosition lies from 0 to 16382"},
      {"a target for a variable that does not travel", {.kind = ScenarioStep::Target, .token = 318, .value = 1},
       "variable 318 StripOffset does not travel"},
      {"a name the model does not know", {.kind = ScenarioStep::Set, .variable = "Flaps", .value = 1},
       "'Flaps' is neither a variable token nor a name the host model knows"},
      {"a negative travel rate", {.kind = ScenarioStep::Rate, .value = -1}, "the travel rate lies from 0 to 1e+07"},
      {"a click far off", {.kind = ScenarioStep::Click, .x = 20, .y = 1 << 20}, "row lie from -4096 to 4096, not 20, 1048576"},
  };
  // The session opens with rate 500 so that the rate check below can catch a refused negative Rate
  // step that still took effect.
  auto session = test::openSession(/*rate=*/500);
  ASSERT_TRUE(session);
  const std::map<uint32_t, double> before = session->host().variables();
  const double target = session->model().target();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gb::scenario::StepPerformed done = performStep(*session, c.step);
    // A false status alone does not tell the two apart: `refused` marks that the step's own values
    // were at fault.
    ASSERT_FALSE(done.status);
    EXPECT_TRUE(done.refused);
    EXPECT_NE(done.status.error().message.find(c.message), std::string::npos) << done.status.error().message;
    EXPECT_EQ(session->host().variables(), before);
    EXPECT_EQ(session->model().target(), target);
    EXPECT_EQ(session->model().rate(), 500);
    // The streamed expression is evaluated only when the expectation fails, so front() is called
    // only on a non-empty log.
    EXPECT_TRUE(session->log().empty()) << gb::host::formatLogEntry(session->log().front());
  }
}

// The click coordinates are in range here. The failure can then come only from the stopped
// session, so `refused` must stay false.
TEST(PerformStep, AStoppedSessionFailsTheStepWithoutARefusal) {
  auto session = test::openSession();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->stop());
  gb::scenario::StepPerformed done = performStep(*session, {.kind = ScenarioStep::Click, .x = 20, .y = 120});
  ASSERT_FALSE(done.status);
  EXPECT_FALSE(done.refused) << "the session's state, not the step, is at fault";
}

// The session is opened without a rate, and a click on area 2 sends a single event with value 4096
// that reaches variable 326 in the same step.
TEST(PerformStep, AClickHandsBackWhatItHitAndSent) {
  auto session = test::openSession();
  ASSERT_TRUE(session);
  gb::scenario::StepPerformed hit = performStep(*session, {.kind = ScenarioStep::Click, .x = 10, .y = 100});
  ASSERT_TRUE(hit.status) << hit.status.error().message;
  EXPECT_TRUE(hit.click.hit);
  EXPECT_EQ(hit.click.areaIndex, 2u);
  ASSERT_EQ(hit.click.events.size(), 1u);
  EXPECT_EQ(hit.click.events[0].value, 4096u);
  EXPECT_EQ(session->host().variable(326), 4096.0) << "an instant lever is there at once";

  // A y of 85 falls between areas: the step succeeds but hits nothing and sends nothing.
  gb::scenario::StepPerformed miss = performStep(*session, {.kind = ScenarioStep::Click, .x = 10, .y = 85});
  ASSERT_TRUE(miss.status) << "a click between areas is no failure";
  EXPECT_FALSE(miss.click.hit);
  EXPECT_TRUE(miss.click.events.empty());
}

// With rate 1800 and target 1000, the lever moves 100 units a frame, so it still reads 0 before
// any frame passes.
TEST(PerformStep, SettingsAndFramesActAsInAScript) {
  auto session = test::openSession(/*rate=*/500);
  ASSERT_TRUE(session);
  ASSERT_TRUE(performStep(*session, {.kind = ScenarioStep::Set, .token = 318, .value = -3000.5}).status);
  EXPECT_EQ(session->host().variable(318), -3000.5);
  ASSERT_TRUE(performStep(*session, {.kind = ScenarioStep::Rate, .value = 1800}).status);
  ASSERT_TRUE(performStep(*session, {.kind = ScenarioStep::Target, .value = 1000}).status);
  EXPECT_EQ(session->host().variable(326), 0.0) << "the lever travels at 100 units a frame";

  // The callback runs once per advanced frame after that frame's motion, so four frames record 100
  // through 400, short of the target.
  std::vector<double> seen;  // the lever position at each frame
  const double start = session->simulatedTime();
  gb::scenario::StepPerformed ran = performStep(
      *session, {.kind = ScenarioStep::AdvanceFrames, .frames = 4}, [&](const gb::scenario::ScenarioFrame& frame) {
        EXPECT_TRUE(frame.name.empty());
        EXPECT_FALSE(frame.expected);
        seen.push_back(session->host().variable(326));
        // Returning Ok lets the advance go on; these frames carry no name or expectation because
        // the step attaches no check.
        return gb::Status(gb::Ok{});
      });
  ASSERT_TRUE(ran.status) << ran.status.error().message;
  EXPECT_EQ(seen, (std::vector<double>{100, 200, 300, 400}));
  // Four frames move simulated time by exactly 4 / kFrameRate; the 1e-9 tolerance absorbs
  // floating-point rounding.
  EXPECT_NEAR(session->simulatedTime() - start, 4.0 / gb::host::kFrameRate, 1e-9);
}

}  // namespace
