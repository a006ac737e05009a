// One pipeline for every way a scenario runs: `play` and `test` give the same
// result and the same frames, lockstep runs on any pair of engines (two
// emulators here, so it is tested on every machine) and finds a planted
// difference, `test --engine both` runs the project's scenarios, the command
// reference's step grammar is the parser's table, and the command line tells
// the truth in its help, its errors and the order of its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_runner.h"
#include "folder_test.h"
#include "gauge_fixture.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"

namespace {

namespace fs = std::filesystem;
using gb::machine::EngineKind;
using test::gaugebench;
using test::Outcome;
using test::contains;
using test::readFile;

class Pipeline : public test::FolderTest {
 protected:
  Pipeline() : FolderTest("scenario-pipeline-test") {}
};

TEST_F(Pipeline, PlayAndTestGiveTheSameResultAndTheSameFrames) {
  struct Case {
    const char* name;
    const char* script;
    const char* failure;  // empty: passes
  };
  const Case cases[] = {
      {"moves", "frame rest\nclick 20 120\nadvance 5 frames\nframe moving\nadvance 1\nframe down\nexpect var 326 4096\n", ""},
      {"fails", "click 20 40\nframe armed\nexpect var 324 0\nframe never\n", ":3: expected var 324 ArmFlag to be 0, found 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = write(std::string(c.name) + ".txt", c.script);
    Outcome played = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", (dir / "play" / c.name).string()});
    Outcome tested = gaugebench({"test", QUANDEL_GAU_PATH, script, "-o", (dir / "test" / c.name).string()});
    const bool passes = std::string(c.failure).empty();
    EXPECT_EQ(played.status, passes ? 0 : 1) << played.err;
    EXPECT_EQ(tested.status, played.status) << tested.out;
    if (!passes) {
      EXPECT_TRUE(contains(played.err, script + c.failure)) << played.err;
      EXPECT_TRUE(contains(tested.out, script + c.failure)) << tested.out;
    }
    size_t frames = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "play" / c.name)) {
      const fs::path other = dir / "test" / c.name / entry.path().filename();
      ASSERT_TRUE(fs::exists(other)) << other;
      EXPECT_EQ(readFile(entry.path()), readFile(other)) << entry.path().filename();
      ++frames;
    }
    EXPECT_EQ(frames, passes ? 3u : 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "test" / c.name), fs::directory_iterator()), long(frames));
  }
}

TEST_F(Pipeline, TheLeverArrivesOnTheFrameItsTravelEnds) {
  const std::string script = write("exact.txt",
                                   "rate 3000\ntarget 3000\nadvance 17 frames\nexpect var 326 2833.3333333333335\n"
                                   "advance 1 frames\nexpect var 326 3000\n"
                                   "rate 4096\ntarget 8192\nadvance 18 frames\nexpect var 326 7096\n"
                                   "set 326 4096\ntarget 8192\nadvance 18 frames\nexpect var 326 8192\n");
  const std::string asWritten = write("as-written.txt", "rate 3000\ntarget 3000\nadvance 18 frames\nexpect var 326 3000\n");
  for (const std::string& path : {script, asWritten})
    for (const char* command : {"play", "test"}) {
      Outcome run = gaugebench({command, QUANDEL_GAU_PATH, path});
      EXPECT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
    }
}

// With an instant rate, a `target` step moves the lever at once, as the set
// event a click sends does, not at the next frame.
TEST_F(Pipeline, AnInstantTargetMovesTheLeverAtOnceLikeAClick) {
  const std::string script = write("instant.txt",
                                   "rate 0\ntarget 8192\nexpect var 326 8192\n"
                                   "click 20 120\nexpect var 326 4096\n");
  for (const char* command : {"play", "test"}) {
    Outcome run = gaugebench({command, QUANDEL_GAU_PATH, script});
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
  }
}

// Lockstep with an emulator on both sides: every step runs on both, and a
// difference between them stops the run where it shows.
TEST_F(Pipeline, LockstepRunsOnTwoEmulatorsAndFindsAPlantedDifference) {
  auto parsed = gb::scenario::parseScenario(readFile(SCENARIOS_DIR "/lever-tour.txt"), "lever-tour.txt");
  ASSERT_TRUE(parsed) << parsed.error().message;
  auto first = test::openSession();
  auto mirror = test::openSession();
  ASSERT_TRUE(first && mirror);
  gb::scenario::ScenarioOutcome agreed = gb::scenario::runScenario(
      *parsed, {.session = *first, .mirror = mirror.get(), .frames = [](const gb::scenario::ScenarioFrame&) {
                  return gb::Status(gb::Ok{});
                }});
  EXPECT_TRUE(agreed.status.ok()) << agreed.status.error().message;
  EXPECT_EQ(agreed.stepsRun, parsed->steps.size());
  EXPECT_FALSE(agreed.divergence);
  EXPECT_GT(agreed.callsCompared, 50u);

  auto script = gb::scenario::parseScenario("click 20 120\nadvance 3 frames\nclick 20 40\n", "s.txt");
  ASSERT_TRUE(script);
  auto a = test::openSession(16384.0 / 1.5);
  auto b = test::openSession(16384.0 / 1.5);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(b->start());
  b->model().setRate(1000);  // the mirror's lever travels slower
  gb::scenario::ScenarioOutcome parted = gb::scenario::runScenario(*script, {.session = *a, .mirror = b.get()});
  ASSERT_TRUE(parted.divergence);
  EXPECT_FALSE(parted.status.ok());
  // Named by the first frame of the step where the two levers part.
  EXPECT_TRUE(contains(*parted.divergence, "script line 2, frame 1): ")) << *parted.divergence;
  EXPECT_TRUE(contains(*parted.divergence, " on unicorn, ")) << *parted.divergence;
  EXPECT_TRUE(contains(*parted.divergence, " on unicorn mirror")) << *parted.divergence;
}

TEST_F(Pipeline, TestWithBothEnginesRunsTheProjectsScenariosInLockstep) {
  SKIP_WITHOUT_ENGINE(EngineKind::Native);
  Outcome run = gaugebench({"test", QUANDEL_GAU_PATH, SCENARIOS_DIR, "-o", (dir / "out").string(), "--engine", "both"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "ok   " SCENARIOS_DIR "/lever-tour.txt")) << run.out;
  EXPECT_TRUE(contains(run.out, " module calls agreed")) << run.out;
  EXPECT_TRUE(contains(run.out, "\n2 passed, 0 failed\n")) << run.out;
}

// The command reference's list of scenario steps (docs/commands.md) holds
// every step of the parser's table, each as its example and help line, and
// nothing else.
TEST(StepTable, TheCommandReferenceListsTheTable) {
  const std::string readme = readFile(SCENARIOS_DIR "/../docs/commands.md");
  const size_t start = readme.find("```\n" + std::string(gb::scenario::scenarioSteps()[0].example));
  ASSERT_NE(start, std::string::npos);
  std::istringstream block(readme.substr(start + 4, readme.find("```", start + 4) - start - 4));
  std::vector<std::string> lines;
  for (std::string line; std::getline(block, line);) lines.push_back(line);
  const auto steps = gb::scenario::scenarioSteps();
  ASSERT_EQ(lines.size(), steps.size() + 1) << "one line per step, and the comment";
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].grammar);
    const std::string& line = lines[i];
    ASSERT_EQ(line.rfind(std::string(steps[i].example) + "  ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.find_first_not_of(' ', steps[i].example.size())), steps[i].help);
    auto parsed = gb::scenario::parseScenario(std::string(steps[i].example), "docs/commands.md");
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->steps.at(0).kind, steps[i].kind) << "the example is of its own step";
  }
  EXPECT_EQ(lines.back().rfind("# comment", 0), 0u);
}

TEST(CommandLine, EngineNamesInHelpAndErrorsAndUsageNamesTheCommand) {
  for (const char* command : {"play", "test"}) {
    Outcome help = gaugebench({command, "--help"});
    EXPECT_TRUE(contains(help.out, "--engine unicorn|native|both")) << command;
  }
  Outcome help = gaugebench({"render", "--help"});
  EXPECT_TRUE(contains(help.out, "--engine unicorn|native ")) << help.out;
  EXPECT_FALSE(contains(help.out, "->")) << "no parser internals in the help";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"render", QUANDEL_GAU_PATH, "-o", "x.png", "--engine", "natve"},
       "gaugebench: --engine: 'natve' is not an engine (unicorn|native)\nRun 'gaugebench render --help' for usage.\n"},
      {{"test", QUANDEL_GAU_PATH, "x.txt", "--engine", "qemu"},
       "gaugebench: --engine: 'qemu' is not an engine (unicorn|native|both)\nRun 'gaugebench test --help' for usage.\n"},
      {{"play", QUANDEL_GAU_PATH, "x.txt", "--bogus"},
       "gaugebench: The following argument was not expected: --bogus\nRun 'gaugebench play --help' for usage.\n"},
      {{"frobnicate"}, "Run 'gaugebench --help' for usage.\n"},
      // The one number grammar: a single sign.
      {{"render", QUANDEL_GAU_PATH, "--set", "318=+-8000", "-o", "x.png"},
       "'+-8000' is not a finite number\nRun 'gaugebench render --help' for usage.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
  }
}

// In a combined log the failure comes after the event log that led to it.
TEST_F(Pipeline, StdoutIsFlushedBeforeAnErrorIsWritten) {
  const std::string script = write("fails.txt", "click 20 120\nexpect var 326 1\n");
  const std::string command = std::string(GAUGEBENCH_PATH) + " play " QUANDEL_GAU_PATH " '" + script + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_NE(pclose(pipe), 0);
  const size_t log = output.find("key event SpeedBrakeSetEvent 4096");
  const size_t failure = output.find("gaugebench: " + script + ":2: expected var 326 LeverPosition to be 1");
  ASSERT_NE(log, std::string::npos) << output;
  ASSERT_NE(failure, std::string::npos) << output;
  EXPECT_LT(log, failure) << output;
}

}  // namespace
