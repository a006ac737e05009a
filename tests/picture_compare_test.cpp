// Comparing pictures for golden frames, and reading golden pictures back:
// exact counts, the marks of the difference picture, and PNG files that are
// broken, foreign or too large.
#include <gtest/gtest.h>

#include "render/picture_compare.h"
#include "render/png_encode.h"
#include "render/png_reader.h"

namespace {

using gb::render::RgbaImage;
using gb::render::Rgba;

// A 5 by 3 sample indexed as at(row, col), where red is col * 60 and green is row * 90, so every
// pixel differs from the others; for example, (2, 4) is {240, 180, 30, 255}.
RgbaImage comparedSample() {
  RgbaImage image(5, 3);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) image.at(row, col) = Rgba{uint8_t(col * 60), uint8_t(row * 90), 30, 255};
  // This pixel is alpha 0, so cases can test colour that full transparency hides.
  image.at(1, 1) = Rgba{0, 0, 0, 0};  // transparent
  return image;
}

// The expected box reads as {column, row, width, height}. A change at (0, 4) gives {4, 0, 1, 1}.
// Changes at (0, 3) and (2, 1) span columns 1 to 3 and rows 0 to 2, giving {1, 0, 3, 3}. When the
// sizes differ, no pixel is counted and the box stays empty.
TEST(PictureCompare, CountsDifferingPixelsExactly) {
  const RgbaImage golden = comparedSample();
  struct Case {
    const char* name;
    void (*change)(RgbaImage&);
    bool sameSize;
    size_t pixels;
    gb::host::Box box;  // the box holding the differing pixels
  };
  const Case cases[] = {
      {"identical", [](RgbaImage&) {}, true, 0, {}},
      {"one channel off by one", [](RgbaImage& i) { i.at(0, 4).b += 1; }, true, 1, {4, 0, 1, 1}},
      {"alpha only", [](RgbaImage& i) { i.at(2, 0).a = 254; }, true, 1, {0, 2, 1, 1}},
      {"two pixels", [](RgbaImage& i) { i.at(0, 0).r ^= 1; i.at(2, 4).g ^= 1; }, true, 2, {0, 0, 5, 3}},
      {"two pixels, the box between", [](RgbaImage& i) { i.at(0, 3).r ^= 1; i.at(2, 1).g ^= 1; }, true, 2,
       {1, 0, 3, 3}},
      {"colour under full transparency", [](RgbaImage& i) { i.at(1, 1) = Rgba{9, 9, 9, 0}; }, true, 0, {}},
      {"transparent made visible", [](RgbaImage& i) { i.at(1, 1).a = 1; }, true, 1, {1, 1, 1, 1}},
      {"one row shorter", [](RgbaImage& i) { i = RgbaImage(5, 2); }, false, 0, {}},
      {"transposed", [](RgbaImage& i) { i = RgbaImage(3, 5); }, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own copy of the untouched golden, so no case's change leaks into
    // the next.
    RgbaImage actual = golden;
    c.change(actual);
    const gb::render::PictureDifference d = gb::render::comparePictures(golden, actual);
    EXPECT_EQ(d.sameSize, c.sameSize);
    EXPECT_EQ(d.pixels, c.pixels);
    EXPECT_EQ(d.box, c.box);
  }
}

// Expected from the checks below: the one differing pixel becomes kDifferenceMark. Every other
// pixel is opaque, with each colour channel multiplied by alpha, divided by 255, then divided by 3
// in integer steps.
TEST(PictureCompare, DifferencePictureMarksOnlyTheDifferingPixelsOverADimmedFrame) {
  const RgbaImage golden = comparedSample();
  RgbaImage actual = golden;
  actual.at(2, 3) = Rgba{1, 2, 3, 255};
  const RgbaImage diff = gb::render::differencePicture(golden, actual);
  ASSERT_EQ(diff.width, 5);
  ASSERT_EQ(diff.height, 3);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) {
      const Rgba p = diff.at(row, col);
      if (row == 2 && col == 3) {
        EXPECT_EQ(p, gb::render::kDifferenceMark);
        continue;
      }
      const Rgba a = actual.at(row, col);
      EXPECT_EQ(p.a, 255) << row << "," << col;
      // At (2, 4), red is 240 * 255 / 255 / 3 = 80. At the transparent (1, 1), alpha 0 makes it 0.
      EXPECT_EQ(p.r, a.r * a.a / 255 / 3) << row << "," << col;
      EXPECT_EQ(p.g, a.g * a.a / 255 / 3) << row << "," << col;
    }
}

// A round trip through the encoder and the decoder must keep every byte, including the transparent
// pixel's colour.
TEST(PngReader, ReadsBackWhatTheBenchWritesUnchanged) {
  const RgbaImage image = comparedSample();
  gb::Result<std::string> png = gb::render::encodePng(image);
  ASSERT_TRUE(png) << png.error().message;
  gb::Result<RgbaImage> read = gb::render::decodePng(*png, "s.png");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->width, 5);
  EXPECT_EQ(read->height, 3);
  EXPECT_TRUE(read->pixels == image.pixels);
}

TEST(PngReader, RefusesBrokenForeignAndOversizedFiles) {
  gb::Result<std::string> good = gb::render::encodePng(comparedSample());
  ASSERT_TRUE(good);
  // The encoder accepts a side one past kMaxPngSide. Only the decoder refuses it, which lets the
  // bound be tested on a well-formed file.
  gb::Result<std::string> wide = gb::render::encodePng(RgbaImage(gb::render::kMaxPngSide + 1, 1));
  ASSERT_TRUE(wide);
  std::string badCrc = *good;
  // Per the PNG format, the 8-byte signature, the 8-byte IHDR length and type, and its 13 data
  // bytes end at byte 28. Byte 29 therefore starts IHDR's CRC.
  badCrc[29] ^= 0x40;  // inside IHDR's CRC
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "g.png: not a PNG file"},
      {"a GIF", "GIF89a\x01\x00\x01\x00", "g.png: not a PNG file"},
      {"only the signature", good->substr(0, 8), "g.png: broken PNG: "},
      {"cut in the pixels", good->substr(0, good->size() - 20), "g.png: broken PNG: "},
      {"a header whose CRC is wrong", badCrc, "g.png: broken PNG: "},
      {"wider than the bound", *wide, "g.png: a picture of 8193 x 1 pixels is out of bounds (1 to 8192 on each side)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gb::Result<RgbaImage> read = gb::render::decodePng(c.bytes, "g.png");
    ASSERT_FALSE(read);
    // rfind at position 0 only tests for a prefix, because broken-PNG messages carry further
    // detail after "broken PNG: ".
    EXPECT_EQ(read.error().message.rfind(c.error, 0), 0u) << read.error().message;
  }
  // A missing file reports its path followed by the system's error text.
  gb::Result<RgbaImage> missing = gb::render::readPng("/nonexistent/g.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "/nonexistent/g.png: cannot open: No such file or directory");
}

}  // namespace
