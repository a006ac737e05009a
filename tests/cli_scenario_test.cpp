// Golden frames and the scenario test runner from the command line: a golden
// frame that matches, one changed pixel that fails with its line, count and
// pictures, --update-golden, --tolerance, bad golden folders and pictures,
// `gaugebench test` over folders with its closing line and JUnit report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "cli/app.h"
#include "cli_runner.h"
#include "folder_test.h"
#include "render/picture_compare.h"
#include "render/png_encode.h"
#include "render/png_reader.h"
#include "webp_decode.h"

namespace {

namespace fs = std::filesystem;

using test::gaugebench;
using test::Outcome;

using test::contains;

// Fixture for golden-frame runs. Every play() puts its written pictures under out/ in the test
// folder.
class CliScenarios : public test::FolderTest {
 protected:
  CliScenarios() : FolderTest("cli-scenario-test") {}
  // Plays a script with the module, adding `extra` options.
  Outcome play(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"play", QUANDEL_GAU_PATH, script, "-o", path("out"), "--instant"};
    args.insert(args.end(), extra.begin(), extra.end());
    return gaugebench(args);
  }
  // Flips the high bit of green, which always changes that channel, and forces alpha to 255 so the
  // changed pixel is opaque. An ASSERT failing here only leaves this helper; the calling test goes
  // on.
  void changePixel(const std::string& png, int row, int col) {
    gb::Result<gb::render::RgbaImage> image = gb::render::readPng(png);
    ASSERT_TRUE(image) << image.error().message;
    image->at(row, col).g ^= 0x80;
    image->at(row, col).a = 255;
    gb::Result<std::string> bytes = gb::render::encodePng(*image);
    ASSERT_TRUE(bytes);
    // The file is written in binary mode so the PNG bytes go out unchanged.
    std::ofstream(png, std::ios::binary) << *bytes;
  }
};

constexpr const char* kScript =
    "click 20 120\n"
    "advance 1\n"
    "expect frame detent-1\n";

TEST_F(CliScenarios, GoldenFramePassesFailsOnOnePixelAndIsUpdated) {
  const std::string script = write("tour.txt", kScript);

  // No golden picture yet: a failure that says how to make one.
  Outcome missing = play(script);
  // With no golden picture the run fails, but it still writes the actual frame to out/ so it can
  // be looked at before it is adopted.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "gaugebench: " + script + ":3: no golden picture " + path("tour/detent-1.png") +
                             " (run with --update-golden to create it; wrote " + path("out/detent-1.actual.png") +
                             ")\n");

  Outcome created = play(script, {"--update-golden"});
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_TRUE(contains(created.out, "created " + path("tour/detent-1.png") + "\n")) << created.out;
  gb::Result<gb::render::RgbaImage> golden = gb::render::readPng(path("tour/detent-1.png"));
  ASSERT_TRUE(golden) << golden.error().message;
  // The golden picture is stored at scale 1, 74 × 178, whatever scale the run used.
  EXPECT_EQ(golden->width, 74) << "stored at scale 1";
  EXPECT_EQ(golden->height, 178);

  // Compared at scale 1 whatever the run's scale.
  Outcome same = play(script, {"--scale", "3"});
  EXPECT_EQ(same.status, 0) << same.err;

  // out/ is cleared so the pictures read below are the ones this failing run writes.
  fs::remove_all(path("out"));
  // Pixels (row 100, col 10) and (row 101, col 12) change. Their bounding box spans columns 10 to
  // 12 and rows 100 to 101, the '3 x 2 box at column 10, row 100' in the message.
  changePixel(path("tour/detent-1.png"), 100, 10);
  changePixel(path("tour/detent-1.png"), 101, 12);
  Outcome changed = play(script);
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.err, "gaugebench: " + script + ":3: frame detent-1 differs from " + path("tour/detent-1.png") +
                             " in 2 pixels within the 3 x 2 box at column 10, row 100; wrote " +
                             path("out/detent-1.expected.png") + ", " + path("out/detent-1.actual.png") + " and " +
                             path("out/detent-1.diff.png") + "\n");
  // The diff marks each differing pixel opaque pure red, and exactly the two changed pixels must
  // carry that colour.
  gb::Result<gb::render::RgbaImage> diff = gb::render::readPng(path("out/detent-1.diff.png"));
  ASSERT_TRUE(diff) << diff.error().message;
  size_t marked = 0;
  for (int row = 0; row < diff->height; ++row)
    for (int col = 0; col < diff->width; ++col)
      if (diff->at(row, col) == gb::render::Rgba{255, 0, 0, 255}) {
        ++marked;
        EXPECT_TRUE((row == 100 && col == 10) || (row == 101 && col == 12)) << row << "," << col;
      }
  EXPECT_EQ(marked, 2u);
  gb::Result<gb::render::RgbaImage> actual = gb::render::readPng(path("out/detent-1.actual.png"));
  ASSERT_TRUE(actual);
  // golden was read before the change, so this shows the run still renders the picture that was
  // first stored.
  EXPECT_TRUE(actual->pixels == golden->pixels) << "the actual frame is the one stored before the change";
  gb::Result<gb::render::RgbaImage> expected = gb::render::readPng(path("out/detent-1.expected.png"));
  ASSERT_TRUE(expected);
  // expected is compared with the golden file as it is now, after the change.
  EXPECT_TRUE(expected->pixels == gb::render::readPng(path("tour/detent-1.png"))->pixels) << "the golden picture";

  // At --scale 3 all three pictures are three times the size; the message
  // still counts gauge pixels.
  Outcome scaled = play(script, {"--scale", "3"});
  // Box coordinates stay in gauge pixels even though the pictures are three times larger.
  EXPECT_TRUE(contains(scaled.err, " in 2 pixels within the 3 x 2 box at column 10, row 100;")) << scaled.err;
  for (const char* picture : {"expected", "actual", "diff"}) {
    gb::Result<gb::render::RgbaImage> large = gb::render::readPng(path("out/detent-1." + std::string(picture) + ".png"));
    ASSERT_TRUE(large) << picture;
    EXPECT_EQ(large->width, 74 * 3) << picture;
    EXPECT_EQ(large->height, 178 * 3) << picture;
  }

  // A tolerance of two pixels lets it pass, for the run or for the step
  // alone; updating makes it pass as it is.
  EXPECT_EQ(play(script, {"--tolerance", "2"}).status, 0);
  // Two pixels differ, so a tolerance of 2 passes and a tolerance of 1 fails: the tolerance is how
  // many differing pixels are still accepted.
  EXPECT_EQ(play(script, {"--tolerance", "1"}).status, 1);
  const std::string within = write("within.txt", "click 20 120\nadvance 1\nexpect frame detent-1 within 2\n");
  // --golden points at tour/ because within.txt would otherwise look for its pictures in within/.
  EXPECT_EQ(play(within, {"--golden", path("tour")}).status, 0);
  const std::string tighter = write("tighter.txt", "click 20 120\nadvance 1\nexpect frame detent-1 within 1\n");
  Outcome tight = play(tighter, {"--golden", path("tour"), "--tolerance", "5"});
  EXPECT_EQ(tight.status, 1) << "the step's own tolerance holds over the run's";
  // When a step sets its own tolerance, the message names it.
  EXPECT_TRUE(contains(tight.err, " in 2 pixels within the 3 x 2 box at column 10, row 100 (tolerance 1);")) << tight.err;
  // --update-golden overwrites the stored picture and reports how many pixels differed; afterwards
  // a plain run passes.
  Outcome updated = play(script, {"--update-golden"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_TRUE(contains(updated.out, "updated " + path("tour/detent-1.png") + " (2 pixels differed)\n")) << updated.out;
  Outcome again = play(script);
  EXPECT_EQ(again.status, 0) << again.err;
  // Updating what already matches changes nothing and says nothing.
  Outcome unchanged = play(script, {"--update-golden"});
  EXPECT_EQ(unchanged.status, 0);
  EXPECT_FALSE(contains(unchanged.out, "updated")) << unchanged.out;
  for (const fs::directory_entry& entry : fs::directory_iterator(path("tour")))
    EXPECT_EQ(entry.path().filename(), "detent-1.png") << "no temporary file is left behind";
}

// Every bad golden setup must end in a single line on stderr with status 1, leaving the golden
// folder and its picture as they were.
TEST_F(CliScenarios, BadGoldenFoldersAndPicturesFailWithOneLine) {
  const std::string script = write("s.txt", kScript);
  // A valid picture 8 rows shorter than the 74 × 178 frame, for the size-mismatch case.
  gb::Result<std::string> small = gb::render::encodePng(gb::render::RgbaImage(74, 170, {1, 2, 3, 255}));
  ASSERT_TRUE(small);
  struct Case {
    const char* name;
    // Builds the case's golden state after g has been removed.
    std::function<void()> prepare;
    std::vector<std::string> options;
    std::string error;  // after "gaugebench: "
  };
  const std::string golden = path("g/detent-1.png");
  // A size mismatch writes the expected and actual pictures but no diff. The broken PNG's message
  // is checked only up to the decoder's own detail.
  const Case cases[] = {
      {"a golden picture of another size", [&] { write("g/detent-1.png", *small); }, {"--golden", path("g")},
       script + ":3: golden picture " + golden + " is 74 x 170, the frame 74 x 178; wrote " +
           path("out/detent-1.expected.png") + " and " + path("out/detent-1.actual.png") + "\n"},
      {"a broken PNG", [&] { write("g/detent-1.png", "\x89PNG\r\n\x1a\nnonsense"); }, {"--golden", path("g")},
       script + ":3: golden picture " + golden + ": broken PNG: "},
      {"a text file for a picture", [&] { write("g/detent-1.png", "hello"); }, {"--golden", path("g")},
       script + ":3: golden picture " + golden + ": not a PNG file"},
      {"a golden folder that is a file", [&] { write("g", "x"); }, {"--golden", path("g")},
       path("g") + ": the golden folder is not a folder"},
      {"the same with --update-golden", [&] { write("g", "x"); }, {"--golden", path("g"), "--update-golden"},
       path("g") + ": the golden folder is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing g first means no case sees the previous case's file or folder.
    fs::remove_all(path("g"));
    c.prepare();
    // A snapshot of what is at g, plus the picture inside when g is a folder, so the run can be
    // shown to have overwritten nothing.
    const std::string before = read("g") + (fs::is_directory(path("g")) ? read("g/detent-1.png") : "");
    Outcome run = play(script, c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("gaugebench: " + c.error, 0), 0u) << run.err;
    // Exactly one newline: the refusal is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::string after = read("g") + (fs::is_directory(path("g")) ? read("g/detent-1.png") : "");
    EXPECT_EQ(before, after) << "nothing existing is overwritten";
  }
}

TEST_F(CliScenarios, NamedFramesNeverLandOnTheGoldenPictures) {
  const std::string script = write("s.txt", "frame detent-1\nexpect frame detent-1\n");
  // Creates s/detent-1.png in the golden folder named for s.txt.
  ASSERT_EQ(play(script, {"--update-golden"}).status, 0);
  const std::string golden = read("s/detent-1.png");
  // Using s as the output folder would put the named frame detent-1.png on top of the golden
  // picture, so the run is refused and the golden bytes stay the same.
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("s"), "--scale", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gaugebench: " + path("s") + ": the output folder is the golden folder; choose another with -o\n");
  EXPECT_EQ(read("s/detent-1.png"), golden);
  // Nor where the golden folder is still to be made.
  const std::string fresh = write("t.txt", "frame detent-1\nexpect frame detent-1\n");
  // t/ with a trailing slash is still the folder t that --update-golden would create for t.txt.
  // The refusal comes before t is made.
  Outcome creating = gaugebench({"play", QUANDEL_GAU_PATH, fresh, "-o", path("t/"), "--scale", "2", "--update-golden"});
  EXPECT_EQ(creating.status, 1);
  EXPECT_EQ(creating.err, "gaugebench: " + path("t/") + ": the output folder is the golden folder; choose another with -o\n");
  EXPECT_FALSE(fs::exists(path("t")));
}

TEST_F(CliScenarios, TestRunsAFolderOfScenariosAndWritesJUnit) {
  write("suite/a-pass.txt", "click 20 120\nexpect var 326 4096\n");
  write("suite/b-fail.txt", "click 20 40\n# armed\nexpect var 324 0\n");
  write("suite/c-golden.txt", kScript);
  // Only .txt files are scenarios. notes.md is skipped, and so is the folder sub.txt despite its
  // name, leaving three test cases.
  write("suite/notes.md", "not a scenario");
  fs::create_directories(path("suite/sub.txt"));  // a folder, not a scenario
  // Several scenarios: each its own golden folder under --golden.
  ASSERT_EQ(gaugebench({"test", QUANDEL_GAU_PATH, path("suite"), "--golden", path("golden"), "--update-golden",
                        "--instant", "-o", path("out")})
                .status,
            1);
  // The first run exits 1 because b-fail fails, yet it still creates c-golden's picture in
  // golden/c-golden, a subfolder named for that scenario.
  EXPECT_TRUE(fs::exists(path("golden/c-golden/detent-1.png")));

  Outcome run = gaugebench({"test", QUANDEL_GAU_PATH, path("suite"), "--golden", path("golden"), "--instant", "-o",
                            path("out"), "--junit", path("report.xml")});
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.out);
  std::vector<std::string> out;
  // One stdout line per scenario, in the order a, b, c, then the tally line.
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  ASSERT_EQ(out.size(), 4u) << run.out;
  // 'ok   ' and 'FAIL ' are padded to one width, followed by the script path and its time in
  // seconds in parentheses; a failure adds its one-line message.
  EXPECT_TRUE(out[0].starts_with("ok   " + path("suite/a-pass.txt") + " (")) << out[0];
  EXPECT_TRUE(out[0].ends_with(" s)")) << out[0];
  EXPECT_TRUE(out[1].starts_with("FAIL " + path("suite/b-fail.txt") + " (")) << out[1];
  EXPECT_TRUE(out[1].ends_with("): " + path("suite/b-fail.txt") + ":3: expected var 324 ArmFlag to be 0, found 1")) << out[1];
  EXPECT_TRUE(out[2].starts_with("ok   " + path("suite/c-golden.txt"))) << out[2];
  EXPECT_EQ(out[3], "2 passed, 1 failed");

  const std::string xml = read("report.xml");
  // xmllint --noout exits 0 only for well-formed XML, so this check also needs xmllint installed.
  const std::string check = "xmllint --noout '" + path("report.xml") + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << xml;
  size_t cases = 0;
  // Counts '<testcase ' occurrences; the ++at after each hit moves the search past it.
  for (size_t at = 0; (at = xml.find("<testcase ", at)) != std::string::npos; ++at) ++cases;
  EXPECT_EQ(cases, 3u) << xml;
  EXPECT_TRUE(contains(xml, "tests=\"3\" failures=\"1\"")) << xml;
  EXPECT_TRUE(contains(xml, "<failure message=\"" + path("suite/b-fail.txt") + ":3: expected var 324 ArmFlag to be 0, found 1\""))
      << xml;

  // All passing: status 0.
  Outcome one = gaugebench({"test", QUANDEL_GAU_PATH, path("suite/a-pass.txt"), "--instant"});
  // A single script works as a set of one, and with no failure the status is 0.
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(one.out.ends_with("1 passed, 0 failed\n")) << one.out;
}

TEST_F(CliScenarios, TestRefusesWhatIsNoScenarioSet) {
  fs::create_directories(path("empty"));
  // Both folders hold x.txt, and frames are written into a folder named by the file's stem, so
  // both would write into ./x.
  write("dup/a/x.txt", "frame f\n");
  write("dup/b/x.txt", "frame f\n");
  const std::string script = write("s.txt", "advance 0\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of stderr
  };
  // Folder problems exit 1, while option problems (--junit over the script, a missing argument, a
  // negative tolerance) exit 2. Messages are checked as a prefix.
  const Case cases[] = {
      {{"test", QUANDEL_GAU_PATH, path("empty")}, 1, "gaugebench: " + path("empty") + ": no scenarios (*.txt) in this folder\n"},
      {{"test", QUANDEL_GAU_PATH, path("none")}, 1, "gaugebench: " + path("none") + ": no such file or folder\n"},
      {{"test", QUANDEL_GAU_PATH, path("dup/a"), path("dup/b")}, 1,
       "gaugebench: " + path("dup/b/x.txt") + ": " + path("dup/a/x.txt") +
           " is also named 'x', and both write frames into ./x; give one of them another name\n"},
      {{"test", QUANDEL_GAU_PATH, script, "--junit", script}, 2,
       "gaugebench: " + script + ": is the input " + script +
           " (the same file); refusing to overwrite it\nRun 'gaugebench test --help' for usage.\n"},
      {{"test", QUANDEL_GAU_PATH}, 2, "gaugebench: SCRIPT_OR_DIR is required"},
      {{"test", QUANDEL_GAU_PATH, script, "--tolerance", "-1"}, 2, "gaugebench: --tolerance"},
  };
  for (const Case& c : cases) {
    // The last argument is enough to tell the cases apart.
    SCOPED_TRACE(c.args.back());
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
  // The --junit case named s.txt as its report, so its content must still be the script.
  EXPECT_EQ(read("s.txt"), "advance 0\n");
}

TEST_F(CliScenarios, PlayAnimatesEveryFrameTheRunComposes) {
  // Two frames of time, a named frame, a click, half a second (9 frames) of
  // travel and a golden frame: 13 frames at 1/18 s each.
  const std::string script =
      write("a.txt", "advance 2 frames\nframe rest\nclick 20 120\nadvance 0.5\nexpect frame down\n");
  // The first run creates the golden picture a/down.png, so the second run's expect frame passes.
  ASSERT_EQ(gaugebench({"play", QUANDEL_GAU_PATH, script, "--update-golden", "-o", path("out")}).status, 0);
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out"), "--scale", "2", "--animation",
                            path("a.webp")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "wrote " + path("a.webp") + "\n")) << run.out;
  const test::DecodedWebp webp = test::decodeWebp(read("a.webp"));
  // 148 × 356 is the 74 × 178 frame at --scale 2.
  EXPECT_EQ(webp.width, 148);
  EXPECT_EQ(webp.height, 356);
  ASSERT_FALSE(webp.frames.empty());
  // 13 × 1000/18 ms is 722.2, so the last timestamp is 722.
  EXPECT_EQ(webp.timestamps.back(), 722) << "13 frames of 1000/18 ms";
  // The last frame is the golden one, enlarged.
  gb::Result<gb::render::RgbaImage> golden = gb::render::readPng(path("a/down.png"));
  ASSERT_TRUE(golden);
  const gb::render::RgbaImage& last = webp.frames.back();
  size_t differ = 0;
  // Each animation pixel is compared with the golden pixel at half its row and column, the source
  // pixel of a 2× enlargement. Pixels that are fully transparent in both count as equal whatever
  // their colour channels.
  for (int row = 0; row < last.height; ++row)
    for (int col = 0; col < last.width; ++col) {
      const gb::render::Rgba a = last.at(row, col), b = golden->at(row / 2, col / 2);
      differ += !(a == b || (a.a == 0 && b.a == 0));
    }
  EXPECT_EQ(differ, 0u);
}

TEST_F(CliScenarios, AnimationRefusesTooLongRunsAndItsOwnInputs) {
  // 3600 s of simulated time is far past the cap of 3600 frames, which is 200 s at 18 frames a
  // second.
  const std::string longer = write("long.txt", "advance 3600\n");
  write("keep.webp", "an older animation");
  Outcome capped = gaugebench({"play", QUANDEL_GAU_PATH, longer, "--animation", path("keep.webp")});
  EXPECT_EQ(capped.status, 1);
  EXPECT_EQ(capped.err, "gaugebench: " + longer + ":1: " + path("keep.webp") +
                            ": the animation would hold more than 3600 frames (200 s of simulated time); animate a "
                            "shorter run\n");
  EXPECT_EQ(read("keep.webp"), "an older animation") << "a refused animation leaves the file as it was";

  const std::string still = write("still.txt", "click 20 120\n");
  Outcome nothing = gaugebench({"play", QUANDEL_GAU_PATH, still, "--animation", path("keep.webp")});
  EXPECT_EQ(nothing.status, 1);
  // A lone click composes no frame, and with no step to blame the message starts with the
  // animation path.
  EXPECT_EQ(nothing.err, "gaugebench: " + path("keep.webp") + ": the run composed no frame to animate\n");
  EXPECT_EQ(read("keep.webp"), "an older animation");

  // Naming the script itself as the animation output is bad usage, so the status is 2 and the
  // script keeps its content.
  Outcome onScript = gaugebench({"play", QUANDEL_GAU_PATH, longer, "--animation", longer});
  EXPECT_EQ(onScript.status, 2);
  EXPECT_EQ(onScript.err, "gaugebench: " + longer + ": is the input " + longer +
                              " (the same file); refusing to overwrite it\nRun 'gaugebench play --help' for usage.\n");
  EXPECT_EQ(read("long.txt"), "advance 3600\n");
}

}  // namespace
