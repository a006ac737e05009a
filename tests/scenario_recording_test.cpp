// The recording model behind the viewer's Record button: the script it
// writes from the session's log and the user's settings, time merged into
// whole-frame steps, and its size bound, which keeps every recording a
// script that parses.
#include <gtest/gtest.h>

#include "panel/scenario.h"
#include "panel/scenario_recording.h"
#include "record_layout.h"

namespace {

using gb::panel::ScenarioRecording;
namespace layout = quandel::layout;

// What a click on the middle area leaves in the session's log.
std::vector<gb::panel::LogEntry> clickLog(int x, int y, uint32_t value) {
  gb::panel::AreaHit area{2, {0, 86, 38, 85}, 0x69001114, "quandel.gau+0x1114"};
  return {gb::panel::ClickEntry{x, y, area}, gb::panel::HandlerReturnEntry{area, 0},
          gb::panel::KeyEventEntry{{layout::kSpeedBrakeSetEvent, value}},
          gb::panel::VariableChangeEntry{{326, 0, double(value)}}, gb::panel::NoteEntry{"a note"}};
}

TEST(ScenarioRecording, WritesStepsTimeAndTheStateReached) {
  ScenarioRecording r;
  EXPECT_TRUE(r.empty());
  r.frames(2);
  r.frames(3);
  ASSERT_TRUE(r.hasRoom());
  r.take(clickLog(18, 128, 4096));
  ASSERT_TRUE(r.set(318, -0.25));
  r.frames(gb::panel::kMaxAdvanceFrames + 7);  // more than one step can hold
  ASSERT_TRUE(r.rate(0));
  ASSERT_TRUE(r.target(16382));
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
            "target 16382\n"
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

TEST(ScenarioRecording, CheckpointsAreNumberedFrameChecksAndTheVariablesNow) {
  ScenarioRecording r;
  ASSERT_TRUE(r.checkVariables({}));  // nothing to check adds nothing
  EXPECT_EQ(r.script(0, 0).find("--update-golden"), std::string::npos) << "no frame check, no goldens to create";
  r.frames(4);
  ASSERT_TRUE(r.checkFrame());
  ASSERT_TRUE(r.checkVariables({{318, -0.5}, {324, 1}, {326, 4096}}));
  ASSERT_TRUE(r.checkFrame());
  EXPECT_EQ(r.steps(), 6u);
  const std::string script = r.script(1, 4096);
  EXPECT_NE(script.find("#   gaugebench play MODULE THIS-FILE --update-golden\n"), std::string::npos) << script;
  EXPECT_NE(script.find("advance 4 frames\n"
                        "expect frame check1\n"
                        "expect var 318 -0.5\n"
                        "expect var 324 1\n"
                        "expect var 326 4096\n"
                        "expect frame check2\n"),
            std::string::npos)
      << script;
  gb::Result<gb::panel::Scenario> parsed = gb::panel::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
}

TEST(ScenarioRecording, StaysWithinTheSizeOfAScript) {
  ScenarioRecording r;
  size_t clicks = 0;
  while (r.hasRoom()) {
    r.take(clickLog(20, 120, 16382));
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
  flood.take({gb::panel::ClickEntry{20, 120, std::nullopt}});
  flood.take(std::vector<gb::panel::LogEntry>(30000, gb::panel::KeyEventEntry{{layout::kSpeedBrakeSetEvent, 16382}}));
  EXPECT_FALSE(flood.fits());
}

}  // namespace
