// A frame as the page gets it: the picture a person looks at (clipped to the
// gauge, or the overflow view), encoded as PNG, with where gauge pixel (0, 0)
// lies in it.
#pragma once

#include <string>

#include "host/frame.h"
#include "render/frame_picture.h"
#include "support/result.h"

namespace gb::view {

struct FrameImage {
  std::string png;
  int width = 0, height = 0;     // of the picture, before any enlargement
  int originX = 0, originY = 0;  // gauge pixel (0, 0) in the picture
};

// Composed, enlarged and outlined by the one recipe (render/frame_picture.h).
using FrameImageOptions = render::PictureOptions;

Result<FrameImage> frameImage(const host::Frame& frame, const FrameImageOptions& options);

std::string base64(const std::string& bytes);

}  // namespace gb::view
