// Accepting some golden pictures: --accept SCENARIO:FRAME stores only the
// frames named, --accept-failed only those that fail; every other golden
// keeps its bytes, and the notes say what was written and what was left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cli_runner.h"
#include "folder_test.h"
#include "render/png_encode.h"
#include "render/png_reader.h"

namespace {

namespace fs = std::filesystem;
using test::contains;
using test::gaugebench;
using test::Outcome;

// Two scenarios, four golden frames: a's stowed and armed, b's rest and detent.
constexpr const char* kScenarioA = "expect frame stowed\nclick 20 120\nadvance 1\nexpect frame armed\n";
// b clicks twice before checking detent and a once before armed; each expect frame names one
// golden in its scenario's folder, as kGoldens lists them.
constexpr const char* kScenarioB = "expect frame rest\nclick 20 120\nclick 20 120\nadvance 1\nexpect frame detent\n";
const char* const kGoldens[] = {"a/stowed.png", "a/armed.png", "b/rest.png", "b/detent.png"};

// Setup writes both scenarios and lets --update-golden make all four goldens, keeping their bytes
// in right as the reference that each test restores or compares against.
class GoldenAcceptance : public test::FolderTest {
 protected:
  GoldenAcceptance() : FolderTest("golden-acceptance-test") {}
  void SetUp() override {
    FolderTest::SetUp();
    write("s/a.txt", kScenarioA);
    write("s/b.txt", kScenarioB);
    Outcome made = run({"--update-golden"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* golden : kGoldens) right[golden] = read("s/" + std::string(golden));
  }
  Outcome run(std::vector<std::string> extra) {
    // --instant, and the scenarios folder s holding both scripts, so one run checks all four
    // frames.
    std::vector<std::string> args = {"test", QUANDEL_GAU_PATH, path("s"), "-o", path("out"), "--instant"};
    args.insert(args.end(), extra.begin(), extra.end());
    return gaugebench(args);
  }
  // One pixel of a golden picture changed: the frame no longer matches it.
  void spoil(const std::string& golden) {
    gb::Result<gb::render::RgbaImage> image = gb::render::readPng(path("s/" + golden));
    ASSERT_TRUE(image) << image.error().message;
    // Flipping the top bit of green changes that pixel by 128, e.g. 0x30 to 0xB0, and alpha is
    // forced to 255; the notes then report exactly 1 pixel differing.
    image->at(100, 10).g ^= 0x80;
    image->at(100, 10).a = 255;
    gb::Result<std::string> bytes = gb::render::encodePng(*image);
    ASSERT_TRUE(bytes);
    std::ofstream(path("s/" + golden), std::ios::binary) << *bytes;
  }
  std::map<std::string, std::string> right;  // each golden's bytes as the frames make it
};

TEST_F(GoldenAcceptance, OnlyTheNamedOrTheFailedGoldensAreWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> written;  // the goldens rewritten; the spoilt others keep their spoilt bytes
    int status;
    std::vector<std::string> notes;  // relative to the scenarios' folder
  };
  // b/rest is never spoilt, so it matches in every case; status 1 comes from a spoilt golden left
  // as it was, while --accept-failed rewrites all three, giving 0.
  const Case cases[] = {
      {"one named frame", {"--accept", "a:armed"}, {"a/armed.png"}, 1,
       {"updated {s}/a/armed.png (1 pixel differed)", "left {s}/a/stowed.png as it was: 1 pixel differs",
        "left {s}/b/detent.png as it was: 1 pixel differs"}},
      {"two, comma-separated and repeated", {"--accept", "a:stowed,b:detent", "--accept", "a:stowed"},
       {"a/stowed.png", "b/detent.png"}, 1,
       {"updated {s}/a/stowed.png (1 pixel differed)", "left {s}/a/armed.png as it was: 1 pixel differs",
        "updated {s}/b/detent.png (1 pixel differed)"}},
      {"only the failed", {"--accept-failed"}, {"a/stowed.png", "a/armed.png", "b/detent.png"}, 0,
       {"updated {s}/a/stowed.png (1 pixel differed)", "updated {s}/a/armed.png (1 pixel differed)",
        "updated {s}/b/detent.png (1 pixel differed)"}},
      {"a named frame that matches", {"--accept", "b:rest"}, {}, 1, {"kept {s}/b/rest.png: the frame matches it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the four goldens before spoiling, so each case starts from the same three spoilt
    // ones whatever the previous case wrote.
    for (const char* golden : kGoldens) std::ofstream(path("s/" + std::string(golden)), std::ios::binary) << right[golden];
    for (const char* golden : {"a/stowed.png", "a/armed.png", "b/detent.png"}) spoil(golden);
    std::map<std::string, std::string> before;
    for (const char* golden : kGoldens) before[golden] = read("s/" + std::string(golden));

    Outcome outcome = run(c.options);
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    for (const char* golden : kGoldens) {
      // A rewritten golden must equal the bytes --update-golden made; every other must be byte for
      // byte as it was before the run.
      const bool written = std::find(c.written.begin(), c.written.end(), golden) != c.written.end();
      EXPECT_EQ(read("s/" + std::string(golden)), written ? right[golden] : before[golden])
          << golden << (written ? " was not written" : " was touched");
    }
    for (std::string note : c.notes) {
      // {s} stands for the scenarios folder; each note is expected on its own line after five
      // spaces of indent.
      note.replace(note.find("{s}"), 3, path("s"));
      EXPECT_TRUE(contains(outcome.out, "     " + note + "\n")) << note << "\n" << outcome.out;
    }
  }
}

// A frame left fails its scenario at the end of the run, not where it was
// checked: the named frame after it is still reached and written.
TEST_F(GoldenAcceptance, AFrameLeftFailsTheRunAfterTheLaterOnesAreAccepted) {
  spoil("a/stowed.png");
  spoil("a/armed.png");
  Outcome outcome = run({"--accept", "a:armed", "--grep", "a\\.txt$"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(contains(outcome.out, "FAIL " + path("s/a.txt") + " (")) << outcome.out;
  EXPECT_TRUE(contains(outcome.out, path("s/a.txt") + ":1: frame stowed differs from " + path("s/a/stowed.png")))
      << outcome.out;
  EXPECT_EQ(read("s/a/armed.png"), right["a/armed.png"]);
}

TEST_F(GoldenAcceptance, WhatCannotBeAcceptedIsBadUsage) {
  const std::string s = path("s");
  // Each refused combination stops with status 2, the exact message plus a usage hint on stderr,
  // and nothing on stdout.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--accept", "armed"}, "--accept armed: expected SCENARIO:FRAME, e.g. lever-tour:armed (the script's name "
                              "without .txt)"},
      {{"--accept", "a:"}, "--accept a:: expected SCENARIO:FRAME, e.g. lever-tour:armed (the script's name "
                           "without .txt)"},
      {{"--accept", "c:armed"}, "--accept c:armed: no scenario of this run is named c (a, b)"},
      {{"--accept", "a:detent"},
       "--accept a:detent: " + s + "/a.txt has no expect frame detent (it checks stowed, armed)"},
      {{"--accept", "a:armed", "--update-golden"},
       "--accept: --update-golden already accepts every frame; give one or the other"},
      {{"--accept-failed", "--update-golden"},
       "--accept-failed: --update-golden already accepts every frame; give one or the other"},
  };
  for (const auto& [options, error] : cases) {
    SCOPED_TRACE(error);
    Outcome outcome = run(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "gaugebench: " + error + "\nRun 'gaugebench test --help' for usage.\n");
    EXPECT_EQ(outcome.out, "");
  }
  // None of the refused runs wrote a golden.
  for (const char* golden : kGoldens) EXPECT_EQ(read("s/" + std::string(golden)), right[golden]);
}

}  // namespace
