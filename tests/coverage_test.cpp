// --coverage: the lcov tracefile of what a run's scenarios reached, laid
// out by the symbol file's lines; the trim fixture's bottom bound is a
// branch its scenarios never take, on a line of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_runner.h"
#include "gdb_session.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// The built trim module, and the folder of its sources. The sources are used both to find line
// numbers by text and as the folder genhtml runs in.
const std::string kTrim = TRIM_GAU_PATH;
const std::string kTrimSources = std::string(SOURCE_DIR) + "/tests/fixtures/trim";

// The 1-based number of the first line of `file` holding `text`.
int lineOf(const std::string& file, const std::string& text) {
  // If the file cannot be opened or the text is absent, the loop ends and 0 is returned;
  // expectations built from 0 then fail instead of matching a real line.
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (line.find(text) != std::string::npos) return number;
  return 0;
}

// The lines of the tracefile's record for `source`.
std::string recordOf(const std::string& tracefile, const std::string& source) {
  // Matches the source name exactly as the tracefile writes it after "SF:". If no "end_of_record"
  // follows, the length is huge and substr simply runs to the end of the text.
  const size_t start = tracefile.find("SF:" + source + "\n");
  if (start == std::string::npos) return "";
  return tracefile.substr(start, tracefile.find("end_of_record", start) - start);
}

TEST(Coverage, ReportsTheUnreachedBranchAndItsLineAndGenhtmlReadsIt) {
  test::TempFolder folder("coverage");
  const std::string tracefile = (folder.path() / "trim.info").string();
  const test::Outcome o = test::gaugebench({"play", kTrim, kTrimSources + "/scenarios/trim-tour.txt", "-o",
                                            folder.path().string(), "--coverage", tracefile});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::regex_search(o.out, std::regex("coverage: functions [0-9.]+% \\([0-9]+ of [0-9]+\\), lines "
                                                  "[0-9.]+% \\([0-9]+ of [0-9]+\\), branches [0-9.]+% \\([0-9]+ of "
                                                  "[0-9]+\\) in " + tracefile + "\n")))
      << o.out;
  const std::string record = recordOf(test::fileText(tracefile), "routines.cpp");
  ASSERT_FALSE(record.empty()) << test::fileText(tracefile);
  const std::string routines = kTrimSources + "/routines.cpp";
  // The expected line numbers are looked up from the sources by text, so the checks follow edits
  // to routines.cpp.
  const int bound = lineOf(routines, "if (TrimSetting > 0)");
  const int bottom = lineOf(routines, "++TrimClicksAtBottom;");
  // The bound's test ran once (one click down): it fell through to the
  // decrement, and never jumped to the bottom's line.
  const std::string b = std::to_string(bound);
  // In each BRDA entry the fields are line, block, branch and times taken. The two entries must be
  // adjacent: branch 0 (toward the bottom) taken 0 times, branch 1 taken once.
  EXPECT_NE(record.find("BRDA:" + b + ",0,0,0\nBRDA:" + b + ",0,1,1\n"), std::string::npos) << record;
  // The bottom's own line was never executed.
  EXPECT_NE(record.find("DA:" + std::to_string(bottom) + ",0\n"), std::string::npos) << record;
  EXPECT_NE(record.find("DA:" + b + ",1\n"), std::string::npos) << record;
  // Requires TrimDown's FN entry at the line of its definition, with another FN entry straight
  // after it.
  EXPECT_NE(record.find("FN:" + std::to_string(lineOf(routines, "TrimDown(uint32_t, uint32_t) {")) + ",trim::TrimDown\n"
                        "FN:"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("FNDA:1,trim::TrimDown\n"), std::string::npos) << record;

  // The tracefile checks above still count when genhtml is absent; only the HTML part is skipped.
  if (access("/usr/bin/genhtml", X_OK) != 0) GTEST_SKIP() << "genhtml is not installed (apt-get install lcov)";
  // genhtml reads the sources where the tracefile names them: from the gauge project's folder.
  const std::string html = (folder.path() / "html").string();
  // Paths are single-quoted for the shell, and stderr is merged into stdout so a failure shows
  // genhtml's messages.
  const std::string command = "cd '" + kTrimSources + "' && genhtml --quiet --branch-coverage -o '" + html + "' '" +
                              tracefile + "' 2>&1";
  const test::Outcome g = test::runProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(g.status, 0) << g.out << g.err;
  bool pageOfRoutines = false;
  // The page is searched for through the whole output tree, so the check does not depend on which
  // subfolder holds it.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(html))
    pageOfRoutines |= entry.path().filename() == "routines.cpp.gcov.html";
  EXPECT_TRUE(pageOfRoutines);
}

TEST(Coverage, IsMergedOverTheScenariosOfARun) {
  test::TempFolder folder("coverage-merged");
  // Runs the bench, then reads the FNDA count for `name` from the tracefile named by the last
  // argument. It returns -1 when no count is recorded.
  auto count = [&](const std::vector<std::string>& args, const std::string& name) {
    const test::Outcome o = test::gaugebench(args);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string text = test::fileText(args.back());
    std::smatch m;
    std::regex_search(text, m, std::regex("FNDA:([0-9]+)," + name + "\n"));
    return m.empty() ? -1 : std::stol(m[1]);
  };
  const std::string out = folder.path().string(), info = out + "/c.info";
  long each = 0;
  for (const fs::directory_entry& script : fs::directory_iterator(SCENARIOS_DIR))
    if (script.path().extension() == ".txt")
      each += count({"play", QUANDEL_GAU_PATH, script.path().string(), "-o", out, "--coverage", info},
                    "quandel::LeverStepUp");
  // A positive sum shows that the scenarios really call LeverStepUp, so the equality below is not
  // a trivial 0 == 0.
  EXPECT_GT(each, 0);
  // One test run over the whole scenario folder must record as many calls as the single-scenario
  // play runs added together.
  EXPECT_EQ(count({"test", QUANDEL_GAU_PATH, SCENARIOS_DIR, "-o", out, "--coverage", info}, "quandel::LeverStepUp"),
            each);
}

TEST(Coverage, IsRefusedWithoutLinesOrOnTheProcessor) {
  test::TempFolder folder("coverage-refused");
  // The module alone: no symbol file beside it.
  const fs::path alone = folder.path() / "quandel.gau";
  // Only the module is copied, so no symbol file sits beside it.
  fs::copy_file(QUANDEL_GAU_PATH, alone);
  const std::string tour = std::string(SCENARIOS_DIR) + "/lever-tour.txt";
  const std::string info = (folder.path() / "c.info").string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"play", alone.string(), tour, "-o", folder.path().string(), "--coverage", info},
       "--coverage needs a symbol file with source lines (build the module with the kit's add_gauge_module"},
      {{"play", QUANDEL_GAU_PATH, tour, "--coverage", info, "--engine", "native"},
       "--coverage needs the emulator (--engine unicorn)"},
  };
  for (const Case& c : cases) {
    const test::Outcome o = test::gaugebench(c.args);
    // A refused option exits with status 2.
    EXPECT_EQ(o.status, 2) << test::commandLine(c.args) << "\n" << o.err;
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
    // The folder is fresh, so a refused run must not have written the tracefile at all.
    EXPECT_FALSE(fs::exists(info));
  }
}

}  // namespace
