// The goldens are what the user saw: the viewer's "Check frame" carries the
// frame into the saved recording as a picture block, and `play
// --update-golden` of that recording writes the golden only when the frame
// played back is the same; a tampered picture is reported, not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "folder_test.h"
#include "render/png_encode.h"
#include "render/png_reader.h"
#include "scenario/seen_pictures.h"
#include "support/base64.h"
#include "view/live_session.h"

namespace {

namespace fs = std::filesystem;
using test::contains;
using test::gaugebench;
using test::Outcome;

TEST(Base64, RoundTripsEveryLengthAndRefusesWhatIsNotBase64) {
  const std::string bytes("\x00\xff\x10gauge\x80", 9);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string part = bytes.substr(0, length);
    const std::string text = gb::base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(gb::base64Decode(text), part) << text;
  }
  EXPECT_EQ(gb::base64Encode("gau"), "Z2F1");
  EXPECT_EQ(gb::base64Encode("ga"), "Z2E=");
  for (const char* bad : {"Z2E", "Z2E=Z2F1", "Z=F1", "Z2*1", "====", "Z2E=\n"}) EXPECT_FALSE(gb::base64Decode(bad)) << bad;
}

class SeenGoldens : public test::FolderTest {
 protected:
  SeenGoldens() : FolderTest("seen-goldens-test") {}
};

TEST_F(SeenGoldens, ACheckedFrameBecomesAGoldenOnlyAsItWasSeen) {
  // The lever halfway on its travel, checked in a paused viewer.
  gb::view::LiveSession session({.path = QUANDEL_GAU_PATH, .running = false, .realTime = false});
  ASSERT_TRUE(session.startRecording());
  ASSERT_TRUE(session.click(20, 120));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(session.step());
  ASSERT_TRUE(session.checkFrame());
  ASSERT_TRUE(session.stopRecording());
  gb::Result<std::string> recorded = session.recordedScript();
  ASSERT_TRUE(recorded) << recorded.error().message;
  ASSERT_TRUE(contains(*recorded, "\nexpect frame check1\n")) << *recorded;
  gb::Result<std::map<std::string, std::string>> carried = gb::scenario::seenPictures(*recorded, "recording.txt");
  ASSERT_TRUE(carried) << carried.error().message;
  ASSERT_EQ(carried->count("check1"), 1u) << *recorded;
  gb::Result<gb::render::RgbaImage> seen = gb::render::decodePng(carried->at("check1"), "seen");
  ASSERT_TRUE(seen) << seen.error().message;

  const std::string script = write("recording.txt", *recorded);
  const std::string golden = path("recording/check1.png");
  // Goldens are written only under --update-golden.
  Outcome plain = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out")});
  EXPECT_EQ(plain.status, 1);
  EXPECT_TRUE(contains(plain.err, "no golden picture " + golden)) << plain.err;
  EXPECT_FALSE(fs::exists(golden));
  Outcome made = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out"), "--update-golden"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(contains(made.out, "created " + golden + "; the frame is the one the script carries\n")) << made.out;
  gb::Result<gb::render::RgbaImage> written = gb::render::readPng(golden);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_TRUE(written->pixels == seen->pixels) << "the golden is the picture seen";
  EXPECT_EQ(gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out")}).status, 0);

  // One pixel of the carried picture changed: reported, nothing written.
  fs::remove(golden);
  gb::render::RgbaImage tampered = *seen;
  tampered.at(100, 10).r ^= 0x40;
  tampered.at(100, 10).a = 255;
  gb::Result<std::string> png = gb::render::encodePng(tampered);
  ASSERT_TRUE(png);
  std::string text = recorded->substr(0, recorded->find("#png check1 "));
  text += gb::scenario::seenPictureLines("check1", *png);
  write("recording.txt", text);
  Outcome refused = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out"), "--update-golden"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "frame check1 differs from the picture the script carries of it (as seen when "
                                    "recorded) in 1 pixel within the 1 x 1 box at column 10, row 100; " +
                                        golden + " not written"))
      << refused.err;
  EXPECT_FALSE(fs::exists(golden));

  // A block that is not base64 fails the script, naming its line.
  const std::size_t line = std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find("#png check1 ")), '\n') + 1;
  write("recording.txt", text + "#png check1 ***\n");
  Outcome broken = gaugebench({"play", QUANDEL_GAU_PATH, script, "-o", path("out"), "--update-golden"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "gaugebench: " + script + ":" + std::to_string(line) +
                            ": the picture of frame check1 is not base64\n");
}

}  // namespace
