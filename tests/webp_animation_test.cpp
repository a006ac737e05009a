// The animated WebP writer: what it encodes decodes back frame for frame
// (lossless, one frame period each, looping), and its refusals: frames of
// another size, more frames than the cap, nothing to encode.
#include <gtest/gtest.h>

#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "render/webp_animation.h"

namespace {

using gb::render::Rgba;
using gb::render::RgbaImage;

struct Decoded {
  int width = 0, height = 0;
  uint32_t loopCount = 1;
  std::vector<RgbaImage> frames;
  std::vector<int> timestamps;  // each frame's end, ms
};

Decoded decode(const std::string& bytes) {
  Decoded out;
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return out;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  out.width = int(info.canvas_width);
  out.height = int(info.canvas_height);
  out.loopCount = info.loop_count;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    RgbaImage frame(out.width, out.height);
    std::memcpy(frame.pixels.data(), pixels, frame.pixels.size() * 4);
    out.frames.push_back(std::move(frame));
    out.timestamps.push_back(timestamp);
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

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
  const Decoded decoded = decode(*bytes);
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
