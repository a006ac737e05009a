// Encodes an RGBA picture as PNG bytes in memory (8 bits per channel, with
// alpha) through libpng: the one PNG encoder, for files and served frames.
#pragma once

#include <string>

#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::render {

enum class PngCompression {
  Fastest,   // frames served many times a second
  Smallest,  // zlib's default level, for files
};

// The PNG file's bytes; an empty picture is an error.
Result<std::string> encodePng(const RgbaImage& image, PngCompression compression = PngCompression::Fastest);

}  // namespace gb::render
