/*
 * Decodes PNG bytes into an RGBA image through libpng. readPng reads a size-bounded file, and
 * decodePng feeds its bytes from memory, widens every colour type to RGBA and narrows 16-bit
 * samples only where nothing is lost. libpng errors go to keepError, which keeps the message and
 * jumps back to decodePng's setjmp.
 */
#include "render/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/bounded_file.h"

namespace gb::render {

static_assert(sizeof(Rgba) == 4, "libpng fills rows of packed RGBA bytes");

namespace {

struct MemoryInput {
  std::string_view bytes;
  std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // Comparing with what remains, since at never passes the size, keeps a huge length from wrapping
  // the sum. png_error then ends in keepError's jump.
  if (length > input->bytes.size() - input->at) png_error(png, "the file ends inside the picture");
  std::memcpy(data, input->bytes.data() + input->at, length);
  input->at += length;
}

// libpng reports errors by longjmp; the message is kept here first.
void keepError(png_structp png, png_const_charp message) {
  auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
  *kept = message;
  png_longjmp(png, 1);
}

void ignoreReadWarning(png_structp, png_const_charp) {}

struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Destroying both structs here frees them on every return, including the one made after a jump
  // back.
  ~ReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

Result<RgbaImage> decodePng(std::string_view bytes, const std::string& name) {
  // The signature takes eight bytes, so anything shorter or different is refused before libpng
  // starts.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return Error{name + ": not a PNG file"};
  std::string message;
  ReadState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, keepError, ignoreReadWarning);
  if (!state.png) return Error{name + ": cannot start the PNG reader"};
  state.info = png_create_info_struct(state.png);
  if (!state.info) return Error{name + ": cannot start the PNG reader"};
  MemoryInput input{bytes};
  // Everything the picture needs is allocated before the jump point, or
  // owned by objects declared before it: a longjmp skips no destructor
  // that matters.
  RgbaImage out;
  std::vector<png_byte> samples;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  int depth = 0;
  // A failure anywhere below, in libpng or readFromMemory, resumes here with message filled in.
  if (setjmp(png_jmpbuf(state.png))) return Error{name + ": broken PNG: " + message};
  png_set_read_fn(state.png, &input, readFromMemory);
  png_read_info(state.png, state.info);
  int colourType = 0;
  png_get_IHDR(state.png, state.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  // The sides are checked before any buffer is sized, so samples, at rowBytes * height, stays
  // bounded.
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide)
    return Error{name + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is out of bounds (1 to " + std::to_string(kMaxPngSide) + " on each side)"};
  // Widening that loses nothing: palette entries, grey to RGB, small depths
  // to 8 bits, tRNS to alpha, opaque alpha where there is none.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(state.png);
  if (png_get_valid(state.png, state.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(state.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(state.png);
  // Alpha is added only when there is neither an alpha channel nor tRNS, which has already become
  // alpha. The filler is opaque at either depth.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(state.png, state.info, PNG_INFO_tRNS))
    png_set_add_alpha(state.png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(state.png);
  png_read_update_info(state.png, state.info);
  const std::size_t bytesPerSample = depth == 16 ? 2 : 1;
  const std::size_t rowBytes = png_get_rowbytes(state.png, state.info);
  // Every row must now be four samples per pixel. For example, width 10 at 16 bits gives 80 bytes.
  if (rowBytes != std::size_t(width) * 4 * bytesPerSample)
    return Error{name + ": unexpected PNG layout after widening to RGBA"};
  samples.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 row = 0; row < height; ++row) rows[row] = samples.data() + row * rowBytes;
  png_read_image(state.png, rows.data());
  png_read_end(state.png, nullptr);

  out = RgbaImage(int(width), int(height));
  auto* target = reinterpret_cast<std::uint8_t*>(out.pixels.data());
  if (bytesPerSample == 1) {
    // At 8 bits the samples are already R, G, B, A bytes in pixel order, the layout of out's
    // pixels.
    std::memcpy(target, samples.data(), samples.size());
    return out;
  }
  // PNG stores 16-bit samples high byte first. A sample is kept only when its two bytes are equal,
  // so 0x7F7F becomes 0x7F and 0x7F80 is refused. Sample i belongs to pixel i / 4.
  for (std::size_t i = 0; i < samples.size() / 2; ++i) {
    const png_byte high = samples[2 * i], low = samples[2 * i + 1];
    if (high != low) {
      const std::size_t pixel = i / 4;
      return Error{name + ": 16-bit samples that 8 bits cannot hold (the first at row " +
                   std::to_string(pixel / width) + ", column " + std::to_string(pixel % width) +
                   "); save the picture with 8 bits per sample"};
    }
    target[i] = high;
  }
  return out;
}

Result<RgbaImage> readPng(const std::string& path) {
  // The file is read whole under kMaxPngFileBytes, and its path names any error.
  Result<std::vector<uint8_t>> bytes = readBoundedFile(path, {kMaxPngFileBytes, "a PNG file"});
  if (!bytes) return bytes.error();
  return decodePng(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

}  // namespace gb::render
