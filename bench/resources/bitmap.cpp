/*
 * Decodes an 8-bit uncompressed bitmap that starts at its 40-byte info header (no file header is
 * read). The result holds the header, its colour table as Rgb values and a copy of its pixel rows.
 * decodeBitmap reads the header, checks it, then derives the row stride and height and reads the
 * table and rows through ByteReader, which reports any span past the data as an error. Pixel
 * lookups go through storedRow, which maps a row counted from the top onto its stored row,
 * flipping the order when bottomUp() holds.
 */
#include "resources/bitmap.h"

#include <cassert>

#include "support/byte_reader.h"
#include "support/picture_bounds.h"

namespace gb::res {
namespace {

// Far beyond any gauge picture; keeps stride * height well inside 32 bits.
constexpr int32_t kMaxDimension = 0x8000;

Result<BitmapHeader> readHeader(const ByteReader& reader) {
  BitmapHeader h;
  // biSize is read alone first, so data with another header size fails with a message naming that
  // size before the full 40 bytes are required.
  Result<uint32_t> size = reader.u32(0, "biSize");
  if (!size) return size.error();
  h.size = *size;
  if (h.size != kInfoHeaderSize)
    return Error{reader.table() + ": biSize " + std::to_string(h.size) + ", expected 40"};
  if (!reader.contains(0, kInfoHeaderSize)) return reader.outOfRange(0, kInfoHeaderSize, "header");
  const uint8_t* p = reader.bytes().data();
  // Width, height and the resolutions are reinterpreted as signed; only height may legitimately be
  // negative.
  h.width = int32_t(loadU32(p + 4));
  h.height = int32_t(loadU32(p + 8));
  h.planes = loadU16(p + 12);
  h.bitCount = loadU16(p + 14);
  h.compression = loadU32(p + 16);
  h.sizeImage = loadU32(p + 20);
  h.xPelsPerMeter = int32_t(loadU32(p + 24));
  h.yPelsPerMeter = int32_t(loadU32(p + 28));
  h.clrUsed = loadU32(p + 32);
  h.clrImportant = loadU32(p + 36);
  return h;
}

Status checkHeader(const BitmapHeader& h, const std::string& name) {
  if (h.planes != 1) return Error{name + ": biPlanes " + std::to_string(h.planes) + ", expected 1"};
  if (h.bitCount != 8)
    return Error{name + ": biBitCount " + std::to_string(h.bitCount) + " (only 8-bit bitmaps are read)"};
  if (h.compression != 0)
    return Error{name + ": biCompression " + std::to_string(h.compression) +
                 " (only uncompressed bitmaps are read)"};
  if (h.width <= 0 || h.width > kMaxDimension)
    return Error{name + ": biWidth " + std::to_string(h.width) + " outside 1.." +
                 std::to_string(kMaxDimension)};
  // Height may be negative, so its range is ±kMaxDimension without zero, and the size check gets
  // its magnitude.
  if (h.height == 0 || h.height > kMaxDimension || h.height < -kMaxDimension)
    return Error{name + ": biHeight " + std::to_string(h.height) + " outside +-1.." +
                 std::to_string(kMaxDimension)};
  if (Status size = checkPictureSize(h.width, h.height < 0 ? -int64_t(h.height) : h.height, name); !size)
    return size.error();
  // A biClrUsed of 0 stands for the full 256 entries (see decodeBitmap).
  if (h.clrUsed > 256)
    return Error{name + ": biClrUsed " + std::to_string(h.clrUsed) + " exceeds the 256 entries of an 8-bit table"};
  return Ok{};
}

}  // namespace

uint8_t Bitmap::index(int row, int col) const {
  assert(row >= 0 && row < height_ && col >= 0 && col < header_.width);
  return storedRow(row)[std::size_t(col)];
}

Rgb Bitmap::colour(int row, int col) const {
  uint8_t i = index(row, col);
  // An index past a colour table shorter than 256 entries gives kTransparentBlack instead of
  // reading outside colours_.
  return i < colours_.size() ? colours_[i] : kTransparentBlack;
}

std::span<const uint8_t> Bitmap::storedRow(int row) const {
  assert(row >= 0 && row < height_);
  // With height 4 and bottomUp(), row 0 reads stored row 3.
  const int stored = bottomUp() ? height_ - 1 - row : row;
  return std::span<const uint8_t>(rows_).subspan(std::size_t(stored) * stride_, stride_);
}

Result<Bitmap> decodeBitmap(std::span<const uint8_t> bytes, const std::string& name) {
  ByteReader reader(bytes, name);
  Bitmap bitmap;
  Result<BitmapHeader> header = readHeader(reader);
  if (!header) return header.error();
  bitmap.header_ = *header;
  const BitmapHeader& h = bitmap.header_;
  if (Status status = checkHeader(h, name); !status) return status.error();

  bitmap.height_ = h.height > 0 ? h.height : -h.height;
  // Rows are padded to 4-byte multiples: width 5 gives stride 8, width 8 stays 8.
  bitmap.stride_ = (uint32_t(h.width) + 3u) & ~3u;
  const uint32_t entries = h.clrUsed == 0 ? 256 : h.clrUsed;
  Result<std::span<const uint8_t>> table =
      reader.span(kInfoHeaderSize, uint64_t(entries) * 4, "colour table");
  if (!table) return table.error();
  for (uint32_t i = 0; i < entries; ++i) {
    // Table entries are stored blue, green, red, reserved; the reserved byte is dropped.
    const uint8_t* entry = table->data() + i * 4;  // blue, green, red, reserved
    bitmap.colours_.push_back(Rgb{entry[2], entry[1], entry[0]});
  }

  const uint64_t imageSize = uint64_t(bitmap.stride_) * uint64_t(bitmap.height_);
  // A biSizeImage of 0 is accepted; otherwise it must equal stride × height. Width 5 and height 3
  // need 8 × 3 = 24.
  if (h.sizeImage != 0 && h.sizeImage != imageSize)
    return Error{name + ": biSizeImage " + std::to_string(h.sizeImage) + " does not match stride " +
                 std::to_string(bitmap.stride_) + " x height " + std::to_string(bitmap.height_) + " = " +
                 std::to_string(imageSize)};
  // Pixel rows are taken directly after the colour table: 40 + 4 × 256 = 1064 for a full table.
  bitmap.pixelOffset_ = kInfoHeaderSize + entries * 4;
  Result<std::span<const uint8_t>> rows = reader.span(bitmap.pixelOffset_, imageSize, "pixel rows");
  if (!rows) return rows.error();
  // The rows are copied, so the Bitmap does not depend on `bytes` staying alive.
  bitmap.rows_.assign(rows->begin(), rows->end());
  return bitmap;
}

}  // namespace gb::res
