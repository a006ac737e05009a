// An indexed picture as a Windows bitmap file: BITMAPFILEHEADER,
// BITMAPINFOHEADER (8 bits per pixel, uncompressed, 72 dots per inch, as
// many palette entries as the picture uses), the palette, then the rows
// bottom-up, each padded to 4 bytes. What the resource compiler embeds and
// the host loads.
#pragma once

#include <string>

#include "indexed_picture.h"

namespace gb::bitmap {

std::string encodeBmp(const IndexedPicture& picture);

}  // namespace gb::bitmap
