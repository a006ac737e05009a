// The animated WebP writer: what it encodes decodes back frame for frame
// (lossless, one frame period each, looping), and its refusals: frames of
// another size, more frames than the cap, nothing to encode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/webp_animation.h"
#include "webp_decode.h"

namespace {

using gb::render::Rgba;
using gb::render::RgbaImage;
using test::decodeWebp;

RgbaImage picture(uint8_t shade) {
  RgbaImage image(6, 4, Rgba{shade, uint8_t(255 - shade), 7, 255});
  image.at(0, 0) = Rgba{0, 0, 0, 0};
  image.at(3, 5) = Rgba{200, 100, 50, 128};
  return image;
}

TEST(WebpAnimation, DecodesBackLosslessFrameForFrameAtEighteenASecond) {
  gb::render::WebpAnimation animation("a.webp", 18.0);
  const RgbaImage a = picture(10), b = picture(90);
  for (const RgbaImage* frame : {&a, &a, &a, &b, &a}) ASSERT_TRUE(animation.add(*frame));
  EXPECT_EQ(animation.frames(), 5u);
  gb::Result<std::string> bytes = animation.encode();
  ASSERT_TRUE(bytes) << bytes.error().message;
  const test::DecodedWebp decoded = decodeWebp(*bytes);
  EXPECT_EQ(decoded.width, 6);
  EXPECT_EQ(decoded.height, 4);
  EXPECT_EQ(decoded.loopCount, 0u) << "loops for ever";
  // Identical frames in a row are one longer frame.
  ASSERT_EQ(decoded.frames.size(), 3u);
  EXPECT_EQ(decoded.timestamps, (std::vector<int>{167, 222, 278}));
  EXPECT_TRUE(decoded.frames[0].pixels == a.pixels);
  EXPECT_TRUE(decoded.frames[1].pixels == b.pixels);
  EXPECT_TRUE(decoded.frames[2].pixels == a.pixels);
}

// A run that never changes the picture still writes an animation (an ANIM
// chunk, looping) that shows that picture for the whole run.
TEST(WebpAnimation, IdenticalFramesStillMakeAnAnimation) {
  for (size_t count : {size_t(1), size_t(9)}) {
    SCOPED_TRACE(count);
    gb::render::WebpAnimation animation("a.webp", 18.0);
    const RgbaImage a = picture(10);
    for (size_t i = 0; i < count; ++i) ASSERT_TRUE(animation.add(a));
    gb::Result<std::string> bytes = animation.encode();
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_NE(bytes->find("ANIM"), std::string::npos) << "an animation chunk";
    const test::DecodedWebp decoded = decodeWebp(*bytes);
    EXPECT_EQ(decoded.loopCount, 0u);
    ASSERT_FALSE(decoded.frames.empty());
    EXPECT_EQ(decoded.timestamps.back(), int(std::lround(count * 1000.0 / 18.0)));
    for (const RgbaImage& frame : decoded.frames) EXPECT_TRUE(frame.pixels == a.pixels);
  }
}

TEST(WebpAnimation, RefusesOtherSizesTooManyFramesAndNothing) {
  gb::render::WebpAnimation animation("a.webp", 18.0);
  gb::Result<std::string> none = animation.encode();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "a.webp: the run composed no frame to animate");

  ASSERT_TRUE(animation.add(RgbaImage(2, 2, Rgba{1, 2, 3, 255})));
  gb::Status other = animation.add(RgbaImage(3, 2));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "a.webp: a frame of 3 x 2 in an animation of 2 x 2");

  for (size_t i = 1; i < gb::render::kMaxAnimationFrames; ++i)
    ASSERT_TRUE(animation.add(RgbaImage(2, 2, Rgba{uint8_t(i), 2, 3, 255})));
  gb::Status over = animation.add(RgbaImage(2, 2));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "a.webp: the animation would hold more than 3600 frames (200 s of simulated time); animate a shorter run");
  EXPECT_TRUE(animation.encode()) << "what fits is still encoded";
}

}  // namespace
