// What the command lines make of the values given to options, in every
// command and program: an empty value after '=' is bad usage (it never takes
// the next argument as its value), a time limit is a finite number of
// seconds, an engine is one the command can run, and an argument that is
// no option of gaugebench_stats or of Google Benchmark is said in one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder_test.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using test::Outcome;

// Runs in its own folder, so that whatever a command writes by a relative
// name (a file named after the option it swallowed) is found there.
class CommandLineValues : public test::FolderTest {
 protected:
  CommandLineValues() : FolderTest("command-line-values-test") {}
  void SetUp() override {
    FolderTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous_);
    FolderTest::TearDown();
  }
  // `gaugebench ARGS` in this process, or another program as a child.
  static Outcome run(const std::string& program, const std::vector<std::string>& args) {
    return program == "gaugebench" ? test::gaugebench(args) : test::runProgram(program, args);
  }

 private:
  fs::path previous_;
};

TEST_F(CommandLineValues, AnEmptyValueAfterTheEqualsSignIsBadUsageAndTakesNoOtherArgument) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 1\n");
  const struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"gaugebench", {"render", gau, "--output=", "--areas"},
       "gaugebench: --output=: no value after '='\nRun 'gaugebench render --help' for usage.\n"},
      {"gaugebench", {"render", gau, "--set=", "--overflow", "-o", "out.png"},
       "gaugebench: --set=: no value after '='\nRun 'gaugebench render --help' for usage.\n"},
      {"gaugebench", {"test", gau, script, "--report=", "--instant"},
       "gaugebench: --report=: no value after '='\nRun 'gaugebench test --help' for usage.\n"},
      {"gaugebench", {"test", gau, script, "--timeout=", "--instant"},
       "gaugebench: --timeout=: no value after '='\nRun 'gaugebench test --help' for usage.\n"},
      {"gaugebench", {"test", gau, script, "--junit=", "--watch"},
       "gaugebench: --junit=: no value after '='\nRun 'gaugebench test --help' for usage.\n"},
      {"gaugebench", {"play", gau, script, "--animation=", "--instant"},
       "gaugebench: --animation=: no value after '='\nRun 'gaugebench play --help' for usage.\n"},
      {"gaugebench", {"inspect", gau, "--bitmaps=", "--json"},
       "gaugebench: --bitmaps=: no value after '='\nRun 'gaugebench inspect --help' for usage.\n"},
      {"gaugebench", {"view", gau, "--symbols=", "--open"},
       "gaugebench: --symbols=: no value after '='\nRun 'gaugebench view --help' for usage.\n"},
      {"gaugebench", {"--engine=", "render", gau},
       "gaugebench: --engine=: no value after '='\nRun 'gaugebench --help' for usage.\n"},
      {GAUGEBENCH_STATS_PATH, {"--module=", "--cold-runs=1"}, "gaugebench_stats: --module=: no value after '='\n"},
      {GAUGEBENCH_STATS_PATH, {"--cold-runs=1", "--engine=", "--help"}, "gaugebench_stats: --engine=: no value after '='\n"},
      {GAUGEBENCH_STATS_PATH, {"--benchmark_filter=", "--version"},
       "gaugebench_stats: --benchmark_filter=: no value after '='\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome outcome = run(c.program, c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
  // Nothing was written, under the name of a swallowed option or any other.
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"s.txt"});
  // After "--", which ends the options, such a word is an argument like any other.
  Outcome named = test::gaugebench({"test", gau, "--", "--x="});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "gaugebench: --x=: no such file or folder\n");
}

TEST_F(CommandLineValues, ATimeLimitIsAFiniteNumberOfSecondsUpToADay) {
  const struct Case {
    std::string seconds;
    bool taken;
  } cases[] = {
      {"nan", false},   {"NaN", false},   {"-nan", false}, {"inf", false},   {"-inf", false},
      {"infinity", false}, {"1e999", false}, {"-1", false},  {"-0.001", false}, {"86400.5", false},
      {"abc", false},   {"", false},      {"0x10", false}, {"5 s", false},   {"0", true},
      {"0.05", true},   {"86400", true},  {"1e3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--timeout '" + c.seconds + "'");
    // A scenario that does not exist: a time limit that is taken gets as far as looking for it.
    Outcome outcome = test::gaugebench({"test", QUANDEL_GAU_PATH, "none.txt", "--timeout", c.seconds});
    if (c.taken) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err, "gaugebench: none.txt: no such file or folder\n");
    } else {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err, "gaugebench: --timeout: '" + c.seconds +
                                 "' is not a number of seconds from 0 to 86400\nRun 'gaugebench test --help' for usage.\n");
    }
  }
}

TEST_F(CommandLineValues, AnEngineIsOneTheCommandCanRun) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 1\n");
  const struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string err;  // empty: taken (the run gets as far as an output folder that is a file)
  } cases[] = {
      {"gaugebench", {"render", gau, "--engine", "both", "-o", "out.png"},
       "gaugebench: --engine: 'both' is not an engine (unicorn|native)\nRun 'gaugebench render --help' for usage.\n"},
      {"gaugebench", {"view", gau, "--engine", "both"},
       "gaugebench: --engine: 'both' is not an engine (unicorn|native)\nRun 'gaugebench view --help' for usage.\n"},
      {"gaugebench", {"play", gau, script, "--engine", "emulator"},
       "gaugebench: --engine: 'emulator' is not an engine (unicorn|native|both)\nRun 'gaugebench play --help' for "
       "usage.\n"},
      {"gaugebench", {"test", gau, script, "--engine", "Unicorn"},
       "gaugebench: --engine: 'Unicorn' is not an engine (unicorn|native|both)\nRun 'gaugebench test --help' for "
       "usage.\n"},
      {"gaugebench", {"render", gau, "--engine", "unicorn", "-o", script + "/out.png"}, ""},
      {"gaugebench", {"play", gau, script, "--engine", "unicorn", "--animation", script + "/a.webp"}, ""},
      {GAUGEBENCH_STATS_PATH, {"--engine=both"}, "gaugebench_stats: --engine: 'both' is not an engine (unicorn|native)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome outcome = run(c.program, c.args);
    if (c.err.empty()) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(test::contains(outcome.err, ": " + script + " is not a folder")) << outcome.err;
    } else {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err, c.err);
    }
  }
}

// Google Benchmark takes its own flags; whatever neither program knows is bad
// usage, said the way gaugebench_stats says the rest.
TEST_F(CommandLineValues, StatsRefusesWhatNeitherItNorGoogleBenchmarkKnowsInOneLine) {
  for (const std::string arg : {"--bogus", "--benchmark_bogus=1", "stray", "-x"}) {
    SCOPED_TRACE(arg);
    Outcome outcome = test::runProgram(GAUGEBENCH_STATS_PATH, {"--module=" QUANDEL_GAU_PATH, arg});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "gaugebench_stats: " + arg +
                               ": not an option of gaugebench_stats or of Google Benchmark (see gaugebench_stats --help)\n");
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
