/*
 * Turns a decoded bitmap into an RGBA image pixel by pixel. A colour equal to
 * res::kTransparentBlack gets alpha 0, and every other colour gets alpha 255.
 */
#include "render/bitmap_rgba.h"

namespace gb::render {

RgbaImage toRgba(const res::Bitmap& bitmap) {
  RgbaImage image(bitmap.width(), bitmap.height());
  for (int row = 0; row < bitmap.height(); ++row) {
    for (int col = 0; col < bitmap.width(); ++col) {
      const res::Rgb c = bitmap.colour(row, col);
      const uint8_t alpha = c == res::kTransparentBlack ? 0 : 255;
      image.at(row, col) = Rgba{c.r, c.g, c.b, alpha};
    }
  }
  return image;
}

}  // namespace gb::render
