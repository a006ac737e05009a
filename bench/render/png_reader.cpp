#include "render/png_reader.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gb::render {

static_assert(sizeof(Rgba) == 4, "libpng fills rows of packed RGBA bytes");

Result<RgbaImage> decodePng(std::string_view bytes, const std::string& name) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return Error{name + ": not a PNG file"};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return Error{name + ": broken PNG: " + image.message};
  if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide || image.height > kMaxPngSide) {
    std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
    png_image_free(&image);
    return Error{name + ": a picture of " + size + " pixels is out of bounds (1 to " +
                 std::to_string(kMaxPngSide) + " on each side)"};
  }
  // 8-bit sRGB with straight alpha: what the bench draws and writes, so a
  // picture it wrote reads back unchanged.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out(int(image.width), int(image.height));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return Error{name + ": broken PNG: " + message};
  }
  return out;
}

Result<RgbaImage> readPng(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return Error{path + ": no such file"};
  if (!std::filesystem::is_regular_file(status)) return Error{path + ": not a regular file"};
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Error{path + ": cannot read: " + ec.message()};
  if (size > kMaxPngFileBytes)
    return Error{path + ": a PNG file of " + std::to_string(size) + " bytes is too long (64 MiB at most)"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open"};
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), std::streamsize(size)) || in.gcount() != std::streamsize(size))
    return Error{path + ": cannot read: the file changed while it was read"};
  return decodePng(bytes, path);
}

}  // namespace gb::render
