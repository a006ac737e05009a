// The lever's travel: the position comes from where the travel started, the
// rate and the whole frames since, so it reaches its target exactly on the
// frame its travel time ends, never overshoots, and never arrives a frame
// late through rounding, for rates and distances that do not divide evenly;
// and a module's set event cannot drive it off its track.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "host/model_actions.h"
#include "model_host.h"
#include "record_layout.h"

namespace {

using gb::host::kFrameRate;
using gb::host::PanelClock;
using gb::host::VariableChange;
using gb::test::MapHost;
constexpr uint32_t kLever = quandel::layout::kLeverPositionVariable;
// The speed brake's set event, as the built-in model gives its rate.
constexpr double kDefaultRate = 16384.0 / 1.5;

TEST(LeverTravel, ArrivesExactlyOnTheFrameItsTravelTimeEnds) {
  struct Case {
    double rate;
    double from, to;
    uint64_t arrival;  // the first frame at the target: travel time * 18, rounded up
  };
  const Case cases[] = {
      {3000, 0, 3000, 18},                         // one second, to the unit
      {4096, 4096, 8192, 18},
      {1800, 0, 1000, 10},                         // 100 units a frame, the last one short
      {7, 0, 1, 3},                                // 7/18 units a frame
      {10922.666666666666, 0, 16382, 27},          // the default rate over the full range
      {kDefaultRate, 0, 16384, 27},
      {kDefaultRate, 16382, 0, 27},  // downward
      {1e7, 0, 16382, 1},
      {0.5, 3, 2, 36},
      {3, 1, 0.1, 6},                              // 0.9 units at 1/6 a frame: 5.4 frames
      {1000, 8192, 4096, 74},                      // 73.728 frames
      {333.3, 100, 16000, 859},                    // 858.4 frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " from " << c.from << " to " << c.to);
    MapHost host({{kLever, c.from}});
    std::map<uint32_t, double>& variables = host.variables;
    gb::host::ModelActions model(host);
    model.setRate(c.rate);
    model.setTarget(c.to);
    std::vector<VariableChange> changes;
    double previous = c.from;
    for (uint64_t frame = 1; frame <= c.arrival + 2; ++frame) {
      model.advanceTo({frame, 0.0}, changes);
      const double position = variables[kLever];
      if (frame < c.arrival) {
        ASSERT_NE(position, c.to) << "arrived early, at frame " << frame;
        ASSERT_LT(std::abs(c.to - position), std::abs(c.to - previous)) << "did not move at frame " << frame;
        ASSERT_EQ(c.to > c.from, position < c.to) << "overshot at frame " << frame;
      } else {
        ASSERT_EQ(position, c.to) << "not at the target at frame " << frame;
      }
      previous = position;
    }
  }
}

TEST(LeverTravel, ARateOrTargetChangedMidwayStartsAfreshFromWhereTheLeverIs) {
  MapHost host({{kLever, 0}});
  std::map<uint32_t, double>& variables = host.variables;
  gb::host::ModelActions model(host);
  model.setRate(1800);  // 100 units a frame
  model.setTarget(1000);
  std::vector<VariableChange> changes;
  model.advanceTo({3, 0.0}, changes);
  EXPECT_EQ(variables[kLever], 300);
  model.setRate(180);  // 10 units a frame from here
  model.advanceTo({5, 0.0}, changes);
  EXPECT_EQ(variables[kLever], 320);
  model.setTarget(0);
  model.advanceTo({6, 0.0}, changes);
  EXPECT_EQ(variables[kLever], 310);
  // Time within a frame moves the lever too, and the next whole frame lands
  // where whole frames alone would have put it.
  model.advanceTo({6, 0.5 / kFrameRate}, changes);
  EXPECT_EQ(variables[kLever], 305);
  model.advanceTo({7, 0.0}, changes);
  EXPECT_EQ(variables[kLever], 300);
}

// A module's set event names the target as a 32-bit value; past the lever's
// track it sets the track's end, and the answer's note says so for the log.
// The lever then travels there and never beyond, at any rate.
TEST(LeverTravel, ASetEventPastTheTrackSetsItsEndAndSaysSo) {
  const struct Case {
    uint32_t value;
    double target;
    const char* note;  // empty: taken as sent
  } cases[] = {
      {99999, 16382, "  target 99999 is past 326 LeverPosition's range (0 to 16382): clamped to 16382"},
      {4294967295u, 16382, "  target 4294967295 is past 326 LeverPosition's range (0 to 16382): clamped to 16382"},
      {16383, 16382, "  target 16383 is past 326 LeverPosition's range (0 to 16382): clamped to 16382"},
      {16382, 16382, ""},
      {4096, 4096, ""},
      {0, 0, ""},
  };
  for (double rate : {kDefaultRate, 0.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "value " << c.value << " at rate " << rate);
      MapHost host({{kLever, 8000}});
      std::map<uint32_t, double>& variables = host.variables;
      gb::host::ModelActions model(host);
      model.setRate(rate);
      std::vector<VariableChange> changes;
      const gb::host::ModelActions::Answer answer = model.apply(quandel::layout::kSpeedBrakeSetEvent, c.value, changes);
      EXPECT_TRUE(answer.known);
      EXPECT_EQ(answer.note, c.note);
      EXPECT_EQ(model.target(), c.target);
      for (uint64_t frame = 1; frame <= 100; ++frame) {
        model.advanceTo({frame, 0.0}, changes);
        ASSERT_LE(variables[kLever], 16382) << "at frame " << frame;
      }
      EXPECT_EQ(variables[kLever], c.target);
    }
  }
}

}  // namespace
