/*
 * Serialises an IndexedPicture into bitmap file bytes in one string, sized up front: the 14-byte
 * file header, the 40-byte info header, four bytes per palette entry, then the padded rows from
 * the bottom up.
 */
#include "bmp_file.h"

#include <cassert>
#include <cstdint>

namespace gb::bitmap {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Both helpers write little-endian, low byte first.
void put16(std::string& out, uint16_t value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8));
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((value >> shift) & 0xFF));
}

}  // namespace

std::string encodeBmp(const IndexedPicture& picture) {
  assert(picture.width > 0 && picture.height > 0);
  assert(!picture.palette.empty() && picture.palette.size() <= kMaxPaletteColours);
  assert(picture.indices.size() == std::size_t(picture.width) * std::size_t(picture.height));
  // Rounds the width up to a multiple of 4: width 38 gives a stride of 40, so two zero bytes end
  // each row.
  const uint32_t stride = (uint32_t(picture.width) + 3) & ~3u;
  const uint32_t rowBytes = stride * uint32_t(picture.height);
  const uint32_t paletteBytes = 4 * uint32_t(picture.palette.size());
  // Offset of the first pixel: with 256 palette entries, 14 + 40 + 1024 = 1078.
  const uint32_t pixelsAt = kFileHeaderBytes + kInfoHeaderBytes + paletteBytes;

  std::string out;
  out.reserve(pixelsAt + rowBytes);
  out += "BM";
  put32(out, pixelsAt + rowBytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, pixelsAt);

  put32(out, kInfoHeaderBytes);
  put32(out, uint32_t(picture.width));
  put32(out, uint32_t(picture.height));  // positive: rows bottom-up
  put16(out, 1);                         // planes
  put16(out, 8);                         // bits per pixel
  put32(out, 0);                         // uncompressed
  put32(out, rowBytes);
  put32(out, uint32_t(kPixelsPerMetre));
  put32(out, uint32_t(kPixelsPerMetre));
  put32(out, uint32_t(picture.palette.size()));
  put32(out, 0);  // every colour matters

  // Each entry is stored blue, green, red, then a zero byte.
  for (const Rgb& colour : picture.palette) {
    out.push_back(char(colour.b));
    out.push_back(char(colour.g));
    out.push_back(char(colour.r));
    out.push_back('\0');
  }
  // The positive height declares bottom-up rows, so the picture's last row goes first.
  for (int y = picture.height - 1; y >= 0; --y) {
    const uint8_t* row = picture.indices.data() + std::size_t(y) * std::size_t(picture.width);
    out.append(reinterpret_cast<const char*>(row), std::size_t(picture.width));
    out.append(stride - uint32_t(picture.width), '\0');
  }
  return out;
}

}  // namespace gb::bitmap
