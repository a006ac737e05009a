// Runs that end: a day's cap on one script's simulated time, a cap on the
// scripts one `test` holds, `test --timeout` per scenario, and the JUnit
// report written when `test` is stopped by SIGTERM, with the interrupted
// scenario as an error.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_runner.h"
#include "folder_test.h"
#include "scenario/scenario.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using gb::scenario::parseScenario;

using test::contains;

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

const std::string kADay = repeated("advance 3600\n", 24);

TEST(ScenarioTimeCap, ADayOfAdvancesIsTheMost) {
  struct Case {
    std::string what, text;
    size_t refusedAt;  // 0: accepted
  };
  const std::vector<Case> cases = {
      {"24 hours in seconds", kADay, 0},
      {"24 hours in frames", repeated("advance 64800 frames\n", 24), 0},
      {"a frame more", kADay + "advance 1 frames\n", 25},
      {"mixed, past the day", repeated("advance 3600\nadvance 64800 frames\n", 12) + "advance 0.5\n", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scenario = parseScenario(c.text, "s.txt");
    if (c.refusedAt == 0) {
      EXPECT_TRUE(scenario.ok()) << scenario.error().message;
      continue;
    }
    ASSERT_FALSE(scenario.ok());
    EXPECT_EQ(scenario.error().message, "s.txt:" + std::to_string(c.refusedAt) +
                                            ": the script's advances pass more than 24 hours (86400 s) of "
                                            "simulated time, the most one script may run");
  }
}

// A line's length is counted without its line ending, LF or CR LF.
TEST(ScenarioLines, CrLfCountsAsTheLineEnding) {
  const std::string longest = "#" + std::string(gb::scenario::kMaxScenarioLine - 1, 'x');
  EXPECT_TRUE(parseScenario(longest + "\n", "s.txt").ok());
  EXPECT_TRUE(parseScenario(longest + "\r\n", "s.txt").ok());
  EXPECT_TRUE(parseScenario(longest + "\r\nadvance 1\r\n", "s.txt").ok());
  EXPECT_FALSE(parseScenario(longest + "x\r\n", "s.txt").ok());
}

class BoundedRuns : public test::FolderTest {
 protected:
  BoundedRuns() : FolderTest("bounded-runs-test") {}
};

// A run's scripts are held parsed from planning to the end: 16 MiB of them
// at most. The 17th script of 1 MiB is the one refused, before any runs.
TEST_F(BoundedRuns, TestHoldsAtMost16MiBOfScripts) {
  const std::string script = write("s/s01.txt", repeated("#" + std::string(1022, 'x') + "\n", 1024));
  ASSERT_EQ(fs::file_size(script), gb::scenario::kMaxScenarioBytes);
  for (int i = 2; i <= 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s/s%02d.txt", i);
    fs::create_hard_link(script, dir / name);
  }
  test::Outcome run = test::gaugebench({"test", QUANDEL_GAU_PATH, (dir / "s").string(), "-o", (dir / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gaugebench: " + (dir / "s/s17.txt").string() +
                         ": the scripts of one run take at most 16 MiB in all\n");
  EXPECT_EQ(run.out, "");
}

// A day of simulated time takes seconds to run; the limit stops it early.
TEST_F(BoundedRuns, TestStopsAScenarioPastItsTimeout) {
  const std::string script = write("long.txt", kADay);
  test::Outcome run = test::gaugebench({"test", QUANDEL_GAU_PATH, script, "-o", (dir / "out").string(),
                                        "--timeout", "0.05", "--junit", (dir / "r.xml").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "FAIL " + script)) << run.out;
  EXPECT_TRUE(contains(run.out, "timed out after 0.05 s (--timeout)")) << run.out;
  EXPECT_TRUE(contains(run.out, "0 passed, 1 failed\n")) << run.out;
  std::ifstream report(dir / "r.xml");
  std::ostringstream xml;
  xml << report.rdbuf();
  EXPECT_TRUE(contains(xml.str(), "failures=\"1\" errors=\"0\"")) << xml.str();

  test::Outcome help = test::gaugebench({"test", "--help"});
  EXPECT_TRUE(contains(help.out, "--timeout")) << help.out;
  EXPECT_TRUE(contains(help.out, "600")) << help.out;
}

// The real program, stopped by SIGTERM once the first scenario is done:
// the report holds that one, passed, and the long one as an error.
TEST_F(BoundedRuns, TestWritesItsReportWhenTerminated) {
  write("a-quick.txt", "advance 1\n");
  write("b-long.txt", kADay);
  const std::string report = (dir / "r.xml").string();
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const std::string out = (dir / "out").string();
  std::vector<std::string> args = {GAUGEBENCH_PATH, "test", QUANDEL_GAU_PATH, dir.string(), "-o", out,
                                   "--junit", report};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, GAUGEBENCH_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  // Wait for the first scenario's line, then stop the run.
  std::string seen;
  char c;
  while (!contains(seen, "a-quick.txt (") && ::read(output[0], &c, 1) == 1) seen += c;
  ::kill(pid, SIGTERM);
  while (::read(output[0], &c, 1) == 1) seen += c;
  ::close(output[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  std::ifstream in(report);
  std::ostringstream xml;
  xml << in.rdbuf();
  EXPECT_TRUE(contains(xml.str(), "tests=\"2\" failures=\"0\" errors=\"1\"")) << xml.str();
  EXPECT_TRUE(contains(xml.str(), "<testcase name=\"a-quick\"")) << xml.str();
  EXPECT_TRUE(contains(xml.str(), "<error message=\"" + (dir / "b-long.txt").string())) << xml.str();
  EXPECT_TRUE(contains(xml.str(), "interrupted by SIGTERM")) << xml.str();
  EXPECT_TRUE(contains(xml.str(), "type=\"Interrupted\"")) << xml.str();
}

}  // namespace
