// A picture as an 8-bit bitmap holds it: a palette of at most 256 colours
// and one palette index per pixel. Index 0 is always pure black, which the
// host leaves undrawn on an element with the transparent-black flag; so a
// transparent pixel (alpha below 128) becomes index 0, and an opaque pure
// black pixel becomes RGB 1, 1, 1, which looks the same and still shows.
// The other colours follow in the order they first appear, rows from the
// top, so the same picture always gives the same bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::bitmap {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;      // palette[0] is pure black
  std::vector<uint8_t> indices;  // width * height, top row first
};

inline constexpr std::size_t kMaxPaletteColours = 256;

// Errors name the picture: "face.png: 300 colours; ...".
Result<IndexedPicture> indexPicture(const render::RgbaImage& picture, const std::string& name);

}  // namespace gb::bitmap
