// A decoded bitmap as an RGBA picture the way the host shows it: pure black
// is transparent, every other colour opaque.
#pragma once

#include "render/rgba_image.h"
#include "resources/bitmap.h"

namespace gb::render {

RgbaImage toRgba(const res::Bitmap& bitmap);

}  // namespace gb::render
