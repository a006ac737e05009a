// Writes an RGBA picture as a PNG file (8 bits per channel, with alpha),
// whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::render {

// Written whole or not at all (a regular file through a temporary file beside
// it; a device, FIFO or "-" written into), and never over one of `inputs`. Errors name the path: "frame.png: cannot open: No
// such file or directory".
Status writePng(const RgbaImage& image, const std::string& path, const std::vector<std::string>& inputs = {});

}  // namespace gb::render
