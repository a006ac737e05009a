// Lockstep frame by frame: the scenario runner compares the two sessions
// after every frame of the time a step passes, so a difference is named by
// its frame, and an hour of frames in lockstep takes bounded memory, both on
// two emulators (every machine) and on the emulator and the processor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli_runner.h"
#include "folder_test.h"
#include "gauge_fixture.h"
#include "scenario/scenario_runner.h"
#include "sanitizer.h"

namespace {

using test::contains;

constexpr long kBoundKiB = 64 * 1024;
const char kHourScript[] = "click 20 120\nadvance 3600\n";

// The peak resident set of a child that runs `body` (its exit status is
// body's answer: 0 for success), in KiB, with the child's exit status.
template <typename Body>
std::pair<long, int> peakOfChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {-1, -1};
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

TEST(LockstepFrameByFrame, ADifferenceMidAdvanceIsNamedByItsFrame) {
  auto first = test::openSession(), mirror = test::openSession();
  ASSERT_TRUE(first && mirror);
  auto script = gb::scenario::parseScenario("click 20 120\nadvance 10\n", "mid.txt");
  ASSERT_TRUE(script) << script.error().message;
  // At the first session's 40th frame of the advance, the mirror's host
  // variable 318 changes behind its back, before its own 40th frame runs.
  int frames = 0;
  gb::scenario::ScenarioOutcome outcome = gb::scenario::runScenario(
      *script, {.session = *first, .mirror = mirror.get(), .frames = [&](const gb::scenario::ScenarioFrame& frame) {
                  if (frame.line == 2 && ++frames == 40) mirror->host().setVariable(318, 5.0);
                  return gb::Status(gb::Ok{});
                }});
  ASSERT_TRUE(outcome.divergence.has_value());
  const std::string& found = *outcome.divergence;
  EXPECT_TRUE(contains(found, "script line 2, frame 40)")) << found;
  EXPECT_TRUE(contains(found, " on unicorn mirror")) << found;
  EXPECT_EQ(frames, 40) << "the run stopped at the frame that parted";
  EXPECT_EQ(outcome.stepsRun, 1u);
  EXPECT_GT(outcome.callsCompared, 39u * 4u) << "the frames before it were compared and agreed";
}

TEST(LockstepFrameByFrame, AFrameOnOneSideOnlyIsADivergence) {
  auto first = test::openSession(), mirror = test::openSession();
  ASSERT_TRUE(first && mirror);
  auto script = gb::scenario::parseScenario("advance 1\n", "frames.txt");
  ASSERT_TRUE(script) << script.error().message;
  // The mirror runs a frame of its own between the first's 5th and its own.
  int frames = 0;
  gb::scenario::ScenarioOutcome outcome = gb::scenario::runScenario(
      *script, {.session = *first, .mirror = mirror.get(), .frames = [&](const gb::scenario::ScenarioFrame&) {
                  if (++frames == 5) EXPECT_TRUE(mirror->frame().ok());
                  return gb::Status(gb::Ok{});
                }});
  ASSERT_TRUE(outcome.divergence.has_value());
  EXPECT_TRUE(contains(*outcome.divergence, "script line 1, frame 5)")) << *outcome.divergence;
}

// An hour of frames on two emulators in lockstep, in a child process whose
// peak resident set is measured: the runner keeps one frame's records.
TEST(LockstepFrameByFrame, AnHourOnTwoEmulatorsStaysUnder64MiB) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "resident memory under AddressSanitizer includes its quarantine of freed blocks";
#endif
  auto [peak, status] = peakOfChild([] {
    auto first = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
    auto mirror = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
    auto script = gb::scenario::parseScenario(kHourScript, "hour.txt");
    if (!first || !mirror || !script) return 3;
    gb::scenario::ScenarioOutcome outcome = gb::scenario::runScenario(*script, {.session = **first, .mirror = mirror->get()});
    return outcome.status.ok() && outcome.callsCompared > 250000 ? 0 : 4;
  });
  ASSERT_EQ(status, 0) << "the child's lockstep hour failed";
  std::cout << "lockstep hour on two emulators: peak RSS " << peak << " KiB\n";
  EXPECT_LT(peak, kBoundKiB);
}

// The same hour through `play --engine both`, the emulator beside the processor.
TEST(LockstepFrameByFrame, PlayingAnHourOnBothEnginesStaysUnder64MiB) {
  SKIP_WITHOUT_ENGINE(gb::machine::EngineKind::Native);
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "resident memory under AddressSanitizer includes its quarantine of freed blocks";
#endif
  const test::TempFolder folder("lockstep-hour");
  const std::filesystem::path& dir = folder.path();
  const std::string script = (dir / "hour.txt").string();
  std::ofstream(script) << kHourScript;
  auto [peak, status] = peakOfChild([&] {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    execl(GAUGEBENCH_PATH, GAUGEBENCH_PATH, "play", QUANDEL_GAU_PATH, script.c_str(), "--engine", "both",
          static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_EQ(status, 0) << "play --engine both of an hour failed";
  std::cout << "play --engine both of an hour: peak RSS " << peak << " KiB\n";
  EXPECT_LT(peak, kBoundKiB);
}

}  // namespace
