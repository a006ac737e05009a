// Reads an animated WebP back with libwebp's demuxer, frame by frame, for
// checking what the bench wrote.
#pragma once

#include <webp/demux.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/rgba_image.h"

namespace test {

using gb::render::RgbaImage;

// A failed decode leaves zero size, loopCount 1 and no frames, so a test expecting loopCount 0
// fails instead of passing by default.
struct DecodedWebp {
  int width = 0, height = 0;
  uint32_t loopCount = 1;
  std::vector<RgbaImage> frames;
  std::vector<int> timestamps;  // each frame's end, ms
};

// Returns the default result when libwebp cannot open the bytes; otherwise one frame and timestamp
// per frame the decoder yields, stopping at the first it fails to produce.
inline DecodedWebp decodeWebp(const std::string& bytes) {
  DecodedWebp out;
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // RGBA output is four bytes per pixel, matching the copy of pixels.size() * 4 bytes below.
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return out;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  out.width = int(info.canvas_width);
  out.height = int(info.canvas_height);
  out.loopCount = info.loop_count;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    RgbaImage frame(out.width, out.height);
    // The buffer belongs to the decoder, so each frame is copied out before the next call.
    std::memcpy(frame.pixels.data(), pixels, frame.pixels.size() * 4);
    out.frames.push_back(std::move(frame));
    out.timestamps.push_back(timestamp);
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

}  // namespace test
