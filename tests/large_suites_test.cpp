// Large suites: --grep and --grep-invert pick scenarios by path, --shard I/N
// splits them so that the shards together run exactly the unsplit run's
// test cases, and -j N runs several at a time with the same lines, in the
// same order, and the same reports as one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "cli_runner.h"
#include "folder_test.h"

namespace {

using test::contains;
using test::gaugebench;
using test::Outcome;

// Every test runs the test command over the folder s, built in SetUp, and writes into out.
class LargeSuites : public test::FolderTest {
 protected:
  LargeSuites() : FolderTest("large-suites-test") {}
  // The five named scenarios click and then expect 4096 in variable 326. broken never clicks and
  // expects 5, so it fails. shot.txt writes a frame named shot. A run of all seven therefore exits
  // with 1.
  void SetUp() override {
    FolderTest::SetUp();
    // Seven scenarios, one failing, one writing a frame.
    for (const char* name : {"arm", "detent-1", "detent-2", "rest", "strip"})
      write("s/" + std::string(name) + ".txt", "click 20 120\nadvance 1\nexpect var 326 4096\n");
    write("s/broken.txt", "advance 1\nexpect var 326 5\n");
    write("s/shot.txt", "frame shot\nclick 20 20\nadvance 1 frames\nexpect var 324 1\n");
  }
  Outcome run(std::vector<std::string> extra) {
    std::vector<std::string> args = {"test", QUANDEL_GAU_PATH, path("s"), "-o", path("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return gaugebench(args);
  }
  // The progress lines without their times, which vary.
  static std::string timeless(const std::string& text) {
    // A time such as "(0.123 s)" becomes "(T)", so two runs print the same text.
    return std::regex_replace(text, std::regex(R"(\(\d+\.\d{3} s\))"), "(T)");
  }
  // The test cases of a JUnit file, each once, sorted.
  std::vector<std::string> testCases(const std::string& file) const {
    const std::string xml = read(file);
    std::vector<std::string> cases;
    // Each case is keyed by file, then name, so cases with equal names in different files stay
    // apart.
    const std::regex testcase(R"re(<testcase name="([^"]*)" classname="[^"]*" file="([^"]*)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), testcase), end; it != end; ++it)
      cases.push_back((*it)[2].str() + " " + (*it)[1].str());
    std::sort(cases.begin(), cases.end());
    return cases;
  }
};

TEST_F(LargeSuites, GrepPicksScenariosByPath) {
  const std::string s = path("s");
  const struct Case {
    std::vector<std::string> options;
    std::vector<std::string> run;
  } cases[] = {
      {{"--grep", "detent"}, {"detent-1", "detent-2"}},
      {{"--grep", "/(arm|rest)\\.txt$"}, {"arm", "rest"}},
      {{"--grep-invert", "detent|broken"}, {"arm", "rest", "shot", "strip"}},
      {{"--grep", "t\\.txt$", "--grep-invert", "shot"}, {"rest"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    Outcome outcome = run(c.options);
    std::string expected;
    // Scenarios are listed in the order the run is expected to print them, each as "ok   " and its
    // path, followed by the count line.
    for (const std::string& name : c.run) expected += "ok   " + s + "/" + name + ".txt (T)\n";
    expected += std::to_string(c.run.size()) + " passed, 0 failed\n";
    EXPECT_EQ(timeless(outcome.out), expected);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
  Outcome none = run({"--grep", "nothing"});
  EXPECT_EQ(none.status, 1);
  // Status 1 when the pattern is valid but matches nothing, and the message gives the total
  // scanned, 7.
  EXPECT_EQ(none.err, "gaugebench: no scenario's path matches --grep nothing (of 7)\n");
  Outcome bad = run({"--grep", "(unclosed"});
  // Status 2 marks bad usage: the pattern does not compile.
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.err.starts_with("gaugebench: --grep (unclosed: not a regular expression (")) << bad.err;
}

TEST_F(LargeSuites, TheShardsTogetherRunTheUnsplitRunsTestCasesOnce) {
  ASSERT_EQ(run({"--junit", path("all.xml")}).status, 1);
  const std::vector<std::string> all = testCases("all.xml");
  ASSERT_EQ(all.size(), 7u);
  for (int count : {1, 3, 7, 9}) {
    SCOPED_TRACE(std::to_string(count) + " shards");
    std::vector<std::string> together;
    for (int index = 1; index <= count; ++index) {
      const std::string shard = std::to_string(index) + "/" + std::to_string(count);
      const std::string junit = "shard-" + std::to_string(index) + ".xml";
      Outcome outcome = run({"--shard", shard, "--junit", path(junit)});
      // A shard exits with 1 only when broken lands in it.
      EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << shard << ": " << outcome.err;
      const std::vector<std::string> cases = testCases(junit);
      // No shard may take more than 7 / count + 1 cases. For 3 shards that is 3 each, and for 9
      // shards it is 1, which leaves two of the nine shards empty.
      EXPECT_LE(cases.size(), std::size_t(7 / count + 1)) << shard << " takes more than its part";
      together.insert(together.end(), cases.begin(), cases.end());
    }
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, all);
  }
  // A scenario keeps its folder in whichever shard runs it.
  ASSERT_EQ(run({"--shard", "6/7"}).status, 0);
  EXPECT_TRUE(contains(read("out/shot/shot.png"), "PNG"));
  for (const char* shard : {"0/3", "4/3", "1/0", "a/b", "1", "1/", "/3", "1/3/2", "-1/3"}) {
    SCOPED_TRACE(shard);
    Outcome outcome = run({"--shard", shard});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "gaugebench: --shard " + std::string(shard) +
                               ": expected I/N, shard I of N, with 1 <= I <= N <= 10000, e.g. 2/3\nRun 'gaugebench "
                               "test --help' for usage.\n");
  }
}

TEST_F(LargeSuites, ParallelRunsPrintAndReportAsOneAtATime) {
  Outcome one = run({"--junit", path("one.xml"), "--report", path("one")});
  ASSERT_EQ(one.status, 1) << one.err;
  for (const char* jobs : {"2", "4", "64"}) {
    SCOPED_TRACE(jobs);
    const std::string junit = "jobs-" + std::string(jobs) + ".xml";
    Outcome several = run({"-j", jobs, "--junit", path(junit), "--report", path("r" + std::string(jobs))});
    EXPECT_EQ(several.status, 1) << several.err;
    // The report folders are the only difference, so /one/ is renamed to the parallel run's folder
    // before comparing.
    EXPECT_EQ(timeless(several.out), std::regex_replace(timeless(one.out), std::regex("/one/"),
                                                        "/r" + std::string(jobs) + "/"));
    EXPECT_EQ(several.err, one.err);
    const auto times = std::regex(R"(time="[^"]*")");
    // The time attributes are removed, since they are the only part of the JUnit files expected to
    // vary.
    EXPECT_EQ(std::regex_replace(read(junit), times, ""), std::regex_replace(read("one.xml"), times, ""));
  }
  EXPECT_TRUE(contains(read("out/shot/shot.png"), "PNG"));
  for (const char* engine : {"native", "both"}) {
    // Parallel runs are refused for the native engine, and so for both, with usage status 2.
    Outcome refused = run({"-j", "2", "--engine", engine});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "gaugebench: -j 2: the native engine maps the module at fixed addresses and keeps process-wide state, "
              "so it runs one scenario at a time; use --engine unicorn or -j 1\nRun 'gaugebench test --help' for "
              "usage.\n");
  }
}

}  // namespace
