// Scenario scripts: the parser's refusals, word for word with their line,
// and runs that pass, fail an expectation, or hand their frames to a sink.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/panel_session.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"
#include "gauge_fixture.h"
#include "record_layout.h"

namespace layout = quandel::layout;
using gb::scenario::parseScenario;
using gb::scenario::ScenarioStep;

namespace {

// The script mixes a comment, a blank line, a CRLF ending and padded whitespace, so that line
// numbers count every physical line and each step's text comes back with its whitespace collapsed.
TEST(Scenario, ParsesEveryKindOfStep) {
  auto scenario = parseScenario(
      "# comment\n"
      "\n"
      "set 318 -8000\r\n"
      "  click   20 120  \n"
      "advance 0.5\n"
      "frame lever-down_1.x\n"
      "expect var 326 4096\n"
      "expect event SpeedBrakeSetEvent 4096\n"
      "expect event 0x1013d 0\n"
      "expect event none\n"
      "set StripOffset 8000\n"
      "target LeverPosition 4096\n"
      "rate 326 0\n"
      "target 8192",
      "s.txt");
  ASSERT_TRUE(scenario.ok()) << scenario.error().message;
  const auto& steps = scenario->steps;
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps[0].kind, ScenarioStep::Set);
  EXPECT_EQ(steps[0].line, 3u);
  EXPECT_EQ(steps[0].token, 318u);
  EXPECT_EQ(steps[0].value, -8000.0);
  EXPECT_EQ(steps[1].kind, ScenarioStep::Click);
  // The runs of spaces and the trailing padding of "  click   20 120  " come back as single spaces
  // in the step's text.
  EXPECT_EQ(steps[1].text, "click 20 120");
  EXPECT_EQ(steps[1].x, 20);
  EXPECT_EQ(steps[1].y, 120);
  EXPECT_EQ(steps[2].value, 0.5);
  EXPECT_EQ(steps[3].name, "lever-down_1.x");
  EXPECT_EQ(steps[4].kind, ScenarioStep::ExpectVar);
  // A named event stays as text for later. A numeric one, as in the next step, is read into
  // eventId instead.
  EXPECT_EQ(steps[5].event, "SpeedBrakeSetEvent");  // the session's host model resolves it
  EXPECT_EQ(steps[5].eventValue, 4096u);
  // The hexadecimal number written in the script is parsed into eventId and must equal the
  // layout's constant for that event.
  EXPECT_EQ(steps[6].eventId, layout::kSpeedBrakeArmToggleEvent);
  EXPECT_EQ(steps[7].kind, ScenarioStep::ExpectNoEvent);
  EXPECT_EQ(steps[7].line, 10u);
  // Names wait for the session's model; a target or rate without a variable
  // means the first travelling one (token 0).
  EXPECT_EQ(steps[8].variable, "StripOffset");
  EXPECT_EQ(steps[9].kind, ScenarioStep::Target);
  EXPECT_EQ(steps[9].variable, "LeverPosition");
  EXPECT_EQ(steps[9].value, 4096.0);
  // With two arguments, rate's first is the variable, here the numeric token 326, and its second
  // is the units per second.
  EXPECT_EQ(steps[10].kind, ScenarioStep::Rate);
  EXPECT_EQ(steps[10].token, 326u);
  EXPECT_EQ(steps[11].token, 0u);
  EXPECT_TRUE(steps[11].variable.empty());
  // Each reads back as the line that gave it.
  for (const ScenarioStep& step : steps) EXPECT_EQ(gb::scenario::stepLine(step), step.text);
}

// The comment line before them does not break the rule that host-model steps come first.
// hostModels() lists the files in script order.
TEST(Scenario, HostModelStepsComeFirst) {
  auto scenario = parseScenario("# flaps\nhost-model flaps.toml\nhost-model more.toml\nclick 1 2\n", "s.txt");
  ASSERT_TRUE(scenario.ok()) << scenario.error().message;
  EXPECT_EQ(scenario->hostModels(), (std::vector<std::string>{"flaps.toml", "more.toml"}));
}

// A byte-order mark that an editor put before the first step is skipped;
// anywhere else it is no step.
TEST(Scenario, SkipsAByteOrderMarkAtTheStart) {
  auto marked = parseScenario("\xEF\xBB\xBFset 318 -8000\nclick 20 120\n", "s.txt");
  ASSERT_TRUE(marked.ok()) << marked.error().message;
  ASSERT_EQ(marked->steps.size(), 2u);
  EXPECT_EQ(marked->steps[0].kind, ScenarioStep::Set);
  // The mark is not kept in the step's text.
  EXPECT_EQ(marked->steps[0].text, "set 318 -8000");
  // A mark before a comment line is skipped too, leaving the one advance step.
  auto commented = parseScenario("\xEF\xBB\xBF# a comment first\nadvance 1\n", "s.txt");
  ASSERT_TRUE(commented.ok()) << commented.error().message;
  EXPECT_EQ(commented->steps.size(), 1u);
  // A mark opening the second line makes that line unparseable, so the whole parse fails.
  EXPECT_FALSE(parseScenario("set 318 0\n\xEF\xBB\xBFset 318 1\n", "s.txt").ok());
}

TEST(Scenario, RefusesMalformedLines) {
  struct Case {
    std::string line;
    std::string error;  // after "s.txt:2: "
  };
  // The limits agree with each other: 3600 seconds at 18 frames a second is 64800 frames. Bad text
  // is echoed as written, as in '+-5', but an out-of-range rate is reprinted as a number: "1e8"
  // comes back as 1e+08.
  const Case cases[] = {
      {"clik 20 120", "unknown step 'clik' (steps: host-model, set, click, advance, target, rate, frame, expect)"},
      {"set 318", "'set' is written set VARIABLE VALUE (e.g. set 318 -8000)"},
      {"set 318 +-5", "'+-5' is not a finite number"},
      {"set 318 --5", "'--5' is not a finite number"},
      {"set 1x 1", "'1x' is not a variable token or name"},
      {"set 318 nan", "'nan' is not a finite number"},
      {"set 318 1e999", "'1e999' is not a finite number"},
      {"set -1 5", "'-1' is not a variable token or name"},
      {"click 20", "'click' is written click X Y (e.g. click 20 120)"},
      {"click 2.5 3", "'click 2.5 3': the column and row must be whole numbers"},
      {"click 4097 3", "a click's column and row lie from -4096 to 4096, not 4097, 3"},
      {"advance -1", "'-1' is not a number of seconds from 0 to 3600"},
      {"advance 4000", "'4000' is not a number of seconds from 0 to 3600"},
      {"advance 1 frame",
       "'advance' is written advance SECONDS (e.g. advance 0.5) or advance N frames (e.g. advance 9 frames)"},
      {"advance 1.5 frames", "'1.5' is not a whole number of frames from 0 to 64800"},
      {"advance -1 frames", "'-1' is not a whole number of frames from 0 to 64800"},
      {"advance 64801 frames", "'64801' is not a whole number of frames from 0 to 64800"},
      {"target", "'target' is written target POSITION (e.g. target 8192) or target VARIABLE POSITION (e.g. target "
                 "LeverPosition 8192)"},
      {"target 1.5 2", "'1.5' is not a variable token or name"},
      {"target +-0.5", "'+-0.5' is not a finite number"},
      {"rate -1", "the travel rate lies from 0 to 1e+07 units per second (0: at once), not -1"},
      {"rate 1e8", "the travel rate lies from 0 to 1e+07 units per second (0: at once), not 1e+08"},
      {"rate inf", "'inf' is not a finite number"},
      {"rate 1 2 3", "'rate' is written rate UNITS (e.g. rate 0) or rate VARIABLE UNITS (e.g. rate LeverPosition 0)"},
      {"host-model", "'host-model' is written host-model FILE (e.g. host-model flaps.toml)"},
      {"host-model m.toml", "host-model stands before every other step: the model is the session's from its start"},
      {"expect frame", "'expect frame' is written expect frame NAME (e.g. expect frame lever-down) or expect frame NAME "
                       "within N (e.g. expect frame lever-down within 20)"},
      {"expect frame a within", "'expect frame' is written expect frame NAME (e.g. expect frame lever-down) or expect "
                                "frame NAME within N (e.g. expect frame lever-down within 20)"},
      {"expect frame a within -1", "'-1' is not a whole number of pixels"},
      {"expect frame a within 1.5", "'1.5' is not a whole number of pixels"},
      {"expect frame ../a within 1", "'../a' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')"},
      {"expect frame ../stowed", "'../stowed' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')"},
      {"frame", "'frame' is written frame NAME (e.g. frame lever-down)"},
      {"frame ../x", "'../x' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')"},
      {"frame a/b", "'a/b' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')"},
      {"expect",
       "'expect' is written expect var VARIABLE VALUE (e.g. expect var 326 4096) or expect event EVENT VALUE (e.g. expect "
       "event SpeedBrakeSetEvent 4096) or expect event none (e.g. expect event none) or expect frame NAME (e.g. expect "
       "frame lever-down) or expect frame NAME within N (e.g. expect frame lever-down within 20)"},
      {"expect var 326", "'expect var' is written expect var VARIABLE VALUE (e.g. expect var 326 4096)"},
      {"expect var 326 +-1", "'+-1' is not a finite number"},
      {"expect event 1.5 1", "'1.5' is not a key event (a name or a number)"},
      {"expect event SpeedBrakeSetEvent -1", "'-1' is not a 32-bit event value"},
      {"expect event SpeedBrakeSetEvent 4294967296", "'4294967296' is not a 32-bit event value"},
      {std::string(1100, 'a'), "line longer than 1024 characters"},
      {std::string("set 318 1\0", 10), "the line holds a NUL byte"},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters so the 1100-character case does not flood the output.
    SCOPED_TRACE(c.line.substr(0, 40));
    auto scenario = parseScenario("click 1 1\n" + c.line + "\nclick 2 2\n", "s.txt");
    ASSERT_FALSE(scenario.ok());
    EXPECT_EQ(scenario.error().message, "s.txt:2: " + c.error);
  }
}

// The line limit counts characters, not bytes, and not a CRLF's CR.
TEST(ScenarioParser, LineLimitCountsCharacters) {
  // Builds `times` copies of `text`, used to make comments of an exact character or byte length.
  auto repeat = [](const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  // With the "# " prefix, 1022 repeats make a 1024-character line, which fits, and 1023 make 1025,
  // which is refused. The four-byte case is 4090 bytes and still fits.
  const struct {
    std::string comment;  // after "# "
    const char* ending;
    bool fits;
  } cases[] = {
      {repeat("a", 1022), "\n", true},                 // 1024 characters
      {repeat("a", 1023), "\n", false},
      {repeat("a", 1022), "\r\n", true},              // the CR is not counted
      {repeat("\xc3\xa9", 1022), "\n", true},         // 1024 characters, 2046 bytes
      {repeat("\xc3\xa9", 1023), "\n", false},
      {repeat("\xf0\x9f\x9b\xa9", 1022), "\n", true},  // four bytes a character
  };
  for (const auto& c : cases) {
    // The trace reports bytes rather than characters, which is the quantity the cases vary.
    SCOPED_TRACE(testing::Message() << c.comment.size() << " bytes, ending " << (c.ending[0] == '\r' ? "CRLF" : "LF"));
    auto scenario = parseScenario("# " + c.comment + c.ending + "click 1 1\n", "s.txt");
    EXPECT_EQ(scenario.ok(), c.fits) << (scenario.ok() ? "" : scenario.error().message);
    if (!c.fits && !scenario.ok()) EXPECT_EQ(scenario.error().message, "s.txt:1: line longer than 1024 characters");
  }
}

// A frame the runner handed over, as the test's sink saw it.
struct SeenFrame {
  std::string name;
  // The script line of the step that produced the frame.
  size_t line = 0;
  // The rendered frame's width, compared against 74 for the resting gauge.
  int width = 0;
  double leverY = 0.0;  // the handle's slider value
  // Set when an expect frame step handed the frame over for judgement, rather than a frame step or
  // elapsed time.
  bool expected = false;
};

// Each run opens a fresh session and collects what the runner reports into `frames` and `told`.
class ScenarioRun : public testing::Test {
 protected:
  // A parse failure returns before `frames` and `told` are cleared, so they keep the previous
  // run's contents.
  gb::Status run(const std::string& text) {
    auto session = test::openSession();
    if (!session) return gb::Error{"no session"};
    auto scenario = parseScenario(text, "s.txt");
    if (!scenario) return scenario.error();
    frames.clear();
    told.clear();
    // The sink records every frame before judging it, so a refused frame is still counted. Element
    // 2's y value is taken as the lever handle's position, and at() throws if the frame has fewer
    // than three elements.
    auto sink = [this](const gb::scenario::ScenarioFrame& f) -> gb::Status {
      frames.push_back({f.name, f.line, f.frame.width, f.frame.elements.at(2).yValue, f.expected});
      // Refusing by name lets a script trigger a sink error on a chosen line.
      if (f.name == "refused") return gb::Error{"the sink refuses it"};
      return gb::Ok{};
    };
    // Only the status of the run's result is kept.
    return gb::scenario::runScenario(
               *scenario,
               {.session = *session,
                .frames = sink,
                .steps = [this](const ScenarioStep& step) { told.push_back(std::to_string(step.line) + " " + step.text); },
                .log = [this](const ScenarioStep&, const std::vector<gb::host::LogEntry>& log) {
                  // Each entry is indented two spaces on top of the formatter's own indentation,
                  // which is why the nested handler entry shows four.
                  for (const gb::host::LogEntry& entry : log) told.push_back("  " + gb::host::formatLogEntry(entry));
                }})
        .status;
  }

  std::vector<SeenFrame> frames;
  std::vector<std::string> told;  // each step as it began, then its log entries
};

// Eight lines: the click's heading plus its four log entries (click, handler, key event, variable
// change), then a bare heading for each of the three expectations, which log nothing.
TEST_F(ScenarioRun, TellsEachStepAndItsLogToTheSinks) {
  auto status = run(
      "click 20 120\n"
      "expect event SpeedBrakeSetEvent 4096\n"
      "expect event none\n"
      "expect var 326 4096\n");
  ASSERT_TRUE(status.ok()) << status.error().message;
  ASSERT_EQ(told.size(), 8u);
  EXPECT_EQ(told[0], "1 click 20 120");
  EXPECT_EQ(told[1], "  click 20 120");
  // rfind at position 0 is a prefix test, so only the start of the handler line is compared.
  EXPECT_EQ(told[2].rfind("    area 2 (0,86 38x85): handler quandel::LeverStepUp [lever/detent_handlers.cpp:17] returned 0", 0), 0u) << told[2];
  EXPECT_EQ(told[3], "  key event SpeedBrakeSetEvent 4096");
  EXPECT_EQ(told[4], "  var 326 LeverPosition: 0 -> 4096");
  EXPECT_EQ(told[5], "2 expect event SpeedBrakeSetEvent 4096");
  EXPECT_EQ(told[7], "4 expect var 326 4096");
}

TEST_F(ScenarioRun, HandsEveryFrameToTheSinkNamedWhereAFrameStepNamesIt) {
  auto status = run(
      "frame rest\n"
      "advance 0.12\n"
      "click 20 120\n"
      "frame down\n");
  ASSERT_TRUE(status.ok()) << status.error().message;
  // 0.12 s at 18 frames a second runs two frames.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].name, "rest");
  EXPECT_EQ(frames[0].line, 1u);
  EXPECT_EQ(frames[0].width, 74);
  // Frames from elapsed time carry no name but do carry the advance step's line.
  EXPECT_EQ(frames[1].name, "");
  EXPECT_EQ(frames[1].line, 2u);
  EXPECT_EQ(frames[2].name, "");
  EXPECT_EQ(frames[3].name, "down");
  EXPECT_EQ(frames[3].line, 4u);
  // The handle's position taken from element 2 differs between the first and the last frame.
  EXPECT_NE(frames[3].leverY, frames[0].leverY) << "the frame after the click shows the lever moved";
}

TEST_F(ScenarioRun, ASinkErrorStopsTheScenarioAtItsStep) {
  auto status = run("frame ok\nframe refused\nframe never\n");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "s.txt:2: the sink refuses it");
  EXPECT_EQ(frames.size(), 2u);
}

TEST_F(ScenarioRun, StopsAtTheFirstFailedExpectation) {
  struct Case {
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {"click 20 120\nexpect var 326 8192\nclick 20 120\n", "s.txt:2: expected var 326 LeverPosition to be 8192, found 4096"},
      {"expect event SpeedBrakeSetEvent 0\n",
       "s.txt:1: expected event SpeedBrakeSetEvent 0, but no unchecked key event was sent"},
      {"click 20 40\nexpect event SpeedBrakeSetEvent 0\n",
       "s.txt:2: expected event SpeedBrakeSetEvent 0, found SpeedBrakeArmToggleEvent 0"},
      {"click 20 40\nexpect event none\n",
       "s.txt:2: expected no unchecked key event, found SpeedBrakeArmToggleEvent 0"},
      {"expect var 12 0\n", "s.txt:1: expect var 12: unknown host variable token 12 (this gauge's variables: "
                            "318 StripOffset, 324 ArmFlag, 326 LeverPosition)"},
      {"set 12 0\n", "s.txt:1: unknown host variable token 12 (this gauge's variables: 318 StripOffset, 324 ArmFlag, "
                     "326 LeverPosition)"},
      // Names are the host model's, and the range a travelling variable's.
      {"set Bogus 0\n", "s.txt:1: 'Bogus' is neither a variable token nor a name the host model knows (its names: "
                        "ArmFlag, LeverPosition, StripOffset)"},
      {"click 20 120\nexpect event Bogus 1\n", "s.txt:2: 'Bogus' is neither a key event id nor a name the host model "
                                               "knows (its events: SpeedBrakeArmToggleEvent, SpeedBrakeSetEvent)"},
      {"target 20000\n", "s.txt:1: the target of 326 LeverPosition lies from 0 to 16382, not 20000"},
      {"target StripOffset 5\n",
       "s.txt:1: variable 318 StripOffset does not travel (no event of the host model moves it toward a target)"},
      {"set StripOffset 20000\n", "s.txt:1: variable 318 StripOffset takes values from -16384 to 16384, not 20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto status = run(c.script);
    ASSERT_FALSE(status.ok());
    // The message carries the script name and the failing step's line.
    EXPECT_EQ(status.error().message, c.error);
  }
}

// Trace: 3 frames give 300. 0 frames leave it at 300. 18 frames would pass 1000 after 7 and stop
// at the target. Rate 0 jumps to 16382, the top of the range, in one frame. Travel toward a target
// sends no unchecked key event.
TEST_F(ScenarioRun, TargetRateAndWholeFramesDriveTheLeverModel) {
  // 1800 units a second move the lever 100 units a frame.
  auto status = run(
      "rate 1800\n"
      "target 1000\n"
      "advance 3 frames\n"
      "expect var 326 300\n"
      "advance 0 frames\n"
      "expect var 326 300\n"
      "advance 18 frames\n"
      "expect var 326 1000\n"
      "rate 0\n"
      "target 16382\n"
      "advance 1 frames\n"
      "expect var 326 16382\n"
      "expect event none\n");
  // EXPECT rather than ASSERT, since nothing follows.
  EXPECT_TRUE(status.ok()) << status.error().message;
}

TEST_F(ScenarioRun, ExpectFrameHandsTheFrameToTheSinkToJudge) {
  auto status = run(
      "advance 2 frames\n"
      "expect frame rest\n"
      "expect frame refused\n"
      "frame never\n");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "s.txt:3: the sink refuses it");
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].line, 1u) << "whole frames of time reach the sink too";
  EXPECT_EQ(frames[1].line, 1u);
  EXPECT_EQ(frames[2].name, "rest");
  EXPECT_TRUE(frames[2].expected);
  EXPECT_EQ(frames[3].name, "refused");
}

}  // namespace
