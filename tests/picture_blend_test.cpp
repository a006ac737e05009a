// Pictures made ready to blend: RGBA in memory order, the runs of each row
// that are not black, one ready form per living picture, and a picture whose
// pixels do not fill its size refused rather than read past.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/frame.h"
#include "record_layout.h"
#include "render/compose.h"
#include "render/picture_blend.h"

namespace {

using gb::host::Picture;
using gb::render::BlendPicture;

TEST(PictureBlend, RowsBecomeRgbaAndTheRunsThatAreNotBlack) {
  const Picture picture{0x1000, 4, 2, {0, 0x112233, 0x112233, 0, 0x0000FF, 0, 0, 0xFF0000}};
  BlendPicture ready = *gb::render::readyToBlend(picture);
  uint8_t bytes[4];
  std::memcpy(bytes, &ready.rgba[1], 4);
  EXPECT_EQ((std::vector<uint8_t>(bytes, bytes + 4)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
  std::memcpy(bytes, &ready.rgba[0], 4);
  EXPECT_EQ((std::vector<uint8_t>(bytes, bytes + 4)), (std::vector<uint8_t>{0, 0, 0, 0xFF})) << "black is opaque black";
  ASSERT_EQ(ready.rowRuns, (std::vector<uint32_t>{0, 1, 3}));
  const std::pair<int, int> runs[] = {{1, 3}, {0, 1}, {3, 4}};
  ASSERT_EQ(ready.runs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ready.runs[i].begin, runs[i].first) << i;
    EXPECT_EQ(ready.runs[i].end, runs[i].second) << i;
  }
}

TEST(PictureBlend, OneReadyFormPerLivingPicture) {
  auto picture = std::make_shared<const Picture>(Picture{0x1000, 1, 1, {0xFFFFFF}});
  auto first = *gb::render::blendPictureOf(picture);
  EXPECT_EQ(*gb::render::blendPictureOf(picture), first);
  auto other = std::make_shared<const Picture>(Picture{0x1001, 1, 1, {0x000001}});
  auto second = *gb::render::blendPictureOf(other);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->rgba[0], 0xFF010000u);
}

TEST(PictureBlend, APictureShortOfPixelsIsRefused) {
  auto picture = std::make_shared<const Picture>(Picture{0x1002, 3, 2, {1, 2, 3}});
  gb::host::ElementPlacement element;
  element.kind = quandel::layout::kStaticImage;
  element.picture = picture;
  gb::host::Frame frame{3, 2, {element}};
  auto composed = gb::render::compose(frame, {});
  ASSERT_FALSE(composed.ok());
  EXPECT_EQ(composed.error().message, "picture 0x1002 has 3 pixels for 3 x 2");
}

}  // namespace
