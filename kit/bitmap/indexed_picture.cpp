/*
 * Turns an RGBA picture into palette indices in one pass, growing the palette as new opaque
 * colours appear and failing if they would not fit.
 */
#include "indexed_picture.h"

#include <unordered_map>

namespace gb::bitmap {

namespace {

constexpr uint8_t kOpaqueFrom = 128;

// Packs the three channels into 24 bits to use as the lookup key.
uint32_t key(const Rgb& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

Result<IndexedPicture> indexPicture(const render::RgbaImage& picture, const std::string& name) {
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.palette.push_back(Rgb{0, 0, 0});
  out.indices.reserve(picture.pixels.size());
  std::unordered_map<uint32_t, uint8_t> indexOf;
  std::size_t colours = 1;  // counted past the palette's room, for the message
  for (const render::Rgba& pixel : picture.pixels) {
    if (pixel.a < kOpaqueFrom) {
      out.indices.push_back(0);
      continue;
    }
    Rgb colour{pixel.r, pixel.g, pixel.b};
    if (colour == Rgb{0, 0, 0}) colour = Rgb{1, 1, 1};
    // Once the palette is full, a new colour keeps index 0 but is still counted, so the picture
    // then fails below.
    auto [at, added] = indexOf.try_emplace(key(colour), uint8_t(0));
    if (added) {
      ++colours;
      if (out.palette.size() < kMaxPaletteColours) {
        at->second = uint8_t(out.palette.size());
        out.palette.push_back(colour);
      }
    }
    out.indices.push_back(at->second);
  }
  // colours includes the black entry: 300 distinct opaque colours give 301, and the message
  // reports 300.
  if (colours > kMaxPaletteColours)
    return Error{name + ": " + std::to_string(colours - 1) +
                 " colours; an 8-bit bitmap holds 255 besides transparent black: reduce the picture's colours"};
  return out;
}

}  // namespace gb::bitmap
