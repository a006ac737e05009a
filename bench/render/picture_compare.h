// Exact comparison of a composed frame with a stored picture, and the picture
// that shows where they differ: the frame dimmed, each differing pixel marked
// in full red.
#pragma once

#include <cstddef>

#include "host/box.h"
#include "render/rgba_image.h"

namespace gb::render {

inline constexpr Rgba kDifferenceMark{255, 0, 0, 255};

struct PictureDifference {
  bool sameSize = true;
  std::size_t pixels = 0;  // differing pixels; 0 when the sizes differ
  host::Box box;          // the smallest box holding them all; empty when none differ
};

// Pixels compare equal when all four channels are equal, except that two
// fully transparent pixels are equal whatever colour they carry.
PictureDifference comparePictures(const RgbaImage& expected, const RgbaImage& actual);

// `actual` at a third of its brightness over opaque black, with every pixel
// that differs from `expected` in kDifferenceMark. Both have the same size.
RgbaImage differencePicture(const RgbaImage& expected, const RgbaImage& actual);

}  // namespace gb::render
