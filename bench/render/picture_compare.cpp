/*
 * Compares two RGBA images under one equality rule. comparePictures counts the differing pixels
 * and the box around them, and differencePicture marks the same pixels over a dimmed copy of the
 * actual image.
 */
#include "render/picture_compare.h"

#include <algorithm>
#include <cassert>

namespace gb::render {

namespace {

bool samePixel(const Rgba& a, const Rgba& b) { return a == b || (a.a == 0 && b.a == 0); }

}  // namespace

PictureDifference comparePictures(const RgbaImage& expected, const RgbaImage& actual) {
  // When the sizes differ, the result has sameSize false, pixels 0 and an empty box.
  if (expected.width != actual.width || expected.height != actual.height) return {false, 0};
  PictureDifference difference;
  // The box starts inverted, with left past the last column and right at -1, so the first
  // difference sets all four sides.
  int left = actual.width, top = actual.height, right = -1, bottom = -1;
  for (int row = 0; row < actual.height; ++row)
    for (int col = 0; col < actual.width; ++col) {
      if (samePixel(expected.at(row, col), actual.at(row, col))) continue;
      ++difference.pixels;
      left = std::min(left, col), right = std::max(right, col);
      top = std::min(top, row), bottom = std::max(bottom, row);
    }
  if (difference.pixels) difference.box = {left, top, right - left + 1, bottom - top + 1};
  return difference;
}

RgbaImage differencePicture(const RgbaImage& expected, const RgbaImage& actual) {
  assert(expected.width == actual.width && expected.height == actual.height);
  RgbaImage out(actual.width, actual.height);
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    const Rgba& p = actual.pixels[i];
    if (!samePixel(expected.pixels[i], p)) {
      out.pixels[i] = kDifferenceMark;
      continue;
    }
    // Transparent parts show as black, so the marks stand out everywhere.
    auto dim = [&](uint8_t channel) { return uint8_t(channel * p.a / 255 / 3); };
    out.pixels[i] = Rgba{dim(p.r), dim(p.g), dim(p.b), 255};
  }
  return out;
}

}  // namespace gb::render
