// gaugebench_stats as a user reads it through a pipe: no colour codes, no
// warning from the benchmark library, quandel.gau's minimums and goals only
// for a module that is quandel.gau by its records, whatever its name, and the
// bench's own goals in their section, judged on quandel.gau alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "program_run.h"

namespace {

// A copy of the built module at `path` with the first "Marvik" of its gauge
// name changed to `name`.
void writeModuleCopy(const std::filesystem::path& path, const std::string& name) {
  std::ifstream in(QUANDEL_GAU_PATH, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find("Marvik");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, name.size(), name);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(StatsOutput, MinimumsOnlyForTheModuleItsRecordsNameAndNoColourInAPipe) {
  const test::TempFolder folder("gaugebench-stats");
  const std::filesystem::path& dir = folder.path();
  writeModuleCopy(dir / "renamed.gau", "Marvik");      // quandel.gau under another name
  writeModuleCopy(dir / "quandel.gau", "Other ");      // another gauge under quandel.gau's name
  struct Case {
    std::filesystem::path module;
    bool recognised;
  } cases[] = {{dir / "renamed.gau", true}, {dir / "quandel.gau", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module.string());
    test::Outcome run = test::runProgram(
        GAUGEBENCH_STATS_PATH, {"--module=" + c.module.string(), "--gaugebench=" GAUGEBENCH_PATH, "--cold-runs=1",
                                "--benchmark_filter=compose/alone", "--benchmark_min_time=0.001"},
        {"TERM=xterm-256color"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("DEBUG"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Module: " + c.module.string() + "\n\n== About your module =="), std::string::npos);
    EXPECT_NE(run.out.find("== The bench's own speed"), std::string::npos);
    EXPECT_NE(run.out.find("GaugeInstall"), std::string::npos) << "counts are printed for every module";
    EXPECT_EQ(run.out.find("quandel.gau's goal: every routine within") != std::string::npos, c.recognised);
    EXPECT_EQ(run.out.find("quandel.gau's goal: at most") != std::string::npos, c.recognised);
    EXPECT_EQ(run.out.find("minimum made of") != std::string::npos, c.recognised);
    EXPECT_EQ(run.out.find("Not quandel.gau: its figures are shown without minimums") != std::string::npos,
              !c.recognised);
    // The three cold starts are the program's own figures; the table and the
    // text under it are in microseconds.
    for (const char* command : {"gaugebench --version ", "gaugebench inspect MODULE ", "gaugebench render MODULE -o"})
      EXPECT_NE(run.out.find("  " + std::string(command)), std::string::npos) << command;
    EXPECT_NE(run.out.find("\ncompose/alone "), std::string::npos);
    EXPECT_EQ(run.out.find(" ns "), std::string::npos) << run.out;
    // The goals stand apart, "bench goal" on each line, judged on quandel.gau
    // alone: no verdict beside another module's figures.
    const size_t goals = run.out.find("== The bench's goals ==\n");
    ASSERT_NE(goals, std::string::npos);
    const std::string speed = run.out.substr(run.out.find("== The bench's own speed"));
    EXPECT_EQ(speed.substr(0, speed.find("== The bench's goals ==")).find("goal"), std::string::npos) << speed;
    if (!c.recognised) EXPECT_EQ(run.out.find("MISSED"), std::string::npos) << run.out;
    std::istringstream lines(run.out.substr(goals));
    int goalLines = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  ", 0) != 0) continue;
      ++goalLines;
      EXPECT_EQ(line.rfind("  bench goal: ", 0), 0u) << line;
      const bool judged = line.ends_with(", met") || line.ends_with(", MISSED");
      EXPECT_EQ(judged, c.recognised) << line;
    }
    EXPECT_EQ(goalLines, 4);
  }
}

// Google Benchmark's display flags reach its reporters: the timings as JSON,
// and colour when asked for even in a pipe, or never.
TEST(StatsOutput, BenchmarkFormatAndColourFlagsAreObeyed) {
  const std::vector<std::string> common{"--module=" QUANDEL_GAU_PATH, "--gaugebench=" GAUGEBENCH_PATH,
                                        "--cold-runs=1", "--benchmark_filter=compose/alone",
                                        "--benchmark_min_time=0.001"};
  struct Case {
    std::vector<std::string> flags;
    bool json, colour;
  } cases[] = {
      {{"--benchmark_format=json"}, true, false},
      {{"--benchmark_color=true"}, false, true},
      {{"--benchmark_color=false"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.front());
    std::vector<std::string> args = common;
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    test::Outcome run = test::runProgram(GAUGEBENCH_STATS_PATH, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("\"benchmarks\": [") != std::string::npos, c.json) << run.out;
    EXPECT_EQ(run.out.find("\"name\": \"compose/alone\"") != std::string::npos, c.json) << run.out;
    EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.colour) << run.out;
    EXPECT_NE(run.out.find("== The bench's own speed"), std::string::npos) << "the program's own text stays";
  }
}

}  // namespace
