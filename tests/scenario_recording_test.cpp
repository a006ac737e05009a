// The recording model behind the viewer's Record button: the script it
// writes, time merged into whole-frame steps, and its size bound, which
// keeps every recording a script that parses.
#include <gtest/gtest.h>

#include "panel/scenario.h"
#include "panel/scenario_recording.h"
#include "record_layout.h"

namespace {

using gb::panel::ScenarioRecording;
namespace layout = quandel::layout;

TEST(ScenarioRecording, WritesStepsTimeAndTheStateReached) {
  ScenarioRecording r;
  EXPECT_TRUE(r.empty());
  r.frames(2);
  r.frames(3);
  ASSERT_TRUE(r.click(18, 128));
  r.sent({{layout::kSpeedBrakeSetEvent, 4096}});
  ASSERT_TRUE(r.set(318, -0.25));
  r.frames(gb::panel::kMaxAdvanceFrames + 7);  // more than one step can hold
  ASSERT_TRUE(r.rate(0));
  ASSERT_TRUE(r.target(1e9));
  r.frames(1);
  EXPECT_EQ(r.steps(), 7u);
  const std::string script = r.script(1, 4096);
  EXPECT_EQ(script.substr(script.find("advance")),
            "advance 5 frames\n"
            "click 18 128\n"
            "set 318 -0.25\n"
            "advance 64800 frames\n"
            "advance 7 frames\n"
            "rate 0\n"
            "target 1e+09\n"
            "advance 1 frames\n"
            "\n# The state reached.\n"
            "expect var 324 1\n"
            "expect var 326 4096\n"
            "expect event SpeedBrakeSetEvent 4096\n"
            "expect event none\n");
  gb::Result<gb::panel::Scenario> parsed = gb::panel::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->steps.size(), 12u);
}

TEST(ScenarioRecording, StaysWithinTheSizeOfAScript) {
  ScenarioRecording r;
  size_t clicks = 0;
  while (r.click(20, 120)) {
    r.sent({{layout::kSpeedBrakeSetEvent, 16382}});
    ++clicks;
    ASSERT_LT(clicks, 1000000u);
  }
  EXPECT_TRUE(r.fits());
  EXPECT_FALSE(r.set(318, 1)) << "once full, every step is refused";
  const std::string script = r.script(0, 16382);
  EXPECT_LE(script.size(), gb::panel::kMaxScenarioBytes);
  gb::Result<gb::panel::Scenario> parsed = gb::panel::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->steps.size(), 2 * clicks + 3);

  // One step that sends more events than the reserve holds cannot be saved.
  ScenarioRecording flood;
  ASSERT_TRUE(flood.click(20, 120));
  flood.sent(std::vector<gb::panel::KeyEvent>(30000, {layout::kSpeedBrakeSetEvent, 16382}));
  EXPECT_FALSE(flood.fits());
}

}  // namespace
