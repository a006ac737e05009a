// The recording model behind the viewer's Record button: the script it
// writes from the steps the session performed and the key events in its
// log, time merged into whole-frame steps, and its size bound, which keeps
// every recording a script that parses. Every step is written as a line that
// reads back as the same step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_recording.h"
#include "record_layout.h"

namespace {

using gb::scenario::ScenarioRecording;
using gb::scenario::ScenarioStep;
namespace layout = quandel::layout;

// What a click on the middle area leaves in the session's log.
std::vector<gb::host::LogEntry> clickLog(int x, int y, uint32_t value) {
  gb::host::AreaHit area{2, {0, 86, 38, 85}, 0x69001114, "quandel.gau+0x1114"};
  return {gb::host::ClickEntry{x, y, area}, gb::host::HandlerReturnEntry{area, 0},
          gb::host::KeyEventEntry{{layout::kSpeedBrakeSetEvent, value}, "SpeedBrakeSetEvent"},
          gb::host::VariableChangeEntry{{326, 0, double(value)}}, gb::host::NoteEntry{"a note"}};
}

// A click as the viewer records it: the step performed, then what it left in
// the session's log, whose click entry must not make a second step.
void click(ScenarioRecording& r, int x, int y, uint32_t value) {
  r.performed({.kind = ScenarioStep::Click, .x = x, .y = y});
  r.take(clickLog(x, y, value));
}

ScenarioStep frames(uint32_t count) { return {.kind = ScenarioStep::AdvanceFrames, .frames = count}; }

TEST(ScenarioRecording, WritesStepsTimeAndTheStateReached) {
  ScenarioRecording r;
  EXPECT_TRUE(r.empty());
  r.performed(frames(2));
  r.performed(frames(3));
  ASSERT_TRUE(r.hasRoom());
  click(r, 18, 128, 4096);
  r.performed({.kind = ScenarioStep::Set, .token = 318, .value = -0.25});
  r.performed(frames(gb::scenario::kMaxAdvanceFrames));
  r.performed(frames(7));  // together more than one step can hold
  r.performed({.kind = ScenarioStep::Rate, .value = 0});
  r.performed({.kind = ScenarioStep::Target, .value = 16382});
  r.performed(frames(1));
  EXPECT_EQ(r.steps(), 7u);
  const std::string script = r.script({{324, 1}, {326, 4096}});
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
  gb::Result<gb::scenario::Scenario> parsed = gb::scenario::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->steps.size(), 12u);
}

TEST(ScenarioRecording, CheckpointsAreNumberedFrameChecksAndTheVariablesNow) {
  ScenarioRecording r;
  ASSERT_TRUE(r.checkVariables({}));  // nothing to check adds nothing
  EXPECT_EQ(r.script({{324, 0}, {326, 0}}).find("--update-golden"), std::string::npos) << "no frame check, no goldens to create";
  r.performed(frames(4));
  ASSERT_TRUE(r.checkFrame());
  ASSERT_TRUE(r.checkVariables({{318, -0.5}, {324, 1}, {326, 4096}}));
  ASSERT_TRUE(r.checkFrame());
  EXPECT_EQ(r.steps(), 6u);
  const std::string script = r.script({{324, 1}, {326, 4096}});
  EXPECT_NE(script.find("#   gaugebench play MODULE THIS-FILE --update-golden\n"), std::string::npos) << script;
  EXPECT_NE(script.find("advance 4 frames\n"
                        "expect frame check1\n"
                        "expect var 318 -0.5\n"
                        "expect var 324 1\n"
                        "expect var 326 4096\n"
                        "expect frame check2\n"),
            std::string::npos)
      << script;
  gb::Result<gb::scenario::Scenario> parsed = gb::scenario::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
}

TEST(ScenarioRecording, StaysWithinTheSizeOfAScript) {
  ScenarioRecording r;
  size_t clicks = 0;
  while (r.hasRoom()) {
    click(r, 20, 120, 16382);
    ++clicks;
    ASSERT_LT(clicks, 1000000u);
  }
  EXPECT_TRUE(r.fits());
  EXPECT_FALSE(r.hasRoomFor({.kind = ScenarioStep::Set, .token = 318, .value = 1})) << "once full, no room for a step";
  EXPECT_FALSE(r.checkFrame()) << "nor for a checkpoint";
  EXPECT_TRUE(r.hasRoomFor(frames(1))) << "time merges into the step before it";
  const std::string script = r.script({{324, 0}, {326, 16382}});
  EXPECT_LE(script.size(), gb::scenario::kMaxScenarioBytes);
  gb::Result<gb::scenario::Scenario> parsed = gb::scenario::parseScenario(script, "recording.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->steps.size(), 2 * clicks + 3);

  // One step that sends more events than the reserve holds cannot be saved.
  ScenarioRecording flood;
  flood.performed({.kind = ScenarioStep::Click, .x = 20, .y = 120});
  flood.take(std::vector<gb::host::LogEntry>(30000, gb::host::KeyEventEntry{{layout::kSpeedBrakeSetEvent, 16382}, "SpeedBrakeSetEvent"}));
  EXPECT_FALSE(flood.fits());
}

TEST(StepLine, EveryStepReadsBackAsTheSameStep) {
  // Each form's example, and values that need care: fractions, a negative
  // zero, a key event without a name, a frame check with a tolerance.
  std::vector<std::string> lines;
  for (const gb::scenario::StepForm& form : gb::scenario::scenarioSteps()) lines.emplace_back(form.example);
  for (const char* line : {"set 318 -0.1", "set 318 -0", "set 326 16382", "set 318 1e-300", "target 0.5",
                           "rate 1e+07", "click -5 4096", "advance 0", "advance 3600", "advance 0 frames",
                           "expect event 0x12345 4294967295", "expect frame check2 within 0", "frame a.b_c-1"})
    lines.emplace_back(line);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    gb::Result<gb::scenario::Scenario> parsed = gb::scenario::parseScenario(line, "s.txt");
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->steps.size(), 1u);
    const ScenarioStep& step = parsed->steps[0];
    const std::string written = gb::scenario::stepLine(step);
    EXPECT_EQ(written, line);
    gb::Result<gb::scenario::Scenario> again = gb::scenario::parseScenario(written, "s.txt");
    ASSERT_TRUE(again) << again.error().message;
    const ScenarioStep& read = again->steps[0];
    EXPECT_EQ(read.kind, step.kind);
    EXPECT_EQ(read.token, step.token);
    EXPECT_EQ(std::signbit(read.value), std::signbit(step.value));
    EXPECT_EQ(read.value, step.value);
    EXPECT_EQ(read.frames, step.frames);
    EXPECT_EQ(read.x, step.x);
    EXPECT_EQ(read.y, step.y);
    EXPECT_EQ(read.name, step.name);
    EXPECT_EQ(read.tolerance, step.tolerance);
    EXPECT_EQ(read.eventId, step.eventId);
    EXPECT_EQ(read.eventValue, step.eventValue);
  }
}

}  // namespace
