/*
 * Turns a host frame into the PNG the page shows: render::framePicture composes it, encodePng
 * encodes the shown part, and the composition supplies the picture size and where gauge pixel (0,
 * 0) lies. base64 encodes bytes with the standard alphabet and '=' padding.
 */
#include "view/frame_image.h"

#include "render/png_encode.h"

namespace gb::view {

Result<FrameImage> frameImage(const host::Frame& frame, const FrameImageOptions& options) {
  // A zero or negative size means nothing was drawn, so rendering is not attempted.
  if (frame.width <= 0 || frame.height <= 0) return Error{"no frame has been drawn yet"};
  Result<render::FramePicture> picture = render::framePicture(frame, options);
  if (!picture) return picture.error();
  const render::Composition& composition = picture->composition;
  Result<std::string> png = render::encodePng(picture->shown());
  if (!png) return png.error();
  return FrameImage{.png = std::move(*png),
                    .width = composition.image.width,
                    .height = composition.image.height,
                    .originX = composition.originX,
                    .originY = composition.originY};
}

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every 3 input bytes make 4 characters, a partial group rounded up: 5 bytes give 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Whole 3-byte groups: 24 bits split into four 6-bit indexes, high bits first.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  // One byte left, 0x41: n is 0x410000, giving "Q", "Q" and two '='; with two bytes left only the
  // last character is '='.
  if (i < bytes.size()) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace gb::view
