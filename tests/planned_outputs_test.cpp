// What `play` and `test` refuse before anything runs: an output that is an
// input (a script, the module through a link, a golden picture), one file
// that two outputs would write, an output in a golden folder or one that
// would become a scenario. And what --watch builds on: each round lists the
// folders afresh, and a run's own writes leave what it looks at unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/suite_watch.h"
#include "cli_runner.h"
#include "folder_test.h"
#include "support/file_stamp.h"

namespace {

namespace fs = std::filesystem;
using test::contains;
using test::gaugebench;
using test::Outcome;

// Writes a frame, then checks two golden frames.
constexpr const char* kTour = "frame shot\nexpect frame stowed\nclick 20 120\nadvance 1\nexpect frame armed\n";
// Fails on its second line: var 326 is expected to be 5, and the watch test below shows it found
// 0.
constexpr const char* kFailing = "advance 1\nexpect var 326 5\n";

// link creates the parent folders of the link, then a symbolic link at path(name) pointing to
// target.
class PlannedOutputs : public test::FolderTest {
 protected:
  PlannedOutputs() : FolderTest("planned-outputs-test") {}
  void SetUp() override {
    FolderTest::SetUp();
    // A copy: a fault here must not write over the built module.
    fs::copy_file(QUANDEL_GAU_PATH, dir / "m.gau");
    // Later checks compare this copy byte for byte, to show no refused run wrote over it.
    module = path("m.gau");
  }
  void link(const std::string& target, const std::string& name) {
    fs::create_directories(fs::path(path(name)).parent_path());
    fs::create_symlink(target, path(name));
  }
  std::string module;
};

// Every case must fail during planning, so each output below is checked against inputs and other
// outputs before any scenario runs.
TEST_F(PlannedOutputs, OutputsThatAreInputsOrEachOtherAreRefusedBeforeAnythingRuns) {
  const std::string m = module, out = path("out"), original = read("m.gau");
  const std::string tour = write("scen/lever-tour.txt", kTour);
  // Writes the goldens stowed.png and armed.png into scen/lever-tour/, the folder named by the
  // script without its extension. They are saved so that the end of the test can show they stayed
  // unchanged.
  ASSERT_EQ(gaugebench({"test", m, tour, "--update-golden", "-o", out}).status, 0);
  const std::string stowed = read("scen/lever-tour/stowed.png"), armed = read("scen/lever-tour/armed.png");
  const std::string script = write("a/report.js", "advance 1\n");
  const std::string failing = write("fail/f.txt", kFailing);
  // Writing the report's style sheet would go through this link into the module, so the run is
  // refused with the module as the input.
  link(m, "r/report.css");
  link(m, "r3/001-f/run.webp");
  write("two/a.txt", "advance 1\n");
  write("two/b.txt", "advance 1\n");
  // Folder two holds a.txt and b.txt. The animation for b lands on this link to a.txt, so it is
  // refused while planning, before a's animation exists.
  link(path("two/a.txt"), "anim7/b.webp");
  const std::string other = write("o/x.txt", "advance 1\n");
  const std::string numbered = write("scen2/001-x.txt", "advance 1\n");
  // These folders exist so that the cases naming files inside them test clashes between outputs,
  // not missing folders.
  for (const char* folder : {"rep", "anim", "shots"}) fs::create_directories(dir / folder);
  // A file beside the module that counts as an input, as the --junit case refusing it shows.
  const std::string symbols = write("m.gau.sym", "read beside the module");
  // A hard link is the same file under a second name. The error names the script it shares its
  // contents with.
  fs::create_hard_link(tour, path("second-name.xml"));
  auto input = [](const std::string& output, const std::string& input) {
    return output + ": is the input " + input + " (the same file); refusing to overwrite it";
  };
  // Builds the message for an output that falls inside or on a golden folder, naming the flag and
  // the scenario that owns the folder.
  auto intoGoldens = [&](const std::string& output, const std::string& what, const std::string& owner) {
    return output + ": " + what + " would write into the golden folder of " + owner +
           "; only --update-golden writes there";
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      // Every file of the report goes through the same rules.
      {"--report over its own script", {"test", m, script, "--report", path("a")}, input(script, script)},
      {"--report over the module, linked as its style sheet",
       {"test", m, tour, "--report", path("r"), "-o", out}, input(path("r/report.css"), m)},
      {"a failed scenario's animation over a link planted in the report",
       {"test", m, failing, "--report", path("r3"), "--animation-dir", path("anim3")},
       input(path("r3/001-f/run.webp"), m)},
      {"--junit over the module's symbols", {"test", m, tour, "--junit", symbols, "-o", out}, input(symbols, symbols)},
      {"--junit over a second name of the script", {"test", m, tour, "--junit", path("second-name.xml"), "-o", out},
       input(path("second-name.xml"), tour)},
      // Goldens are inputs, and only --update-golden writes into their folders.
      {"--junit over a golden picture", {"test", m, tour, "--junit", path("scen/lever-tour/stowed.png"), "-o", out},
       input(path("scen/lever-tour/stowed.png"), path("scen/lever-tour/stowed.png"))},
      {"--animation over a golden picture",
       {"play", m, tour, "--animation", path("scen/lever-tour/armed.png"), "-o", out},
       input(path("scen/lever-tour/armed.png"), path("scen/lever-tour/armed.png"))},
      {"--junit into a golden folder", {"test", m, tour, "--junit", path("scen/lever-tour/junit.xml"), "-o", out},
       intoGoldens(path("scen/lever-tour/junit.xml"), "--junit", tour)},
      {"--report as a golden folder", {"test", m, tour, "--report", path("scen/lever-tour"), "-o", out},
       intoGoldens(path("scen/lever-tour"), "--report", tour)},
      {"--animation-dir as a golden folder",
       {"test", m, tour, "--animation-dir", path("scen/./lever-tour/"), "-o", out},
       intoGoldens(path("scen/./lever-tour/"), "--animation-dir", tour)},
      {"a scenario's report folder as another's golden folder",
       {"test", m, other, numbered, "--report", path("scen2"), "-o", out},
       intoGoldens(path("scen2/001-x"), "--report for " + other, numbered)},
      // One file, two outputs, however spelt.
      {"--junit and --report",
       {"test", m, tour, "--junit", path("rep/../rep/index.html"), "--report", path("rep"), "-o", out},
       path("rep/index.html") + ": both --junit and --report would write it"},
      {"--animation and a frame", {"play", m, tour, "-o", path("shots"), "--animation", path("shots/shot.png")},
       path("shots/shot.png") + ": both --animation and frame shot of " + tour + " would write it"},
      {"--junit and --animation-dir",
       {"test", m, tour, "--junit", path("anim/lever-tour.webp"), "--animation-dir", path("anim"), "-o", out},
       path("anim/lever-tour.webp") + ": both --junit and --animation-dir for " + tour + " would write it"},
      // Found while planning, before an earlier scenario has written anything.
      {"--animation-dir over an input of a later scenario",
       {"test", m, path("two"), "--animation-dir", path("anim7"), "-o", out},
       input(path("anim7/b.webp"), path("two/a.txt"))},
      {"--junit as a scenario of a folder named", {"test", m, path("two"), "--junit", path("two/c.txt"), "-o", out},
       path("two/c.txt") + ": --junit would write a scenario of " + path("two") + " (a *.txt file there is one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 2);
    // Each refusal exits with status 2, prints one message, and adds a pointer to that command's
    // help.
    EXPECT_EQ(run.err, "gaugebench: " + c.error + "\nRun 'gaugebench " + c.args[0] + " --help' for usage.\n");
    EXPECT_EQ(run.out, "") << "nothing ran";
  }
  // After all refused runs, every input and golden keeps its exact bytes.
  EXPECT_EQ(read("m.gau"), original);
  EXPECT_EQ(read("a/report.js"), "advance 1\n");
  EXPECT_EQ(read("m.gau.sym"), "read beside the module");
  EXPECT_EQ(read("scen/lever-tour.txt"), kTour);
  EXPECT_EQ(read("scen/lever-tour/stowed.png"), stowed);
  EXPECT_EQ(read("scen/lever-tour/armed.png"), armed);
  // With a's animation absent, scenario a never ran before b's clash was found.
  EXPECT_FALSE(fs::exists(path("anim7/a.webp"))) << "the earlier scenario did not run";
  EXPECT_FALSE(fs::exists(path("rep/index.html")));
  EXPECT_FALSE(fs::exists(path("two/c.txt")));
}

// The options name the folder scen, not its files, so each round must list it again to see scripts
// added or removed since the last one.
TEST_F(PlannedOutputs, EachWatchRoundListsTheFoldersAfresh) {
  gb::cli::TestOptions options;
  options.play.path = module;
  options.play.frameDir = path("out");
  options.scripts = {path("scen")};
  const std::string passing = write("scen/a.txt", "advance 1\n");
  gb::cli::InterruptionWatch interruption;
  std::ostringstream progress, err;
  // A round returns false (zero) even when scripts fail. A nonzero value is kept for refusals,
  // which end the watch.
  auto round = [&](std::size_t number) {
    progress.str("");
    EXPECT_FALSE(gb::cli::watchRound(options, number, interruption, progress, err)) << err.str();
    return progress.str();
  };
  auto watched = [&](const std::string& file) {
    const std::vector<std::string> files = gb::cli::watchedFiles(options);
    return std::find(files.begin(), files.end(), file) != files.end();
  };
  EXPECT_TRUE(round(1).starts_with("run 1: 1 passed, 0 failed (")) << progress.str();

  // The new script is watched and run in the next round with no change to the options.
  const std::string added = write("scen/new-failing.txt", kFailing);
  EXPECT_TRUE(watched(added));
  const std::string second = round(2);
  EXPECT_TRUE(second.starts_with("run 2: 1 passed, 1 failed (")) << second;
  EXPECT_TRUE(second.ends_with("; first failure: " + added + ":2: expected var 326 LeverPosition to be 5, found 0\n")) << second;

  fs::remove(passing);
  EXPECT_FALSE(watched(passing));
  EXPECT_TRUE(round(3).starts_with("run 3: 0 passed, 1 failed (")) << progress.str();

  // A round that cannot run says why, and the next change may mend it.
  const std::string dots = write("scen/..txt", "advance 1\n");
  EXPECT_EQ(round(4), "run 4: not run: " + dots + ": a script's name without its extension names its golden and "
                                                  "output folders; '.' would name no folder of its own (rename the "
                                                  "script)\n");
  fs::remove(dots);
  EXPECT_TRUE(round(5).starts_with("run 5: 0 passed, 1 failed (")) << progress.str();

  // Refused in the first round, the watch ends with the exit status.
  options.junit = added;
  EXPECT_EQ(gb::cli::watchRound(options, 1, interruption, progress, err), 2);
  EXPECT_TRUE(contains(err.str(), "gaugebench: " + added + ": is the input " + added)) << err.str();
}

// Every output next to the inputs that the rules allow: in the scenarios'
// folder, below a golden folder. None of them is what --watch looks at, so
// a run never starts another.
TEST_F(PlannedOutputs, ARunsOwnWritesLeaveWhatWatchLooksAtUnchanged) {
  // The first run writes the goldens and returns 1 because other.txt fails.
  const std::string tour = write("scen/lever-tour.txt", kTour);
  write("scen/other.txt", kFailing);
  gb::cli::TestOptions options;
  options.play.path = module;
  options.play.frameDir = path("scen/out");
  options.scripts = {path("scen")};
  options.play.updateGolden = true;
  std::ostringstream out, err;
  ASSERT_EQ(gb::cli::runTest(options, out, err), 1) << out.str() << err.str();
  // Changing the advance from 1 to 0.25 makes the armed frame differ from its golden. That makes
  // the run write armed.diff.png, so every kind of output is exercised.
  write("scen/lever-tour.txt", "frame shot\nexpect frame stowed\nclick 20 120\nadvance 0.25\nexpect frame armed\n");
  options.play.updateGolden = false;
  options.junit = path("scen/junit.xml");
  // The report goes below the golden folder, not onto it, which the rules allow.
  options.report = path("scen/lever-tour/report");
  options.animationDir = path("scen/animations");

  // Stamps are taken after the rewrite above, so only the run's own writes could change them.
  const gb::FileStamps before = gb::stampsOf(gb::cli::watchedFiles(options));
  EXPECT_EQ(gb::cli::runTest(options, out, err), 1) << err.str();
  for (const char* written : {"scen/junit.xml", "scen/lever-tour/report/index.html", "scen/animations/lever-tour.webp",
                              "scen/out/lever-tour/shot.png", "scen/out/lever-tour/armed.diff.png",
                              "scen/lever-tour/report/001-lever-tour/run.webp"})
    EXPECT_TRUE(fs::exists(path(written))) << written;
  // None of the six files listed as written changed any watched file's stamp, so a watch would not
  // start a new round.
  EXPECT_TRUE(gb::stampsOf(gb::cli::watchedFiles(options)) == before);
  EXPECT_EQ(gb::cli::watchedFiles(options).size(), 6u) << "the module, its symbols, two scripts, two goldens";
}

}  // namespace
