// Golden pictures read as their stored samples (no gamma or colour-space
// conversion), one name checked twice under --update-golden, a frame of the
// wrong size reported with both sizes, and what a folder scan skips.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "reports/golden_frames.h"
#include "cli_runner.h"
#include "folder_test.h"
#include "render/png_encode.h"
#include "render/png_reader.h"

namespace {

using test::contains;

namespace fs = std::filesystem;
using gb::render::Rgba;
using gb::render::RgbaImage;

// Builds a 6 x 4 picture whose samples all differ by position and stay within a byte. At row 2,
// column 3 that gives r 3*40+3 = 123, g 2*60+7 = 127, b 3*2*9 = 54 and a 255-3 = 252. The largest
// values are r 203, g 187 and b 135, at column 5 and row 3. Alpha falls by one per column, so a
// reader that dropped or forced alpha would not match.
RgbaImage goldenSample() {
  RgbaImage image(6, 4);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 6; ++col)
      image.at(row, col) = Rgba{uint8_t(col * 40 + 3), uint8_t(row * 60 + 7), uint8_t(col * row * 9), uint8_t(255 - col)};
  return image;
}

// Chooses how savePng encodes the picture. The defaults, 8-bit RGBA with no gAMA chunk, are the
// plainest file a reader must take as it is.
struct PngForm {
  int depth = 8;                 // 8 or 16
  bool alpha = true;             // RGBA or RGB
  std::optional<double> gamma;   // a gAMA chunk
  // PNG stores 16-bit samples high byte first, so writing v twice gives v * 257 and writing v then
  // 0 gives v * 256. Only the first turns back into v exactly.
  bool widen = true;             // 16-bit: each sample v as v * 257 (else v * 256)
};

// `image` saved by libpng in the form asked for.
std::string savePng(const RgbaImage& image, const PngForm& form) {
  // The whole PNG stream collects here through the write callback. The lambda captures nothing, so
  // it converts to the plain function pointer libpng wants.
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), form.depth,
               form.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (form.gamma) png_set_gAMA(png, info, *form.gamma);
  png_write_info(png, info);
  // With three channels the loop below stops before samples[3], so alpha is never written.
  const int channels = form.alpha ? 4 : 3, bytesPerSample = form.depth / 8;
  // One row of output bytes: for 16-bit RGBA at width 6 that is 6 * 4 * 2 = 48 bytes.
  std::vector<png_byte> row(size_t(image.width) * channels * bytesPerSample);
  for (int r = 0; r < image.height; ++r) {
    size_t at = 0;
    for (int c = 0; c < image.width; ++c) {
      const Rgba p = image.at(r, c);
      const uint8_t samples[4] = {p.r, p.g, p.b, p.a};
      for (int s = 0; s < channels; ++s) {
        row[at++] = samples[s];
        if (bytesPerSample == 2) row[at++] = form.widen ? samples[s] : 0;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// Every accepted form must read back the same 8-bit pixels. The 16-bit RGB file has no alpha, so
// it is held to `opaque`, where alpha reads as 255.
TEST(GoldenReading, StoredSamplesAreComparedAsTheyAre) {
  const RgbaImage image = goldenSample();
  RgbaImage opaque = image;
  for (Rgba& p : opaque.pixels) p.a = 255;
  struct Case {
    const char* what;
    PngForm form;
    const RgbaImage* expected;  // null: refused
    const char* error;
  };
  const std::vector<Case> cases = {
      {"8-bit RGBA", {}, &image, ""},
      {"8-bit with gAMA 1.0", {.gamma = 1.0}, &image, ""},
      {"16-bit RGBA without a colour chunk", {.depth = 16}, &image, ""},
      {"16-bit RGB with gAMA 1.0", {.depth = 16, .alpha = false, .gamma = 1.0}, &opaque, ""},
      {"16-bit samples 8 bits cannot hold", {.depth = 16, .widen = false}, nullptr,
       "g.png: 16-bit samples that 8 bits cannot hold (the first at row 0, column 0); save the picture with 8 "
       "bits per sample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name given to decodePng is the one that opens its error messages, as in "g.png: ...".
    gb::Result<RgbaImage> read = gb::render::decodePng(savePng(image, c.form), "g.png");
    // A refused case must also fail with its exact message. At row 0, column 0, r = 3 is stored as
    // 3 * 256 = 768, which no 8-bit value times 257 gives.
    if (!c.expected) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->pixels, c.expected->pixels);
  }
}

// Each test works inside the folder named here, through FolderTest's write and path helpers.
class GoldenChecks : public test::FolderTest {
 protected:
  GoldenChecks() : FolderTest("golden-reading-test") {}
};

// "Back to stowed": one name checked twice holds when the frames agree; when
// they differ no single golden can hold both, and the lines are named.
TEST_F(GoldenChecks, ANameCheckedTwiceUnderUpdateMustShowOneFrame) {
  // With --update-golden the golden folder is named after the script, so the stowed check in
  // same.txt is expected to create same/stowed.png.
  const std::string same = write("same.txt", "expect frame stowed\nclick 20 120\nadvance 1\nclick 20 175\nadvance 1\nexpect frame stowed\n");
  const std::string differ = write("differ.txt", "expect frame stowed\nclick 20 120\nadvance 1\nexpect frame stowed\n");
  test::Outcome ok = test::gaugebench({"play", QUANDEL_GAU_PATH, same, "--instant", "--update-golden", "-o", path("out")});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(contains(ok.out, "created " + path("same/stowed.png"))) << ok.out;

  test::Outcome refused =
      test::gaugebench({"play", QUANDEL_GAU_PATH, differ, "--instant", "--update-golden", "-o", path("out")});
  // Status 1 means the run failed, not that it was misused.
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, differ + ":4: expect frame stowed at lines 1 and 4 names two different frames ("))
      << refused.err;
  EXPECT_TRUE(contains(refused.err, "give one of them another name")) << refused.err;
}

TEST_F(GoldenChecks, AFrameOfTheWrongSizeIsReportedWithBothSizes) {
  fs::create_directories(dir / "g");
  // The golden is a blank 74 x 178 picture. encodePng returns a Result, which is unwrapped
  // straight into the file.
  std::ofstream(path("g/x.png"), std::ios::binary) << *gb::render::encodePng(RgbaImage(74, 178));
  // The expected messages below show the golden pictures being looked for in g and failure
  // pictures being written to out.
  gb::reports::GoldenFrames golden({path("g"), path("out"), false, 0});
  struct Case {
    RgbaImage frame;
    std::string error;
  };
  // An empty frame gives only the size message. A frame that merely has the wrong size also leaves
  // x.expected.png and x.actual.png in out for comparison.
  const std::vector<Case> cases = {
      {RgbaImage(0, 0), "golden picture " + path("g/x.png") + " is 74 x 178, the frame 0 x 0 (an empty frame; nothing written)"},
      {RgbaImage(3, 2), "golden picture " + path("g/x.png") + " is 74 x 178, the frame 3 x 2; wrote " +
                            path("out/x.expected.png") + " and " + path("out/x.actual.png")},
  };
  for (const Case& c : cases) {
    gb::Status checked = golden.check(c.frame, "x", 1);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message, c.error);
  }
}

// What looks like a scenario in a folder but cannot be one is named on the
// error stream; the real scenarios still run.
TEST_F(GoldenChecks, AFolderScanSaysWhatItSkipped) {
  // Only a.txt is a real scenario, which is why the run reports 1 passed. Every other entry is
  // meant to be skipped.
  const std::string scen = path("scen");
  write("scen/a.txt", "advance 1\n");
  write("scen/UPPER.TXT", "advance 1\n");
  fs::create_symlink(path("scen/nowhere"), path("scen/dangling.txt"));
  // A link whose target is itself, so following it never ends.
  fs::create_symlink(path("scen/loop.txt"), path("scen/loop.txt"));
  // Opening a FIFO for reading waits for a writer, so the scan has to tell it apart before it
  // tries to read it.
  ASSERT_EQ(::mkfifo(path("scen/pipe.txt").c_str(), 0600), 0);
  fs::create_directories(dir / "scen" / "folder.txt");
  test::Outcome run = test::gaugebench({"test", QUANDEL_GAU_PATH, scen, "-o", path("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "1 passed, 0 failed")) << run.out;
  // Each skip is one whole line on the error stream, prefixed "gaugebench: skipped ".
  for (const std::string& skipped :
       {path("scen/UPPER.TXT") + ": only names ending in .txt (lower case) are scenarios",
        path("scen/dangling.txt") + ": a symbolic link to nothing", path("scen/loop.txt") + ": a loop of symbolic links",
        path("scen/pipe.txt") + ": a FIFO, not a file", path("scen/folder.txt") + ": a folder, not a script"})
    EXPECT_TRUE(contains(run.err, "gaugebench: skipped " + skipped + "\n")) << run.err;
}

}  // namespace
