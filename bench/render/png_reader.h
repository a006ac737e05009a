// Reads a PNG file into straight 8-bit RGBA through libpng: golden pictures
// may have been touched up by hand in any editor. The stored samples are
// taken as they are, with no colour conversion (gamma, colour space and ICC
// chunks are ignored), and widened where that loses nothing: palettes,
// grey, depths below 8 and added opaque alpha. 16-bit samples are taken
// when each one is an 8-bit value widened (0xABAB); other 16-bit files are
// refused, saying so, since 8 bits cannot hold them. The file's length and
// the picture's size are checked against fixed bounds before memory is
// spent on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::render {

inline constexpr std::uintmax_t kMaxPngFileBytes = 64u << 20;
inline constexpr int kMaxPngSide = 8192;

// Errors name the file: "golden/stowed.png: not a PNG file".
Result<RgbaImage> readPng(const std::string& path);
// The same from bytes in memory; `name` is used in messages.
Result<RgbaImage> decodePng(std::string_view bytes, const std::string& name);

}  // namespace gb::render
