/*
 * Enlarges a picture by a whole factor, nearest neighbour.
 */
#include "render/rgba_image.h"

#include "support/picture_bounds.h"

namespace gb::render {

Result<RgbaImage> enlarged(const RgbaImage& image, int factor) {
  assert(factor >= 1);
  // The size is checked in 64 bits first, so a large factor cannot overflow the int sizes below.
  if (Status size = checkPictureSize(int64_t(image.width) * factor, int64_t(image.height) * factor,
                                     "the picture at scale " + std::to_string(factor));
      !size)
    return size.error();
  RgbaImage out(image.width * factor, image.height * factor);
  for (int row = 0; row < out.height; ++row)
    for (int col = 0; col < out.width; ++col) out.at(row, col) = image.at(row / factor, col / factor);
  return out;
}

}  // namespace gb::render
