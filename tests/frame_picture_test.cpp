// The one recipe from a frame to the picture a person looks at: the
// composition stays as the host draws it (golden pictures are judged on it),
// the enlargement repeats each pixel, and the mouse areas are outlined on the
// enlargement only.
#include <gtest/gtest.h>

#include "gauge_fixture.h"
#include "render/compose.h"
#include "render/frame_picture.h"

namespace {

using gb::render::FramePicture;
using gb::render::RgbaImage;

TEST(FramePicture, EnlargesAndOutlinesAPictureLeavingTheCompositionAsDrawn) {
  auto session = test::openSession();
  ASSERT_TRUE(session);
  gb::Result<gb::host::Frame> frame = session->frame();
  ASSERT_TRUE(frame) << frame.error().message;
  gb::Result<gb::host::MouseLayout> layout = session->mouseLayout();
  ASSERT_TRUE(layout) << layout.error().message;
  const RgbaImage drawn = gb::render::compose(*frame, {.overflow = true})->image;

  gb::Result<FramePicture> plain = gb::render::framePicture(*frame, {.overflow = true});
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_FALSE(plain->enlargement) << "scale 1 without areas is the composition itself";
  EXPECT_EQ(&plain->shown(), &plain->composition.image);
  EXPECT_EQ(plain->shown().pixels, drawn.pixels);

  for (int scale : {1, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    gb::Result<FramePicture> outlined =
        gb::render::framePicture(*frame, {.overflow = true, .scale = scale, .areas = &*layout});
    ASSERT_TRUE(outlined) << outlined.error().message;
    EXPECT_EQ(outlined->composition.image.pixels, drawn.pixels) << "the outlines stay off the composition";
    EXPECT_EQ(outlined->composition.originX, plain->composition.originX);
    const RgbaImage& shown = outlined->shown();
    ASSERT_EQ(shown.width, drawn.width * scale);
    ASSERT_EQ(shown.height, drawn.height * scale);
    // Each shown pixel is its drawn pixel, repeated, except where an outline or label lies.
    size_t outlinedPixels = 0;
    for (int row = 0; row < shown.height; ++row)
      for (int col = 0; col < shown.width; ++col)
        outlinedPixels += !(shown.at(row, col) == drawn.at(row / scale, col / scale));
    EXPECT_GT(outlinedPixels, 0u);
    EXPECT_LT(outlinedPixels, shown.pixels.size() / 4) << "the picture shows through";
  }
}

}  // namespace
